#include <gtest/gtest.h>
#include "Runtime/GfxDevice/UploadMipSkipping.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace UploadMipSkippingTests
{
TEST_F(GfxDeviceTest, FirstUploadMipKeepsEightPixelsAndTheDeviceLimitAndNeverGoesBelowZero)
{
    GetGraphicsCaps().maxTextureSize = 8192;
    struct Case
    {
        int32_t skip, mips, width, height;
        bool skipOneLess;
        int32_t expected;
    };
    const Case cases[] = {
        {2, 10, 16, 16, false, 1},      // level 2 would be 4x4
        {2, 10, 64, 64, true, 1},       // one level less
        {0, 15, 16384, 16384, false, 1}, // larger than the device allows
        {0, 15, 16384, 64, true, 1},
        {5, 3, 1024, 1024, false, 2},   // clamped to the last mip
        {3, 0, 64, 64, false, 0},       // no mips: 0, not -1
        {-2, 10, 64, 64, false, 0},
        {40, 10, 64, 64, false, 3},     // down to the last 8-pixel level
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFirstUploadMip(c.skip, c.mips, c.width, c.height, c.skipOneLess), c.expected)
            << c.skip << " " << c.mips << " " << c.width << "x" << c.height;
}

TEST_F(GfxDeviceTest, SkippingMipsMovesTheOffsetPastEachSkippedLevel)
{
    GetGraphicsCaps().maxTextureSize = 8192;
    uint64_t offset = 100;
    int32_t width = 64;
    int32_t height = 32;
    int32_t skipped = -1;
    EXPECT_TRUE(SkipMipsForUpload(2, kTexFormatRGBA32, 7, offset, width, height, skipped, false));
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(offset, 100u + GetImageByteSize(64, 32, kTexFormatRGBA32) + GetImageByteSize(32, 16, kTexFormatRGBA32));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);

    // A single level larger than the device allows cannot be skipped.
    GetGraphicsCaps().maxTextureSize = 2048;
    offset = 0;
    width = height = 4096;
    EXPECT_FALSE(SkipMipsForUpload(0, kTexFormatRGBA32, 1, offset, width, height, skipped, false));
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(offset, 0u);
}

TEST_F(GfxDeviceTest, UncompressedFallbackKeepsHDRWhereTheDeviceSamplesAWideFormat)
{
    // The table of cases is the decode format's; this is the same rule.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.formatUsages[48] = 0;
    caps.formatUsages[73] = 1;
    EXPECT_EQ(GetUncompressedFallbackFormat(kTexFormatBC6H), kTexFormatRGBA32);
    EXPECT_EQ(GetUncompressedFallbackFormat(kTexFormatASTC_HDR_12x12), kTexFormatRGB9e5Float);
    caps.formatUsages[48] = 1;
    EXPECT_EQ(GetUncompressedFallbackFormat(kTexFormatBC6H), kTexFormatRGBAHalf);
}
} // namespace UploadMipSkippingTests
