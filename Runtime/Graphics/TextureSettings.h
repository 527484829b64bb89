#pragma once
// A texture's sampling settings ("GLTextureSettings"): filter, anisotropy,
// mip bias and the three wrap modes, their consistency rules and the step
// that turns them into the device's sampler state. The global anisotropic
// limits bound what any texture asks for.
#include <cstdint>
#include "Runtime/Serialize/TransferFunctionsFwd.h"

class GfxDevice;
struct GfxTextureSamplerParams;
using TextureID = uint32_t;

enum TextureFilterMode : int32_t
{
    kTexFilterPoint = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
    kTexWrapMirror = 2,
    kTexWrapMirrorOnce = 3,
};

struct TextureSettings
{
    static constexpr int32_t kVersion = 2;
    static const char* GetTypeString() { return "GLTextureSettings"; }

    int32_t filterMode = kTexFilterBilinear;
    int32_t anisoLevel = 1;
    float mipBias = 0.0f;
    int32_t wrapU = kTexWrapRepeat;
    int32_t wrapV = kTexWrapRepeat;
    int32_t wrapW = kTexWrapRepeat;

    void Reset() { *this = TextureSettings(); }
    // Filter into 0..2, wraps into 0..3; anisotropy and bias are not checked.
    void CheckConsistency();
    // Point filtering when the format's sampling format cannot be filtered.
    void RestrictFilterToFormat(int32_t textureFormat);
    // The sampler state for a texture: wraps clamped (clamp for a 2D texture
    // that is not a power of two where the device restricts such textures,
    // mirror for mirror-once where the device lacks it, with a warning),
    // trilinear without mips as bilinear, anisotropy within the global limits.
    GfxTextureSamplerParams MakeSamplerParams(int32_t dimension, bool hasMipMaps, int32_t colorSpace, int32_t samplingMode,
                                              bool nonPowerOfTwo) const;
    // Hands that state to the device for the texture.
    void Apply(GfxDevice& device, TextureID texture, int32_t dimension, bool hasMipMaps, int32_t colorSpace, int32_t samplingMode,
               bool nonPowerOfTwo) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The range every texture's anisotropy is held to: (1, 16) at start.
    // Stored as given; a minimum below 1 or a maximum above 16 is reported.
    static void SetAnisoLimits(int32_t minimum, int32_t maximum);
    static void GetAnisoLimits(int32_t& minimum, int32_t& maximum);
};
