#include "Runtime/GfxDevice/GraphicsFormat.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr uint8_t kR = 0, kG = 1, kB = 2, kA = 3, k0 = 4, k1 = 5;

struct FormatTable
{
    std::array<GraphicsFormatDesc, kGraphicsFormatCount> rows{};
};

// The thirteen families of 1-52: four members with 1-4 components each.
constexpr void FillFamilies(FormatTable& table)
{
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
            d.fallbackFormat = n < 4 ? first + 3 : (value == 4 ? 8 : value == 48 ? 52 : 0);
            d.linearFormat = family == 0 ? value + 4 : value;
            d.sRGBFormat = family == 1 ? value - 4 : value;
            d.textureFormat = 0;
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
    for (uint32_t i = 1; i < kGraphicsFormatCount; ++i)
        table.rows[i] = none;
    FillFamilies(table);
    // The single rows past the families.
    table.rows[53] = {1, 1, 1, 1, {k0, k0, k0, kR}, 8, 8, 53, 53, 0, 29, 1, 0, "", 0x18};
    table.rows[54] = {1, 1, 1, 1, {k0, k0, k0, kR}, 8, 54, 54, 54, 1, 29, 0, 1, "", 0x18};
    table.rows[55] = {2, 1, 1, 1, {k0, k0, k0, kR}, 54, 55, 55, 55, 0, 29, 0, 1, "", 0x18};
    table.rows[56] = {3, 1, 1, 1, {kB, kG, kR, k1}, 3, 57, 58, 56, 8, 29, 3, 0, "", 0x1c};
    table.rows[57] = {4, 1, 1, 1, {kB, kG, kR, kA}, 4, 57, 59, 57, 14, 20, 3, 1, "", 0x1c};
    table.rows[58] = {3, 1, 1, 1, {kB, kG, kR, k1}, 7, 59, 58, 56, 8, 29, 3, 0, "", 0x18};
    table.rows[59] = {4, 1, 1, 1, {kB, kG, kR, kA}, 8, 59, 59, 57, 14, 20, 3, 1, "", 0x18};
    table.rows[60] = {3, 1, 1, 1, {kB, kG, kR, k1}, 11, 61, 60, 60, 0, 29, 3, 0, "", 0x28};
    table.rows[61] = {4, 1, 1, 1, {kB, kG, kR, kA}, 12, 61, 61, 61, 0, 29, 3, 1, "", 0x28};
    table.rows[62] = {3, 1, 1, 1, {kB, kG, kR, k1}, 15, 63, 62, 62, 0, 29, 3, 0, "", 0x50};
    table.rows[63] = {4, 1, 1, 1, {kB, kG, kR, kA}, 16, 63, 63, 63, 0, 29, 3, 1, "", 0x50};
    table.rows[64] = {3, 1, 1, 1, {kB, kG, kR, k1}, 19, 65, 64, 64, 0, 29, 3, 0, "", 0x60};
    table.rows[65] = {4, 1, 1, 1, {kB, kG, kR, kA}, 20, 65, 65, 65, 0, 29, 3, 1, "", 0x60};
    table.rows[66] = {2, 1, 1, 1, {kR, kG, kB, kA}, 8, 66, 66, 66, 13, 29, 3, 1, "RGBA4", 0x1a};
    table.rows[67] = {2, 1, 1, 1, {kB, kG, kR, kA}, 66, 67, 67, 67, 2, 5, 3, 1, "BGRA4", 0x1a};
    table.rows[68] = {2, 1, 1, 1, {kR, kG, kB, k1}, 7, 66, 68, 68, 0, 29, 3, 0, "R5G6B5", 0x1a};
    table.rows[69] = {2, 1, 1, 1, {kR, kG, kB, k1}, 68, 67, 69, 69, 7, 4, 3, 0, "B5G6B5", 0x1a};
    table.rows[70] = {2, 1, 1, 1, {kR, kG, kB, kA}, 8, 66, 70, 70, 0, 29, 3, 1, "RGB5A1", 0x101a};
    table.rows[71] = {2, 1, 1, 1, {kB, kG, kR, kA}, 70, 67, 71, 71, 0, 6, 3, 1, "BGR5A1", 0x101a};
    table.rows[72] = {2, 1, 1, 1, {kR, kG, kB, kA}, 71, 66, 72, 72, 0, 29, 3, 1, "A1RGB5", 0x101a};
    table.rows[73] = {4, 1, 1, 1, {kR, kG, kB, k1}, 47, 48, 73, 73, 22, 29, 3, 0, "RGB9E5", 0x92};
    table.rows[74] = {4, 1, 1, 1, {kR, kG, kB, k1}, 47, 48, 74, 74, 0, 22, 3, 0, "RG11B10", 0x92};
    table.rows[75] = {4, 1, 1, 1, {kR, kG, kB, kA}, 24, 75, 75, 75, 0, 8, 3, 1, "RGB10A2", 0x101a};
    table.rows[76] = {4, 1, 1, 1, {kR, kG, kB, kA}, 32, 76, 76, 76, 0, 29, 3, 1, "RGB10A2", 0x1052};
    table.rows[77] = {4, 1, 1, 1, {kR, kG, kB, kA}, 36, 77, 77, 77, 0, 29, 3, 1, "RGB10A2", 0x1062};
    table.rows[78] = {4, 1, 1, 1, {kB, kG, kR, kA}, 75, 78, 78, 78, 0, 8, 3, 1, "BGR10A2", 0x101a};
    table.rows[79] = {4, 1, 1, 1, {kB, kG, kR, kA}, 76, 79, 79, 79, 0, 29, 3, 1, "BGR10A2", 0x1052};
    table.rows[80] = {4, 1, 1, 1, {kB, kG, kR, kA}, 77, 80, 80, 80, 0, 29, 3, 1, "BGR10A2", 0x1062};
    table.rows[81] = {4, 1, 1, 1, {kB, kG, kR, kA}, 24, 81, 81, 81, 0, 29, 3, 1, "BGR10A2XR", 0x301e};
    table.rows[82] = {4, 1, 1, 1, {kB, kG, kR, kA}, 24, 82, 82, 82, 0, 29, 3, 1, "BGR10A2XR", 0x301a};
    table.rows[83] = {4, 1, 1, 1, {kB, kG, kR, k1}, 24, 85, 83, 83, 0, 29, 3, 0, "BGR10XR", 0x201e};
    table.rows[84] = {4, 1, 1, 1, {kB, kG, kR, k1}, 24, 86, 84, 84, 0, 27, 3, 0, "BGR10XR", 0x201a};
    table.rows[85] = {8, 1, 1, 1, {kB, kG, kR, kA}, 24, 85, 85, 85, 0, 29, 3, 1, "BGRA10XR", 0x201e};
    table.rows[86] = {8, 1, 1, 1, {kB, kG, kR, kA}, 24, 86, 86, 86, 0, 26, 3, 1, "BGRA10XR", 0x201a};
    table.rows[87] = {4, 1, 1, 1, {kA, kR, kG, kB}, 4, 87, 88, 87, 5, 20, 3, 1, "", 0x1c};
    table.rows[88] = {4, 1, 1, 1, {kA, kR, kG, kB}, 8, 88, 88, 87, 5, 20, 3, 1, "", 0x18};
    table.rows[89] = {16, 1, 1, 1, {kA, kR, kG, kB}, 52, 89, 89, 89, 6, 29, 3, 1, "", 0xa0};
    table.rows[90] = {2, 1, 1, 1, {kR, kG, kB, kA}, 0, 0, 90, 90, 0, 29, 1, 0, "D16 UNorm", 0x10a};
    table.rows[91] = {3, 1, 1, 1, {kR, kG, kB, kA}, 0, 0, 91, 91, 0, 29, 1, 0, "D24 UNorm", 0x10a};
    table.rows[92] = {4, 1, 1, 1, {kR, kG, kB, kA}, 0, 0, 92, 92, 0, 29, 2, 0, "D24 UNorm S8 UInt", 0x30a};
    table.rows[93] = {4, 1, 1, 1, {kR, kG, kB, kA}, 0, 0, 93, 93, 0, 29, 1, 0, "D32 SFloat", 0x182};
    table.rows[94] = {8, 1, 1, 1, {kR, kG, kB, kA}, 0, 0, 94, 94, 0, 29, 2, 0, "D32 SFloat S8 UInt", 0x382};
    table.rows[95] = {1, 1, 1, 1, {kR, kG, kB, kA}, 0, 0, 95, 95, 0, 29, 1, 0, "S8 UInt", 0x242};
    table.rows[96] = {8, 4, 4, 1, {kR, kG, kB, k1}, 4, 100, 97, 96, 10, 29, 3, 0, "DXT1", 0x101d};
    table.rows[97] = {8, 4, 4, 1, {kR, kG, kB, k1}, 8, 101, 97, 96, 10, 29, 3, 0, "DXT1", 0x1019};
    table.rows[98] = {16, 4, 4, 1, {kR, kG, kB, kA}, 4, 98, 99, 98, 11, 29, 3, 1, "DXT3", 0x1d};
    table.rows[99] = {16, 4, 4, 1, {kR, kG, kB, kA}, 8, 99, 99, 98, 11, 29, 3, 1, "DXT3", 0x19};
    table.rows[100] = {16, 4, 4, 1, {kR, kG, kB, kA}, 4, 100, 101, 100, 12, 29, 3, 1, "DXT5", 0x1d};
    table.rows[101] = {16, 4, 4, 1, {kR, kG, kB, kA}, 8, 101, 101, 100, 12, 29, 3, 1, "DXT5", 0x19};
    table.rows[102] = {8, 4, 4, 1, {kR, k0, k0, k1}, 8, 0, 102, 102, 26, 29, 1, 0, "BC4", 0x19};
    table.rows[103] = {8, 4, 4, 1, {kR, k0, k0, k1}, 12, 0, 103, 103, 0, 29, 1, 0, "BC4", 0x29};
    table.rows[104] = {16, 4, 4, 1, {kR, kG, k0, k1}, 8, 0, 104, 104, 27, 29, 2, 0, "BC5", 0x19};
    table.rows[105] = {16, 4, 4, 1, {kR, kG, k0, k1}, 12, 0, 105, 105, 0, 29, 2, 0, "BC5", 0x29};
    table.rows[106] = {16, 4, 4, 1, {kR, kG, kB, k1}, 48, 0, 106, 106, 24, 29, 3, 0, "BC6H", 0x91};
    table.rows[107] = {16, 4, 4, 1, {kR, kG, kB, k1}, 48, 0, 107, 107, 0, 29, 3, 0, "BC6H", 0xa1};
    table.rows[108] = {16, 4, 4, 1, {kR, kG, kB, kA}, 4, 108, 109, 108, 25, 29, 3, 1, "BC7", 0x1d};
    table.rows[109] = {16, 4, 4, 1, {kR, kG, kB, kA}, 8, 109, 109, 108, 25, 29, 3, 1, "BC7", 0x19};
    table.rows[110] = {32, 16, 8, 1, {kR, kG, kB, k1}, 4, 114, 111, 110, 30, 29, 3, 0, "PVRTC 2BPP", 0x41d};
    table.rows[111] = {32, 16, 8, 1, {kR, kG, kB, k1}, 8, 115, 111, 110, 30, 29, 3, 0, "PVRTC 2BPP", 0x419};
    table.rows[112] = {32, 8, 8, 1, {kR, kG, kB, k1}, 4, 116, 113, 112, 32, 29, 3, 0, "PVRTC 4BPP", 0x41d};
    table.rows[113] = {32, 8, 8, 1, {kR, kG, kB, k1}, 8, 117, 113, 112, 32, 29, 3, 0, "PVRTC 4BPP", 0x419};
    table.rows[114] = {32, 16, 8, 1, {kR, kG, kB, kA}, 4, 114, 115, 114, 31, 29, 3, 1, "PVRTC 2BPP", 0x41d};
    table.rows[115] = {32, 16, 8, 1, {kR, kG, kB, kA}, 8, 115, 115, 114, 31, 29, 3, 1, "PVRTC 2BPP", 0x419};
    table.rows[116] = {32, 8, 8, 1, {kR, kG, kB, kA}, 4, 116, 117, 116, 33, 29, 3, 1, "PVRTC 4BPP", 0x41d};
    table.rows[117] = {32, 8, 8, 1, {kR, kG, kB, kA}, 8, 117, 117, 116, 33, 29, 3, 1, "PVRTC 4BPP", 0x419};
    table.rows[118] = {8, 4, 4, 1, {kR, kG, kB, k1}, 8, 124, 118, 118, 34, 29, 3, 0, "ETC", 0x419};
    table.rows[119] = {8, 4, 4, 1, {kR, kG, kB, k1}, 4, 123, 120, 119, 45, 29, 3, 0, "ETC2", 0x41d};
    table.rows[120] = {8, 4, 4, 1, {kR, kG, kB, k1}, 8, 124, 120, 119, 45, 29, 3, 0, "ETC2", 0x419};
    table.rows[121] = {8, 4, 4, 1, {kR, kG, kB, kA}, 4, 123, 122, 121, 46, 29, 3, 1, "ETC2 punchthrough", 0x141d};
    table.rows[122] = {8, 4, 4, 1, {kR, kG, kB, kA}, 8, 124, 122, 121, 46, 29, 3, 1, "ETC2 punchthrough", 0x1419};
    table.rows[123] = {16, 4, 4, 1, {kR, kG, kB, kA}, 4, 123, 124, 123, 47, 29, 3, 1, "ETC2", 0x41d};
    table.rows[124] = {16, 4, 4, 1, {kR, kG, kB, kA}, 8, 124, 124, 123, 47, 29, 3, 1, "ETC2", 0x419};
    table.rows[125] = {8, 4, 4, 1, {kR, k0, k0, k1}, 5, 0, 125, 125, 41, 29, 1, 0, "EAC", 0x419};
    table.rows[126] = {8, 4, 4, 1, {kR, k0, k0, k1}, 10, 0, 126, 126, 42, 29, 1, 0, "EAC", 0x429};
    table.rows[127] = {16, 4, 4, 1, {kR, kG, k0, k1}, 6, 0, 127, 127, 43, 29, 2, 0, "EAC", 0x419};
    table.rows[128] = {16, 4, 4, 1, {kR, kG, k0, k1}, 10, 0, 128, 128, 44, 29, 2, 0, "EAC", 0x429};
    table.rows[129] = {16, 4, 4, 1, {kR, kG, kB, kA}, 4, 129, 130, 129, 48, 29, 3, 1, "ASTC4X4", 0x1d};
    table.rows[130] = {16, 4, 4, 1, {kR, kG, kB, kA}, 8, 130, 130, 129, 48, 29, 3, 1, "ASTC4X4", 0x19};
    table.rows[131] = {16, 5, 5, 1, {kR, kG, kB, kA}, 4, 131, 132, 131, 49, 29, 3, 1, "ASTC5X5", 0x1d};
    table.rows[132] = {16, 5, 5, 1, {kR, kG, kB, kA}, 8, 132, 132, 131, 49, 29, 3, 1, "ASTC5X5", 0x19};
    table.rows[133] = {16, 6, 6, 1, {kR, kG, kB, kA}, 4, 133, 134, 133, 50, 29, 3, 1, "ASTC6X6", 0x1d};
    table.rows[134] = {16, 6, 6, 1, {kR, kG, kB, kA}, 8, 134, 134, 133, 50, 29, 3, 1, "ASTC6X6", 0x19};
    table.rows[135] = {16, 8, 8, 1, {kR, kG, kB, kA}, 4, 135, 136, 135, 51, 29, 3, 1, "ASTC8X8", 0x1d};
    table.rows[136] = {16, 8, 8, 1, {kR, kG, kB, kA}, 8, 136, 136, 135, 51, 29, 3, 1, "ASTC8X8", 0x19};
    table.rows[137] = {16, 10, 10, 1, {kR, kG, kB, kA}, 4, 137, 138, 137, 52, 29, 3, 1, "ASTC10X10", 0x1d};
    table.rows[138] = {16, 10, 10, 1, {kR, kG, kB, kA}, 8, 138, 138, 137, 52, 29, 3, 1, "ASTC10X10", 0x19};
    table.rows[139] = {16, 12, 12, 1, {kR, kG, kB, kA}, 4, 139, 140, 139, 53, 29, 3, 1, "ASTC12X12", 0x1d};
    table.rows[140] = {16, 12, 12, 1, {kR, kG, kB, kA}, 8, 140, 140, 139, 53, 29, 3, 1, "ASTC12X12", 0x19};
    table.rows[141] = {2, 2, 2, 2, {k0, k0, k0, k1}, 0, 0, 141, 141, 21, 29, 3, 0, "YUV", 0x0};
    table.rows[142] = {2, 1, 1, 1, {kR, kG, kB, kA}, 66, 0, 142, 142, 13, 1, 3, 1, "RGBA4", 0x11a};
    table.rows[143] = {2, 1, 1, 1, {kR, kG, kB, kA}, 66, 0, 143, 143, 13, 3, 3, 1, "RGBA4", 0x11a};
    table.rows[144] = {2, 2, 2, 2, {k0, k0, k0, k1}, 0, 0, 144, 144, 0, 21, 3, 0, "Video", 0x0};
    table.rows[145] = {16, 4, 4, 1, {kR, kG, kB, kA}, 73, 145, 145, 145, 66, 29, 3, 1, "ASTC4X4", 0x91};
    table.rows[146] = {16, 5, 5, 1, {kR, kG, kB, kA}, 73, 146, 146, 146, 67, 29, 3, 1, "ASTC5X5", 0x91};
    table.rows[147] = {16, 6, 6, 1, {kR, kG, kB, kA}, 73, 147, 147, 147, 68, 29, 3, 1, "ASTC6X6", 0x91};
    table.rows[148] = {16, 8, 8, 1, {kR, kG, kB, kA}, 73, 148, 148, 148, 69, 29, 3, 1, "ASTC8X8", 0x91};
    table.rows[149] = {16, 10, 10, 1, {kR, kG, kB, kA}, 73, 149, 149, 149, 70, 29, 3, 1, "ASTC10X10", 0x91};
    table.rows[150] = {16, 12, 12, 1, {kR, kG, kB, kA}, 73, 150, 150, 150, 71, 29, 3, 1, "ASTC12X12", 0x91};
    return table;
}

