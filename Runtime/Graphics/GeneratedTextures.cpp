/*
 * Builds the small built-in textures that the renderer falls back on or looks values up in, and
 * hands them out by getter, name or dimension. Init creates them in one pass: each 2D texture is
 * allocated, filled texel by texel through a fill function and uploaded, while cubes and layered
 * textures are cleared to one colour. The results live in a single global record, from which Init
 * derives default shader properties and the per-dimension defaults it publishes. Reset withdraws
 * those defaults and empties the record, so the getters return null or 0 before Init and after
 * Reset.
 */
#include "Runtime/Graphics/GeneratedTextures.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/LightFalloff.h"
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/Graphics/BuiltinTextureServices.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Shaders/DefaultTextures.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr uint32_t kR8UNorm = 5;
constexpr uint32_t kRGBA8SRGB = 4;
constexpr uint32_t kRGBA8UNorm = 8;
constexpr uint32_t kR16UNorm = 21;
constexpr uint32_t kR16SFloat = 45;
constexpr uint32_t kRGBA16SFloat = 48;
constexpr uint32_t kAlpha8UNorm = 54;
constexpr uint32_t kTextureHideFlags = 125;
constexpr uint32_t kLayeredHideFlags = 61;
// Sizes the per-dimension arrays and bounds each lookup by dimension.
constexpr int32_t kDimensionCount = 7;

// The xorshift128 state seeded once with 0 for the whole process
// (y, z, w follow from x by 1812433253 v + 1).
constexpr Rand kRandomSeededWithZero{0, 1, 1812433254u, 1900727103u};
// Neither Init nor Reset rewinds this, so a second Init continues the sequence and makes a
// different rotation texture unless RestartRandomForTests is called in between.
Rand gRandom = kRandomSeededWithZero;

// [0, 1], 1 included: the low 23 bits over 2^23 - 1.
float NextRandomFloat()
{
    return float(gRandom.Get() & 0x7FFFFF) * (1.0f / 8388607.0f);
}


// The members are plain pointers, and null means not created, for instance because the device
// lacks that kind of texture. Init writes the record, Reset replaces it as a whole, and the
// functions after them read it.
struct Generated
{
    Texture2D* normalMap = nullptr;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* linearGrey = nullptr;
    Texture2D* grayscaleRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    Cubemap* blackCube = nullptr;
    Texture2D* default2D = nullptr;
    Texture3D* default3D = nullptr;
    Texture2DArray* default2DArray = nullptr;
    CubemapArray* defaultCubeArray = nullptr;
    Cubemap* defaultCube = nullptr;
    Texture2D* nhxRoughness = nullptr;
    Texture* defaults[kDimensionCount] = {};
    ShaderTextureProperty properties[kDimensionCount];
    ShaderTextureProperty alternate2D;
    ShaderTextureProperty alternate2DArray;
    bool initialised = false;
};
Generated gGenerated;

uint32_t DefaultRGBA8()
{
    // The same bytes sample differently by colour space: as sRGB, 127 reads as about 0.21, as
    // UNorm about 0.50. Textures holding data instead of colour name the UNorm format directly.
    return GetActiveColorSpace() == 1 ? kRGBA8SRGB : kRGBA8UNorm;
}

uint8_t ToByte(float v)
{
    // Clamped first, as casting a value outside the target's range would be undefined. Halves
    // round up, so 0.5 becomes 128.
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(std::floor(v * 255.0f + 0.5f));
}

uint16_t ToUShort(float v)
{
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint16_t(std::floor(v * 65535.0f + 0.5f));
}

using FillPixel = void (*)(uint8_t* pixel, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format);

void SetClamp(Texture* texture)
{
    texture->SetWrapMode(1);
}

