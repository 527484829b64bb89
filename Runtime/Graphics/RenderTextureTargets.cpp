// Render textures as render targets: activation with its load and store
// actions, automatic resolves, viewport and projection flip; resolves, mip
// generation and pixel grabs.
#include <algorithm>
#include <cmath>
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Graphics/CurrentView.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureMap.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Bits of the setup's flag word built from the activation flags.
constexpr uint32_t kSetupDontLoadColor = 0x1;
constexpr uint32_t kSetupDontLoadDepth = 0x2;
// Also resolves targets that stay bound; without this bit only the ones being unbound are
// resolved.
constexpr uint32_t kSetupResolvePrevious = 0x8;
constexpr uint32_t kSetupDeviceOption = 0x10;
// Wins over kSetupResolvePrevious, because ResolvePreviousTargets tests it first and leaves.
constexpr uint32_t kSetupSkipAutoResolve = 0x20;

// Translates bit by bit because the two flag sets are numbered independently.
// kActivationKeepViewport has no counterpart here; ActivateTargets reads it straight from the
// activation flags.
uint32_t SetupBits(uint32_t activation)
{
    uint32_t bits = 0;
    if (activation & kActivationDontLoadColor)
        bits |= kSetupDontLoadColor;
    if (activation & kActivationDontLoadDepth)
        bits |= kSetupDontLoadDepth;
    if (activation & kActivationResolvePreviousTargets)
        bits |= kSetupResolvePrevious;
    if (activation & kActivationDeviceSetupOption)
        bits |= kSetupDeviceOption;
    if (activation & kActivationSkipAutoResolve)
        bits |= kSetupSkipAutoResolve;
    return bits;
}

// The surface's pending actions go into the binding; they are spent unless
// the surface is memoryless.
void TakePendingActions(RenderSurfaceBase* surface, bool dontLoad, uint8_t& load, uint8_t& store)
{
    // The caller's don't-load request beats the load action pending on the surface. The store
    // action has no such override.
    load = dontLoad ? kLoadActionDontCare : surface->loadAction;
    store = surface->storeAction;
    // Resetting to load and store makes a pending action count for one binding only. A surface
    // marked don't-care for loading is bound once that way, and the next binding loads its
    // contents again unless a new action was set in between.
    if (!IsMemorylessSurface(*surface))
    {
        surface->loadAction = kLoadActionLoad;
        surface->storeAction = kStoreActionStore;
    }
}

// Builds the complete setup for one activation. It changes the surfaces as it goes, since
// TakePendingActions spends their actions, so calling it twice for the same activation would give
// the second setup the default actions.
RenderTargetSetup MakeTargetBinding(GfxDevice& device, int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                    int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t setupBits)
{
    RenderTargetSetup setup;
    // At least one color slot is always filled: a count of 0 becomes 1, and entries past
    // kMaxColorAttachments are ignored.
    setup.colorCount = std::clamp(count, 1, kMaxColorAttachments);
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        // A null array or a null entry selects the back buffer, which is how activating no texture
        // ends up rendering to the screen.
        RenderSurfaceBase* color = colors && colors[i] ? colors[i] : device.GetBackBufferColorSurface();
        setup.color[i] = color;
        if (color)
            TakePendingActions(color, setupBits & kSetupDontLoadColor, setup.colorLoad[i], setup.colorStore[i]);
    }
    setup.depth = depth ? depth : device.GetBackBufferDepthSurface();
    if (setup.depth)
        TakePendingActions(setup.depth, setupBits & kSetupDontLoadDepth, setup.depthLoad, setup.depthStore);
    // The first color surface alone decides the mip range. If it has 9 levels, a request for level
    // 12 becomes 8. The back buffer is bound at level 0 whatever was asked for.
    const RenderSurfaceBase* first = setup.color[0];
    if (!first || first->backBuffer)
        setup.mipLevel = 0;
    else
        setup.mipLevel = std::clamp(mipLevel, 0, GetMipLevelCount(first->width, first->height) - 1);
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = setupBits;
    // Has to come after the load and store actions of every attachment have been filled in, as
    // those are what it checks.
    ValidateMemorylessActions(setup);
    return setup;
}

