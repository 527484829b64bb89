// The script-facing format questions against the current capability record.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/FormatSupportQueries.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// The capability record is global, so it is reset on both sides of each test; otherwise usage bits
// set here would reach the next one.
class FormatSupportQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGraphicsCapsForTests(); }
    void TearDown() override { ResetGraphicsCapsForTests(); }

    // Sets one bit per usage in the format's mask and leaves earlier bits in place, so repeated
    // calls add up.
    static void Allow(uint32_t format, std::initializer_list<int32_t> usages)
    {
        for (int32_t usage : usages)
            GetGraphicsCaps().formatUsages[format] |= 1u << usage;
    }
};

TEST_F(FormatSupportQueriesTest, SamplingAndRenderingUsagesNeedMoreThanTheirBit)
{
    // RGBA8 UNorm (8) names a render-texture format; RGB8 UNorm (7) names
    // none; R8 SInt (9) names no texture format.
    Allow(0, {0, 1, 4, 15});
    Allow(8, {FormatUsage::kLinear, FormatUsage::kRender, FormatUsage::kBlend, 15});
    Allow(7, {FormatUsage::kSample, FormatUsage::kRender, FormatUsage::kMSAA4x, FormatUsage::kSetPixels});
    Allow(9, {FormatUsage::kSample, FormatUsage::kSparse});
    struct Case
    {
        uint32_t format;
        int32_t usage;
        bool supported;
    };
    // Format 0 is refused even for bits that were allowed. Format 8 has the linear bit but no
    // sample bit, so linear is refused too. Format 7 has the render bit but no render-texture
    // format, so render and MSAA are refused. Format 9 has its sample bit and still fails for want
    // of a texture format.
    const Case cases[] = {
        {0, 0, false},
        {0, 4, false},
        {0, 15, false},
        // Renders but does not sample: no sampling usage, whatever its bits.
        {8, FormatUsage::kSample, false},
        {8, FormatUsage::kLinear, false},
        {8, FormatUsage::kRender, true},
        {8, FormatUsage::kBlend, true},
        {8, FormatUsage::kReadPixels, false},
        // Usages past the listed ones answer the plain mask.
        {8, 15, true},
        {8, 16, false},
        {7, FormatUsage::kSample, true},
        {7, FormatUsage::kRender, false},
        {7, FormatUsage::kMSAA4x, false},
        {7, FormatUsage::kSetPixels, true},
        {7, FormatUsage::kGetPixels, false},
        {9, FormatUsage::kSample, false},
        {9, FormatUsage::kSparse, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemInfo::IsFormatSupported(c.format, c.usage), c.supported) << c.format << " usage " << c.usage;

    // This flag lifts the need for a render-texture format. The mask of format 7 is unchanged, so
    // its render and MSAA bits now count.
    GetGraphicsCaps().hasRenderTargetsOfAnyFormat = true;
    EXPECT_TRUE(SystemInfo::IsFormatSupported(7, FormatUsage::kRender));
    EXPECT_TRUE(SystemInfo::IsFormatSupported(7, FormatUsage::kMSAA4x));
}

TEST_F(FormatSupportQueriesTest, NativeTextureFormatsMayFallBackOnlyWhenPlain)
{
    struct Case
    {
        const char* what;
        int32_t textureFormat;
        uint32_t sampled;
        bool supported;
    };
    // Each row allows sampling for at most one graphics format. RGB24 accepts either its own
    // format 7 or the fallback 8, while RGBAHalf and DXT1 accept just their own.
    const Case cases[] = {
        {"RGB24 through RGBA8", 3, 8, true},
        {"RGB24 itself", 3, 7, true},
        {"RGB24 with nothing", 3, 0, false},
        {"RGBAHalf never through its fallback", 17, 52, false},
        {"RGBAHalf itself", 17, 48, true},
        {"DXT1 never through its fallback", 10, 8, false},
        {"DXT1 itself", 10, 97, true},
        {"no texture format", 0, 8, false},
    };
    for (const Case& c : cases)
    {
        // Rows must not see each other's bits: format 8 from the first row would otherwise make
        // "RGB24 with nothing" pass.
        ResetGraphicsCapsForTests();
        if (c.sampled)
            Allow(c.sampled, {FormatUsage::kSample});
        EXPECT_EQ(SystemInfo::SupportsTextureFormatNative(c.textureFormat), c.supported) << c.what;
    }
}

TEST_F(FormatSupportQueriesTest, CompatibleAndDefaultFormatsComeFromTheRecord)
{
    Allow(59, {FormatUsage::kSample});
    GetGraphicsCaps().defaultFormats[kDefaultFormatHDR] = 48;
    // Format 8 itself has no sample bit here, so the search moves on to 59. For rendering no
    // format has the bit, and the answer is 0.
    EXPECT_EQ(SystemInfo::GetCompatibleFormat(8, FormatUsage::kSample), 59u);
    EXPECT_EQ(SystemInfo::GetCompatibleFormat(8, FormatUsage::kRender), 0u);
    EXPECT_EQ(SystemInfo::GetGraphicsFormat(kDefaultFormatHDR), 48u);
    // A class value past the last default format answers 0.
    EXPECT_EQ(SystemInfo::GetGraphicsFormat(kDefaultFormatClassCount), 0u);
}
} // namespace
