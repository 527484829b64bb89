/*
 * Answers questions about texture formats from two constant tables, one indexed by the format
 * value from 0 and one for the internal values from 1000. Size and class queries go through Row,
 * which turns any value outside both ranges into an all-zero row, so callers may pass unchecked
 * integers. The crunched and legacy conversions are plain value mappings beside the tables. Only
 * the non-power-of-two query depends on the device, through the graphics caps.
 */
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Bit flags combined in one byte per row.
enum TextureFormatClass : uint8_t
{
    kValid = 0x1,
    kBlock4 = 0x2, // the 4×4-block codecs: size alignment and smallest mip 4
    // Not implied by kHalf or kFloat alone: RGB9e5Float, BC6H and rows 66-71 carry this flag with
    // neither of them.
    kHDR = 0x4,
    kHalf = 0x8,
    kFloat = 0x10,
    kAlpha = 0x20,
};

// A size of 0 has two meanings: a compressed format when kValid is set, no usable format when it
// is not.
struct TextureFormatRow
{
    uint8_t bytesPerPixel;
    uint8_t classes;
};

constexpr uint8_t kV = kValid, kVA = kValid | kAlpha, kC4 = kValid | kBlock4, kC4A = kValid | kBlock4 | kAlpha;

// The position in the array is the format value, so rows cannot be reordered, and unassigned
// values need a zero row to keep later ones in place.
constexpr TextureFormatRow kTextureFormatRows[] = {
    {0, 0},                           // 0 None
    {1, kVA},                         // 1 Alpha8
    {2, kVA},                         // 2 ARGB4444
    {3, kV},                          // 3 RGB24
    {4, kVA},                         // 4 RGBA32
    {4, kVA},                         // 5 ARGB32
    {16, kV | kHDR | kFloat | kAlpha}, // 6 ARGBFloat
    {2, kV},                          // 7 RGB565
    {3, kV},                          // 8 BGR24
    {2, kV},                          // 9 R16
    {0, kC4},                         // 10 DXT1
    {0, kC4A},                        // 11 DXT3
    {0, kC4A},                        // 12 DXT5
    {2, kVA},                         // 13 RGBA4444
    {4, kVA},                         // 14 BGRA32
    {2, kV | kHDR | kHalf},           // 15 RHalf
    {4, kV | kHDR | kHalf},           // 16 RGHalf
    {8, kV | kHDR | kHalf | kAlpha},  // 17 RGBAHalf
    {4, kV | kHDR | kFloat},          // 18 RFloat
    {8, kV | kHDR | kFloat},          // 19 RGFloat
    {16, kV | kHDR | kFloat | kAlpha}, // 20 RGBAFloat
    {2, kV},                          // 21 YUY2
    {4, kV | kHDR},                   // 22 RGB9e5Float
    {12, kV | kHDR | kFloat},         // 23 RGBFloat
    {0, kC4 | kHDR},                  // 24 BC6H
    {0, kC4A},                        // 25 BC7
    {0, kC4},                         // 26 BC4
    {0, kC4},                         // 27 BC5
    {0, kC4},                         // 28 DXT1Crunched
    {0, kC4A},                        // 29 DXT5Crunched
    {0, kV},                          // 30 PVRTC_RGB2
    {0, kVA},                         // 31 PVRTC_RGBA2
    {0, kV},                          // 32 PVRTC_RGB4
    {0, kVA},                         // 33 PVRTC_RGBA4
    {0, kC4},                         // 34 ETC_RGB4
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, // 35-40 unassigned
    {0, kC4},                         // 41 EAC_R
    {0, kC4},                         // 42 EAC_R_SIGNED
    {0, kC4},                         // 43 EAC_RG
    {0, kC4},                         // 44 EAC_RG_SIGNED
    {0, kC4},                         // 45 ETC2_RGB
    {0, kC4A},                        // 46 ETC2_RGBA1
    {0, kC4A},                        // 47 ETC2_RGBA8
    {0, kVA}, {0, kVA}, {0, kVA}, {0, kVA}, {0, kVA}, {0, kVA}, // 48-53 ASTC
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, // 54-59 legacy ASTC aliases
    {0, 0}, {0, 0},                   // 60-61 legacy ETC
    {2, kV},                          // 62 RG16
    {1, kV},                          // 63 R8
    {0, kC4},                         // 64 ETC_RGB4Crunched
    {0, kC4A},                        // 65 ETC2_RGBA8Crunched
    {0, kVA | kHDR}, {0, kVA | kHDR}, {0, kVA | kHDR}, {0, kVA | kHDR}, {0, kVA | kHDR}, {0, kVA | kHDR}, // 66-71
};
// Catches a missing or extra row, which would shift the lookups or let Row read past the end; two
// swapped rows still pass.
static_assert(sizeof(kTextureFormatRows) / sizeof(kTextureFormatRows[0]) == 72, "one row per value 0-71");

