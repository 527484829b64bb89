/*
 * Ties one screen to a window, a view and the surface record that rendering uses. The window and
 * view are either handed in or created here, and only those created here are deleted with the
 * connection. The surface record is made on first need and kept; later changes compare the wanted
 * settings with the record and rebuild just the affected parts through a table of functions. A new
 * rendering resolution is only noted when requested and takes effect after the next present.
 */
#include <cmath>
#include <new>
#include "Classes/DisplayManager.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kDisplayConnectionFile = "Classes/DisplayConnection";

// Pairs with DeleteShellObject: the memory comes from the engine's allocator under kMemDefault, so
// plain delete must not be used on it. Arguments are passed by value.
template <class T, class... Args>
T* NewShellObject(Args... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemDefault, 0, kDisplayConnectionFile, __LINE__);
    return new (memory) T(args...);
}

template <class T>
void DeleteShellObject(T* object)
{
    if (!object)
        return;
    // FreeMemory only gives back the bytes, so the destructor has to be called by hand first.
    object->~T();
    FreeMemory(object, kMemDefault);
}
} // namespace

DisplayConnection::DisplayConnection(ShellScreen& screen) : m_Screen(&screen)
{
    // The mode is switched before the size is read, so the size is that of the preferred mode. It
    // stands until a view or RecreateSurface supplies another.
    screen.SetCurrentMode(screen.GetPreferredMode());
    screen.SetOverscanCompensation(kShellOverscanCompensationNone);
    m_ScreenWidth = screen.GetCurrentMode().width;
    m_ScreenHeight = screen.GetCurrentMode().height;
}

DisplayConnection::~DisplayConnection()
{
    // The surface record was created with the view, so its parts and then the record go before the
    // view is deleted.
    if (m_Surface)
    {
        DisplaySurfaceFunctions& functions = GetDisplaySurfaceFunctions();
        functions.ReleaseSystemPart(*m_Surface);
        functions.ReleaseTargetPart(*m_Surface);
        functions.ReleaseDepthPart(*m_Surface);
        functions.ReleaseEngineSurfaces(*m_Surface);
        functions.DestroyRecord(m_Surface);
        m_Surface = nullptr;
    }
    // A window and view passed to CreateWithWindowAndView from outside belong to the caller and
    // are left alone.
    if (m_OwnsWindowAndView)
    {
        DeleteShellObject(m_View);
        DeleteShellObject(m_Window);
    }
}

// Stores the pointers without taking ownership. A null view keeps the size taken from the screen's
// mode.
void DisplayConnection::CreateWithWindowAndView(ShellWindow* window, ShellView* view)
{
    m_Window = window;
    m_View = view;
    if (!view)
        return;
    const double scale = view->GetContentScaleFactor();
    // Rounds in points first and scales afterwards: a width of 375.4 at scale 2 gives 750, where
    // rounding last would give 751.
    m_ScreenWidth = scale * std::round(view->GetBoundsWidth());
    m_ScreenHeight = scale * std::round(view->GetBoundsHeight());
}

void DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    // The main screen's window and view have to come from outside, through
    // CreateWithWindowAndView.
    if (m_Screen == &ShellScreen::Main())
    {
        ShellHandleAssertionFailure("DisplayConnection for mainScreen should be created with createWithWindow:andView:", kDisplayConnectionFile,
                                    __LINE__);
        return;
    }
    // With a view already present the whole call has no effect, showRightAway included.
    if (m_View)
        return;
    // The view renders through its layer either way; the kit has one kind of view.
    (void)useForRendering;
    ShellWindow* window = NewShellObject<ShellWindow>(m_Screen->GetBoundsWidth(), m_Screen->GetBoundsHeight());
    window->SetScreen(m_Screen);
    ShellView* view = NewShellObject<ShellView>();
    view->SetBounds(m_Screen->GetBoundsWidth(), m_Screen->GetBoundsHeight());
    // Bounds are in points and the scale turns them into pixels. Both must be set before
    // CreateWithWindowAndView, which computes the screen size from them.
    view->SetContentScaleFactor(ScreenScaleFactor(*m_Screen));
    m_OwnsWindowAndView = true;
    CreateWithWindowAndView(window, view);
    if (showRightAway)
    {
        window->AddSubview(view);
        window->SetHidden(false);
    }
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (!m_Window)
        return;
    m_Window->SetHidden(!show);
    // Hiding also detaches the window from its screen; showing attaches it again.
    m_Window->SetScreen(show ? m_Screen : nullptr);
}

void DisplayConnection::InitRendering()
{
    // Keeps an existing record, so its address stays the same until the destructor. The record is
    // made with the view known at this moment, so the view should be set first.
    if (m_Surface)
        return;
    m_Surface = GetDisplaySurfaceFunctions().CreateRecord(ShellSelectedRenderingAPI(), m_View);
}

// Returns null before InitRendering has made a record, and under Metal, where the record is of
// another type.
QuarnDisplaySurfaceGLES* DisplayConnection::GetSurfaceGLES() const
{
    if (m_Surface && m_Surface->api == kRenderingAPIMetal)
    {
        ShellHandleAssertionFailure("_surface->api != apiMetal", kDisplayConnectionFile, __LINE__);
        return nullptr;
    }
    // Every record of the OpenGL ES APIs is a QuarnDisplaySurfaceGLES.
    return static_cast<QuarnDisplaySurfaceGLES*>(m_Surface);
}

