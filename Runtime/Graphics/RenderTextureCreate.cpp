// Render texture creation: the descriptor's validation, the colour format
// choice, sample-count negotiation, the surfaces with their flags and ids,
// their release and the memory estimate.
#include <algorithm>
#include "Runtime/Graphics/CameraTargets.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureList.h"
#include "Runtime/Graphics/RenderTextureMap.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/RenderTexture.cpp";
constexpr int32_t kMaxSamples = 32;

// Device creation flags of colour and depth surfaces.
enum SurfaceCreationFlags : uint32_t
{
    kSurfaceFlagMips = 0x2,
    kSurfaceFlagSRGB = 0x4,
    kSurfaceFlagShadowMap = 0x8,
    kSurfaceFlagRandomWrite = 0x10,
    kSurfaceFlagDepthOption = 0x20,
    kSurfaceFlagNoTexture = 0x40,
    kSurfaceFlagAutoMips = 0x80,
    kSurfaceFlagDynamicScale = 0x100,
    kSurfaceFlagXR = 0x200,
    kSurfaceFlagVRDevice = 0x400,
    kSurfaceFlagNoDepth = 0x1000,
    kSurfaceFlagMemoryless = 0x2000,
    kSurfaceFlagBindMS = 0x4000,
    kSurfaceFlagNoProjectionInvert = 0x8000,
};

// Either: a message is logged against the owner when there is one.
void Report(const char* message, bool warning, const RenderTexture* owner, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, warning ? kLogModeWarningWithFileLine : kLogModeError, kSourceFile, line);
    entry.instanceID = owner ? owner->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}

bool IsGamma()
{
    return GetActiveColorSpace() == 0;
}

bool SupportsRender(const GraphicsCaps& caps, int32_t format)
{
    return caps.IsFormatSupported(uint32_t(format), FormatUsage::kRender);
}

// A requested device surface that came back without storage it was meant to have.
bool SurfaceFailed(const RenderSurfaceHandle& handle, uint32_t requestedFlags)
{
    return !handle.object || ((LoadSurfaceFlags(*handle.object) & kSurfaceNoStorage) && !(requestedFlags & kSurfaceNoStorage));
}

int32_t LayerCount(const RenderTextureDesc& desc)
{
    return desc.dimension == kTexDim2D || desc.dimension == kTexDimCube ? 1 : desc.volumeDepth;
}

int32_t HalveSize(int32_t value)
{
    const int32_t half = value / 2;
    // Never goes below 4: 16 gives 8 and 10 gives 5, while 8, 9 and 4 all give 4.
    // CheckDescForCreation relies on that floor when it refuses a limit under 4.
    return half < 5 ? 4 : half;
}

core::string FormatName(int32_t format)
{
    return GraphicsFormatName(uint32_t(format));
}
} // namespace

bool IsNativeDepthFormat(int32_t format, const GraphicsCaps& caps)
{
    if (format == kGraphicsFormatDepthAuto)
        return caps.hasDepthTexture;
    if (format == kGraphicsFormatShadowAuto)
        return caps.hasNativeShadowMap;
    return false;
}

// CreateInternal gives a native depth texture a colour surface too, marked as having no texture.
// This picks its format: the first of the two small formats the device can render, else RGBA8.
int32_t RenderTexture::GetDepthPlaceholderColorFormat()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    constexpr int32_t kRGBA4 = 66;
    constexpr int32_t kBGRA4 = 67;
    if (SupportsRender(caps, kRGBA4))
        return kRGBA4;
    if (SupportsRender(caps, kBGRA4))
        return kBGRA4;
    return kGraphicsFormatRGBA8UNorm;
}