Texture2D* CreateGeneratedTexture2D(const char* name, int32_t width, int32_t height, uint32_t format, FillPixel fill, bool mips)
{
    Texture2D* texture = NewRegisteredObject<Texture2D>(kMemBaseObject);
    texture->SetHideFlags(kTextureHideFlags);
    // On failure the texture comes back empty and without its name: callers get an object instead
    // of null, but FindGeneratedTexture will not match it.
    if (!texture->InitializeStorageFromGraphicsFormat(width, height, format, mips ? kTextureCreationMipChain : 0, 1, mips ? 0 : 1))
        return texture;
    texture->SetName(name);
    texture->SetAnisoLevel(0);
    SharedTextureData* data = texture->GetPrivatePixelData();
    // Rows are filled without padding, one block size per texel, which assumes an uncompressed
    // format. The fill runs row by row, and the random rotation texture depends on that order to
    // be repeatable.
    const uint32_t step = GetBlockSize(format);
    uint8_t* pixel = data->data.data();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x, pixel += step)
            fill(pixel, x, y, width, height, format);
    // Just the top level has been filled, so a texture with a mip chain needs the others rebuilt
    // during upload.
    if (mips)
        texture->UploadWithMipRebuild();
    else
        texture->UploadWithoutMipRebuild();
    return texture;
}

template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void FillColor(uint8_t* pixel, int32_t, int32_t, int32_t, int32_t, uint32_t)
{
    // Writes four bytes whatever the format, so it suits 4-byte formats only.
    pixel[0] = R, pixel[1] = G, pixel[2] = B, pixel[3] = A;
}

void FillRandomRotation(uint8_t* pixel, int32_t, int32_t, int32_t, int32_t, uint32_t)
{
    // One random draw per texel gives an angle over the full circle. The four channels hold cos,
    // -sin, sin and cos, a 2×2 rotation matrix, mapped from -1..1 to 0..1. Angle 0 gives the bytes
    // 255, 128, 128, 255.
    const float angle = 2.0f * 3.14159265358979f * NextRandomFloat();
    const float c = std::cos(angle), s = std::sin(angle);
    pixel[0] = pixel[3] = ToByte(c * 0.5f + 0.5f);
    pixel[1] = ToByte(0.5f - s * 0.5f);
    pixel[2] = ToByte(s * 0.5f + 0.5f);
}

void FillRamp(uint8_t* pixel, int32_t x, int32_t, int32_t, int32_t, uint32_t)
{
    // The column number itself is the byte value, so the ramp needs a width of 256 to run from 0
    // to 255 without wrapping.
    std::memset(pixel, x, 4);
}

void FillHalo(uint8_t* pixel, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t)
{
    // Distances are taken from texel centres and scaled by the half size, so the spot is
    // symmetric.
    const int32_t hw = width / 2, hh = height / 2;
    const float dx = (float(x - hw) + 0.5f) / float(hw), dy = (float(y - hh) + 0.5f) / float(hh);
    // The squared distance is used as it is, without a root, and is capped so the corners end at
    // 0. At 64 × 64 the four middle texels give 255, while the texel at x = 0, y = 32 gives 8.
    const float d = std::min(dx * dx + dy * dy, 1.0f);
    pixel[0] = uint8_t(std::floor((1.0f - d) * 255.0f + 0.5f));
}

// One value in the lookup's format: 16-bit unsigned, half, four halves or a byte.
void StoreLookup(uint8_t* pixel, uint32_t format, float v)
{
    if (format == kR16UNorm)
    {
        const uint16_t value = ToUShort(v);
        std::memcpy(pixel, &value, 2);
    }
    else if (format == kR16SFloat || format == kRGBA16SFloat)
    {
        const uint16_t half = FloatToHalf(v);
        // With four channels the same half is repeated in each, so a shader reads the value from
        // any of them.
        for (int32_t i = 0; i < (format == kR16SFloat ? 1 : 4); ++i)
            std::memcpy(pixel + 2 * i, &half, 2);
    }
    else
        pixel[0] = ToByte(v);
}

void FillAttenuation(uint8_t* pixel, int32_t x, int32_t, int32_t width, int32_t, uint32_t format)
{
    // The last texel is forced to 0; with clamped wrapping, lookups past the end then get no light
    // at all. The others sample at x / width, so texel 512 of 1024 takes the falloff at 0.5.
    StoreLookup(pixel, format, x < width - 1 ? LightFalloff(float(x) / float(width)) : 0.0f);
}

float EncodeSRGB(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    // The sRGB curve: linear near black, then a power curve, so 0.5 becomes about 0.735. Inputs
    // above 1 would take a plain 1 / 2.2 power, but the caller here clamps to 0..1 first.
    if (v <= 0.0031308f)
        return 12.92f * v;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return v == 1.0f ? 1.0f : std::pow(v, 1.0f / 2.2f);
}

