/*
 * Describes the precise pixel formats in one constant table and answers lookups, translations and
 * size questions from it. The table is built at compile time: each row begins as a copy of format
 * 0, the regular families are then computed, and single rows are written over the rest. Queries on
 * a precise format read it through GetGraphicsFormatDesc, whose bounds check turns an unknown
 * value into format 0. Two separate pair tables lead from the coarse formats to the precise ones,
 * where 0 in the second column means there is no sRGB twin.
 */
#include "Runtime/Graphics/GraphicsFormat.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include "Runtime/Misc/ActiveColorSpace.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// GraphicsFormatName relies on the components staying below the constants: its test for below 4
// keeps the constants out of the letters.
constexpr uint8_t kR = 0, kG = 1, kB = 2, kA = 3, k0 = 4, k1 = 5;

struct FormatTable
{
    // Value-initialised so that MakeFormatTable can declare a table inside a constant expression.
    std::array<GraphicsFormatDesc, kGraphicsFormatCount> rows{};
};

// The thirteen families of 1-52: four members with 1-4 components each.
constexpr void FillFamilies(FormatTable& table)
{
    // The four values of a family are consecutive, so a family and a component count n give the
    // value family * 4 + n. Family 1 with n = 4 is value 8: 4 * 1 bytes and flags 0x18.
    constexpr uint8_t kBytes[13] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 2, 4};
    constexpr uint32_t kFlags[13] = {0x1c, 0x18, 0x28, 0x50, 0x60, 0x18, 0x28, 0x50, 0x60, 0x50, 0x60, 0xa0, 0xa0};
    constexpr uint8_t kSwizzles[4][4] = {{kR, k0, k0, k1}, {kR, kG, k0, k1}, {kR, kG, kB, k1}, {kR, kG, kB, kA}};
    for (uint32_t family = 0; family < 13; ++family)
        for (uint32_t n = 1; n <= 4; ++n)
        {
            const uint32_t first = family * 4 + 1;
            const uint32_t value = first + n - 1;
            GraphicsFormatDesc& d = table.rows[value];
            d.blockSize = uint8_t(n * kBytes[family]);
            d.blockWidth = d.blockHeight = d.blockDepth = 1;
            for (int i = 0; i < 4; ++i)
                d.swizzle[i] = kSwizzles[n - 1][i];
            d.colorComponents = uint8_t(n < 3 ? n : 3);
            d.alphaComponents = n == 4 ? 1 : 0;
            d.alphaFormat = first + 3;
            // With fewer than four components a format falls back to its family's RGBA member, 5
            // to 8 for instance. Of the RGBA members, 4 falls back to its linear twin 8 and 48 to
            // the wider float 52; the others end the chain with 0.
            d.fallbackFormat = n < 4 ? first + 3 : (value == 4 ? 8 : value == 48 ? 52 : 0);
            // Families 0 and 1 are sRGB and linear twins four values apart, so 3 has linear format
            // 7 and 7 has sRGB format 3. The other families name themselves in both fields.
            d.linearFormat = family == 0 ? value + 4 : value;
            d.sRGBFormat = family == 1 ? value - 4 : value;
            d.textureFormat = 0;
            // 29 lies one past the last render-texture format and stands for none:
            // GetGraphicsFormatFromRenderTextureFormat answers 0 for it.
            d.renderTextureFormat = 29;
            d.name = "";
            d.flags = kFlags[family];
        }
    struct Asset
    {
        uint32_t format;
        int32_t textureFormat;
        int32_t renderTextureFormat;
    };
    constexpr Asset kAssets[] = {{1, 63, 16}, {5, 63, 16}, {2, 62, 25}, {6, 62, 25}, {3, 3, 29},  {7, 3, 29},
                                 {4, 4, 0},   {8, 4, 0},   {21, 9, 28}, {22, 0, 23}, {24, 0, 10}, {32, 0, 24},
                                 {41, 0, 19}, {42, 0, 18}, {44, 0, 17}, {45, 15, 15}, {46, 16, 13}, {48, 17, 2},
                                 {49, 18, 14}, {50, 19, 12}, {51, 23, 29}, {52, 20, 11}};
    // Has to run after the family loop, which would otherwise overwrite these values with its
    // defaults. Both twins of an sRGB pair carry the same coarse format, as 4 and 8 both give
    // texture format 4.
    for (const Asset& asset : kAssets)
    {
        table.rows[asset.format].textureFormat = asset.textureFormat;
        table.rows[asset.format].renderTextureFormat = asset.renderTextureFormat;
    }
}

