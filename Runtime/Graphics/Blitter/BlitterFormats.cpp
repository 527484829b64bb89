/*
 * Answers questions about a texture format for the blitter: its bit layout, whether it counts as
 * floating point, and its position in the remap table. Layouts come from a constant descriptor
 * table reached through a switch, and positions from a reverse index computed at compile time out
 * of one ordered list. The two numberings are independent: descriptor rows start at 0 and fall
 * back to row 0, while remap indices start at 1 and use 0 for an unknown format. Everything here
 * is constant data, so lookups need no locking or set-up.
 */
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// kind, bytes, bits A/R/G/B, shifts A/R/G/B, masks A/R/G/B (no luminance fields).
constexpr BlitFormatDesc Desc(uint32_t kind, uint32_t bytes, uint32_t aBits, uint32_t rBits, uint32_t gBits,
                              uint32_t bBits, uint32_t aShift, uint32_t rShift, uint32_t gShift, uint32_t bShift,
                              uint32_t aMask, uint32_t rMask, uint32_t gMask, uint32_t bMask)
{
    // The fields are filled by position, so this order must follow the struct; the three literal
    // zeros lead the bits, shifts and masks groups.
    return BlitFormatDesc{kind, bytes, 0, aBits, rBits, gBits, bBits, 0, aShift, rShift, gShift, bShift,
                          0, aMask, rMask, gMask, bMask};
}

// The order of the rows is fixed by the numbers DescRow returns, so a new row belongs at the end.
// In kind 1 rows a mask is the field's bits moved up by its shift, on the little-endian pixel
// word: RGB565 red is 5 bits at 11, 0x1f << 11 = 0xf800. In kinds 2 and 4 the shift is the
// component's position instead, with one mask bit for each: RGBAFloat alpha is component 3, mask
// 8.
constexpr BlitFormatDesc kBlitFormatDescs[] = {
    Desc(1, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0xff, 0, 0, 0),                                   // 0 Alpha8
    Desc(1, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0xff, 0, 0),                                   // 1 R8
    Desc(0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),                                      // 2 YUV2
    Desc(1, 2, 0, 8, 8, 0, 0, 0, 8, 0, 0, 0xff, 0xff00, 0),                              // 3 RG16
    Desc(1, 2, 0, 5, 6, 5, 0, 11, 5, 0, 0, 0xf800, 0x7e0, 0x1f),                         // 4 RGB565
    Desc(1, 2, 1, 5, 5, 5, 15, 10, 5, 0, 0x8000, 0x7c00, 0x3e0, 0x1f),                   // 5 ARGB1555
    Desc(1, 2, 4, 4, 4, 4, 0, 12, 8, 4, 0xf, 0xf000, 0xf00, 0xf0),                       // 6 RGBA4444
    Desc(1, 2, 4, 4, 4, 4, 12, 8, 4, 0, 0xf000, 0xf00, 0xf0, 0xf),                       // 7 ARGB4444
    Desc(1, 3, 0, 8, 8, 8, 0, 0, 8, 16, 0, 0xff, 0xff00, 0xff0000),                      // 8 RGB24
    Desc(1, 3, 0, 8, 8, 8, 0, 16, 8, 0, 0, 0xff0000, 0xff00, 0xff),                      // 9 BGR24
    Desc(1, 4, 8, 8, 8, 8, 24, 0, 8, 16, 0xff000000, 0xff, 0xff00, 0xff0000),            // 10 RGBA32
    Desc(1, 4, 8, 8, 8, 8, 0, 24, 16, 8, 0xff, 0xff000000, 0xff0000, 0xff00),            // 11 ABGR32
    Desc(1, 4, 8, 8, 8, 8, 0, 8, 16, 24, 0xff, 0xff00, 0xff0000, 0xff000000),            // 12 ARGB32
    Desc(1, 4, 8, 8, 8, 8, 24, 16, 8, 0, 0xff000000, 0xff0000, 0xff00, 0xff),            // 13 BGRA32
    Desc(4, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0),                                      // 14 RHalf
    Desc(4, 4, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 2, 0),                                      // 15 RGHalf
    Desc(4, 8, 1, 1, 1, 1, 3, 0, 1, 2, 8, 1, 2, 4),                                      // 16 RGBAHalf
    Desc(2, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0),                                      // 17 RFloat
    Desc(2, 8, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 2, 0),                                      // 18 RGFloat
    Desc(2, 12, 0, 1, 1, 1, 0, 0, 1, 2, 0, 1, 2, 4),                                     // 19 RGBFloat
    Desc(2, 16, 1, 1, 1, 1, 3, 0, 1, 2, 8, 1, 2, 4),                                     // 20 RGBAFloat
    Desc(2, 16, 1, 1, 1, 1, 0, 1, 2, 3, 1, 2, 4, 8),                                     // 21 ARGBFloat
    Desc(0, 4, 0, 9, 9, 9, 0, 0, 9, 18, 0, 0x1ff, 0x3fe00, 0x7fc0000),                   // 22 RGB9e5Float
    Desc(1, 2, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0xffff, 0, 0),                                // 23 R16
};

