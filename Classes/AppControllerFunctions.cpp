// The application controller's plain functions and process-wide state, and
// the registration of the controller's class and of the shell's callbacks.
#include <cstdlib>
#include "Classes/AppControllerState.h"
#include "Classes/QuarnAppController.h"
#include "Classes/RenderingGLES.h"
#include "Classes/ShellStandIns.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellNotifications.h"
#include "PlatformDependent/iPhonePlayer/FrameRateHook.h"
#include "PlatformDependent/iPhonePlayer/ScriptControls.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"

QuarnAppController* gCurrentController = nullptr;
bool gAppReady = false;
bool gStartScheduled = false;
bool gPausedAtResign = false;
std::atomic<bool> gInactive{false};
uint32_t gStatusBarOrientationMask = 0;
int gSelectedRenderingAPI = 0;
bool gRenderingAPISelected = false;
ShellGLContext* gGLContext = nullptr;
void* gMetalBundle = nullptr;
void* gMetalDevice = nullptr;
bool gRenderingInited = false;
std::atomic<bool> gSkipPresent{false};
bool gRunLoopAcceptInput = false;

QuarnAppController* CurrentAppController()
{
    return gCurrentController;
}

ShellViewController* CurrentRootViewController()
{
    return gCurrentController ? gCurrentController->GetRootViewController() : nullptr;
}

QuarnView* CurrentMainView()
{
    return gCurrentController ? gCurrentController->GetQuarnView() : nullptr;
}

int CurrentContentOrientation()
{
    return GetContentOrientation(CurrentMainView());
}

void PostAppControllerNotification(const char* name, void* userInfo)
{
    ShellPostNotification(name, gCurrentController, userInfo);
}

void PostViewControllerNotification(const char* name)
{
    ShellPostNotification(name, CurrentRootViewController());
}

bool IsAppReady()
{
    return gAppReady;
}

bool IsAppInactive()
{
    return gInactive;
}

bool IsRenderingInited()
{
    return gRenderingInited;
}

void SetSkipPresent(bool skip)
{
    gSkipPresent = skip;
}

bool IsRunLoopAcceptingInput()
{
    return gRunLoopAcceptInput;
}

void ResetAppControllerForTests()
{
    gAppReady = false;
    gStartScheduled = false;
    gPausedAtResign = false;
    gInactive = false;
    gStatusBarOrientationMask = 0;
    gSelectedRenderingAPI = 0;
    gRenderingAPISelected = false;
    gGLContext = nullptr;
    gMetalBundle = nullptr;
    gMetalDevice = nullptr;
    gRenderingInited = false;
    gSkipPresent = false;
    gRunLoopAcceptInput = false;
}

namespace
{
void QuitApplication()
{
    gInactive = true;
    if (gCurrentController && gCurrentController->GetQuitHandler())
    {
        gCurrentController->GetQuitHandler()();
        return;
    }
    // The engine has shut down before a quit reaches here. Within the kit's
    // run the process leaves its main after this frame, exit code 0, so that
    // what the run's end does (the frame count, the sound file, the run's
    // temporary library folder) is still done.
    if (ShellApplication::EndRunAfterFrame())
        return;
    EndRenderingGLES();
    std::exit(0);
}

ShellCallbackTable MakeShellCallbackTable()
{
    ShellCallbackTable table;
    table.selectedRenderingAPI = [] { return gSelectedRenderingAPI; };
    table.gfxInited = [] {
        if (gCurrentController)
            gCurrentController->CallbackGfxInited();
        else
            gRenderingInited = true; // no controller prepares rendering, yet graphics are ready
    };
    table.present = [](const void* statistics) {
        if (gCurrentController)
            gCurrentController->CallbackPresent(statistics);
    };
    table.framerateChange = [](int target) {
        if (gCurrentController)
            gCurrentController->CallbackFramerateChange(target);
    };
    table.initMainScreenRendering = &InitMainDisplayRendering;
    table.metalBundle = [] { return gMetalBundle; };
    table.metalDevice = [] { return gMetalDevice; };
    table.glContext = [] { return gGLContext; };
    table.quit = &QuitApplication;
    table.destroyDisplayLink = [] {
        if (gCurrentController)
            gCurrentController->DestroyDisplayLink();
    };
    return table;
}

ShellApplicationDelegate* CreateQuarnAppController()
{
    QuarnAppController* controller = new QuarnAppController();
    controller->Init();
    return controller;
}

// The kit finds the controller's class by name; the engine reaches the shell
// through its callbacks, the scripts' frame-rate changes reach the display
// link, and the event script's control verbs reach the engine.
struct AppControllerRegistration
{
    AppControllerRegistration() : delegateClass("QuarnAppController", &CreateQuarnAppController)
    {
        RegisterShellCallbacks(MakeShellCallbackTable());
        SetFrameRateChangeReceiver(&ShellFramerateChangeCallback);
        RegisterShellScriptControlHandlers({&EngineClickControl, &EngineSlideControl});
    }
    ShellDelegateClass delegateClass;
};
} // namespace

static AppControllerRegistration gAppControllerRegistration;
