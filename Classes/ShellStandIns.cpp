#include "Classes/ShellStandIns.h"
#include "Classes/DisplayManager.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"

ShellWindow* CreateMainWindow()
{
    return nullptr;
}

void BeginGeneratingDeviceOrientationNotifications() {}

void InitializeRenderingViewForAPI(int) {}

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

void InitMainDisplayRendering()
{
    if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
        main->InitRendering();
}

void AllowMainDisplayScreenshot() {}

void PresentDisplays()
{
    DisplayManager::Instance().Present();
}

void InitRenderingMTL() {}

void RecreateRenderingSurfaceIfNeeded(QuarnView*) {}

void RecreateRenderingSurface(QuarnView*)
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    if (!main)
        return;
    main->RecreateSurface(DefaultRenderingSurfaceParams());
    if (QuarnDisplaySurfaceBase* surface = main->GetSurface())
    {
        GetDisplaySurfaceFunctions().MakeContextCurrent(*surface);
        EngineSetBackBuffer(surface->engineColorBuffer, surface->engineDepthBuffer);
    }
}

void ProcessKeyboard(QuarnView*) {}

int GetContentOrientation(QuarnView*)
{
    return 1;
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
