#include "Classes/ShellStandIns.h"
#include "Classes/DisplayManager.h"
#include "Classes/QuarnView.h"

ShellWindow* CreateMainWindow()
{
    return nullptr;
}

void BeginGeneratingDeviceOrientationNotifications() {}

void InitializeRenderingViewForAPI(int renderingAPI)
{
    QuarnRenderingView::InitializeForAPI(renderingAPI);
}

void InitializeDisplayManager()
{
    if (!DisplayManager::Exists())
        DisplayManager::Initialize();
}

DisplayConnection* GetMainDisplayConnection()
{
    return DisplayManager::Instance().GetMainDisplay();
}

void CreateDisplayWithWindowAndView(DisplayConnection*, ShellWindow*, QuarnView*) {}

void UpdateDisplayListCacheInQuarn()
{
    DisplayManager::Instance().UpdateDisplayListCacheInQuarn();
}

void InitMainDisplayRendering() {}

void AllowMainDisplayScreenshot() {}

void PresentDisplays()
{
    DisplayManager::Instance().Present();
}

void InitRenderingGLES() {}

void InitRenderingMTL() {}

void RecreateRenderingSurfaceIfNeeded(QuarnView* view)
{
    if (view)
        view->RecreateRenderingSurfaceIfNeeded();
}

void RecreateRenderingSurface(QuarnView* view)
{
    if (view)
        view->RecreateRenderingSurface();
}

void ProcessKeyboard(QuarnView*) {}

int GetContentOrientation(QuarnView* view)
{
    return view ? view->ContentOrientation() : 1;
}

void InitializeKeyboardDelegate() {}

void StopMotionSensors() {}

bool IsFullScreenVideoPlaying()
{
    return false;
}

void TryResumeFullScreenVideo() {}

void AddSubview(ShellView*, ShellView*) {}

void RemoveFromSuperview(ShellView*) {}

ShellViewController* GetRootViewControllerOfWindow(ShellWindow*)
{
    return nullptr;
}

uint32_t GetSupportedInterfaceOrientations(ShellViewController*)
{
    return 0;
}
