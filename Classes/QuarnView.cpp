/*
 * Keeps the engine's picture of the screen (size, orientation, safe area, cutouts) and the main
 * display's rendering surface in step with the game view. Layout reports a new size at once but
 * only marks the surface as stale. The rebuild follows in RecreateRenderingSurfaceIfNeeded, which
 * also compares the surface with what the engine wants, or at the end of a rotation. Touches go
 * straight to the engine.
 */
#include "Classes/QuarnView.h"
#include <algorithm>
#include <cmath>
#include "Classes/AppControllerState.h"
#include "Classes/DisplayManager.h"
#include "Classes/OrientationSupport.h"
#include "Classes/QuarnAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Device/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"

namespace
{
// One value for the whole process, kNone until InitializeForAPI chooses.
RenderingLayerClass gLayerClass = RenderingLayerClass::kNone;

// The notch of the devices that have one, in portrait pixels.
struct DeviceCutout
{
    // Both ends are inclusive, and the first row that matches is used: 40 takes the first row, 38
    // none.
    uint32_t firstGeneration;
    uint32_t lastGeneration;
    float x, y, width, height;
};
constexpr DeviceCutout kDeviceCutouts[] = {
    {39, 40, 250.0f, 2346.0f, 625.0f, 90.0f},
    {41, 41, 308.0f, 2598.0f, 626.0f, 90.0f},
    {42, 42, 184.0f, 1726.0f, 460.0f, 66.0f},
};

// Values above 4 count as portrait, the rest pass through: 5 gives 1, and 0 (unknown) stays 0.
int ScreenOrientationOf(int interfaceOrientation)
{
    return interfaceOrientation > 4 ? 1 : interfaceOrientation;
}

// A length in pixels: truncated toward zero, and 0 for one that is negative.
float WholePixels(double length)
{
    return length > 0.0 ? std::trunc(static_cast<float>(length)) : 0.0f;
}

// The rendering parameters the engine wants now, as the rebuild test and the
// rebuild read them.
RenderingSurfaceParams WantedSurfaceParams()
{
    RenderingSurfaceParams params{};
    params.msaaSampleCount = EngineGetDesiredMSAASampleCount(1);
    EngineGetWantedRenderingSize(&params.renderWidth, &params.renderHeight);
    params.srgb = EngineGetSRGBRequested();
    params.wideColor = EngineGetWideColorRequested();
    params.framebufferOnly = EngineGetMetalFramebufferOnly();
    params.memorylessDepth = EngineGetMemorylessDepthRequested(false);
    params.disableDepthAndStencil = EngineGetDisableDepthAndStencil();
    params.useTextureCache = 0;
    return params;
}

// framebufferOnly is not compared: a change to it alone causes no rebuild and is passed on with
// the next one.
bool SurfaceDiffers(const QuarnDisplaySurfaceBase& surface, const RenderingSurfaceParams& params)
{
    if (static_cast<int64_t>(surface.targetWidth) != params.renderWidth || static_cast<int64_t>(surface.targetHeight) != params.renderHeight)
        return true;
    if ((surface.disableDepthAndStencil != 0) != (params.disableDepthAndStencil != 0))
        return true;
    // The sample count matters only where the surface supports MSAA; otherwise a wanted count it
    // cannot take could ask for a rebuild at every check.
    if (GetDisplaySurfaceFunctions().IsMSAASupported(surface) && surface.msaaSampleCount != params.msaaSampleCount)
        return true;
    return (surface.srgb != 0) != (params.srgb != 0) || (surface.wideColor != 0) != (params.wideColor != 0) ||
           (surface.memorylessDepth != 0) != (params.memorylessDepth != 0);
}

// Null until the display manager exists, so callers check the result.
DisplayConnection* MainDisplay()
{
    return DisplayManager::Exists() ? DisplayManager::Instance().GetMainDisplay() : nullptr;
}
} // namespace