// The result is not proof of support. 0 means the device has neither the format nor a compatible
// one; with fallback allowed the compatible format comes back; without it the requested format is
// returned even after an error was logged. CheckDescForCreation therefore tests the result with
// SupportsRender before any surface is made from it.
int32_t RenderTexture::SelectSupportedColorFormat(int32_t format, bool allowFallback) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t compatible = int32_t(caps.GetCompatibleFormat(uint32_t(format), FormatUsage::kRender));
    const bool gammaSRGB = IsGamma() && IsSRGBFormat(uint32_t(format));
    if (compatible == 0)
    {
        const core::string message = Format("Failed to create RenderTexture with %s (%d) format. The platform doesn't support that "
                                            "format, and it doesn't have a compatible format.",
                                            FormatName(format).c_str(), format);
        Report(message.c_str(), false, this, __LINE__);
        return 0;
    }
    if (allowFallback)
    {
        if (gammaSRGB)
        {
            Report("Requested RenderTexture with sRGB format. sRGB formats are not supported in gamma mode, fallback to a UNorm format.",
                   true, this, __LINE__);
            return compatible;
        }
        if (compatible == format)
            return format;
        const core::string message =
            Format("Requested RenderTexture format %s (%d) is not supported on this platform, using %s (%d) fallback format",
                   FormatName(format).c_str(), format, FormatName(compatible).c_str(), compatible);
        Report(message.c_str(), true, this, __LINE__);
        return compatible;
    }
    if (gammaSRGB)
    {
        Report("Failed to create RenderTexture with an sRGB format. sRGB formats are not supported in gamma mode.", false, this, __LINE__);
        return format;
    }
    if (SupportsRender(caps, format))
        return format;
    const core::string message =
        Format("Failed to create RenderTexture with %s (%d) format. That format isn't supported. You can use %s (%d) format instead.",
               FormatName(format).c_str(), format, FormatName(compatible).c_str(), compatible);
    Report(message.c_str(), false, this, __LINE__);
    return format;
}

