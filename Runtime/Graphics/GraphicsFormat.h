#pragma once
// Precise pixel formats (GraphicsFormat 0-150) with their descriptions, and
// the translations from the coarse texture and render-texture formats.
// Values above 150 read as format 0 (none).
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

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

// Texture formats 10-12, 24-34, 41-53 and 64-71 are block-compressed.
bool IsCompressedTextureFormat(int32_t textureFormat);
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