RenderingLayerClass QuarnRenderingView::LayerClass()
{
    return gLayerClass;
}

// Both OpenGL ES versions share one layer class; any other API, Metal included, gives kNone.
void QuarnRenderingView::InitializeForAPI(int api)
{
    gLayerClass = api == apiOpenGLES2 || api == apiOpenGLES3 ? RenderingLayerClass::kGL : RenderingLayerClass::kNone;
}

void QuarnRenderingView::ResetForTests()
{
    gLayerClass = RenderingLayerClass::kNone;
}

QuarnView::QuarnView(double width, double height, double scale)
{
    // Bounds and scale come before OnUpdateSurfaceSize, which reads the scale for the pixel size
    // and the bounds for the safe area.
    SetBounds(width, height);
    SetContentScaleFactor(scale);
    OnUpdateSurfaceSize(width, height);
    ShellSetTouchView(this);
    ShellSetKeyCommandResponder(this);
}

QuarnView::~QuarnView()
{
    // Unregisters only itself: a newer view that has taken over touches or key commands keeps
    // them.
    if (ShellGetTouchView() == this)
        ShellSetTouchView(nullptr);
    if (ShellGetKeyCommandResponder() == this)
        ShellSetKeyCommandResponder(nullptr);
}

QuarnView* QuarnView::CreateFromMainScreen()
{
    const ShellScreen& screen = ShellScreen::Main();
    return new QuarnView(screen.GetBoundsWidth(), screen.GetBoundsHeight(), ScreenScaleFactor(screen));
}

// The size is in points. The safe area is computed from the view's bounds, not from these
// arguments, so the bounds must be set first.
void QuarnView::OnUpdateSurfaceSize(double width, double height)
{
    _surfaceWidth = width;
    _surfaceHeight = height;
    const double scale = GetContentScaleFactor();
    // Fractions of a pixel are dropped: 100.5 points at scale 1.5 are 150.75, reported as 150.
    const int32_t pixelWidth = static_cast<int32_t>(width * scale);
    const int32_t pixelHeight = static_cast<int32_t>(height * scale);
    // The engine is given the current content orientation, and its answer replaces it.
    _curOrientation = EngineUpdateScreenSize(pixelWidth, pixelHeight, _curOrientation);
    UpdateSafeAreaAndCutouts();
}

// The origin is the bottom left corner, so y comes from the bottom inset. Bounds of 400 x 800 with
// insets of 40 at the top and 30 at the bottom, at scale 2, give x 0, y 60, width 800, height
// 1460. Insets larger than the bounds give a size of 0.
SafeAreaPixels SafeAreaFromInsets(double boundsWidth, double boundsHeight, const ShellEdgeInsets& insets, float scale)
{
    return {WholePixels(insets.left * scale), WholePixels(insets.bottom * scale), WholePixels((boundsWidth - (insets.right + insets.left)) * scale),
            WholePixels((boundsHeight - (insets.bottom + insets.top)) * scale)};
}

void QuarnView::UpdateSafeAreaAndCutouts()
{
    const float scale = static_cast<float>(GetContentScaleFactor());
    const SafeAreaPixels area = SafeAreaFromInsets(GetBoundsWidth(), GetBoundsHeight(), SafeAreaInsets(), scale);
    EngineUpdateSafeArea(area.x, area.y, area.width, area.height);

    const uint32_t generation = QueryDeviceGeneration();
    for (const DeviceCutout& cutout : kDeviceCutouts)
    {
        if (generation >= cutout.firstGeneration && generation <= cutout.lastGeneration)
        {
            EngineUpdateCutouts(&cutout.x, &cutout.y, &cutout.width, &cutout.height, 1);
            return;
        }
    }
    // A device without a row reports zero cutouts.
    EngineUpdateCutouts(nullptr, nullptr, nullptr, nullptr, 0);
}

