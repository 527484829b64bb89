// Texture format table: sizes, validity, classes and the graphics-format
// translation in each colour space, with out-of-range values.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace TextureFormatTests
{
// Both ends of a range are inclusive, so {1000, 1000} stands for a single value. The expected
// classes are spelled out with this instead of being taken from the functions under test.
bool InRanges(int32_t f, std::initializer_list<std::pair<int32_t, int32_t>> ranges)
{
    for (const auto& r : ranges)
        if (f >= r.first && f <= r.second)
            return true;
    return false;
}

TEST(TextureFormat, RowBytesValidityAndCompressionOverEveryValue)
{
    // A row is width times bytes per pixel: 10 pixels of 4 bytes give 40, and of 12 bytes give
    // 120. DXT1 has no whole bytes per pixel and gives 0, and so does a negative width, which must
    // not wrap to a huge unsigned size.
    EXPECT_EQ(GetRowBytes(10, kTexFormatDXT1), 0u);
    EXPECT_EQ(GetRowBytes(10, kTexFormatRGBA32), 40u);
    EXPECT_EQ(GetRowBytes(10, kTexFormatARGB1555), 20u);
    EXPECT_EQ(GetRowBytes(10, kTexFormatRGBFloat), 120u);
    EXPECT_EQ(GetRowBytes(-3, kTexFormatRGBA32), 0u);
    // The loop starts below zero and runs past the last valid value, 1002, so the gaps 35 to 40,
    // 54 to 61, 72 to 999 and 1001 are tested as well.
    for (int32_t f = -5; f <= 1010; ++f)
    {
        const bool valid = InRanges(f, {{1, 34}, {41, 53}, {62, 71}, {1000, 1000}, {1002, 1002}});
        EXPECT_EQ(IsValidTextureFormat(f), valid) << f;
        const bool compressed = InRanges(f, {{10, 12}, {24, 34}, {41, 53}, {64, 71}});
        EXPECT_EQ(IsCompressedTextureFormat(f), compressed) << f;
        // Compressed formats and values outside these ranges must report 0 bytes. The last range
        // takes in 1001, so that value is not checked here although it is expected to be invalid
        // above.
        if (compressed || !InRanges(f, {{1, 34}, {62, 63}, {1000, 1002}}))
        {
            EXPECT_EQ(GetBytesPerPixel(f), 0u) << f;
        }
    }
    // Outside data: no value past the table answers anything but "none".
    for (int32_t f : {-1, 72, 999, 1003, int32_t(0xFFFFFFFF), int32_t(0x80000000)})
    {
        EXPECT_EQ(GetBytesPerPixel(f), 0u) << f;
        EXPECT_FALSE(IsHDRTextureFormat(f) || TextureFormatHasAlpha(f) || IsFloatTextureFormat(f)) << f;
        // The fallback is 1 here, not 0, unlike the byte count and the graphics format.
        EXPECT_EQ(GetMinimumMipSize(f), 1) << f;
        EXPECT_EQ(GetGraphicsFormat(f, true), 0u) << f;
    }
}

TEST(TextureFormat, ColumnsOfSelectedRows)
{
    struct Case
    {
        int32_t format;
        uint32_t bytes;
        int32_t alignment, minimumMip;
        bool hdr, half, isFloat, alpha;
    };
    // The columns are independent of each other. RGB9e5Float and BC6H are HDR yet count as neither
    // half nor float, and ARGBFloat is float but not half. Size alignment and minimum mip differ
    // too: the DXT rows have 4 for both, while PVRTC_RGB2 has alignment 1 with a minimum mip of
    // 16.
    const Case cases[] = {
        {kTexFormatAlpha8, 1, 1, 1, false, false, false, true},
        {kTexFormatRGB24, 3, 1, 1, false, false, false, false},
        {kTexFormatARGBFloat, 16, 1, 1, true, false, true, true},
        {kTexFormatRGBAHalf, 8, 1, 1, true, true, false, true},
        {kTexFormatRGB9e5Float, 4, 1, 1, true, false, false, false},
        {kTexFormatDXT1, 0, 4, 4, false, false, false, false},
        {kTexFormatDXT5Crunched, 0, 4, 4, false, false, false, true},
        {kTexFormatBC6H, 0, 4, 4, true, false, false, false},
        {kTexFormatPVRTC_RGB2, 0, 1, 16, false, false, false, false},
        {kTexFormatPVRTC_RGBA4, 0, 1, 8, false, false, false, true},
        {kTexFormatASTC_8x8, 0, 1, 1, false, false, false, true},
        {kTexFormatASTC_HDR_12x12, 0, 1, 1, true, false, false, true},
        {kTexFormatLegacyASTC_4x4, 0, 1, 1, false, false, false, false},
        {kTexFormatR8, 1, 1, 1, false, false, false, false},
        {kTexFormatABGR32, 4, 1, 1, false, false, false, false},
        {kTexFormatLuminance8, 1, 1, 1, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetBytesPerPixel(c.format), c.bytes) << c.format;
        EXPECT_EQ(GetTextureSizeAlignment(c.format), c.alignment) << c.format;
        EXPECT_EQ(GetMinimumMipSize(c.format), c.minimumMip) << c.format;
        EXPECT_EQ(IsHDRTextureFormat(c.format), c.hdr) << c.format;
        EXPECT_EQ(IsHalfTextureFormat(c.format), c.half) << c.format;
        EXPECT_EQ(IsFloatTextureFormat(c.format), c.isFloat) << c.format;
        EXPECT_EQ(TextureFormatHasAlpha(c.format), c.alpha) << c.format;
    }
}

TEST(TextureFormat, CrunchedAliasesAndMipLevelForSize)
{
    // Pairs of input and expected result. The last three are not crunched formats and come back
    // unchanged, even the negative one.
    const int32_t crunched[][2] = {{28, 10}, {29, 12}, {64, 34}, {65, 47}, {12, 12}, {54, 54}, {-1, -1}};
    for (const auto& c : crunched)
        EXPECT_EQ(GetUncrunchedTextureFormat(c[0]), c[1]) << c[0];
    // The six values 54 to 59 are aliases that fold onto 48 to 53, so 54 becomes 48 and 59 becomes
    // 53.
    for (int32_t f = 54; f <= 59; ++f)
        EXPECT_EQ(CanonicalTextureFormat(f), f - 6);
    // 53 and 60 lie directly on either side of the alias range and must not be shifted.
    for (int32_t f : {53, 60, 4, -1, 1001})
        EXPECT_EQ(CanonicalTextureFormat(f), f);
    // Columns are texture width and height, wanted width and height, and level. The level counts
    // halvings until both sides fit: 256x128 for 64x64 needs 2, because 128x64 is still too wide.
    // A wanted size larger than the texture gives 0, and so does an empty texture.
    const int32_t sizes[][5] = {{256, 128, 64, 64, 2},  {256, 256, 300, 300, 0}, {100, 100, 25, 25, 2},
                                {1, 1, 1, 1, 0},        {0, 0, 16, 16, 0},       {1024, 16, 1, 1, 10}};
    for (const auto& s : sizes)
        EXPECT_EQ(GetMipLevelForSize(s[0], s[1], s[2], s[3]), s[4]) << s[0] << "x" << s[1];
}

TEST(TextureFormat, NPOTSizesWithMipsNeedFullDeviceSupport)
{
    for (int32_t level : {0, 1, 2})
    {
        GetGraphicsCaps().npotSupport = level;
        EXPECT_TRUE(IsNPOTSizeAllowed(false));
        EXPECT_EQ(IsNPOTSizeAllowed(true), level == 2);
    }
    // This test has no fixture to restore the global caps, so it resets them itself; otherwise the
    // last npotSupport would carry over into later tests.
    ResetGraphicsCapsForTests();
}

// Installs player settings with a chosen colour space, or none. The manager slot is emptied before
// the base teardown, so the slot no longer refers to a test's settings by then.
class TextureFormatColorSpaceTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        ObjectModelTest::TearDown();
    }
    // -1 leaves the player settings out.
    void UseColorSpace(int32_t colorSpace)
    {
        // Stays null for a negative colorSpace, and storing that null below also removes the
        // settings of an earlier call.
        PlayerSettings* settings = nullptr;
        if (colorSpace >= 0)
        {
            settings = NewRegisteredObject<PlayerSettings>();
            settings->Reset();
            settings->m_ActiveColorSpace = colorSpace;
        }
        SetManagerAtIndex(kManagerPlayerSettings, settings);
    }
};