// Resolves multisampled textures that are about to be unbound, so that their resolved surface
// holds the finished image. It asks the device for the active targets, so it must run before
// SetRenderTargets replaces them.
void ResolvePreviousTargets(GfxDevice& device, const RenderTargetSetup& setup)
{
    if (setup.flags & kSetupSkipAutoResolve)
        return;
    const int32_t activeCount = device.GetActiveRenderTargetCount();
    for (int32_t i = 0; i < activeCount; ++i)
    {
        const RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
        if (!active)
            continue;
        // A surface that is also in the new setup will be rendered to further, so its resolve can
        // wait unless the flags ask for it now.
        const bool staysBound = std::find(setup.color, setup.color + setup.colorCount, active) != setup.color + setup.colorCount;
        if (staysBound && !(setup.flags & kSetupResolvePrevious))
            continue;
        RenderTexture* owner = RenderTexture::GetActiveTargetOwner(i);
        if (!owner)
            continue;
        const RenderTextureDesc& desc = owner->GetRenderTextureDesc();
        // Only textures with more than one sample and a separate resolve surface qualify. A
        // texture bound as multisampled is read without a resolve, so it is left out.
        if (desc.antiAliasing > 1 && !desc.HasFlag(kRenderTextureNoSeparateResolveSurface) && !desc.HasFlag(kRenderTextureBindMS))
            owner->ResolveAA();
    }
}

// Rounds up, so a partly covered pixel still counts: 101 at scale 0.5 is 50.5 and gives 51.
int32_t ScaledUp(int32_t size, float scale)
{
    return int32_t(std::ceil(float(size) * scale));
}

// Picks the viewport in order of preference: the whole mip level for an offscreen target without
// stereo, then the rectangle of the camera being rendered, then the texture's or the screen's full
// size.
RectInt ComputeViewport(const RenderSurfaceBase& color, int32_t mipLevel, const RenderTexture* texture)
{
    // The floor of 1 matters for narrow surfaces: 256x4 at level 3 is 32x1, where the shift alone
    // would give a height of 0.
    int32_t width = std::max(int32_t(color.width) >> mipLevel, 1);
    int32_t height = std::max(int32_t(color.height) >> mipLevel, 1);
    if (color.flags & kSurfaceDynamicallyScaled)
    {
        const ScalableSurfaceRegistry& registry = GetScalableSurfaceRegistry();
        width = ScaledUp(width, registry.GetWidthScale());
        height = ScaledUp(height, registry.GetHeightScale());
    }
    // Without a buffer manager the stereo mode counts as 0, the same as no stereo.
    const RenderBufferManager* pool = GetRenderBufferManager();
    const uint32_t stereoMode = pool ? pool->GetStereoMode() : 0;
    const bool backBuffer = color.backBuffer;
    if (!backBuffer && stereoMode == 0)
        return RectInt(0, 0, width, height);
    const Camera* camera = GetCurrentViewCamera();
    if (camera && IsCurrentViewRendering(*camera))
    {
        if (backBuffer || stereoMode == 0)
            return RoundRectfToRectInt(GetCurrentViewScreenRect(*camera));
        // This rectangle is in fractions of the target, so it is multiplied by the mip and scale
        // adjusted size: a width of 0.5 on a 1024 pixel target gives 512. The screen rectangle
        // used above is rounded as it is.
        const Rectf n = GetCurrentViewTargetRect(*camera);
        return RoundRectfToRectInt(Rectf(n.x * float(width), n.y * float(height), n.width * float(width), n.height * float(height)));
    }
    // The back buffer shows the screen, with a stereo mode recorded or not.
    if (stereoMode != 0 && texture && !backBuffer)
        return RectInt(0, 0, texture->GetRenderTextureDesc().width, texture->GetRenderTextureDesc().height);
    // Reached by the back buffer, or by a stereo target with no texture given, when no camera is
    // rendering. The surface's own size stands in if there is no screen manager.
    const ScreenManager* screen = GetScreenManagerPtr();
    return RectInt(0, 0, screen ? screen->GetWidth() : width, screen ? screen->GetHeight() : height);
}