// Works on the texture's own descriptor when CreateInternal calls it, so the corrections (a halved
// size, a dropped memoryless bit, an added depth buffer) are what the surfaces are then made from.
// The owner serves the log and the format choice; with null the format is tested as it stands.
bool RenderTexture::CheckDescForCreation(RenderTextureDesc& desc, const GraphicsCaps& caps, const RenderTexture* owner)
{
    if (desc.width <= 0 || desc.height <= 0)
    {
        Report("RenderTexture.Create failed: width & height must be larger than 0", false, owner, __LINE__);
        return false;
    }
    if (desc.dimension == kTexDimCube && (!IsPowerOfTwoSize(desc.width) || !IsPowerOfTwoSize(desc.height) || desc.width != desc.height))
    {
        Report("RenderTexture.Create failed: cube maps must be power of two and width must match height", false, owner, __LINE__);
        return false;
    }
    const int32_t maxSize = caps.maxRenderTextureSize;
    if (desc.width > maxSize || desc.height > maxSize)
    {
        if (!IsPowerOfTwoSize(desc.width) || !IsPowerOfTwoSize(desc.height))
        {
            Report("RenderTexture.Create failed: requested size is too large.", false, owner, __LINE__);
            return false;
        }
        // HalveSize never returns less than 4, so with a smaller limit the loop below would not
        // end.
        if (maxSize < 4)
        {
            const core::string message = Format("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", maxSize);
            Report(message.c_str(), false, owner, __LINE__);
            return false;
        }
        // Both sides are halved together, keeping the shape until the floor of 4: with a limit of
        // 2048, 8192 x 2048 goes to 4096 x 1024 and then 2048 x 512.
        while (desc.width > maxSize || desc.height > maxSize)
        {
            desc.width = HalveSize(desc.width);
            desc.height = HalveSize(desc.height);
        }
    }
    const int32_t checked = owner ? owner->SelectSupportedColorFormat(desc.colorFormat, !desc.HasFlag(kRenderTextureDisableCompatibleFormat))
                                  : desc.colorFormat;
    // Also catches the 0 and the unsupported format that SelectSupportedColorFormat can return.
    if (!SupportsRender(caps, checked))
    {
        const core::string message =
            Format("RenderTexture.Create failed: format unsupported - %s (%d).", FormatName(checked).c_str(), desc.colorFormat);
        Report(message.c_str(), false, owner, __LINE__);
        return false;
    }
    const bool randomWrite = desc.HasFlag(kRenderTextureEnableRandomWrite);
    // Asked of the linear variant, so a texture is not refused just because its sRGB variant
    // cannot be written at random.
    if (randomWrite && !caps.IsFormatSupported(GetLinearFormat(uint32_t(checked)), FormatUsage::kLoadStore))
    {
        const core::string message = Format("RenderTexture.Create failed: format unsupported for random writes - %s (%d).",
                                            FormatName(checked).c_str(), desc.colorFormat);
        Report(message.c_str(), false, owner, __LINE__);
        return false;
    }
    const char* dimensionError = nullptr;
    switch (desc.dimension)
    {
        case kTexDimCube:
            if (IsDepthFormat(uint32_t(desc.colorFormat)) && !caps.depthCubeRenderTextures)
                dimensionError = "RenderTexture.Create failed: depth cubemap not supported.";
            break;
        case kTexDimCubeArray:
            if (!caps.hasCubeArrayTextures)
                dimensionError = "RenderTexture.Create failed: CubeArray textures are not supported.";
            break;
        case kTexDim2DArray:
            if (caps.maxTextureArraySlices <= 1)
                dimensionError = "RenderTexture.Create failed: 2DArray textures are not supported.";
            break;
        case kTexDim3D:
            if (!caps.renderTo3DTextures || (!randomWrite && !caps.renderTo3DTexturesWithoutRandomWrite))
                dimensionError = "RenderTexture.Create failed: volume texture not supported.";
            break;
        default: break;
    }
    if (dimensionError)
    {
        Report(dimensionError, false, owner, __LINE__);
        return false;
    }
    if (randomWrite && (desc.memoryless & kRenderTextureMemorylessColor))
    {
        Report("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding "
               "RenderTextureMemoryles.Color.",
               true, owner, __LINE__);
        desc.memoryless &= ~kRenderTextureMemorylessColor;
    }
    const bool nativeDepth = IsNativeDepthFormat(desc.colorFormat, caps);
    if (desc.dimension != kTexDim3D)
    {
        if (nativeDepth && desc.depthFormat == kDepthFormatNone)
        {
            Report("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth "
                   "buffer.",
                   true, owner, __LINE__);
            desc.depthFormat = kDepthFormatMin16;
        }
    }
    else if (nativeDepth || desc.depthFormat != kDepthFormatNone)
    {
        Report("RenderTexture.Create failed: 3D textures with depth are not supported.", false, owner, __LINE__);
        return false;
    }
    // Creation starts a ShadowAuto texture at sampling mode 0 whatever the descriptor said;
    // SetShadowSamplingMode can change it afterwards, since it is allowed on a created texture.
    if (desc.colorFormat == kGraphicsFormatShadowAuto)
        desc.shadowSamplingMode = 0;
    return true;
}

bool RenderTexture::Create(int32_t createFlags)
{
    return CreateInternal(nullptr, nullptr, createFlags);
}

RenderTexture* RenderTexture::CreateIfNeeded(RenderTexture* texture)
{
    if (!texture)
        return nullptr;
    texture->CreateInternal(nullptr, nullptr, 0);
    return texture->HasSurfaces() ? texture : nullptr;
}

// Finds the largest count, halving from the request, that both the depth and the colour format
// support. A request of 8 tries 8, 4 and 2 in turn and ends at 1. Only the counts on that path are
// tried, so 6 tries 6 and 3.
int32_t RenderTexture::NegotiateSampleCount(int32_t format) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int32_t samples = std::max(1, std::min(m_Desc.antiAliasing, kMaxSamples));
    // With no depth buffer there is no pair of formats to match: the clamped request is returned
    // without a capability check.
    if (m_Desc.depthFormat == kDepthFormatNone)
        return samples;
    const bool dimensionAllows =
        m_Desc.dimension == kTexDim2D || (m_Desc.dimension == kTexDim2DArray && caps.msaaTextureArrays);
    if (!caps.hasMultiSample || !dimensionAllows)
        return 1;
    const uint32_t depthStencil = uint32_t(GetDepthStencilFormatForDepthClass(int32_t(m_Desc.depthFormat)));
    for (; samples >= 2; samples /= 2)
    {
        const int32_t usage = GetMSAAFormatUsage(samples);
        if (caps.IsFormatSupported(depthStencil, usage) && caps.IsFormatSupported(uint32_t(format), usage))
            return samples;
    }
    return 1;
}

