#include "Classes/QuarnAppController.h"
#include "Classes/AppControllerState.h"
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/QuarnView.h"
#include "Classes/ShellStandIns.h"
#include "Platform/Shell/Desktop/DesktopWindow.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellLog.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellWindow.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/EngineServices.h"

namespace
{
// All four orientations: portrait, upside down, landscape left and right.
constexpr uint32_t kAllInterfaceOrientations = 30;

struct DeprecatedOverride
{
    QuarnAppController::DeprecatedMethod method;
    const char* text;
};

constexpr DeprecatedOverride kDeprecatedOverrides[] = {
    {QuarnAppController::kCreateQuarnViewImpl, "createQuarnViewImpl is deprecated and will not be called. Override createQuarnView"},
    {QuarnAppController::kCreateViewHierarchyImpl,
     "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController"},
    {QuarnAppController::kCreateViewHierarchy, "createViewHierarchy is deprecated and will not be implemented. Use createUI"},
};

// Later calls reach the controller that is current when they run: there is
// one for the process, and one that went away in between is not called.
void StartQuarnLater(void*)
{
    if (gCurrentController)
        gCurrentController->StartQuarn();
}
} // namespace

QuarnAppController::QuarnAppController()
{
    gCurrentController = this;
}

QuarnAppController::~QuarnAppController()
{
    DestroyDisplayLink();
    DropSnapshotView();
    DestroyViewControllers();
    delete _quarnView;
    delete _window;
    if (gCurrentController == this)
        gCurrentController = nullptr;
}

void QuarnAppController::WindowDidResize(double widthPoints, double heightPoints)
{
    if (!_quarnView)
        return;
    _quarnView->SetBounds(widthPoints, heightPoints);
    _quarnView->LayoutSubviews();
}

void QuarnAppController::Init()
{
    gCurrentController = this;
    for (const DeprecatedOverride& check : kDeprecatedOverrides)
        ShellAssert(!Implements(check.method), check.text);
}

bool QuarnAppController::WillFinishLaunching()
{
    // The kit passes no launch options on this platform.
    PostAppControllerNotification("kQuarnWillFinishLaunchingWithOptions");
    return true;
}

bool QuarnAppController::DidFinishLaunching()
{
    ShellTraceLine("-> applicationDidFinishLaunching()");
    // Without launch options there is no local notification to keep.
    BeginGeneratingDeviceOrientationNotifications();
    EngineInitWithoutGraphics(ShellMainBundlePath());
    // A desktop window bears the game's name once its settings are loaded.
    ShellDesktopSetWindowTitle(EngineGetProductName().c_str());
    SelectRenderingAPI();
    InitializeRenderingViewForAPI(RenderingAPI());
    _window = CreateMainWindow();
    _quarnView = CreateQuarnView();
    InitializeDisplayManager();
    _mainDisplay = GetMainDisplayConnection();
    CreateDisplayWithWindowAndView(_mainDisplay, _window, _quarnView);
    CreateUI();
    PreStartQuarn();
    InitializeKeyboardDelegate();
    return true;
}

void QuarnAppController::StartQuarn()
{
    ShellAssert(!gAppReady, "[QuarnAppController startQuarn:] called after Quarn has been initialized");
    EngineInitGraphics();
    UpdateDisplayListCacheInQuarn();
    EngineLoadFirstScene();
    ShowGameUI();
    CreateDisplayLink();
    EngineSetFocus(1);
    // Started: from here a failed allocation is reported and its caller
    // copes, where before it ended the start with exit code 1.
    SetStartingUp(false);
}

void QuarnAppController::DidBecomeActive()
{
    ShellTraceLine("-> applicationDidBecomeActive()");
    RemoveSnapshotView();
    if (gAppReady)
    {
        // Only a pause the shell made is undone; a script's pause stays.
        if (EngineIsPaused() && !gPausedAtResign)
        {
            EngineWillResume();
            QuarnPause(0);
        }
        // A movie keeps the engine paused: the movie resumes, not the engine.
        if (gPausedAtResign && IsFullScreenMoviePlaying())
            TryResumeFullScreenMovie();
        EngineSetFocus(1);
    }
    else if (!gStartScheduled)
    {
        gStartScheduled = true;
        ShellPerformAfterDelay(&StartQuarnLater, nullptr, 0.0);
    }
    gInactive = false;
}