void FillNHxRoughness(uint8_t* pixel, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format)
{
    // The fourth root spends more columns on values close to 1: the column a quarter of the way
    // along already stands for about 0.71.
    const float nh = std::pow(float(x) / float(width - 1), 0.25f);
    // Dividing by height - 0.5 keeps r below 1: the last of 64 rows has r = 63 / 63.5, about
    // 0.992.
    const float r = float(y) / (float(height) - 0.5f);
    // The logarithm's argument lies between 0.03 and 0.998, so the result is negative and never 0,
    // and the division is defined. Squaring on the next line removes the sign. Row 0 gives an
    // exponent n of about 3 million, the last of 64 rows about 1.1.
    const float exponentBase = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float n = exponentBase * exponentBase * 0.25f;
    // In the last column nh is 1 and only the factor (n + 2) remains, so row 0 comes to about 1070
    // before the clamp below brings it to 1.
    float v = std::pow(nh, n) * (n + 2.0f) / (2.0f * 3.14159265358979f) / 445.72195f;
    v = EncodeSRGB(v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v));
    // Fades the last column for the lowest roughness values, after encoding. With 64 rows this
    // touches rows 0 to 3: row 0 becomes 0 and row 3 keeps about 94 percent.
    if (x == width - 1 && r <= 0.05f)
        v *= r / 0.05f;
    StoreLookup(pixel, format, v);
}

uint32_t ChooseAttenuationFormat()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t format = caps.attenuationFormat;
    // A value of 0 in the capabilities means no preferred format, and the choice then depends on
    // whether 16-bit UNorm can be sampled.
    if (format == 0)
        format = caps.IsFormatSupported(kR16UNorm, FormatUsage::kSample) ? kR16UNorm : kR8UNorm;
    // The accepted formats are those StoreLookup can write; a format added here needs a matching
    // branch there, or it gets a single byte per texel.
    switch (format)
    {
        case kR16UNorm:
        case kR16SFloat:
        case kRGBA16SFloat:
        case kR8UNorm:
        case kAlpha8UNorm:
            return format;
        default:
            break;
    }
    const core::string message = Format("TextureFormat %d is not supported as attenuation texture, falling back to Alpha8", int32_t(format));
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, "Runtime/Graphics/GeneratedTextures", __LINE__));
    return kAlpha8UNorm;
}

// Clears every 4-byte texel of the block to the colour.
void ClearTexels(uint8_t* texels, int32_t count, const ColorRGBA& color)
{
    for (int32_t i = 0; i < count; ++i)
        Blitter::Clear(ImageReference(1, 1, 4, kTexFormatRGBA32, texels + 4 * i), color, 3);
}

Cubemap* CreateGeneratedCubemap(const char* name, const ColorRGBA& color)
{
    Cubemap* cube = NewRegisteredObject<Cubemap>(kMemBaseObject);
    cube->SetHideFlags(kLayeredHideFlags);
    if (!cube->InitializeStorage(1, 1, DefaultRGBA8(), 0, 1))
        return cube;
    cube->SetName(name);
    SharedTextureData* data = cube->GetPrivatePixelData();
    // The faces lie one after another, imageSize bytes apart, and each holds a single texel.
    for (int32_t face = 0; face < 6; ++face)
        ClearTexels(data->data.data() + face * data->imageSize, 1, color);
    cube->UploadWithoutMipRebuild();
    SetClamp(cube);
    return cube;
}

// The optional default kinds: one grey texel per layer, uploaded.
template <class Layered>
Layered* CreateGeneratedLayered(const char* name, int32_t layers, int32_t texels)
{
    Layered* texture = NewRegisteredObject<Layered>(kMemBaseObject);
    texture->SetHideFlags(kLayeredHideFlags);
    // As with the 2D textures, a failed allocation returns the object without name or contents.
    if (!texture->InitializeStorage(1, 1, layers, DefaultRGBA8(), 0, 1))
        return texture;
    texture->SetName(name);
    // The texel count is passed separately from the layers because a cube array layer has six
    // faces: 1 layer means 6 texels.
    ClearTexels(texture->GetPixelDataForWrite(), texels, ColorRGBA(128, 128, 128, 128));
    texture->UploadPixelsToDevice();
    return texture;
}