// Order matters throughout: the descriptor is checked and corrected, format, mips and samples are
// settled, ids are dealt out, then the surfaces are made in the order colour, resolved, depth, and
// only then is the texture marked created and made known to the device, the map and the sampler
// state. A failure at any surface destroys those already made and leaves the texture not created.
// A call on a created texture is true at once, and its overrides are ignored.
bool RenderTexture::CreateInternal(RenderSurfaceBase* colorOverride, RenderSurfaceBase* depthOverride, int32_t createFlags)
{
    if (HasSurfaces())
        return true;
    if (!IsGfxDeviceCreated())
        return false;
    FreeSurfaces();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!(createFlags & kCreateSkipChecks) && !CheckDescForCreation(m_Desc, caps, this))
        return false;

    const int32_t format = SelectSupportedColorFormat(m_Desc.colorFormat, !m_Desc.HasFlag(kRenderTextureDisableCompatibleFormat));
    const bool isDepthTex = IsNativeDepthFormat(m_Desc.colorFormat, caps);
    const bool srgbWrite = m_Desc.UsesSRGBWrite();
    bool mipmapped = m_Desc.HasFlag(kRenderTextureMipMap);
    // Devices with an npotSupport under 2 lose the mips on such sizes without a message, though
    // the descriptor keeps its flag.
    if ((!IsPowerOfTwoSize(m_Desc.width) || !IsPowerOfTwoSize(m_Desc.height)) && caps.npotSupport < 2)
        mipmapped = false;

    const int32_t samples = NegotiateSampleCount(format);
    const bool multisampled = samples > 1;
    bool msDirect = false;
    if (multisampled)
    {
        // A multisampled texture gets no mip chain. msDirect says that the multisampled surface
        // itself is sampled, so it takes the texture's id and no resolved surface is made.
        mipmapped = false;
        msDirect = m_Desc.HasFlag(kRenderTextureBindMS) ||
                   (m_Desc.dimension == kTexDim2D && caps.msaaSampleDirect) ||
                   (m_Desc.dimension == kTexDim2DArray && caps.msaaSampleDirectArrays);
    }

    // Which surface carries which id.
    TextureID colorID = 0;
    TextureID resolvedID = 0;
    TextureID depthID = 0;
    // Cleared because an earlier creation may have set it and releasing the surfaces does not
    // reset it.
    m_DepthUsesSecondaryID = false;
    if (isDepthTex)
    {
        // A depth texture is sampled through its depth surface, which takes the main id.
        // Multisampled without either bind flag, it stays at 0 and no surface carries the id.
        if (!multisampled || m_Desc.HasFlag(kRenderTextureBindMS) || m_Desc.HasFlag(kRenderTextureBindDepthWhenMultisampled))
            depthID = m_TextureID;
    }
    else
    {
        // The main id goes to whatever shaders sample: the colour surface itself, or the resolved
        // surface that receives its resolves.
        if (!multisampled || msDirect)
            colorID = m_TextureID;
        else
            resolvedID = m_TextureID;
        const bool is2D = m_Desc.dimension == kTexDim2D;
        const bool is2DArray = m_Desc.dimension == kTexDim2DArray;
        // The depth beside a colour texture gets the secondary id when the device can sample it:
        // for 2D only with one sample, for 2D arrays also multisampled if sampled directly and in
        // XR use. The bind flag asks for the id regardless.
        const bool sampleableDepth = m_Desc.depthFormat != kDepthFormatNone && caps.hasRenderToDepthTexture &&
                                     ((is2D && !multisampled) || (is2DArray && (!multisampled || (msDirect && m_Desc.xrUsage != 0))));
        if (m_Desc.HasFlag(kRenderTextureBindDepthAsTexture) || sampleableDepth)
        {
            depthID = m_SecondaryTextureID;
            m_DepthUsesSecondaryID = true;
        }
    }

    const bool dynamicScale = m_Desc.HasFlag(kRenderTextureUseDynamicScale) && caps.hasDynamicResolution;
    const bool invertClear = !m_Desc.HasFlag(kRenderTextureInvertProjectionWhenActive);
    uint32_t colorFlags = 0;
    if (mipmapped)
        colorFlags |= kSurfaceFlagMips;
    if (srgbWrite)
        colorFlags |= kSurfaceFlagSRGB;
    if (m_Desc.HasFlag(kRenderTextureEnableRandomWrite))
        colorFlags |= kSurfaceFlagRandomWrite;
    if (m_Desc.HasFlag(kRenderTextureAutoGenerateMips))
        colorFlags |= kSurfaceFlagAutoMips;
    if (invertClear)
        colorFlags |= kSurfaceFlagNoProjectionInvert;
    // Goes by the requested antiAliasing, not the negotiated count: at 1 the colour bit decides,
    // at 2 or more the MSAA bit.
    if (((m_Desc.memoryless & kRenderTextureMemorylessColor) && m_Desc.antiAliasing == 1) ||
        ((m_Desc.memoryless & kRenderTextureMemorylessMSAA) && m_Desc.antiAliasing >= 2))
        colorFlags |= kSurfaceFlagMemoryless;
    if (dynamicScale)
        colorFlags |= kSurfaceFlagDynamicScale;
    // These flags also go to the resolved surface, which carries the main id of a colour texture,
    // so a multisampled colour surface at id 0 must not add the bit. A depth texture's placeholder
    // colour always has it.
    if (isDepthTex || (colorID == 0 && !multisampled))
        colorFlags |= kSurfaceFlagNoTexture;
    if (m_AllocateColorWithVRDevice)
        colorFlags |= kSurfaceFlagVRDevice;
    if (m_Desc.xrUsage != 0)
        colorFlags |= kSurfaceFlagXR;
    if (m_Desc.HasFlag(kRenderTextureBindMS))
        colorFlags |= kSurfaceFlagBindMS;
    const int32_t colorFormat = isDepthTex ? GetDepthPlaceholderColorFormat() : format;
    const int32_t layers = LayerCount(m_Desc);
    const int32_t dimension = int32_t(m_Desc.dimension);

    GfxDevice& device = GetGfxDevice();
    bool failed = false;
    RenderSurfaceHandle color;
    if (colorOverride && !(LoadSurfaceFlags(*colorOverride) & kSurfaceNoStorage))
        color = device.AliasRenderSurface(colorID, colorOverride);
    else
        color = device.CreateRenderColorSurface(colorID, m_Desc.width, m_Desc.height, samples, layers, m_Desc.mipCount, dimension,
                                                colorFormat, colorFlags);
    failed |= SurfaceFailed(color, colorFlags);
    // Stored even after a failure, so that DestroySurfaces finds it.
    m_ColorSurface = color.object;

    // Needed only when neither the device nor the descriptor lets the samples be read directly;
    // the descriptor can also ask to go without. It has one sample, and otherwise the shape and
    // flags of the colour surface.
    if (!failed && multisampled && !msDirect && !m_Desc.HasFlag(kRenderTextureNoSeparateResolveSurface) &&
        !m_Desc.HasFlag(kRenderTextureBindMS))
    {
        RenderSurfaceHandle resolved = device.CreateRenderColorSurface(resolvedID, m_Desc.width, m_Desc.height, 1, layers, m_Desc.mipCount,
                                                                       dimension, colorFormat, colorFlags);
        failed |= SurfaceFailed(resolved, colorFlags);
        m_ResolvedColorSurface = resolved.object;
    }
    m_NotFlipped = multisampled && !caps.renderTexturesUnflipped;

    uint32_t depthFlags = 0;
    if (m_Desc.HasFlag(kRenderTextureDepthSurfaceOption))
        depthFlags |= kSurfaceFlagDepthOption;
    if (m_Desc.colorFormat == kGraphicsFormatShadowAuto)
        depthFlags |= kSurfaceFlagShadowMap;
    if (invertClear)
        depthFlags |= kSurfaceFlagNoProjectionInvert;
    if (m_Desc.memoryless & kRenderTextureMemorylessDepth)
        depthFlags |= kSurfaceFlagMemoryless;
    if (dynamicScale)
        depthFlags |= kSurfaceFlagDynamicScale;
    // Without a depth buffer a depth surface object is still made, marked as having none, because
    // success below requires both surfaces.
    if (m_Desc.depthFormat == kDepthFormatNone)
        depthFlags |= depthID == 0 ? kSurfaceFlagNoDepth | kSurfaceFlagNoTexture : kSurfaceFlagNoDepth;
    if (m_Desc.xrUsage != 0)
        depthFlags |= kSurfaceFlagXR | (m_AllocateDepthWithVRDevice ? uint32_t(kSurfaceFlagVRDevice) : 0u);
    m_DepthBindableMS = m_Desc.HasFlag(kRenderTextureBindMS) || (multisampled && m_Desc.HasFlag(kRenderTextureBindDepthAsTexture));
    if (m_DepthBindableMS)
        depthFlags |= kSurfaceFlagBindMS;
    if (!failed)
    {
        RenderSurfaceHandle depth;
        if (depthOverride && !(LoadSurfaceFlags(*depthOverride) & kSurfaceNoStorage))
            depth = device.AliasRenderSurface(depthID, depthOverride);
        else
            depth = device.CreateRenderDepthSurface(depthID, m_Desc.width, m_Desc.height, samples, layers, dimension,
                                                    DepthBufferFormat(m_Desc.depthFormat), depthFlags);
        failed |= SurfaceFailed(depth, depthFlags);
        m_DepthSurface = depth.object;
    }

    // The byte count, the id registration and the map have not been touched yet, so destroying the
    // surfaces is all there is to undo.
    if (failed || !m_ColorSurface || !m_DepthSurface)
    {
        LogError("RenderTexture.Create failed", __LINE__);
        DestroySurfaces();
        return false;
    }
    m_SampleCount = samples;
    // Must precede the next lines: EstimateMemoryBytes gives 0 and ApplySamplerSettings returns at
    // once while the texture is not created.
    m_Created = true;
    device.AddRenderTextureBytes(int64_t(EstimateMemoryBytes()));
    RegisterTextureID(m_TextureID);
    if (m_DepthUsesSecondaryID)
        RegisterTextureID(m_SecondaryTextureID);
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    RenderTextureMap::Set(m_ColorSurface, this);
    RenderTextureMap::Set(m_DepthSurface, this);
    SetStoredColorSpace(srgbWrite ? 1 : 0);
    // Takes the local mipmapped, not the descriptor's flag, so a multisampled texture reports one
    // mip. The sampler settings come last, once the mip count and the stored colour space are set.
    UpdateMipCountAndTexelSize(mipmapped);
    ApplySamplerSettings();
    return true;
}