void QuarnView::LayoutSubviews()
{
    // Compared before OnUpdateSurfaceSize, which overwrites the stored size and would hide the
    // change.
    if (_surfaceWidth != GetBoundsWidth() || _surfaceHeight != GetBoundsHeight())
        _shouldRecreateView = true;
    // Runs even when the size is unchanged, since the safe area insets may differ.
    OnUpdateSurfaceSize(GetBoundsWidth(), GetBoundsHeight());
    for (ShellView* subview : GetSubviews())
        subview->OnQuarnUpdateViewLayout();
    QuarnRenderingView::LayoutSubviews();
}

void QuarnView::RecreateRenderingSurfaceIfNeeded()
{
    const DisplayConnection* display = MainDisplay();
    const QuarnDisplaySurfaceBase* surface = display ? display->GetSurface() : nullptr;
    // Without a surface there is nothing to compare, and only the flag can cause a rebuild.
    if (_shouldRecreateView || (surface && SurfaceDiffers(*surface, WantedSurfaceParams())))
        RecreateRenderingSurface();
}

void QuarnView::RecreateRenderingSurface()
{
    // Before graphics are ready the request is dropped, not postponed.
    if (!gRenderingInited)
    {
        _shouldRecreateView = false;
        return;
    }
    RenderingSurfaceParams params = WantedSurfaceParams();
    QuarnAppController* controller = CurrentAppController();
    RenderPluginDelegate* delegate = controller ? controller->GetRenderDelegate() : nullptr;
    // The delegate may alter the parameters, so it is called before they reach the display.
    if (delegate)
        delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
    if (DisplayConnection* display = MainDisplay())
    {
        display->RecreateSurface(params);
        // Fetched after the rebuild, so the engine gets the new surface's buffers and not earlier
        // ones.
        if (QuarnDisplaySurfaceBase* surface = display->GetSurface())
        {
            // The engine draws in the main display's context from here on.
            GetDisplaySurfaceFunctions().MakeContextCurrent(*surface);
            EngineSetBackBuffer(surface->engineColorBuffer, surface->engineDepthBuffer);
        }
    }
    if (delegate)
        delegate->OnAfterMainDisplaySurfaceRecreate();
    if (gAppReady)
    {
        // The frames below draw into the new surface without being presented. A paused engine
        // draws none, and a rotation in progress draws a second.
        gSkipPresent = true;
        if (!EngineIsPaused())
        {
            RunEngineFrameForRefresh();
            if (_viewIsRotating)
                RunEngineFrameForRefresh();
        }
        gSkipPresent = false;
    }
    _shouldRecreateView = false;
}

void QuarnView::WillRotateToOrientation(int to, int from)
{
    const int toScreen = ScreenOrientationOf(to);
    const int fromScreen = ScreenOrientationOf(from);
    // From an unknown orientation there is no turn to compute, so the target is taken as it is.
    // Otherwise the content turns by the difference between the two: equal orientations leave it
    // unchanged.
    if (from == 0)
        _curOrientation = toScreen;
    else
        _curOrientation = OrientationAfterTransform(_curOrientation, TransformBetweenOrientations(fromScreen, toScreen));
    _viewIsRotating = true;
}

void QuarnView::DidRotate()
{
    // The rebuild comes before the rotating flag is cleared, because it reads that flag to decide
    // on the second frame.
    if (_shouldRecreateView)
        RecreateRenderingSurface();
    _viewIsRotating = false;
}

void QuarnView::TouchesBegan(const ShellTouchSet* touches, const ShellEvent* event)
{
    EngineTouchesBegan(touches, event);
}

void QuarnView::TouchesMoved(const ShellTouchSet* touches, const ShellEvent* event)
{
    EngineTouchesMoved(touches, event);
}

void QuarnView::TouchesEnded(const ShellTouchSet* touches, const ShellEvent* event)
{
    EngineTouchesEnded(touches, event);
}

void QuarnView::TouchesCancelled(const ShellTouchSet* touches, const ShellEvent* event)
{
    EngineTouchesCancelled(touches, event);
}
