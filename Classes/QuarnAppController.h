#pragma once
// The application delegate that `main` names to the kit: it starts the engine
// without graphics at launch and with graphics at the first activation,
// drives one engine frame per display refresh, and turns the application's
// lifecycle into the engine's pause, focus, low-memory and shutdown calls.
#include "Platform/Shell/ShellApplication.h"

class ShellDisplayLink;

class QuarnAppController : public ShellApplicationDelegate
{
public:
    using QuitHandler = void (*)();

    QuarnAppController();
    ~QuarnAppController() override;

    bool WillFinishLaunching() override;
    bool DidFinishLaunching() override;
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;

    // Graphics, the first scene, the game view, the display link, focus; once.
    void StartQuarn();
    void CreateDisplayLink();
    void DestroyDisplayLink();
    // One display refresh: the link pauses while the frame runs.
    void RepaintDisplayLink();
    // The deferred requests, then (unless paused) the input and one engine frame.
    void Repaint();

    ShellDisplayLink* GetDisplayLink() const { return _displayLink; }
    QuitHandler GetQuitHandler() const { return _quitHandler; }
    // Called in place of ending the process when scripts quit.
    void SetQuitHandler(QuitHandler handler) { _quitHandler = handler; }

private:
    ShellDisplayLink* _displayLink = nullptr;
    QuitHandler _quitHandler = nullptr;
};

// The process's controller; null before it is made.
QuarnAppController* CurrentAppController();
// Posted by the controller with itself as the object.
void PostAppControllerNotification(const char* name, void* userInfo = nullptr);

// The engine started and the game view is shown.
bool IsAppReady();
// The application is inactive or quitting: frames neither render nor present.
bool IsAppInactive();
// The engine has reported graphics ready.
bool IsRenderingInited();
// The controller's process-wide flags back to the start (tests).
void ResetAppControllerForTests();