// Indexed by the distance from kTexFormatABGR32. Row 1001 has a size but no kValid, so it reports
// 1 byte per pixel and yet is not a valid format.
constexpr TextureFormatRow kInternalFormatRows[] = {
    {4, kV}, // 1000 ABGR32
    {1, 0},  // 1001 Luminance8: blitter rows only
    {2, kV}, // 1002 ARGB1555
};

// The one place that indexes the tables. The literal 72 must follow the row count asserted above.
TextureFormatRow Row(int32_t format)
{
    if (format >= 0 && format < 72)
        return kTextureFormatRows[format];
    if (format >= kTexFormatABGR32 && format <= kTexFormatARGB1555)
        return kInternalFormatRows[format - kTexFormatABGR32];
    return {0, 0};
}

bool HasClass(int32_t format, uint8_t c)
{
    return (Row(format).classes & c) != 0;
}

// log2 of the smallest power of two ≥ n (0 for n ≤ 1).
int32_t CeilLog2(int32_t n)
{
    int32_t level = 0;
    // The 64-bit shift lets the comparison reach 2^31 without overflow. For n = 5 the powers 1, 2
    // and 4 are too small, so the result is 3.
    while (level < 31 && (int64_t(1) << level) < n)
        ++level;
    return level;
}
} // namespace

uint32_t GetBytesPerPixel(int32_t format)
{
    return Row(format).bytesPerPixel;
}

uint32_t GetRowBytes(int32_t width, int32_t format)
{
    // A negative width must not reach the cast, where it would become a huge unsigned number. The
    // product is 32 bits wide.
    return width > 0 ? uint32_t(width) * GetBytesPerPixel(format) : 0;
}

bool IsValidTextureFormat(int32_t format)
{
    return HasClass(format, kValid);
}

int32_t GetTextureSizeAlignment(int32_t format)
{
    return HasClass(format, kBlock4) ? 4 : 1;
}

int32_t GetMinimumMipSize(int32_t format)
{
    // The PVRTC rows carry no kBlock4, so without these two cases they would fall through to 1.
    // Their size alignment does stay 1.
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return HasClass(format, kBlock4) ? 4 : 1;
}

bool IsHDRTextureFormat(int32_t format)
{
    return HasClass(format, kHDR);
}

bool IsHalfTextureFormat(int32_t format)
{
    return HasClass(format, kHalf);
}

bool IsFloatTextureFormat(int32_t format)
{
    return HasClass(format, kFloat);
}

bool TextureFormatHasAlpha(int32_t format)
{
    return HasClass(format, kAlpha);
}

bool IsCompressedTextureFormat(int32_t format)
{
    // The validity test is needed because None and the unassigned rows also have 0 bytes per
    // pixel.
    return IsValidTextureFormat(format) && GetBytesPerPixel(format) == 0;
}

int32_t GetUncrunchedTextureFormat(int32_t format)
{
    switch (format)
    {
        case kTexFormatDXT1Crunched: return kTexFormatDXT1;
        case kTexFormatDXT5Crunched: return kTexFormatDXT5;
        case kTexFormatETC_RGB4Crunched: return kTexFormatETC_RGB4;
        case kTexFormatETC2_RGBA8Crunched: return kTexFormatETC2_RGBA8;
        default: return format;
    }
}

bool IsCrunchedTextureFormat(int32_t format)
{
    // Relies on the mapping above changing crunched formats and nothing else, so a format added
    // there is recognized here too.
    return GetUncrunchedTextureFormat(format) != format;
}

// The inverse of GetUncrunchedTextureFormat; the pairs in both switches have to stay in step.
int32_t GetCrunchedTextureFormat(int32_t format)
{
    switch (format)
    {
        case kTexFormatDXT1: return kTexFormatDXT1Crunched;
        case kTexFormatDXT5: return kTexFormatDXT5Crunched;
        case kTexFormatETC_RGB4: return kTexFormatETC_RGB4Crunched;
        case kTexFormatETC2_RGBA8: return kTexFormatETC2_RGBA8Crunched;
        default: return format;
    }
}

int32_t CanonicalTextureFormat(int32_t format)
{
    // Both ranges list the block sizes in the same order, so 54 becomes 48 and 59 becomes 53. The
    // table queries do not convert by themselves: an alias passed to them directly hits a zero row
    // and counts as invalid.
    if (format >= kTexFormatLegacyASTC_4x4 && format <= kTexFormatLegacyASTC_12x12)
        return format - 6;
    return format;
}

bool IsNPOTSizeAllowed(bool hasMipMaps)
{
    return !hasMipMaps || GetGraphicsCaps().npotSupport == 2;
}

int32_t GetMipLevelForSize(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight)
{
    // Each difference is the number of halvings on that axis, with sizes rounded up to powers of
    // two first.
    const int32_t x = CeilLog2(width) - CeilLog2(targetWidth);
    const int32_t y = CeilLog2(height) - CeilLog2(targetHeight);
    // The axis needing more halvings wins: 1024 × 512 for a target of 256 × 256 gives 2 and 1, so
    // level 2. A target larger than the texture gives negative differences and level 0.
    return x > y ? (x > 0 ? x : 0) : (y > 0 ? y : 0);
}