void AssignDefaultProperties()
{
    static const ShaderPropertyID kName = PropertyIDFromName("default TexEnvs");
    for (int32_t d = 0; d < kDimensionCount; ++d)
    {
        // Kinds that were not created get texture id 0 in their property.
        const Texture* texture = gGenerated.defaults[d];
        gGenerated.properties[d].Assign(texture ? int32_t(texture->GetTextureID()) : 0, d, 0, 0, kName);
    }
    // Dereferenced without a check, so default2D must be created before this function runs. The
    // array variant depends on a capability and may be null.
    gGenerated.alternate2D.Assign(int32_t(gGenerated.default2D->GetTextureID()), kTexDim2D, 0, 1, kName);
    gGenerated.alternate2DArray.Assign(gGenerated.default2DArray ? int32_t(gGenerated.default2DArray->GetTextureID()) : 0, kTexDim2DArray, 0, 1,
                                       kName);
}

void PublishDefaults()
{
    // Absent kinds are published as 0 as well, so each dimension in the range is written.
    for (int32_t d = kTexDim2D; d < kDimensionCount; ++d)
        SetDefaultTextureForDimension(d, gGenerated.defaults[d] ? gGenerated.defaults[d]->GetTextureID() : 0);
}
} // namespace

void GeneratedTextures::Init()
{
    // A repeated Init first withdraws the earlier defaults and clears the record, so a kind
    // skipped this time does not keep its old pointer.
    if (gGenerated.initialised)
        Reset();
    gGenerated.initialised = true;
    Generated& g = gGenerated;
    // The vector pointing straight out of the surface, stored as UNorm in both colour spaces
    // because it is a direction, not a colour.
    g.normalMap = CreateGeneratedTexture2D("QuarnNormalMap", 4, 4, kRGBA8UNorm, &FillColor<127, 127, 255, 255>, false);
    g.white = CreateGeneratedTexture2D("QuarnWhite", 4, 4, DefaultRGBA8(), &FillColor<255, 255, 255, 255>, false);
    g.black = CreateGeneratedTexture2D("QuarnBlack", 4, 4, DefaultRGBA8(), &FillColor<0, 0, 0, 0>, false);
    g.randomRotation = CreateGeneratedTexture2D("QuarnRandomRotation", 16, 16, kRGBA8UNorm, &FillRandomRotation, false);
    g.red = CreateGeneratedTexture2D("QuarnRed", 4, 4, DefaultRGBA8(), &FillColor<255, 0, 0, 0>, true);
    g.grey = CreateGeneratedTexture2D("QuarnGrey", 4, 4, DefaultRGBA8(), &FillColor<127, 127, 127, 127>, false);
    // Same bytes as the grey above, but always UNorm, so it samples as about 0.5 in either colour
    // space.
    g.linearGrey = CreateGeneratedTexture2D("QuarnLinearGrey", 4, 4, kRGBA8UNorm, &FillColor<127, 127, 127, 127>, false);
    g.grayscaleRamp = CreateGeneratedTexture2D("QuarnGrayscaleRamp", 256, 2, kRGBA8UNorm, &FillRamp, false);
    g.halo = CreateGeneratedTexture2D("QuarnHalo", 64, 64, kAlpha8UNorm, &FillHalo, false);
    // Ramps and lookups are clamped so that filtering at one edge does not blend in texels from
    // the opposite edge.
    SetClamp(g.grayscaleRamp);
    SetClamp(g.halo);
    g.attenuation = CreateGeneratedTexture2D("QuarnAttenuation", 1024, 1, ChooseAttenuationFormat(), &FillAttenuation, false);
    SetClamp(g.attenuation);
    g.blackCube = CreateGeneratedCubemap("QuarnBlackCube", ColorRGBA(0, 0, 0, 0));
    g.default2D = CreateGeneratedTexture2D("QuarnDefault2D", 16, 16, DefaultRGBA8(), &FillColor<128, 128, 128, 128>, false);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // These three kinds depend on device capabilities. Where one is missing its pointer stays
    // null, and lookups for that dimension give id 0.
    if (caps.has3DTexture)
        g.default3D = CreateGeneratedLayered<Texture3D>("QuarnDefault3D", 1, 1);
    if (caps.hasTextureArrays)
        g.default2DArray = CreateGeneratedLayered<Texture2DArray>("QuarnDefault2DArray", 1, 1);
    if (caps.hasCubeArrayTextures)
        g.defaultCubeArray = CreateGeneratedLayered<CubemapArray>("QuarnDefaultCubeArray", 1, 6);
    g.defaultCube = CreateGeneratedCubemap("QuarnDefaultCube", ColorRGBA(128, 128, 128, 128));
    g.defaults[kTexDim2D] = g.default2D;
    g.defaults[kTexDim3D] = g.default3D;
    g.defaults[kTexDimCube] = g.defaultCube;
    g.defaults[kTexDim2DArray] = g.default2DArray;
    g.defaults[kTexDimCubeArray] = g.defaultCubeArray;
    // Has to follow the filling of the defaults table, since it reads the texture ids from there.
    AssignDefaultProperties();
    CreateDitherMaskTextures();
    // Made here from what the device can sample, without the configured attenuation format.
    const uint32_t lookupFormat = caps.IsFormatSupported(kR16UNorm, FormatUsage::kSample) ? kR16UNorm : kR8UNorm;
    g.nhxRoughness = CreateGeneratedTexture2D("QuarnNHxRoughness", 256, 64, lookupFormat, &FillNHxRoughness, false);
    SetClamp(g.nhxRoughness);
    // Set after AssignDefaultProperties, so the property built for dimension 1 does not take this
    // entry into account, while GetDefaultTextureIDForDimension(1) does.
    g.defaults[1] = g.default2D;
    PublishDefaults();
    PublishBuiltinTextures();
}

