#pragma once
// The application delegate that `main` names to the kit: it starts the engine
// without graphics at launch and with graphics at the first activation,
// drives one engine frame per display refresh, and turns the application's
// lifecycle into the engine's pause, focus, low-memory and shutdown calls.
#include <cstdint>
#include "Platform/Shell/ShellApplication.h"

class DisplayConnection;
class QuarnView;
class RenderPluginDelegate;
class ShellDisplayLink;
class ShellView;
class ShellViewController;
class ShellWindow;

// The shell's rendering API values.
enum QuarnRenderingAPI : int
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// The user info of "kQuarnOnOpenURL"; an absent entry is null.
struct QuarnOpenURLInfo
{
    const char* url = nullptr;
    const char* sourceApplication = nullptr;
    const void* annotation = nullptr;
};

using QuarnCompletionHandler = void (*)(void* context);
// The user info of "kQuarnHandleEventsForBackgroundURLSession": the session's
// identifier and the handler to call once its events are handled.
struct QuarnBackgroundURLSessionEvents
{
    const char* identifier = nullptr;
    QuarnCompletionHandler completionHandler = nullptr;
    void* completionContext = nullptr;
};

class QuarnAppController : public ShellApplicationDelegate
{
public:
    using QuitHandler = void (*)();

    // Methods of older versions that are no longer called; a subclass that
    // still implements one is a programming error.
    enum DeprecatedMethod
    {
        kCreateQuarnViewImpl,
        kCreateViewHierarchyImpl,
        kCreateViewHierarchy,
    };

    // Makes the new object the current controller.
    QuarnAppController();
    ~QuarnAppController() override;

    // The rest of the set-up, once the object is whole: fails through the
    // kit's assertion handler when the subclass implements a deprecated method.
    void Init();
    virtual bool Implements(DeprecatedMethod method) const
    {
        (void)method;
        return false;
    }

    bool WillFinishLaunching() override;
    bool DidFinishLaunching() override;
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;
    bool OpenURL(const char* url, const ShellOpenURLOptions& options) override;
    // The game view fills the window: it takes the size and is laid out.
    void WindowDidResize(double widthPoints, double heightPoints) override;
    // A user activity handed over to this application; null without a web page.
    bool ContinueUserActivity(const char* webpageURL);
    void DidReceiveLocalNotification(void* notification);
    void HandleEventsForBackgroundURLSession(const char* identifier, QuarnCompletionHandler handler, void* context);
    // A mask of 1 << orientation.
    uint32_t SupportedInterfaceOrientationsForWindow(ShellWindow* window) const;
    void WillChangeStatusBarOrientation(int orientation, double duration);

    // Graphics, the first scene, the game view, the display link, focus; once.
    void StartQuarn();
    // Hooks for subclasses: the end of launch; right before the render
    // delegate hears of the main display (a subclass may set it here).
    virtual void PreStartQuarn() {}
    virtual void ShouldAttachRenderDelegate() {}
    void RemoveSnapshotView();

    // The view hierarchy (ViewHandling): the game view from the main screen
    // (owned by the controller, like the window and the view controllers).
    virtual QuarnView* CreateQuarnView();
    virtual ShellViewController* CreateQuarnViewControllerDefault();
    // 1 portrait, 2 upside down, 3 landscape right, 4 landscape left only;
    // anything else is a programming error.
    virtual ShellViewController* CreateQuarnViewControllerForOrientation(int64_t interfaceOrientation);
    // The controller of slot 1 to 4, made on first use and kept.
    ShellViewController* CreateRootViewControllerForOrientation(int64_t interfaceOrientation);
    // Slot 0 with auto-rotation requested, else the slot of the effective orientation.
    ShellViewController* CreateRootViewController();
    // The window's root controller followed through what it presents.
    ShellViewController* TopMostController() const;
    virtual void WillStartWithViewController(ShellViewController* controller);
    virtual void WillTransitionToViewController(ShellViewController* toController, ShellViewController* fromController)
    {
        (void)toController;
        (void)fromController;
    }
    virtual void DidTransitionToViewController(ShellViewController* toController, ShellViewController* fromController);
    // The start-up user interface: the root controller with the game view,
    // the splash screen in the window and its activity indicator.
    virtual void CreateUI();
    // The interface orientation is the given one; the game view's content
    // turns to it from an unknown orientation.
    void UpdateAppOrientation(int64_t interfaceOrientation);
    // Shows the game view in place of the splash screen: the engine is ready
    // from here on, and one frame is drawn at once.
    virtual void ShowGameUI();
    // Shown over the game while inactive; owned by the controller once made.
    virtual ShellView* CreateSnapshotView() { return nullptr; }
    // Applies what scripts asked of the orientation since the last frame.
    virtual void CheckOrientationRequest();
    // Makes the controller the window's root with the game view.
    void TransitionToViewController(ShellViewController* controller);
    // A scripted turn of the interface to the orientation.
    void OrientInterface(int64_t interfaceOrientation);
    void OrientQuarn(int64_t interfaceOrientation) { OrientInterface(interfaceOrientation); }
    void InterfaceWillChangeOrientationTo(int64_t interfaceOrientation);
    void InterfaceDidChangeOrientationFrom(int64_t interfaceOrientation);
    // The existing controllers of slots 0 to 4, in that order.
    void ExecuteForEveryViewController(void (*call)(ShellViewController* controller, void* context), void* context);
    void NotifyHideHomeButtonChange();
    void NotifyDeferSystemGesturesChange();