TEST_F(TextureFormatColorSpaceTest, GraphicsFormatInEachColorSpace)
{
    struct Case
    {
        int32_t format;
        bool sRGB;
        uint32_t linearSpace, otherSpaces;
    };
    // The last two columns are the results in colour space 1 and elsewhere. ETC_RGB4 with sRGB
    // gives 119 in the first and 118 otherwise; without sRGB it gives 118 in both. RHalf and the
    // 16-bit formats ignore the flag, a crunched format answers like its uncrunched one, and 0
    // means there is no graphics format.
    const Case cases[] = {
        {kTexFormatETC_RGB4, true, 119, 118},  {kTexFormatETC_RGB4, false, 118, 118},
        {kTexFormatRHalf, true, 45, 45},       {kTexFormatDXT5, true, 100, 101},
        {kTexFormatDXT5Crunched, true, 100, 101}, {kTexFormatDXT5Crunched, false, 101, 101},
        {kTexFormatETC2_RGBA8Crunched, true, 123, 124}, {kTexFormatARGB4444, true, 67, 67},
        {kTexFormatRGB565, true, 69, 69},      {kTexFormatRGBA4444, false, 66, 66},
        {kTexFormatLegacyASTC_4x4, true, 0, 0}, {kTexFormatLegacyETC_RGB4, true, 118, 118},
        {kTexFormatLegacyETC_RGBA8, false, 124, 124}, {kTexFormatABGR32, true, 0, 0},
        {kTexFormatLuminance8, false, 0, 0},   {kTexFormatARGB1555, true, 0, 0},
    };
    // Space 0 and absent settings share one expected column: without settings the sRGB flag has no
    // effect on the result.
    for (int32_t colorSpace : {1, 0, -1})
    {
        UseColorSpace(colorSpace);
        for (const Case& c : cases)
            EXPECT_EQ(GetGraphicsFormat(c.format, c.sRGB), colorSpace == 1 ? c.linearSpace : c.otherSpaces)
                << c.format << " in colour space " << colorSpace;
    }
}
} // namespace TextureFormatTests