// The descriptor row of each format (0: the Alpha8 row).
uint32_t DescRow(int32_t format)
{
    // Luminance8 has a remap index but no case here, so like any unlisted format it gets the
    // Alpha8 row, one byte per pixel.
    switch (format)
    {
        case kTexFormatR8: return 1;
        case kTexFormatYUY2: return 2;
        case kTexFormatRG16: return 3;
        case kTexFormatRGB565: return 4;
        case kTexFormatARGB1555: return 5;
        case kTexFormatRGBA4444: return 6;
        case kTexFormatARGB4444: return 7;
        case kTexFormatRGB24: return 8;
        case kTexFormatBGR24: return 9;
        case kTexFormatRGBA32: return 10;
        case kTexFormatABGR32: return 11;
        case kTexFormatARGB32: return 12;
        case kTexFormatBGRA32: return 13;
        case kTexFormatRHalf: return 14;
        case kTexFormatRGHalf: return 15;
        case kTexFormatRGBAHalf: return 16;
        case kTexFormatRFloat: return 17;
        case kTexFormatRGFloat: return 18;
        case kTexFormatRGBFloat: return 19;
        case kTexFormatRGBAFloat: return 20;
        case kTexFormatARGBFloat: return 21;
        case kTexFormatRGB9e5Float: return 22;
        case kTexFormatR16: return 23;
        default: return 0;
    }
}

// The blitter's format numbering (remap table rows and columns), 1-24.
constexpr int32_t kRemapFormatOrder[kBlitFormatCount] = {
    kTexFormatARGB32,   kTexFormatLuminance8, kTexFormatAlpha8,   kTexFormatRGB565,     kTexFormatRGB24,
    kTexFormatARGB1555, kTexFormatARGB4444,   kTexFormatBGR24,    kTexFormatABGR32,     kTexFormatRGBA4444,
    kTexFormatBGRA32,   kTexFormatRGBA32,     kTexFormatR8,       kTexFormatRG16,       kTexFormatR16,
    kTexFormatRFloat,   kTexFormatRGFloat,    kTexFormatRGBFloat, kTexFormatRGBAFloat,  kTexFormatARGBFloat,
    kTexFormatRHalf,    kTexFormatRGHalf,     kTexFormatRGBAHalf, kTexFormatRGB9e5Float};

// Reverse of kRemapFormatOrder, from format value to index. It is split in two because a few
// format values lie far from the rest, and one array would have to span the gap.
struct BlitFormatIndexTable
{
    // Indexed by the format value itself; entries that no listed format fills stay 0, meaning no
    // index.
    uint8_t textureFormats[72] = {};
    uint8_t internalFormats[3] = {};
};

// Constant data: no first-use build, so any thread may look up at any time.
constexpr BlitFormatIndexTable BuildBlitFormatIndex()
{
    BlitFormatIndexTable table;
    // Runs at compile time, where a format value outside its array stops the build instead of
    // writing out of bounds. ARGB32, first in the list, gets 1 and RGB9e5Float, the last, gets 24.
    for (int32_t i = 0; i < kBlitFormatCount; ++i)
    {
        const int32_t format = kRemapFormatOrder[i];
        // This test must come first: these values are too large for textureFormats and are stored
        // relative to kTexFormatABGR32.
        if (format >= kTexFormatABGR32)
            table.internalFormats[format - kTexFormatABGR32] = uint8_t(i + 1);
        else
            table.textureFormats[format] = uint8_t(i + 1);
    }
    return table;
}

constexpr BlitFormatIndexTable kBlitFormatIndex = BuildBlitFormatIndex();
} // namespace

const BlitFormatDesc& GetBlitFormatDesc(int32_t format)
{
    // The reference is to static data and stays valid. An unknown format is not reported; it
    // yields the Alpha8 row.
    return kBlitFormatDescs[DescRow(format)];
}

bool IsFloatBlitFormat(int32_t format)
{
    // RGB9e5Float is named separately since its descriptor has kind 0. FormatRemapper uses the
    // answer to choose a float intermediate, which keeps values above 1 that a byte intermediate
    // would clamp.
    return IsHalfTextureFormat(format) || IsFloatTextureFormat(format) || format == kTexFormatRGB9e5Float;
}

int32_t BlitFormatIndex(int32_t format)
{
    // The lower bound matters as much as the upper: a negative format must not index the array.
    if (format >= 0 && format < 72)
        return kBlitFormatIndex.textureFormats[format];
    if (format >= kTexFormatABGR32 && format <= kTexFormatARGB1555)
        return kBlitFormatIndex.internalFormats[format - kTexFormatABGR32];
    // Callers such as GetRemapEntry subtract 1, so 0 becomes -1 and fails their range check.
    return 0;
}