constexpr FormatTable MakeFormatTable()
{
    FormatTable table;
    GraphicsFormatDesc& none = table.rows[0];
    none = GraphicsFormatDesc{0, 0, 0, 0, {k0, k0, k0, k1}, 0, 0, 0, 0, 0, 29, 0, 0, "None", 0};
    // Rows not filled below must still read as format 0. Left zeroed, they would hold a null name
    // and render-texture format 0, which is a real format.
    for (uint32_t i = 1; i < kGraphicsFormatCount; ++i)
        table.rows[i] = none;
    FillFamilies(table);
    // The single rows the texture formats of this build reach.
    table.rows[54] = {1, 1, 1, 1, {k0, k0, k0, kR}, 8, 54, 54, 54, 1, 29, 0, 1, "", 0x18};
    // 57 and 59 are sRGB and linear twins too, but lie outside the family arithmetic, so each row
    // names both formats itself.
    table.rows[57] = {4, 1, 1, 1, {kB, kG, kR, kA}, 4, 57, 59, 57, 14, 20, 3, 1, "", 0x1c};
    table.rows[59] = {4, 1, 1, 1, {kB, kG, kR, kA}, 8, 59, 59, 57, 14, 20, 3, 1, "", 0x18};
    table.rows[66] = {2, 1, 1, 1, {kR, kG, kB, kA}, 8, 66, 66, 66, 13, 29, 3, 1, "RGBA4", 0x1a};
    table.rows[69] = {2, 1, 1, 1, {kR, kG, kB, k1}, 68, 67, 69, 69, 7, 4, 3, 0, "B5G6B5", 0x1a};
    table.rows[73] = {4, 1, 1, 1, {kR, kG, kB, k1}, 47, 48, 73, 73, 22, 29, 3, 0, "RGB9E5", 0x92};
    table.rows[87] = {4, 1, 1, 1, {kA, kR, kG, kB}, 4, 87, 88, 87, 5, 20, 3, 1, "", 0x1c};
    table.rows[88] = {4, 1, 1, 1, {kA, kR, kG, kB}, 8, 88, 88, 87, 5, 20, 3, 1, "", 0x18};
    table.rows[142] = {2, 1, 1, 1, {kR, kG, kB, kA}, 66, 0, 142, 142, 13, 1, 3, 1, "RGBA4", 0x11a};
    table.rows[143] = {2, 1, 1, 1, {kR, kG, kB, kA}, 66, 0, 143, 143, 13, 3, 3, 1, "RGBA4", 0x11a};
    return table;
}

// As a compile-time constant the table is ready before any dynamic initialiser runs, so other
// static objects can query it.
constexpr FormatTable kFormats = MakeFormatTable();

// TextureFormat 0-71: {non-sRGB, sRGB}.
constexpr uint8_t kTextureFormatToGraphicsFormat[kTextureFormatCount][2] = {
    {0, 0},     {54, 0},    {67, 0},    {7, 3},     {8, 4},     {88, 87},   {89, 0},    {69, 0},
    {58, 56},   {21, 0},    {97, 96},   {99, 98},   {101, 100}, {66, 0},    {59, 57},   {45, 0},
    {46, 0},    {48, 0},    {49, 0},    {50, 0},    {52, 0},    {141, 0},   {73, 0},    {51, 0},
    {106, 0},   {109, 108}, {102, 0},   {104, 0},   {97, 96},   {101, 100}, {111, 110}, {115, 114},
    {113, 112}, {117, 116}, {118, 119}, {0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0},
    {0, 0},     {125, 0},   {126, 0},   {127, 0},   {128, 0},   {120, 119}, {122, 121}, {124, 123},
    {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139}, {0, 0},     {0, 0},
    {0, 0},     {0, 0},     {0, 0},     {0, 0},     {118, 0},   {124, 0},   {6, 0},     {5, 0},
    {118, 119}, {124, 123}, {145, 0},   {146, 0},   {147, 0},   {148, 0},   {149, 0},   {150, 0}};