constexpr FormatTable kFormats = MakeFormatTable();
static_assert(kFormats.rows.size() == 151, "one description per GraphicsFormat 0-150");
static_assert(kFormats.rows[150].blockWidth == 12 && kFormats.rows[52].blockSize == 16, "every row filled");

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

bool HasFlag(uint32_t format, uint32_t flag)
{
    return (GetGraphicsFormatDesc(format).flags & flag) != 0;
}
} // namespace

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

uint32_t GetLinearFormat(uint32_t format)
{
    return GetGraphicsFormatDesc(format).linearFormat;
}

uint32_t GetSRGBFormat(uint32_t format)
{
    return GetGraphicsFormatDesc(format).sRGBFormat;
}

core::string GraphicsFormatName(uint32_t format)
{
    if (format == 0 || format >= kGraphicsFormatCount)
        return core::string("None");
    if (format == 53)
        return core::string("Luminance8 UNorm");
    if (format == 141 || format == 144)
        return core::string("YUV");
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    core::string name;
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
        const int components = d.colorComponents + d.alphaComponents;
        name += std::to_string(components ? d.blockSize * 8 / components : 0).c_str();
    }
    const uint32_t f = d.flags;
    if (f & (kFormatPropertyDepth | kFormatPropertyStencil))
        return name;
    const bool isUnsigned = f & kFormatPropertyUnsigned, isSigned = f & kFormatPropertySigned;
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

