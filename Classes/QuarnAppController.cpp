#include "Classes/QuarnAppController.h"
#include <cstdio>
#include <cstdlib>
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/ShellCallbacks.h"

namespace
{
QuarnAppController* gCurrentController = nullptr;
bool gAppReady = false;
bool gStartScheduled = false;
bool gPausedAtResign = false;
bool gInactive = false;
bool gRenderingInited = false;
// No rendering API is chosen yet: the engine draws on its null device.
int gSelectedRenderingAPI = 0;

void StartQuarnLater(void* controller)
{
    static_cast<QuarnAppController*>(controller)->StartQuarn();
}

void OnDisplayLink(ShellDisplayLink&, void* controller)
{
    static_cast<QuarnAppController*>(controller)->RepaintDisplayLink();
}

ShellApplicationDelegate* CreateQuarnAppController()
{
    return new QuarnAppController();
}
} // namespace

QuarnAppController::QuarnAppController()
{
    gCurrentController = this;
}

QuarnAppController::~QuarnAppController()
{
    DestroyDisplayLink();
    if (gCurrentController == this)
        gCurrentController = nullptr;
}

bool QuarnAppController::WillFinishLaunching()
{
    PostAppControllerNotification("kQuarnWillFinishLaunchingWithOptions");
    return true;
}

bool QuarnAppController::DidFinishLaunching()
{
    std::puts("-> applicationDidFinishLaunching()");
    EngineInitWithoutGraphics(ShellMainBundlePath());
    return true;
}

void QuarnAppController::StartQuarn()
{
    if (gAppReady)
    {
        std::fprintf(stderr, "[QuarnAppController startQuarn:] called after Quarn has been initialized\n");
        std::abort();
    }
    EngineInitGraphics();
    EngineLoadFirstScene();
    gAppReady = true;
    CreateDisplayLink();
    EngineSetFocus(1);
}

void QuarnAppController::DidBecomeActive()
{
    std::puts("-> applicationDidBecomeActive()");
    if (gAppReady)
    {
        if (EngineIsPaused() && !gPausedAtResign)
        {
            EngineWillResume();
            QuarnPause(0);
        }
        EngineSetFocus(1);
    }
    else if (!gStartScheduled)
    {
        gStartScheduled = true;
        ShellPerformAfterDelay(&StartQuarnLater, this, 0.0);
    }
    gInactive = false;
}

void QuarnAppController::WillResignActive()
{
    std::puts("-> applicationWillResignActive()");
    if (gAppReady)
    {
        EngineSetFocus(0);
        gPausedAtResign = EngineIsPaused();
        if (!gPausedAtResign)
        {
            // One more frame delivers the queued pause message before the pause.
            EngineWillPause();
            Repaint();
            QuarnPause(1);
        }
    }
    gInactive = true;
}

void QuarnAppController::DidEnterBackground()
{
    std::puts("-> applicationDidEnterBackground()");
}

void QuarnAppController::WillEnterForeground()
{
    std::puts("-> applicationWillEnterForeground()");
}

void QuarnAppController::DidReceiveMemoryWarning()
{
    std::puts("WARNING -> applicationDidReceiveMemoryWarning()");
    EngineLowMemory();
}

void QuarnAppController::WillTerminate()
{
    std::puts("-> applicationWillTerminate()");
    EngineShutdown();
}

void QuarnAppController::CreateDisplayLink()
{
    if (_displayLink)
        return;
    _displayLink = new ShellDisplayLink(&OnDisplayLink, this);
    _displayLink->AddToRunLoop();
}

void QuarnAppController::DestroyDisplayLink()
{
    if (!_displayLink)
        return;
    _displayLink->Invalidate();
    delete _displayLink;
    _displayLink = nullptr;
}

void QuarnAppController::RepaintDisplayLink()
{
    ShellDisplayLink* link = _displayLink;
    link->SetPaused(true);
    if (!gInactive)
        Repaint();
    // The frame may have stopped the engine and destroyed the link.
    if (_displayLink == link)
        link->SetPaused(false);
}

void QuarnAppController::Repaint()
{
    EngineProcessDeferredRequests();
    if (EngineIsPaused())
        return;
    EngineUpdateInput();
    EngineRunFrame();
}

QuarnAppController* CurrentAppController()
{
    return gCurrentController;
}

void PostAppControllerNotification(const char* name, void* userInfo)
{
    ShellPostNotification(name, gCurrentController, userInfo);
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

void ResetAppControllerForTests()
{
    gAppReady = false;
    gStartScheduled = false;
    gPausedAtResign = false;
    gInactive = false;
    gRenderingInited = false;
}

int ShellSelectedRenderingAPI()
{
    return gSelectedRenderingAPI;
}

void ShellGfxInitedCallback()
{
    gRenderingInited = true;
}

void AppControllerQuit()
{
    gInactive = true;
    if (gCurrentController && gCurrentController->GetQuitHandler())
    {
        gCurrentController->GetQuitHandler()();
        return;
    }
    std::exit(0);
}

void AppControllerDestroyDisplayLink()
{
    if (gCurrentController)
        gCurrentController->DestroyDisplayLink();
}

static ShellDelegateClass gQuarnAppControllerClass("QuarnAppController", &CreateQuarnAppController);