// RenderTextureFormat 0-28: {linear, sRGB}; 7 and 9 ask the device.
constexpr uint8_t kRenderTextureFormatToGraphicsFormat[29][2] = {
    {8, 4},  {142, 0}, {48, 0}, {143, 0}, {69, 0}, {67, 0}, {71, 0}, {0, 0},  {75, 0},  {0, 0},
    {24, 0}, {52, 0},  {50, 0}, {46, 0},  {49, 0}, {45, 0}, {5, 0},  {44, 0}, {42, 0},  {41, 0},
    {59, 57}, {144, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0},  {86, 85}, {84, 83}, {21, 0}};

// An unknown value reads row 0, whose flags are 0, so the answer is false.
bool HasFlag(uint32_t format, uint32_t flag)
{
    return (GetGraphicsFormatDesc(format).flags & flag) != 0;
}
} // namespace

// The reference points into the constant table and stays valid for the whole run.
const GraphicsFormatDesc& GetGraphicsFormatDesc(uint32_t format)
{
    return kFormats.rows[format < kGraphicsFormatCount ? format : 0];
}

bool IsSRGBFormat(uint32_t format)
{
    return HasFlag(format, kFormatPropertySRGB);
}

bool IsCompressedFormat(uint32_t format)
{
    return HasFlag(format, kFormatPropertyCompressed);
}

// Applying it twice changes nothing: 4 gives 8, and 8 gives 8. A row left as a copy of format 0
// gives 0.
uint32_t GetLinearFormat(uint32_t format)
{
    return GetGraphicsFormatDesc(format).linearFormat;
}

uint32_t GetSRGBFormat(uint32_t format)
{
    return GetGraphicsFormatDesc(format).sRGBFormat;
}

// Joins up to three parts: the channel letters or the row's own name, the bits per component, and
// the number type. Format 8 gives "RGBA", then 4 * 8 / 4 = 8, then " UNorm".
core::string GraphicsFormatName(uint32_t format)
{
    if (format == 0 || format >= kGraphicsFormatCount)
        return core::string("None");
    // This value, like 141 and 144 below, has a row that is a plain copy of format 0, so the later
    // steps could not form its name.
    if (format == 53)
        return core::string("Luminance8 UNorm");
    if (format == 141 || format == 144)
        return core::string("YUV");
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    core::string name;
    // A packed row's name already holds its digits, so the bit count below is skipped for it.
    // Alpha-only is tested before the swizzle loop because 54 takes its alpha from the first
    // component and would be called R.
    if (d.flags & kFormatPropertyPacked)
        name += d.name;
    else if (d.colorComponents == 0 && d.alphaComponents == 1)
        name += "Alpha";
    else
        for (uint8_t source : d.swizzle)
            if (source < 4)
                name += "RGBA"[source];
    if (d.flags & kFormatPropertyCompressed)
    {
        name += " Compressed ";
        name += d.name;
    }
    else if (!(d.flags & kFormatPropertyPacked))
    {
        // A row without components takes 0 here, which avoids dividing by zero.
        const int components = d.colorComponents + d.alphaComponents;
        name += std::to_string(components ? d.blockSize * 8 / components : 0).c_str();
    }
    const uint32_t f = d.flags;
    // 142 and 143 stop here as "RGBA4", without a number type, although they also carry the
    // normalized and unsigned flags.
    if (f & (kFormatPropertyDepth | kFormatPropertyStencil))
        return name;
    const bool isUnsigned = f & kFormatPropertyUnsigned, isSigned = f & kFormatPropertySigned;
    // sRGB formats also have the normalized and unsigned flags (0x1c), so sRGB is tested first;
    // otherwise 4 would get the same name as 8.
    if (f & kFormatPropertySRGB)
        name += " sRGB";
    else if ((f & kFormatPropertyFloat) && isUnsigned)
        name += " UFloat";
    else if ((f & kFormatPropertyFloat) && isSigned)
        name += " SFloat";
    else if ((f & kFormatPropertyNormalized) && isUnsigned)
        name += " UNorm";
    else if ((f & kFormatPropertyNormalized) && isSigned)
        name += " SNorm";
    else if ((f & kFormatPropertyInteger) && isUnsigned)
        name += " UInt";
    else if ((f & kFormatPropertyInteger) && isSigned)
        name += " SInt";
    return name;
}

