/*
 * Passes the application controller's calls on to the display manager, the views, the view
 * controllers and the keyboard; some functions are empty. InitializeDisplayManager creates the
 * manager that the display calls then use, and the main display is looked up at each call instead
 * of being cached here. PresentFullScreenMovie does more than pass on: it binds a framebuffer,
 * draws the movie and presents it, and remembers the time of the last refresh between calls.
 */
#include "Classes/ShellStandIns.h"
#include "Classes/AVKitVideoPlayback.h"
#include "Classes/DisplayManager.h"
#include "Classes/QuarnAppController.h"
#include "Classes/QuarnView.h"
#include "Classes/QuarnViewController.h"
#include "Classes/RenderingGLES.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellWindow.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

ShellWindow* CreateMainWindow()
{
    ShellScreen& screen = ShellScreen::Main();
    // Nothing here deletes the window; its lifetime rests with the caller.
    ShellWindow* window = new ShellWindow(screen.GetBoundsWidth(), screen.GetBoundsHeight());
    window->SetScreen(&screen);
    return window;
}

void BeginGeneratingDeviceOrientationNotifications() {}

void InitializeRenderingViewForAPI(int renderingAPI)
{
    QuarnRenderingView::InitializeForAPI(renderingAPI);
}

void InitializeDisplayManager()
{
    // A repeated call keeps the existing manager.
    if (!DisplayManager::Exists())
        DisplayManager::Initialize();
}

DisplayConnection* GetMainDisplayConnection()
{
    return DisplayManager::Instance().GetMainDisplay();
}

void CreateDisplayWithWindowAndView(DisplayConnection* display, ShellWindow* window, QuarnView* view)
{
    // The display may be null, for instance when GetMainDisplayConnection found none; nothing is
    // created then.
    if (display)
        display->CreateWithWindowAndView(window, view);
}

void UpdateDisplayListCacheInQuarn()
{
    DisplayManager::Instance().UpdateDisplayListCacheInQuarn();
}

void InitMainDisplayRendering()
{
    if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
        main->InitRendering();
}

void AllowMainDisplayScreenshot()
{
    // The main display's picture is what scripts' screenshots capture.
    if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
        if (QuarnDisplaySurfaceBase* surface = main->GetSurface())
            surface->allowScreenshot = 1;
}

void PresentDisplays()
{
    DisplayManager::Instance().Present();
}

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

void ProcessKeyboard(QuarnView*)
{
    // The keyboard work belongs to the class and not to one view, so the argument is unused and
    // may be null.
    QuarnView::ProcessKeyboard();
}

int GetContentOrientation(QuarnView* view)
{
    return view ? view->ContentOrientation() : 1;
}

void InitializeKeyboardDelegate()
{
    KeyboardDelegate::Initialize();
}

bool IsFullScreenMoviePlaying()
{
    // The playback object's existence is the whole test, whatever state the movie is in.
    return gCurrentMoviePlayback != nullptr;
}

void TryResumeFullScreenMovie()
{
    if (gCurrentMoviePlayback)
        gCurrentMoviePlayback->OnPlayerTryResume();
}

void PresentFullScreenMovie()
{
    static double lastRefresh = -1.0;
    const double now = ShellClockNow();
    // The first refresh of a movie, or a clock that has gone back, gives 0 instead of a huge or
    // negative step. Clock readings of 10.00 and then 10.02 give steps of 0 and 0.02.
    const double elapsed = lastRefresh < 0.0 || now < lastRefresh ? 0.0 : now - lastRefresh;
    // A call without a movie resets the time, so the idle gap does not become the next movie's
    // first step. This stands before the return below, so the time moves on even when there is no
    // surface to draw to.
    lastRefresh = gCurrentMoviePlayback ? now : -1.0;
    DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().GetMainDisplay() : nullptr;
    const QuarnDisplaySurfaceBase* surface = main ? main->GetSurface() : nullptr;
    // The API check has to come before the cast, which is valid only for a GL surface.
    if (!gCurrentMoviePlayback || !surface || surface->api == apiMetal)
        return;
    const QuarnDisplaySurfaceGLES& gles = *static_cast<const QuarnDisplaySurfaceGLES*>(surface);
    // The scope lasts to the end of the function, so the drawing and the present both run inside
    // it.
    ContextScopeGLES scope(surface);
    // The game's frame is drawn into the target when there is one; the present copies it out.
    const bool target = gles.targetFramebuffer != 0;
    EngineBindFramebufferGLES(kGLESDrawFramebuffer, target ? gles.targetFramebuffer : gles.systemFramebuffer);
    // The size follows the same choice as the framebuffer bound above; the size of the other one
    // would crop the movie or leave part of the picture uncovered.
    DrawFullScreenMovie(elapsed, static_cast<int32_t>(target ? gles.targetWidth : gles.systemWidth),
                        static_cast<int32_t>(target ? gles.targetHeight : gles.systemHeight));
    main->Present();
}

void AddSubview(ShellView*, ShellView*) {}

void RemoveFromSuperview(ShellView*) {}

ShellViewController* GetRootViewControllerOfWindow(ShellWindow* window)
{
    return window ? window->GetRootViewController() : nullptr;
}

int InterfaceOrientationOfViewController(ShellViewController* controller)
{
    return controller ? static_cast<int>(ClampedInterfaceOrientation(*controller)) : 1;
}

uint32_t GetSupportedInterfaceOrientations(ShellViewController* controller)
{
    // Without a controller the mask is empty and names no orientation, not even portrait.
    return controller ? controller->SupportedInterfaceOrientations() : 0;
}

void KeyboardStartReorientation()
{
    KeyboardDelegate::StartReorientation();
}

void KeyboardFinishReorientation()
{
    KeyboardDelegate::FinishReorientation();
}