uint32_t GetGraphicsFormatColumn(int32_t textureFormat, bool sRGBColumn)
{
    if (textureFormat < 0 || textureFormat >= kTextureFormatCount)
        return 0;
    return kTextureFormatToGraphicsFormat[textureFormat][sRGBColumn ? 1 : 0];
}

uint32_t GetGraphicsFormat(int32_t textureFormat, bool isSRGB)
{
    const uint32_t sRGB = isSRGB && GetActiveColorSpace() == 1 ? GetGraphicsFormatColumn(textureFormat, true) : 0;
    return sRGB != 0 ? sRGB : GetGraphicsFormatColumn(textureFormat, false);
}

uint32_t GetGraphicsFormatFromRenderTextureFormat(int32_t renderTextureFormat, bool isSRGB)
{
    if (renderTextureFormat == 7)
        return GetGraphicsCaps().GetDefaultFormat(kDefaultFormatLDR);
    if (renderTextureFormat == 9)
        return GetGraphicsCaps().GetDefaultFormat(kDefaultFormatHDR);
    if (renderTextureFormat < 0 || renderTextureFormat >= 29)
        return 0;
    const uint8_t* pair = kRenderTextureFormatToGraphicsFormat[renderTextureFormat];
    return isSRGB && pair[1] != 0 ? pair[1] : pair[0];
}