// Works in three steps: compare the record with the request, store the request, rebuild what
// differs. The comparisons must come before the assignments, or every difference would vanish. For
// example, an 800 by 600 drawable whose render size goes from native to 640 by 480 keeps its
// system part and rebuilds target, depth and engine surfaces.
void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    InitRendering();
    if (!m_Surface)
        return;
    QuarnDisplaySurfaceBase& surface = *m_Surface;
    DisplaySurfaceFunctions& functions = GetDisplaySurfaceFunctions();

    // Without a view the drawable is the screen's mode.
    const double scale = m_View ? m_View->GetContentScaleFactor() : 1.0;
    const float drawableWidth = static_cast<float>(m_View ? m_View->GetBoundsWidth() * scale : m_Screen->GetCurrentMode().width);
    const float drawableHeight = static_cast<float>(m_View ? m_View->GetBoundsHeight() * scale : m_Screen->GetCurrentMode().height);
    m_ScreenWidth = drawableWidth;
    m_ScreenHeight = drawableHeight;
    // The casts drop fractions: a drawable width of 750.8 gives a system width of 750.
    const uint32_t systemWidth = static_cast<uint32_t>(drawableWidth);
    const uint32_t systemHeight = static_cast<uint32_t>(drawableHeight);

    const bool msaaSupported = functions.IsMSAASupported(surface);
    const bool sizeChanged = systemWidth != surface.systemWidth || systemHeight != surface.systemHeight;
    // A render size of 0 or less means native, so the target has to match the system size. That is
    // still the old system size here, but a new one sets sizeChanged and forces the rebuild
    // anyway.
    const bool targetChanged = (params.renderWidth > 0 && static_cast<uint32_t>(params.renderWidth) != surface.targetWidth) ||
                               (params.renderHeight > 0 && static_cast<uint32_t>(params.renderHeight) != surface.targetHeight) ||
                               (params.renderWidth <= 0 && surface.targetWidth != surface.systemWidth) ||
                               (params.renderHeight <= 0 && surface.targetHeight != surface.systemHeight);
    // Without MSAA support the stored count is 0, and asking for 4 samples again must not look
    // like a change on every call.
    const bool msaaChanged = msaaSupported && surface.msaaSampleCount != params.msaaSampleCount;
    const bool textureCacheChanged = surface.useTextureCache != params.useTextureCache;
    const bool memorylessChanged = surface.memorylessDepth != params.memorylessDepth;
    const bool depthDisabledChanged = surface.disableDepthAndStencil != params.disableDepthAndStencil;

    surface.disableDepthAndStencil = params.disableDepthAndStencil;
    surface.systemWidth = systemWidth;
    surface.systemHeight = systemHeight;
    surface.targetWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : systemWidth;
    surface.targetHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : systemHeight;
    surface.msaaSampleCount = msaaSupported ? params.msaaSampleCount : 0;
    surface.srgb = params.srgb;
    surface.wideColor = params.wideColor;
    surface.useTextureCache = params.useTextureCache;
    surface.memorylessDepth = params.memorylessDepth;

    // The second test covers a record whose sizes match but whose system part does not exist yet.
    const bool rebuildSystem = sizeChanged || !functions.HasSystemPart(surface);
    const bool rebuildTarget = sizeChanged || targetChanged || msaaChanged || textureCacheChanged;
    const bool rebuildDepth = sizeChanged || targetChanged || msaaChanged || memorylessChanged || depthDisabledChanged;
    if (rebuildSystem)
        functions.CreateSystemPart(surface);
    if (rebuildTarget)
        functions.CreateTargetPart(surface);
    if (rebuildDepth)
        functions.CreateDepthPart(surface);
    // The engine surfaces are made last, once the parts are up to date, and again whenever one of
    // them was rebuilt.
    if (rebuildSystem || rebuildTarget || rebuildDepth)
        functions.CreateEngineSurfaces(surface);
    EngineInvalidateDisplay(m_Screen);
}

void DisplayConnection::Present()
{
    if (!m_Surface)
        return;
    DisplaySurfaceFunctions& functions = GetDisplaySurfaceFunctions();
    functions.PreparePresent(*m_Surface);
    functions.Present(*m_Surface);
    // The resolution changes only after the frame has been presented, so that frame is finished on
    // the surfaces it was drawn to.
    if (!m_NeedRecreateSurface)
        return;
    const QuarnDisplaySurfaceBase& surface = *m_Surface;
    const RenderingSurfaceParams params{surface.msaaSampleCount,
                                        static_cast<int32_t>(m_RequestedWidth),
                                        static_cast<int32_t>(m_RequestedHeight),
                                        surface.srgb,
                                        surface.wideColor,
                                        0,
                                        0,
                                        surface.disableDepthAndStencil,
                                        surface.textureCache != nullptr};
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    // Replaces the request with the size really in use: a request of 0 by 0 on an 800 by 600
    // drawable becomes 800 by 600.
    m_RequestedWidth = m_Surface->targetWidth;
    m_RequestedHeight = m_Surface->targetHeight;
}

// Only records the wish. A second request before the next Present replaces the first, and without
// a surface it waits until there is one. Fractions are dropped when it is applied.
void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}
