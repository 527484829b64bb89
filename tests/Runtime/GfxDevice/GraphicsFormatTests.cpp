// Graphics format descriptions, names and the translations from texture and
// render-texture formats, with the colour-space rule.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GraphicsFormatTests
{
// Runs each table row through the name lookup, both twin lookups and the sRGB query. A format
// without a twin answers itself in both directions, as 54 does, while 8 and 4 point at each other.
TEST(GraphicsFormat, NamesTwinsAndOutOfRangeValues)
{
    struct Case
    {
        uint32_t format;
        const char* name;
        uint32_t linear;
        uint32_t sRGB;
        bool isSRGB;
    };
    // The last three rows are None and two numbers past the table's end. They give the name None
    // and 0 for both twins, so 9999 is not handed back as its own twin the way 54 is.
    const Case cases[] = {
        {8, "RGBA8 UNorm", 8, 4, false},   {4, "RGBA8 sRGB", 8, 4, true},   {7, "RGB8 UNorm", 7, 3, false},
        {5, "R8 UNorm", 5, 1, false},      {54, "Alpha8 UNorm", 54, 54, false}, {59, "BGRA8 UNorm", 59, 57, false},
        {57, "BGRA8 sRGB", 59, 57, true}, {88, "ARGB8 UNorm", 88, 87, false}, {66, "RGBA4 UNorm", 66, 66, false},
        {69, "B5G6B5 UNorm", 69, 69, false}, {73, "RGB9E5 UFloat", 73, 73, false}, {45, "R16 SFloat", 45, 45, false},
        {52, "RGBA32 SFloat", 52, 52, false}, {21, "R16 UNorm", 21, 21, false}, {0, "None", 0, 0, false},
        {151, "None", 0, 0, false},        {9999, "None", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        // Built into a std::string so that the comparison is of text; two char pointers would
        // compare addresses.
        EXPECT_EQ(std::string(GraphicsFormatName(c.format).c_str()), c.name) << c.format;
        EXPECT_EQ(GetLinearFormat(c.format), c.linear) << c.format;
        EXPECT_EQ(GetSRGBFormat(c.format), c.sRGB) << c.format;
        EXPECT_EQ(IsSRGBFormat(c.format), c.isSRGB) << c.format;
    }
    // Past the table's end the description carries render-texture format 29, not 0, because 0 is a
    // real render-texture format: the colour-space test translates it to 4 or 8.
    EXPECT_EQ(GetGraphicsFormatDesc(200).renderTextureFormat, 29);
    EXPECT_EQ(GetGraphicsFormatDesc(8).textureFormat, 4);
    EXPECT_EQ(GetGraphicsFormatDesc(57).textureFormat, 14);
    // Levels are counted by halving down to 1: 256, 128, 64, 32, 16, 8, 4, 2, 1 makes 9, and 16
    // makes 5. A zero dimension gives no levels at all.
    EXPECT_EQ(ComputeMipLevelCount(256, 256, 1, 8), 9);
    EXPECT_EQ(ComputeMipLevelCount(16, 16, 1, 8), 5);
    EXPECT_EQ(ComputeMipLevelCount(0, 16, 1, 8), 0);
    EXPECT_EQ(ComputeImageSize(16, 4, 8), 256u);
    EXPECT_EQ(ComputeImageSize(0, 16, 8), 0u);
    // These are texture formats, numbered apart from the graphics formats above: 10 here is what
    // graphics format 97 reports as its texture format.
    for (int32_t f : {10, 34, 71, 24, 41, 53, 64})
        EXPECT_TRUE(IsCompressedTextureFormat(f)) << f;
    for (int32_t f : {54, 63, 9, 13, 35, 72, -1})
        EXPECT_FALSE(IsCompressedTextureFormat(f)) << f;
}

// Puts a freshly reset PlayerSettings into the manager slot, because the translations depend on
// the active colour space held there. Tests switch the space through m_Settings. Both the slot and
// the graphics caps are global, so TearDown clears the one and resets the other.
class GraphicsFormatColorSpaceTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so that nothing running there or in a later test
        // reaches these settings through the slot.
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        ResetGraphicsCapsForTests();
        ObjectModelTest::TearDown();
    }
    PlayerSettings* m_Settings = nullptr;
};

