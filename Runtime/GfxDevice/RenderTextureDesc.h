#pragma once
// The shape of a render texture: twelve 32-bit words, copied as one unit (by
// scripts, the temporary pool's keys and the stored form), with the flag,
// memoryless and activation bits that go with it.
#include <cstdint>

enum RenderTextureFlags : uint32_t
{
    kRenderTextureMipMap = 0x1,
    // The device regenerates the mips after rendering; GenerateMips refuses.
    kRenderTextureAutoGenerateMips = 0x2,
    // Kept in step with the colour format (its sRGB or linear variant).
    kRenderTextureSRGB = 0x4,
    // Sampled without anisotropic filtering.
    kRenderTextureEyeTexture = 0x8,
    kRenderTextureEnableRandomWrite = 0x10,
    kRenderTextureDescFromScript = 0x20,
    // Passed on to the depth surface as its creation flag 0x20.
    kRenderTextureDepthSurfaceOption = 0x40,
    kRenderTextureInvertProjectionWhenActive = 0x80,
    // No separate resolved surface, hence no automatic resolve.
    kRenderTextureNoSeparateResolveSurface = 0x100,
    // Depth-only formats: the depth surface keeps the id when multisampled.
    kRenderTextureBindDepthWhenMultisampled = 0x200,
    kRenderTextureUseDynamicScale = 0x400,
    // The multisampled surface is bound as a multisampled texture.
    kRenderTextureBindMS = 0x800,
    // The depth surface gets the secondary id and can be sampled.
    kRenderTextureBindDepthAsTexture = 0x1000,
    // An unsupported colour format is an error instead of being replaced.
    kRenderTextureDisableCompatibleFormat = 0x2000,
};

// Surfaces that never leave tile memory.
enum RenderTextureMemoryless : uint32_t
{
    kRenderTextureMemorylessColor = 0x1,
    kRenderTextureMemorylessDepth = 0x2,
    kRenderTextureMemorylessMSAA = 0x4,
};

// Depth buffer classes: none, 16 bits, deeper than 16 bits.
constexpr uint32_t kDepthFormatNone = 0;
constexpr uint32_t kDepthFormatMin16 = 1;
constexpr uint32_t kDepthFormatMin24 = 2;
constexpr uint32_t kDepthFormatCount = 3;

// The colour formats of depth-only and shadow-map render textures.
constexpr int32_t kGraphicsFormatDepthAuto = 142;
constexpr int32_t kGraphicsFormatShadowAuto = 143;
constexpr int32_t kGraphicsFormatRGBA8UNorm = 8;
constexpr int32_t kGraphicsFormatRGBA8SRGB = 4;
constexpr int32_t kGraphicsFormatLast = 150;

// The flags of RenderTexture::SetActive and SetActiveMRT.
enum RenderTextureActivationFlags : uint32_t
{
    kActivationKeepViewport = 0x1,
    // Previously active multisampled targets are resolved even when they stay bound.
    kActivationResolvePreviousTargets = 0x2,
    kActivationDontLoadColor = 0x4,
    kActivationDontLoadDepth = 0x8,
    // Interpreted by the device.
    kActivationDeviceSetupOption = 0x10,
    kActivationSkipAutoResolve = 0x20,
};

struct RenderTextureDesc
{
    int32_t width = 256;
    int32_t height = 256;
    // The requested sample count.
    int32_t antiAliasing = 1;
    // Slices of a volume, elements of an array.
    int32_t volumeDepth = 1;
    // -1: the full chain.
    int32_t mipCount = -1;
    int32_t colorFormat = kGraphicsFormatRGBA8UNorm;
    uint32_t depthFormat = kDepthFormatMin24;
    // TextureDimension: 2 2D, 3 volume, 4 cube, 5 2D array, 6 cube array.
    uint32_t dimension = 2;
    int32_t shadowSamplingMode = 2;
    int32_t xrUsage = 0;
    uint32_t flags = kRenderTextureAutoGenerateMips | kRenderTextureInvertProjectionWhenActive;
    uint32_t memoryless = 0;

    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
    // Sides and slices below 2 become 1, samples 1..32, no mips for depth
    // formats, a cube as high as it is wide.
    void Normalize();
    // sRGB writes: the flag, a linear project and a colour format that is not float.
    bool UsesSRGBWrite() const;
};
static_assert(sizeof(RenderTextureDesc) == 48, "the descriptor is twelve words");

// The words compared as one: the temporary pool's key.
bool operator==(const RenderTextureDesc& a, const RenderTextureDesc& b);