    // Chooses the rendering API once, from the project's list.
    void SelectRenderingAPI();
    // The chosen API; the selection must have run.
    int RenderingAPI() const;

    void CreateDisplayLink();
    void DestroyDisplayLink();
    // One display refresh: the link pauses while the frame runs.
    void RepaintDisplayLink();
    // Orientation, surface, keyboard and deferred requests, then (unless
    // paused) the input and one engine frame.
    void Repaint();
    // Delivers waiting input events between frames when every refresh runs one.
    void ProcessTouchEvents();

    void CallbackGfxInited();
    void CallbackPresent(const void* frameStatistics);
    // -1 or 0: the engine's target.
    void CallbackFramerateChange(int targetFramesPerSecond);

    bool IsPaused() const;
    void SetPaused(bool paused);

    QuarnView* GetQuarnView() const { return _quarnView; }
    ShellDisplayLink* GetDisplayLink() const { return _displayLink; }
    ShellWindow* GetWindow() const { return _window; }
    // The window belongs to the controller: the value is ignored.
    void SetWindow(ShellWindow*) {}
    ShellView* GetRootView() const { return _rootView; }
    ShellViewController* GetRootViewController() const { return _rootController; }
    ShellView* GetSnapshotView() const { return _snapshotView; }
    DisplayConnection* GetMainDisplay() const { return _mainDisplay; }
    int64_t GetInterfaceOrientation() const { return _curOrientation; }
    RenderPluginDelegate* GetRenderDelegate() const { return _renderDelegate; }
    // Not owned.
    void SetRenderDelegate(RenderPluginDelegate* delegate) { _renderDelegate = delegate; }
    QuitHandler GetQuitHandler() const { return _quitHandler; }
    // Called in place of ending the process when scripts quit.
    void SetQuitHandler(QuitHandler handler) { _quitHandler = handler; }

private:
    static constexpr int kOrientationCount = 5;

    void DropSnapshotView();
    void DestroyViewControllers();
    // A replaced default controller is freed once it is no longer the root.
    void ReleaseRetiredController();

    QuarnView* _quarnView = nullptr;
    ShellDisplayLink* _displayLink = nullptr;
    ShellWindow* _window = nullptr;
    ShellView* _rootView = nullptr;
    ShellViewController* _rootController = nullptr;
    ShellView* _snapshotView = nullptr;
    DisplayConnection* _mainDisplay = nullptr;
    ShellViewController* _viewControllerForOrientation[kOrientationCount] = {};
    ShellViewController* _retiredController = nullptr;
    int64_t _curOrientation = 0;
    RenderPluginDelegate* _renderDelegate = nullptr;
    QuitHandler _quitHandler = nullptr;
};

// The process's controller; null before it is made.
QuarnAppController* CurrentAppController();
ShellViewController* CurrentRootViewController();
QuarnView* CurrentMainView();
int CurrentContentOrientation();
// Posted by the controller with itself as the object.
void PostAppControllerNotification(const char* name, void* userInfo = nullptr);
// Posted with the root view controller as the object.
void PostViewControllerNotification(const char* name);

// The engine started and the game view is shown.
bool IsAppReady();
// The application is inactive or quitting: frames neither render nor present.
bool IsAppInactive();
// The engine has reported graphics ready.
bool IsRenderingInited();
// Frames run outside the display link are not presented while set.
void SetSkipPresent(bool skip);
// One engine frame with its input, outside the display link.
void RunEngineFrameForRefresh();
// The run loop delivers waiting input after each frame.
bool IsRunLoopAcceptingInput();
// The controller's process-wide flags back to the start (tests).
void ResetAppControllerForTests();