// The steps depend on their order: the gamma checks use the settings as Reset leaves them, then
// m_ActiveColorSpace becomes 1 and the same questions are asked again. Texture format 4 with the
// flag set goes from 8 to 4.
TEST_F(GraphicsFormatColorSpaceTest, SRGBEntriesOnlyInLinearSpaceAndDefaultsFromTheDevice)
{
    // Gamma space: always the non-sRGB entry.
    EXPECT_EQ(GetGraphicsFormat(4, true), 8u);
    EXPECT_EQ(GetGraphicsFormat(5, true), 88u);
    // Render-texture format 7 takes its answer from the device caps, so they are filled before it
    // is asked for.
    FillNullDeviceFormatCaps(GetGraphicsCaps());
    EXPECT_EQ(GetGraphicsFormatFromRenderTextureFormat(7, true), 8u);
    m_Settings->m_ActiveColorSpace = 1;
    EXPECT_EQ(GetGraphicsFormat(4, true), 4u);
    EXPECT_EQ(GetGraphicsFormat(4, false), 8u);
    // No sRGB entry: the non-sRGB one.
    EXPECT_EQ(GetGraphicsFormat(1, true), 54u);
    EXPECT_EQ(GetGraphicsFormat(72, true), 0u);
    // Filled again now that the space is linear, so the defaults below cannot be those of the
    // gamma fill. Format 7 then gives 4 even with the flag false, whereas format 0 follows the
    // flag: 4 with it, 8 without.
    FillNullDeviceFormatCaps(GetGraphicsCaps());
    EXPECT_EQ(GetGraphicsFormatFromRenderTextureFormat(7, false), 4u);
    EXPECT_EQ(GetGraphicsFormatFromRenderTextureFormat(0, true), 4u);
    EXPECT_EQ(GetGraphicsFormatFromRenderTextureFormat(0, false), 8u);
    EXPECT_EQ(GetGraphicsFormatFromRenderTextureFormat(1, true), 142u);
    EXPECT_EQ(GetGraphicsFormatFromRenderTextureFormat(9, false), 0u);
}
} // namespace GraphicsFormatTests

namespace GraphicsFormatTests
{
TEST(GraphicsFormat, CompressedRowsTwinsAndImageSizes)
{
    EXPECT_EQ(std::string(GraphicsFormatName(101).c_str()), "RGBA Compressed DXT5 UNorm");
    EXPECT_EQ(std::string(GraphicsFormatName(106).c_str()), "RGB Compressed BC6H UFloat");
    EXPECT_EQ(std::string(GraphicsFormatName(92).c_str()), "D24 UNorm S8 UInt");
    EXPECT_EQ(std::string(GraphicsFormatName(76).c_str()), "RGB10A2 UInt");
    EXPECT_EQ(std::string(GraphicsFormatName(56).c_str()), "BGR8 sRGB");
    EXPECT_EQ(GetLinearFormat(96), 97u);
    EXPECT_EQ(GetSRGBFormat(97), 96u);
    EXPECT_EQ(GetLinearFormat(65), 65u);
    EXPECT_EQ(GetSRGBFormat(65), 65u);
    EXPECT_EQ(GetGraphicsFormatDesc(97).textureFormat, 10);
    EXPECT_EQ(ComputeImageSize(1, 1, 113), 32u);
    // DXT5 stores 4×4 pixels in 16 bytes. 5×5 pixels round up to 2×2 blocks, so 4 × 16 = 64 bytes;
    // rounding down would leave a single block.
    EXPECT_EQ(ComputeImageSize(5, 5, 101), 64u);
    EXPECT_EQ(ComputeImageSize(6, 6, 118), 32u);
    // The longer side decides the count: 256 reaches 1 in 9 levels, although 128 would need only
    // 8.
    EXPECT_EQ(ComputeMipLevelCount(256, 128, 1, 136), 9);
    // Format 111 stops at 16, its smallest mip dimension: 256, 128, 64, 32, 16.
    EXPECT_EQ(ComputeMipLevelCount(256, 256, 1, 111), 5);
}
} // namespace GraphicsFormatTests