void QuarnAppController::WillResignActive()
{
    ShellTraceLine("-> applicationWillResignActive()");
    if (gAppReady)
    {
        EngineSetFocus(0);
        gPausedAtResign = EngineIsPaused();
        if (!gPausedAtResign && !EngineUseCustomAppBackgroundBehavior())
        {
            // One more frame delivers the queued pause message before the pause.
            EngineWillPause();
            Repaint();
            QuarnPause(1);
            ShellRunOnMainRunLoop(
                [](void*) {
                    if (!gInactive || !gCurrentController)
                        return;
                    QuarnAppController& controller = *gCurrentController;
                    controller.DropSnapshotView();
                    controller._snapshotView = controller.CreateSnapshotView();
                    if (controller._snapshotView)
                        AddSubview(controller._rootView, controller._snapshotView);
                },
                nullptr);
        }
    }
    gInactive = true;
}

void QuarnAppController::RemoveSnapshotView()
{
    // Both run on a later turn of the run loop: an activation that arrives
    // before the snapshot is shown prevents it.
    ShellRunOnMainRunLoop(
        [](void*) {
            if (gCurrentController)
                gCurrentController->DropSnapshotView();
        },
        nullptr);
}

void QuarnAppController::DropSnapshotView()
{
    if (!_snapshotView)
        return;
    RemoveFromSuperview(_snapshotView);
    delete _snapshotView;
    _snapshotView = nullptr;
}

void QuarnAppController::DidEnterBackground()
{
    ShellTraceLine("-> applicationDidEnterBackground()");
}

void QuarnAppController::WillEnterForeground()
{
    ShellTraceLine("-> applicationWillEnterForeground()");
    if (gAppReady)
        RecreateRenderingSurfaceIfNeeded(CurrentMainView());
}

void QuarnAppController::DidReceiveMemoryWarning()
{
    ShellTraceLine("WARNING -> applicationDidReceiveMemoryWarning()");
    EngineLowMemory();
}

void QuarnAppController::WillTerminate()
{
    ShellTraceLine("-> applicationWillTerminate()");
    EngineShutdown();
    StopMotionSensors();
}

bool QuarnAppController::OpenURL(const char* url, const ShellOpenURLOptions& options)
{
    QuarnOpenURLInfo info;
    if (url)
    {
        info.url = url;
        EngineOpenURL(url);
    }
    info.sourceApplication = options.sourceApplication;
    info.annotation = options.annotation;
    PostAppControllerNotification("kQuarnOnOpenURL", &info);
    return true;
}

bool QuarnAppController::ContinueUserActivity(const char* webpageURL)
{
    if (webpageURL)
        EngineOpenURL(webpageURL);
    return true;
}

void QuarnAppController::DidReceiveLocalNotification(void* notification)
{
    // Nothing in this program reads a kept copy, so none is kept.
    PostAppControllerNotification("kQuarnDidReceiveLocalNotification", notification);
}

void QuarnAppController::HandleEventsForBackgroundURLSession(const char* identifier, QuarnCompletionHandler handler, void* context)
{
    // The handler is for whoever handles the session's events, not called here.
    QuarnBackgroundURLSessionEvents events;
    events.identifier = identifier;
    events.completionHandler = handler;
    events.completionContext = context;
    PostAppControllerNotification("kQuarnHandleEventsForBackgroundURLSession", &events);
}

uint32_t QuarnAppController::SupportedInterfaceOrientationsForWindow(ShellWindow* window) const
{
    ShellViewController* root = GetRootViewControllerOfWindow(window);
    if (!root)
        return kAllInterfaceOrientations;
    return GetSupportedInterfaceOrientations(root) | gStatusBarOrientationMask;
}

void QuarnAppController::WillChangeStatusBarOrientation(int orientation, double)
{
    gStatusBarOrientationMask = orientation >= 0 && orientation < 32 ? 1u << orientation : 0u;
}

bool QuarnAppController::IsPaused() const
{
    return EngineIsPaused();
}

void QuarnAppController::SetPaused(bool paused)
{
    QuarnPause(paused ? 1 : 0);
}