void GeneratedTextures::Reset()
{
    // The published ids are withdrawn before the record is cleared, so no default keeps naming a
    // texture that this code has let go of.
    for (int32_t d = kTexDim2D; d < kDimensionCount; ++d)
        SetDefaultTextureForDimension(d, 0);
    gGenerated = Generated();
    ForgetDitherMaskTextures();
}

void GeneratedTextures::RestartRandomForTests()
{
    // Affects the next Init only; a rotation texture that already exists keeps its contents.
    gRandom = kRandomSeededWithZero;
}

Texture2D* GetBuiltinWhiteTexture()
{
    return gGenerated.white;
}
Texture2D* GetBuiltinBlackTexture()
{
    return gGenerated.black;
}
Texture2D* GetBuiltinAttenuationTexture()
{
    return gGenerated.attenuation;
}
Texture2D* GetBuiltinHaloTexture()
{
    return gGenerated.halo;
}
Cubemap* GetBuiltinBlackCubeTexture()
{
    return gGenerated.blackCube;
}
TextureID GetBuiltinBlackTextureID()
{
    return gGenerated.black ? gGenerated.black->GetTextureID() : 0;
}
TextureID GetBuiltinBlackCubeTextureID()
{
    return gGenerated.blackCube ? gGenerated.blackCube->GetTextureID() : 0;
}

Texture* FindGeneratedTexture(const char* name)
{
    // A linear search by exact name over the created textures, with null entries skipped; the
    // dither masks are asked last. The name must not be null, as strcmp reads it.
    const Generated& g = gGenerated;
    Texture* const all[] = {g.normalMap, g.white,       g.black,   g.randomRotation, g.red,          g.grey,
                            g.linearGrey, g.grayscaleRamp, g.halo, g.attenuation,    g.blackCube,    g.default2D,
                            g.default3D, g.default2DArray, g.defaultCubeArray, g.defaultCube, g.nhxRoughness};
    for (Texture* texture : all)
        if (texture && std::strcmp(texture->GetName(), name) == 0)
            return texture;
    return FindDitherMaskTexture(name);
}

TextureID GetDefaultTextureIDForDimension(int32_t dimension)
{
    // Out-of-range dimensions and kinds that were not created both answer 0.
    if (dimension < 0 || dimension >= kDimensionCount || !gGenerated.defaults[dimension])
        return 0;
    return gGenerated.defaults[dimension]->GetTextureID();
}

const ShaderTextureProperty& GetDefaultTexturePropertyValue(int32_t dimension, bool alternate)
{
    // The alternate values exist for two kinds only: any dimension other than the 2D array, even
    // one out of range, gets the 2D one.
    if (alternate)
        return dimension == kTexDim2DArray ? gGenerated.alternate2DArray : gGenerated.alternate2D;
    // The function returns a reference, so an invalid dimension needs an object that outlives the
    // call. References into the global record stay valid too, but their contents change with Init
    // and Reset.
    static const ShaderTextureProperty kEmpty;
    return dimension >= 0 && dimension < kDimensionCount ? gGenerated.properties[dimension] : kEmpty;
}