// Common path of SetActive and SetActiveMRT. The order is fixed: build the setup, resolve what is
// still bound, bind the new targets, then set the viewport and projection state that depend on
// them.
void ActivateTargets(int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* texture, int32_t mipLevel,
                     int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    const RenderTargetSetup setup = MakeTargetBinding(device, count, colors, depth, mipLevel, cubeFace, depthSlice, SetupBits(flags));
    ResolvePreviousTargets(device, setup);
    device.SetRenderTargets(setup);
    const RenderSurfaceBase* first = setup.color[0];
    // Uses the mip level from the setup, which is already clamped, rather than the requested one,
    // so the viewport matches the level really bound.
    if (!(flags & kActivationKeepViewport) && first)
        device.SetViewport(ComputeViewport(*first, setup.mipLevel, texture));
    // The projection is inverted only for a texture's own offscreen surface, never for the back
    // buffer. The opposite value is stored on the texture to record which way up its contents are;
    // ResolveAAInto passes that record on.
    const bool invert = texture && first && !first->backBuffer && RenderTexture::IsInvertingProjection(texture);
    device.SetInvertProjectionMatrix(invert);
    if (texture)
        texture->SetNotFlipped(!invert);
}
} // namespace

// Binds one texture, creating its surfaces first if needed. Without a graphics device it does
// nothing and still reports success.
bool RenderTexture::SetActive(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    if (!IsGfxDeviceCreated())
        return true;
    // If this yields null, both surfaces stay null and MakeTargetBinding puts the back buffer in
    // their place.
    texture = CreateIfNeeded(texture);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    int32_t mip = 0;
    if (texture)
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        // A texture without mip levels ignores the requested level. The inner max keeps the upper
        // bound from falling to -1 when no mips are stored, as std::clamp requires its bounds in
        // order.
        if (texture->HasMipLevels())
            mip = std::clamp(mipLevel, 0, std::max(texture->GetStoredMipCount() - 1, 0));
    }
    ActivateTargets(1, &color, depth, texture, mip, cubeFace, depthSlice, flags);
    return true;
}

// Unlike SetActive, this creates nothing: the surfaces are bound as passed. The viewport source
// only influences the stereo viewport and the projection flip, and may be null.
bool RenderTexture::SetActiveMRT(int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* viewportSource,
                                 int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    if (IsGfxDeviceCreated())
        ActivateTargets(count, colors, depth, viewportSource, mipLevel, cubeFace, depthSlice, flags);
    return true;
}

RenderTexture* RenderTexture::GetActiveTargetOwner(int32_t index)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // The depth surface is consulted only when there is no color surface at this index, which lets
    // a depth-only target be found. A color surface that is not in the map gives null without
    // trying depth.
    if (const RenderSurfaceBase* color = device.GetActiveRenderColorSurface(index))
        return RenderTextureMap::Find(color);
    return RenderTextureMap::Find(device.GetActiveRenderDepthSurface());
}

int32_t RenderTexture::GetActiveInstanceID()
{
    const RenderTexture* owner = GetActiveTargetOwner(0);
    // 0 stands for no owner, as when the back buffer is active.
    return owner ? owner->GetInstanceID() : 0;
}

void RenderTexture::ResolveAA()
{
    // Both surfaces are needed, so a texture without a separate resolved surface passes through
    // here unchanged.
    if (!m_ResolvedColorSurface || !m_ColorSurface)
        return;
    GfxDevice& device = GetGfxDevice();
    device.BeginProfileEvent(nullptr);
    device.ResolveColorSurface(m_ColorSurface, m_ResolvedColorSurface);
    device.EndProfileEvent(nullptr);
}

void RenderTexture::ResolveAAInto(RenderTexture* destination)
{
    if (!destination || !destination->m_ColorSurface)
        return;
    GfxDevice& device = GetGfxDevice();
    device.BeginProfileEvent(nullptr);
    if (m_ColorSurface)
        device.ResolveColorSurface(m_ColorSurface, destination->m_ColorSurface);
    device.EndProfileEvent(nullptr);
    // The resolve copies the image as it lies, so the destination has to take over the source's
    // orientation as well.
    destination->m_NotFlipped = m_NotFlipped;
}