namespace
{
int32_t MinimumMipDimension(const GraphicsFormatDesc& d)
{
    if (!(d.flags & kFormatPropertyBlockMinimumSize))
        return 1;
    return std::max({int32_t(d.blockWidth), int32_t(d.blockHeight), int32_t(d.blockDepth)});
}

bool HasFlags(uint32_t format, uint32_t all, uint32_t any)
{
    const uint32_t f = GetGraphicsFormatDesc(format).flags;
    return (f & all) == all && (f & any) != 0;
}

bool HasComponentsOfBytes(uint32_t format, uint32_t bytes)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if ((d.flags & (kFormatPropertyFloat | kFormatPropertyCompressed)) != kFormatPropertyFloat)
        return false;
    const uint32_t components = d.colorComponents + d.alphaComponents;
    return uint32_t(d.blockWidth) * d.blockHeight * d.blockDepth * components * bytes == d.blockSize;
}

uint64_t CeilDiv(uint64_t n, uint64_t d)
{
    return (n + d - 1) / d;
}
} // namespace

bool IsValidGraphicsFormat(uint32_t format)
{
    return format < kGraphicsFormatCount;
}

uint32_t GetBlockSize(uint32_t format)
{
    return GetGraphicsFormatDesc(format).blockSize;
}

uint32_t GetColorComponentCount(uint32_t format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}

