#pragma once
// Precise pixel formats (GraphicsFormat 0-150) with their descriptions, and
// the translations from the coarse texture and render-texture formats.
// Values above 150 read as format 0 (none).
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/TextureFormat.h"

constexpr uint32_t kGraphicsFormatCount = 151;
constexpr int32_t kTextureFormatCount = 72;

enum GraphicsFormatProperty : uint32_t
{
    kFormatPropertyCompressed = 0x1,
    kFormatPropertyPacked = 0x2,
    kFormatPropertySRGB = 0x4,
    kFormatPropertyNormalized = 0x8,
    kFormatPropertyUnsigned = 0x10,
    kFormatPropertySigned = 0x20,
    kFormatPropertyInteger = 0x40,
    kFormatPropertyFloat = 0x80,
    kFormatPropertyDepth = 0x100,
    kFormatPropertyStencil = 0x200,
    kFormatPropertyBlockMinimumSize = 0x400,
    kFormatPropertyLowPrecisionAlpha = 0x1000,
};

// Swizzle entries: components 0-3, the constants 0 and 1 as 4 and 5.
struct GraphicsFormatDesc
{
    uint8_t blockSize;
    uint8_t blockWidth, blockHeight, blockDepth;
    uint8_t swizzle[4];
    uint32_t fallbackFormat;
    uint32_t alphaFormat;
    uint32_t linearFormat;
    uint32_t sRGBFormat;
    int32_t textureFormat;
    int32_t renderTextureFormat;
    uint8_t colorComponents, alphaComponents;
    const char* name;
    uint32_t flags;
};

// The description of the format (format 0's past 150).
const GraphicsFormatDesc& GetGraphicsFormatDesc(uint32_t format);
bool IsSRGBFormat(uint32_t format);
bool IsCompressedFormat(uint32_t format);
uint32_t GetLinearFormat(uint32_t format);
uint32_t GetSRGBFormat(uint32_t format);
// "RGBA8 UNorm", "BGR8 sRGB", "RGBA Compressed DXT5 UNorm", "None" ...
core::string GraphicsFormatName(uint32_t format);

// The texture format's GraphicsFormat: the sRGB one only when asked for
// and the active colour space is linear, and only when there is one.
uint32_t GetGraphicsFormat(int32_t textureFormat, bool isSRGB);
// The texture format's row as it stands: the non-sRGB or the sRGB column (0: none).
uint32_t GetGraphicsFormatColumn(int32_t textureFormat, bool sRGBColumn);
// The render-texture format's GraphicsFormat: 7 and 9 are the device's
// default LDR and HDR colour formats; the others as for texture formats.
uint32_t GetGraphicsFormatFromRenderTextureFormat(int32_t renderTextureFormat, bool isSRGB);

// The number of mip levels of a full chain for that size (0 for an empty size).
int32_t ComputeMipLevelCount(int32_t width, int32_t height, int32_t depth, uint32_t format);
// Bytes of one image of that size (whole blocks; PVRTC by its bits per pixel).
uint64_t ComputeImageSize(int32_t width, int32_t height, uint32_t format);

bool IsValidGraphicsFormat(uint32_t format);
uint32_t GetBlockSize(uint32_t format);
uint32_t GetColorComponentCount(uint32_t format);
uint32_t GetAlphaComponentCount(uint32_t format);
int32_t GetTextureFormat(uint32_t format);
int32_t GetRenderTextureFormat(uint32_t format);
bool IsFloatFormat(uint32_t format);
bool IsIntegerFormat(uint32_t format);
bool IsDepthFormat(uint32_t format);
bool IsStencilFormat(uint32_t format);
bool IsLowPrecisionAlphaFormat(uint32_t format);
bool IsUNormFormat(uint32_t format);
bool IsSNormFormat(uint32_t format);
bool IsUIntFormat(uint32_t format);
bool IsSIntFormat(uint32_t format);
// Uncompressed float formats whose components are all 32 (or 16) bits.
bool IsFloat32Format(uint32_t format);
bool IsHalfFormat(uint32_t format);
// The 2-byte colour formats 66-72.
bool IsPacked16BitColorFormat(uint32_t format);
bool IsPVRTCFormat(uint32_t format);
bool IsASTCFormat(uint32_t format);
// width × blockSize / blockWidth (0 without blocks).
uint32_t GetRowPitch(uint32_t width, uint32_t format);
// The largest block dimension for formats with a minimum block size, else 1.
int32_t GetMinimumMipDimension(uint32_t format);
uint64_t ComputeTextureSize(int32_t width, int32_t height, int32_t slices, uint32_t format);
uint64_t ComputeMipLevelSize(int32_t width, int32_t height, uint32_t format, int32_t mip);
// Bytes of a mip chain counted in whole blocks, ignoring the minimum dimension.
uint64_t ComputeMipChainSize(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount);
// Bytes of a mip chain counted with ComputeImageSize.
uint64_t ComputeMipChainSize3D(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount);
// The FormatUsage for a multisampled render target: 1, 2, 4, 8 samples give
// 4 (render), 11, 12, 13; any other count the render usage.
int32_t GetMSAAFormatUsage(int32_t sampleCount);