// Answers from the coarse number alone without reading the format table, so a new compressed
// texture format has to be added to these ranges too.
bool IsCompressedTextureFormat(int32_t f)
{
    return (f >= 10 && f <= 12) || (f >= 24 && f <= 34) || (f >= 41 && f <= 53) || (f >= 64 && f <= 71);
}

uint32_t GetGraphicsFormatColumn(int32_t textureFormat, bool sRGBColumn)
{
    if (textureFormat < 0 || textureFormat >= kTextureFormatCount)
        return 0;
    return kTextureFormatToGraphicsFormat[textureFormat][sRGBColumn ? 1 : 0];
}

uint32_t GetGraphicsFormat(int32_t textureFormat, bool isSRGB)
{
    // 0 covers three cases: sRGB was not asked for, the active colour space is not 1, or the
    // column is empty. Each falls back to the first column. Texture format 4 gives 4 when both
    // conditions hold and 8 otherwise, while 15 gives 45 either way.
    const uint32_t sRGB = isSRGB && GetActiveColorSpace() == 1 ? GetGraphicsFormatColumn(textureFormat, true) : 0;
    return sRGB != 0 ? sRGB : GetGraphicsFormatColumn(textureFormat, false);
}

uint32_t GetGraphicsFormatFromRenderTextureFormat(int32_t renderTextureFormat, bool isSRGB)
{
    // 7 and 9 have empty rows in the pair table, so they are answered before the lookup, and
    // isSRGB has no effect on them.
    if (renderTextureFormat == 7)
        return GetGraphicsCaps().GetDefaultFormat(kDefaultFormatLDR);
    if (renderTextureFormat == 9)
        return GetGraphicsCaps().GetDefaultFormat(kDefaultFormatHDR);
    if (renderTextureFormat < 0 || renderTextureFormat >= 29)
        return 0;
    const uint8_t* pair = kRenderTextureFormatToGraphicsFormat[renderTextureFormat];
    // isSRGB alone picks the column; the active colour space is not read here. Format 0 gives 4 or
    // 8, while 11 has no sRGB twin and gives 52 either way.
    return isSRGB && pair[1] != 0 ? pair[1] : pair[0];
}

int32_t ComputeMipLevelCount(int32_t width, int32_t height, int32_t depth, uint32_t format)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    int32_t minimum = 1;
    if (d.flags & kFormatPropertyBlockMinimumSize)
        minimum = std::max({int32_t(d.blockWidth), int32_t(d.blockHeight), int32_t(d.blockDepth), 1});
    const int32_t largest = std::max({width, height, depth});
    // The truncated log2 plus one counts the levels down to size 1, so 256 by 64 gives 9 - 1 + 1 =
    // 9. A minimum of 4 ends the chain at the block size: 9 - 3 + 1 = 7.
    return int32_t(std::log2(float(largest)) + 1.0f) - int32_t(std::log2(float(minimum)) + 1.0f) + 1;
}

uint64_t ComputeImageSize(int32_t width, int32_t height, uint32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // Rows copied from format 0 have zero block dimensions, which would divide by zero below.
    if (d.blockWidth == 0 || d.blockHeight == 0)
        return 0;
    // Rounds up to whole blocks: width 5 with blocks of 4 takes (5 + 3) / 4 = 2. Widening to 64
    // bits first keeps the sum and the product from overflowing 32 bits.
    const uint64_t blocksWide = (uint64_t(width) + d.blockWidth - 1) / d.blockWidth;
    const uint64_t blocksHigh = (uint64_t(height) + d.blockHeight - 1) / d.blockHeight;
    return blocksWide * blocksHigh * d.blockSize;
}