uint32_t GetAlphaComponentCount(uint32_t format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}

int32_t GetTextureFormat(uint32_t format)
{
    return GetGraphicsFormatDesc(format).textureFormat;
}

int32_t GetRenderTextureFormat(uint32_t format)
{
    return GetGraphicsFormatDesc(format).renderTextureFormat;
}

bool IsFloatFormat(uint32_t format)
{
    return HasFlag(format, kFormatPropertyFloat);
}

bool IsIntegerFormat(uint32_t format)
{
    return HasFlag(format, kFormatPropertyInteger);
}

bool IsDepthFormat(uint32_t format)
{
    return HasFlag(format, kFormatPropertyDepth);
}

bool IsStencilFormat(uint32_t format)
{
    return HasFlag(format, kFormatPropertyStencil);
}

bool IsLowPrecisionAlphaFormat(uint32_t format)
{
    return HasFlag(format, kFormatPropertyLowPrecisionAlpha);
}

bool IsUNormFormat(uint32_t format)
{
    return HasFlags(format, kFormatPropertyNormalized, kFormatPropertyUnsigned);
}

bool IsSNormFormat(uint32_t format)
{
    return HasFlags(format, kFormatPropertyNormalized, kFormatPropertySigned);
}

bool IsUIntFormat(uint32_t format)
{
    return HasFlags(format, kFormatPropertyInteger, kFormatPropertyUnsigned);
}

