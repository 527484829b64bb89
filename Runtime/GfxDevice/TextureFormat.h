#pragma once
// The texture asset formats (TextureFormat 0-71 and the internal 1000-1002):
// pixel sizes, validity, size alignment, smallest mip size and classes.
// Values outside the table (serialized data, script arguments) answer as
// TextureFormatNone: 0 bytes, not valid, no class.
#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_4x4 = 48,
    kTexFormatASTC_5x5 = 49,
    kTexFormatASTC_6x6 = 50,
    kTexFormatASTC_8x8 = 51,
    kTexFormatASTC_10x10 = 52,
    kTexFormatASTC_12x12 = 53,
    kTexFormatLegacyASTC_4x4 = 54,
    kTexFormatLegacyASTC_12x12 = 59,
    kTexFormatLegacyETC_RGB4 = 60,
    kTexFormatLegacyETC_RGBA8 = 61,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    kTexFormatETC_RGB4Crunched = 64,
    kTexFormatETC2_RGBA8Crunched = 65,
    kTexFormatASTC_HDR_4x4 = 66,
    kTexFormatASTC_HDR_12x12 = 71,
    // Internal formats of the CPU-side image code only.
    kTexFormatABGR32 = 1000,
    kTexFormatLuminance8 = 1001,
    kTexFormatARGB1555 = 1002,
};

uint32_t GetBytesPerPixel(int32_t format);
// width × bytes per pixel: 0 for block-compressed formats.
uint32_t GetRowBytes(int32_t width, int32_t format);
bool IsValidTextureFormat(int32_t format);
// Exactly 10-12, 24-34, 41-53 and 64-71.
bool IsCompressedTextureFormat(int32_t format);
// Width and height of a new texture round up to this multiple (4 or 1).
int32_t GetTextureSizeAlignment(int32_t format);
// The smallest width or height a mip level's pixel buffer is sized for.
int32_t GetMinimumMipSize(int32_t format);
bool IsHDRTextureFormat(int32_t format);
bool IsHalfTextureFormat(int32_t format);
bool IsFloatTextureFormat(int32_t format);
bool TextureFormatHasAlpha(int32_t format);
// The base codec of a crunched format; every other value unchanged.
int32_t GetUncrunchedTextureFormat(int32_t format);
// DXT1, DXT5, ETC_RGB4 and ETC2_RGBA8 Crunched.
bool IsCrunchedTextureFormat(int32_t format);
// The crunched variant of those four base codecs; every other value unchanged.
int32_t GetCrunchedTextureFormat(int32_t format);
// The legacy ASTC aliases 54-59 as 48-53; every other value unchanged.
int32_t CanonicalTextureFormat(int32_t format);
// Non-power-of-two sizes: always without mips, with mips on full device support.
bool IsNPOTSizeAllowed(bool hasMipMaps);
// The mip level at which width × height comes closest to the target size (never negative).
int32_t GetMipLevelForSize(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight);