// Also runs on a half-made texture, so each pointer may be null. The cameras let go while the
// surface still exists, and without a device the pointers are only cleared. A second call finds
// nothing to do.
void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    for (RenderSurfaceBase** surface : {&m_ColorSurface, &m_ResolvedColorSurface, &m_DepthSurface})
    {
        if (!*surface)
            continue;
        CameraReleaseTargetSurface(*surface, this);
        RenderSurfaceHandle handle{*surface};
        if (device)
            device->DestroyRenderSurface(handle);
        *surface = nullptr;
    }
}

void RenderTexture::FreeSurfaces()
{
    if (!m_Created)
    {
        DestroySurfaces();
        return;
    }
    RenderTextureMap::Remove(m_ColorSurface);
    RenderTextureMap::Remove(m_DepthSurface);
    // Has to come before DestroySurfaces and the cleared flag: the estimate reads the surfaces and
    // m_Created. It matches the amount added at creation because the setters for the values it
    // uses refuse changes in between.
    if (IsGfxDeviceCreated())
        GetGfxDevice().AddRenderTextureBytes(-int64_t(EstimateMemoryBytes()));
    DestroySurfaces();
    m_Created = false;
    m_SampleCount = 1;
}

void RenderTexture::Release()
{
    if (!m_Created)
        return;
    const char* warning = nullptr;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (GetActiveTargetOwner(0) == this)
            warning = "Releasing render texture that is set to be RenderTexture.active!";
        else
        {
            for (int32_t i = 0; i < kMaxColorAttachments && !warning; ++i)
            {
                const RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
                // An empty slot gives null, and so does a texture without a resolved surface;
                // testing active first keeps the two from matching.
                if (active && (active == m_ColorSurface || active == m_ResolvedColorSurface || active == m_DepthSurface))
                    warning = "Releasing render texture that has a target bound as an active color surface!";
            }
            if (!warning && device.GetActiveRenderDepthSurface() == m_DepthSurface)
                warning = "Releasing render texture that has a target bound as an active depth surface!";
        }
    }
    if (warning)
    {
        LogWarning(warning, __LINE__);
        // Binds the back buffer while the surfaces still exist, so the device is not left with a
        // destroyed target.
        SetActive(nullptr, 0, -1, 0, 0);
    }
    FreeSurfaces();
}