bool IsSIntFormat(uint32_t format)
{
    return HasFlags(format, kFormatPropertyInteger, kFormatPropertySigned);
}

bool IsFloat32Format(uint32_t format)
{
    return HasComponentsOfBytes(format, 4);
}

bool IsHalfFormat(uint32_t format)
{
    return HasComponentsOfBytes(format, 2);
}

bool IsPacked16BitColorFormat(uint32_t format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    return format <= 140 && d.colorComponents >= 3 && d.blockSize == 2;
}

bool IsPVRTCFormat(uint32_t format)
{
    return format >= 110 && format <= 117;
}

bool IsASTCFormat(uint32_t format)
{
    return (format >= 129 && format <= 140) || (format >= 145 && format <= 150);
}

uint32_t GetRowPitch(uint32_t width, uint32_t format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    return d.blockWidth == 0 ? 0 : width * d.blockSize / d.blockWidth;
}

int32_t GetMinimumMipDimension(uint32_t format)
{
    return MinimumMipDimension(GetGraphicsFormatDesc(format));
}

int32_t ComputeMipLevelCount(int32_t width, int32_t height, int32_t depth, uint32_t format)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    const int32_t minimum = MinimumMipDimension(GetGraphicsFormatDesc(format));
    const int32_t largest = std::max({width, height, depth});
    return int32_t(std::log2(float(largest)) + 1.0f) - int32_t(std::log2(float(minimum)) + 1.0f) + 1;
}