// Checks run from the most basic requirement on, and the first that fails is logged and ends the
// call. Textures that generate mips automatically are refused here.
void RenderTexture::GenerateMips()
{
    if (!m_ColorSurface)
        return LogError("RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.",
                        __LINE__);
    if (!m_Desc.HasFlag(kRenderTextureMipMap))
        return LogError("RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).", __LINE__);
    if (m_Desc.HasFlag(kRenderTextureAutoGenerateMips))
        return LogError("RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                        "autoGenerateMips to false to disable that behavior).",
                        __LINE__);
    GetGfxDevice().GenerateMips(RenderSurfaceHandle{m_ColorSurface});
}

void RenderTexture::ClampRectToSize(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    // The part left of the texture is cut off the width, so the right edge stays put: x -10 with
    // width 100 becomes x 0 with width 90. The y axis works the same way.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Desc.width);
    height = std::min(height, m_Desc.height);
}

void RenderTexture::GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!CreateIfNeeded(this))
        return;
    // With several samples the pixels go to the resolved surface, the single-sampled one. If the
    // chosen surface is missing, nothing is grabbed.
    RenderSurfaceBase* target = m_Desc.antiAliasing > 1 ? m_ResolvedColorSurface : m_ColorSurface;
    if (!target)
        return;
    ClampRectToSize(x, y, width, height);
    GrabPixelsIntoSurface(target, m_DepthSurface, x, y, width, height, this);
}

void GrabPixelsIntoSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y, int32_t width, int32_t height,
                           const RenderTexture* owner)
{
    // A memoryless surface has no lasting storage to copy into, so the grab is refused with an
    // error. The entry carries the owner's instance ID, or 0 without an owner, to tie the message
    // to the texture.
    if (color && IsMemorylessSurface(*color))
    {
        LogEntry entry = MakeLogEntry("Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.",
                                      kLogModeError, "Runtime/Graphics/RenderTexture.cpp", __LINE__);
        entry.instanceID = owner ? owner->GetInstanceID() : 0;
        SubmitLogEntry(entry);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(RenderSurfaceHandle{color}, RenderSurfaceHandle{depth}, x, y, width, height);
    device.CountRenderTextureGrab();
}

void RenderTexture::DropSurfaceContents(bool color, bool depth)
{
    if (!m_Created)
        return;
    GfxDevice& device = GetGfxDevice();
    // Asking for color covers both the rendered and the resolved surface. Kinds not asked for
    // enter the list as null and are skipped with the missing ones.
    for (RenderSurfaceBase* surface : {color ? m_ColorSurface : nullptr, color ? m_ResolvedColorSurface : nullptr,
                                       depth ? m_DepthSurface : nullptr})
    {
        if (!surface)
            continue;
        RenderSurfaceHandle handle{surface};
        device.DiscardContents(handle);
    }
}

// Passes the flag as 1 or 0 to each surface that exists; depth goes through a device call of its
// own.
void RenderTexture::SurfaceHook(bool flag)
{
    if (!m_Created)
        return;
    GfxDevice& device = GetGfxDevice();
    for (RenderSurfaceBase* surface : {m_ColorSurface, m_ResolvedColorSurface})
    {
        if (surface)
            device.SetColorSurfaceTextureParam(surface, flag ? 1 : 0);
    }
    if (m_DepthSurface)
        device.SetDepthSurfaceTextureParam(m_DepthSurface, flag ? 1 : 0);
}

// Each mask bit selects one target for the same four values, and bits combine: 0x6 sets both color
// surfaces. Bits without a surface behind them are ignored.
void RenderTexture::SurfaceRegionHook(uint32_t mask, int32_t a, int32_t b, int32_t c, float d)
{
    if (!m_Created)
        return;
    GfxDevice& device = GetGfxDevice();
    if ((mask & 0x2) && m_ColorSurface)
        device.SetColorSurfaceSamplerParams(m_ColorSurface, a, b, c, d);
    if ((mask & 0x4) && m_ResolvedColorSurface)
        device.SetColorSurfaceSamplerParams(m_ResolvedColorSurface, a, b, c, d);
    if ((mask & 0x8) && m_DepthSurface)
        device.SetDepthSurfaceSamplerParams(m_DepthSurface, false, a, b, c, d);
    // Same depth surface as for 0x8, but with the device call's second argument true, so a mask of
    // 0x18 makes both calls.
    if ((mask & 0x10) && m_DepthSurface)
        device.SetDepthSurfaceSamplerParams(m_DepthSurface, true, a, b, c, d);
}