namespace GraphicsFormatTests
{
TEST(GraphicsFormat, QueriesAnswerAsNoneOutsideTheTable)
{
    // 151 is the first number past the table, 200 lies further out, and 0xFFFFFFFF is what -1
    // becomes as an unsigned value.
    for (uint32_t format : {151u, 200u, 0xFFFFFFFFu})
    {
        const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
        EXPECT_EQ(d.blockSize, 0) << format;
        EXPECT_EQ(d.flags, 0u) << format;
        EXPECT_EQ(GetTextureFormat(format), 0) << format;
        EXPECT_EQ(GetRenderTextureFormat(format), 29) << format;
        EXPECT_FALSE(IsValidGraphicsFormat(format)) << format;
        EXPECT_EQ(ComputeImageSize(4, 4, format), 0u) << format;
        EXPECT_EQ(ComputeMipChainSize(4, 4, 1, format, 3), 0u) << format;
        EXPECT_EQ(GetRowPitch(16, format), 0u) << format;
    }
    EXPECT_TRUE(IsValidGraphicsFormat(150));
    EXPECT_EQ(std::string(GraphicsFormatName(53).c_str()), "Luminance8 UNorm");
    EXPECT_EQ(std::string(GraphicsFormatName(141).c_str()), "YUV");
    EXPECT_EQ(std::string(GraphicsFormatName(200).c_str()), "None");
}

TEST(GraphicsFormat, ClassesAndUsages)
{
    // The sweep runs one past the last valid format, 150, so it covers both edges of the 66 to 72
    // range and the first number outside the table.
    for (uint32_t f = 0; f <= 151; ++f)
        EXPECT_EQ(IsPacked16BitColorFormat(f), f >= 66 && f <= 72) << f;
    for (uint32_t f : {49u, 52u, 93u})
        EXPECT_TRUE(IsFloat32Format(f) && !IsHalfFormat(f)) << f;
    for (uint32_t f : {45u, 48u})
        EXPECT_TRUE(IsHalfFormat(f) && !IsFloat32Format(f)) << f;
    // Compressed and shared-exponent floats have no plain components.
    for (uint32_t f : {106u, 73u, 8u})
        EXPECT_FALSE(IsHalfFormat(f) || IsFloat32Format(f)) << f;
    EXPECT_TRUE(IsUNormFormat(8) && IsSNormFormat(12) && IsUIntFormat(16) && IsSIntFormat(20));
    EXPECT_TRUE(IsDepthFormat(92) && IsStencilFormat(92) && !IsStencilFormat(91) && IsDepthFormat(142));
    EXPECT_TRUE(IsLowPrecisionAlphaFormat(70) && !IsLowPrecisionAlphaFormat(66));
    EXPECT_TRUE(IsPVRTCFormat(110) && IsPVRTCFormat(117) && !IsPVRTCFormat(118));
    // Both ends answer true, but 141, which is YUV, lies between them. A plain range check from
    // 129 to 150 would therefore be wrong.
    EXPECT_TRUE(IsASTCFormat(129) && IsASTCFormat(150) && !IsASTCFormat(141));
    EXPECT_EQ(GetMinimumMipDimension(111), 16);
    EXPECT_EQ(GetMinimumMipDimension(136), 1);
    EXPECT_EQ(GetRowPitch(16, 101), 64u);
    // Pairs of sample count and usage. 2, 4 and 8 have a usage of their own; 3, 16, 0 and -2 fall
    // back to 4, the usage of a single sample.
    const int32_t usages[][2] = {{1, 4}, {2, 11}, {4, 12}, {8, 13}, {3, 4}, {16, 4}, {0, 4}, {-2, 4}};
    for (const auto& u : usages)
        EXPECT_EQ(GetMSAAFormatUsage(u[0]), u[1]) << u[0];
}

TEST(GraphicsFormat, MipChainsAndLargeImageSizes)
{
    // 4×1 RGBA8 over three levels: 16 + 8 + 4.
    EXPECT_EQ(ComputeMipChainSize(4, 1, 1, 8, 3), 28u);
    EXPECT_EQ(ComputeMipChainSize3D(4, 1, 1, 8, 3), 28u);
    EXPECT_EQ(ComputeMipChainSize(4, 4, 1, 8, 0), 0u);
    // Below its block 2-bit PVRTC counts one whole block but sizes as 16×16 pixels.
    EXPECT_EQ(ComputeMipChainSize(8, 8, 1, 111, 1), 32u);
    EXPECT_EQ(ComputeMipChainSize3D(8, 8, 1, 111, 1), 64u);
    // Depth halves along with width and height: 4×4×4 is 256 bytes, 2×2×2 is 32 and 1×1×1 is 4,
    // together 292.
    EXPECT_EQ(ComputeMipChainSize(4, 4, 4, 8, 3), 64u * 4 + 16 * 2 + 4);
    EXPECT_EQ(ComputeTextureSize(4, 4, 6, 8), 384u);
    // Level 3 of 256×4 is 32 wide. The height would shift to 0 and is held at 1, so the level
    // takes 32 × 4 = 128 bytes.
    EXPECT_EQ(ComputeMipLevelSize(256, 4, 8, 3), 32u * 1 * 4);
    // 16384² RGBA32 float is 4 GiB: byte counts must not wrap at 32 bits.
    EXPECT_EQ(ComputeImageSize(16384, 16384, 52), uint64_t(4) << 30);
    EXPECT_EQ(ComputeMipChainSize(16384, 16384, 1, 52, 1), uint64_t(4) << 30);
    EXPECT_EQ(ComputeMipLevelCount(1, 1, 1, 8), 1);
}
} // namespace GraphicsFormatTests