uint64_t ComputeImageSize(int32_t width, int32_t height, uint32_t format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if (width <= 0 || height <= 0 || d.blockWidth == 0 || d.blockHeight == 0)
        return 0;
    const int64_t minimum = MinimumMipDimension(d);
    const int64_t w = std::max<int64_t>(width, minimum);
    const int64_t h = std::max<int64_t>(height, minimum);
    if (format >= 110 && format <= 117)
    {
        const int64_t bits = (d.blockSize * 8 / d.blockWidth) / d.blockHeight;
        return uint64_t((bits * std::max<int64_t>(w, d.blockWidth) * std::max<int64_t>(h, d.blockHeight) + 7) / 8);
    }
    if (d.flags & kFormatPropertyCompressed)
        return uint64_t((h + d.blockHeight - 1) / d.blockHeight) * uint64_t((w + d.blockWidth - 1) / d.blockWidth) * d.blockSize;
    return uint64_t(w) * uint64_t(h) * d.blockSize;
}

uint64_t ComputeTextureSize(int32_t width, int32_t height, int32_t slices, uint32_t format)
{
    return slices > 0 ? ComputeImageSize(width, height, format) * uint64_t(slices) : 0;
}

uint64_t ComputeMipLevelSize(int32_t width, int32_t height, uint32_t format, int32_t mip)
{
    if (width <= 0 || height <= 0 || mip < 0 || mip > 31)
        return 0;
    return ComputeImageSize(std::max(width >> mip, 1), std::max(height >> mip, 1), format);
}

uint64_t ComputeMipChainSize(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if (width <= 0 || height <= 0 || depth <= 0 || d.blockWidth == 0 || d.blockHeight == 0)
        return 0;
    uint64_t total = 0;
    for (int32_t i = 0; i < std::min(mipCount, 32); ++i)
        total += uint64_t(d.blockSize) * uint64_t(std::max(depth >> i, 1)) *
                 CeilDiv(uint64_t(std::max(width >> i, 1)), d.blockWidth) *
                 CeilDiv(uint64_t(std::max(height >> i, 1)), d.blockHeight);
    return total;
}

uint64_t ComputeMipChainSize3D(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    uint64_t total = 0;
    for (int32_t i = 0; i < std::min(mipCount, 32); ++i)
        total += ComputeImageSize(std::max(width >> i, 1), std::max(height >> i, 1), format) *
                 uint64_t(std::max(depth >> i, 1));
    return total;
}

int32_t GetMSAAFormatUsage(int32_t sampleCount)
{
    switch (sampleCount)
    {
        case 2: return 11;
        case 4: return 12;
        case 8: return 13;
        default: return 4;
    }
}