void RenderTexture::ReleaseEveryRenderTexture()
{
    // Unbound up front, so the releases below find no texture active and do not warn.
    SetActive(nullptr, 0, -1, 0, 0);
    RenderTextureListNode& head = GetRenderTextureList();
    // Release leaves the node in the list, so node->next stays valid after it. The walk stops at
    // the head, which has no owner.
    for (RenderTextureListNode* node = head.next; node != &head; node = node->next)
        node->owner->Release();
}

// Counts from the descriptor, not from what the device allocated. For 1024 x 1024 in RGBA8 with
// depth format 2, antiAliasing 4, no mips and a resolved surface: colour 4 MiB and depth 4 MiB,
// times 4 samples is 32 MiB, plus 4 MiB resolved gives 36 MiB.
uint64_t RenderTexture::EstimateMemoryBytes() const
{
    if (!m_Created)
        return 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint64_t pixels = uint64_t(m_Desc.width) * uint64_t(m_Desc.height);
    const uint64_t level = pixels * GetBlockSize(uint32_t(m_Desc.colorFormat));
    uint64_t color = m_ColorSurface ? level : 0;
    if (m_ColorSurface && IsMemorylessSurface(*m_ColorSurface))
    {
        const bool memorylessStorage = m_Desc.antiAliasing > 1 ? caps.memorylessSupportedMSAA : caps.hasMemorylessTextures;
        if (memorylessStorage)
            color = 0;
    }
    if (m_Desc.dimension == kTexDim3D || m_Desc.dimension == kTexDim2DArray || m_Desc.dimension == kTexDimCubeArray)
        color *= uint64_t(std::max(m_Desc.volumeDepth, 1));
    else if (m_Desc.dimension == kTexDimCube)
        color *= 6;
    // A full mip chain adds about a third, as 1/4 + 1/16 + 1/64 and so on tends to 1/3: 3 MiB
    // becomes 4.
    if (m_Desc.HasFlag(kRenderTextureMipMap))
        color += color / 3;
    constexpr uint64_t kDepthBytes[kDepthFormatCount] = {0, 2, 4};
    // The table is indexed by depth format; the minimum keeps the index inside it. Depth counts
    // one layer, whatever the dimension.
    uint64_t depth = pixels * kDepthBytes[std::min(m_Desc.depthFormat, kDepthFormatCount - 1)];
    if ((m_Desc.memoryless & kRenderTextureMemorylessDepth) && caps.hasMemorylessTextures)
        depth = 0;
    uint64_t total = (color + depth) * uint64_t(std::max(m_Desc.antiAliasing, 1));
    if (m_ResolvedColorSurface)
        total += level;
    return total;
}
