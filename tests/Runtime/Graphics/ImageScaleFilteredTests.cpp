// Filtered scaling: the working-format choice, agreement with a direct
// stb_image_resize call, the equal-size and out-of-range modes, and the HDR
// shrink that must not ring below zero.
#include <gtest/gtest.h>
#include <stb/stb_image_resize.h>
#include <vector>
#include "Runtime/Graphics/HDRResample.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/ImageScaleFiltered.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace ImageScaleFilteredTests
{
TEST(ScaleFiltered, WorkingFormatChoice)
{
    // Each row is source, destination and expected working format, where 0 means that filtered
    // scaling has none. RGB565 to RGB24 can work in the destination's format, but RGB565 to itself
    // needs RGB24 because neither side can be resampled directly.
    const int32_t cases[][3] = {
        {kTexFormatRGBA32, kTexFormatRGBA32, kTexFormatRGBA32},     {kTexFormatBGRA32, kTexFormatRGBA32, kTexFormatRGBA32},
        {kTexFormatRGBA32, kTexFormatBGRA32, kTexFormatRGBA32},     {kTexFormatRGB565, kTexFormatRGB24, kTexFormatRGB24},
        // The destination cannot serve when it would drop the source's alpha.
        {kTexFormatRGBA4444, kTexFormatRGB24, kTexFormatRGBA32},    {kTexFormatARGB4444, kTexFormatBGR24, kTexFormatARGB32},
        {kTexFormatRGBA4444, kTexFormatARGB4444, kTexFormatARGB32}, {kTexFormatRGB565, kTexFormatRGB565, kTexFormatRGB24},
        {kTexFormatR8, kTexFormatR16, kTexFormatR16},               {kTexFormatRHalf, kTexFormatRGBAFloat, kTexFormatRGBAFloat},
        {kTexFormatRGBAHalf, kTexFormatRGBAHalf, 0},                {kTexFormatR8, kTexFormatRG16, 0},
        {kTexFormatRGBAHalf, kTexFormatRGB24, 0},                   {kTexFormatARGBFloat, kTexFormatRGBFloat, kTexFormatARGBFloat},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseFilteredWorkingFormat(c[0], c[1]), c[2]) << c[0] << " -> " << c[1];
}

// Repeatable bytes with little regularity. The second term divides before it multiplies, so it
// steps by 11 every seven bytes: index 6 gives 222, and index 7 gives 259 + 11 = 270, cut to 14.
std::vector<uint8_t> PatternBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((i * 37 + i / 7 * 11) & 0xff);
    return bytes;
}

TEST(ScaleFiltered, RGBA32MatchesADirectResizeCall)
{
    // Source width and height, then destination width and height. The first row shrinks both ways,
    // the second grows both ways, and the last grows across while it shrinks down.
    const int32_t sizes[][4] = {{8, 8, 3, 5}, {3, 3, 7, 5}, {5, 4, 9, 2}};
    for (const auto& s : sizes)
    {
        std::vector<uint8_t> source = PatternBytes(size_t(s[0]) * s[1] * 4);
        std::vector<uint8_t> ours(size_t(s[2]) * s[3] * 4), theirs(ours.size());
        ImageReference destination(s[2], s[3], s[2] * 4, kTexFormatRGBA32, ours.data());
        BlitImageFull(destination, 0, 0, ImageReference(s[0], s[1], s[0] * 4, kTexFormatRGBA32, source.data()), false,
                      kScaleFiltered, false);
        // The reference uses four channels with alpha at index 3. The premultiplied flag keeps the
        // library from weighting colour by alpha, so each channel is filtered alone. The filter is
        // chosen per axis: 5 x 4 to 9 x 2 uses the B-spline across and Mitchell down.
        stbir_resize(source.data(), s[0], s[1], s[0] * 4, theirs.data(), s[2], s[3], s[2] * 4, STBIR_TYPE_UINT8, 4, 3,
                     STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                     s[2] < s[0] ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                     s[3] < s[1] ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE, STBIR_COLORSPACE_LINEAR, nullptr);
        EXPECT_EQ(ours, theirs) << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
    }
}

TEST(ScaleFiltered, EqualSizesConvertAndStillFlipWhileHigherModesWriteNothing)
{
    std::vector<uint8_t> source = PatternBytes(2 * 3 * 4);
    std::vector<uint8_t> target(source.size(), 0);
    ImageReference destination(2, 3, 8, kTexFormatRGBA32, target.data());
    const ImageReference sourceView(2, 3, 8, kTexFormatRGBA32, source.data());
    // The final argument asks for the vertical flip. With equal sizes nothing is resampled, yet
    // row y must still come from source row 2 - y; one row is 2 * 4 = 8 bytes.
    BlitImageFull(destination, 0, 0, sourceView, false, kScaleFiltered, true);
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_TRUE(std::equal(target.begin() + y * 8, target.begin() + y * 8 + 8, source.begin() + (2 - y) * 8)) << y;
    std::vector<uint8_t> untouched(4 * 4 * 4, 0x5A), larger = untouched;
    // The target's size differs from the source's 2 x 3, so the equal-size path cannot hide what
    // modes 4 and 9 do. The 0x5A fill would reveal a write.
    ImageReference larger4(4, 4, 16, kTexFormatRGBA32, larger.data());
    for (int32_t mode : {4, 9})
        BlitImageFull(larger4, 0, 0, sourceView, false, mode, false);
    EXPECT_EQ(larger, untouched);
}

TEST(ScaleFiltered, HDRShrinkKeepsConstantsAndNeverGoesNegative)
{
    // The samples reach both sides of the kernel's end at 2. At 1.5 the ordinary Mitchell filter
    // is about -0.035, the kind of lobe that would make a bright HDR pixel ring below zero.
    for (float x : {0.0f, 0.5f, 1.0f, 1.5f, 1.99f, 2.0f, 3.0f})
        EXPECT_GE(NonNegativeMitchellKernel(x), 0.0f) << x;
    EXPECT_EQ(NonNegativeMitchellKernel(2.0f), 0.0f);
    const int32_t kSide = 9;
    // The constant image shows that the weights still add up to 1 without the negative lobes; the
    // spike shows that a single huge value gives no negative neighbours.
    std::vector<float> constant(kSide * kSide * 4, 3.25f), spike(kSide * kSide * 4, 0.0f);
    // Green of the centre texel: row 4, column 4 is texel 40, and 40 * 4 + 1 is float 161.
    spike[(4 * kSide + 4) * 4 + 1] = 60000.0f;
    for (std::vector<float>* pixels : {&constant, &spike})
    {
        Image shrunk(4, 3, kTexFormatRGBAFloat);
        BlitImageFull(shrunk, 0, 0, ImageReference(kSide, kSide, kSide * 16, kTexFormatRGBAFloat, pixels->data()), false,
                      kScaleFiltered, false);
        const float* out = reinterpret_cast<const float*>(shrunk.GetPixels());
        for (int32_t i = 0; i < 4 * 3 * 4; ++i)
        {
            if (pixels == &constant)
            {
                EXPECT_NEAR(out[i], 3.25f, 1e-5f) << i;
            }
            else
            {
                EXPECT_GE(out[i], 0.0f) << i;
            }
        }
        if (pixels == &spike)
        {
            // Guards against an output of nothing but zeros, which would pass the check above. The
            // spike's centre maps to 4.5 * 4 / 9 = 2 across and 4.5 * 3 / 9 = 1.5 down, so column
            // 2 of row 1 must receive part of it.
            EXPECT_GT(out[(1 * 4 + 2) * 4 + 1], 0.0f);
        }
    }
}
} // namespace ImageScaleFilteredTests

namespace ImageScaleFilteredTests
{
TEST(ScaleFiltered, FormatsWithoutAResamplerGoThroughTemporaries)
{
    // RGBA4444 → ARGB4444: converted into ARGB32, resampled there, converted back.
    std::vector<uint8_t> nibbles = PatternBytes(4 * 4 * 2);
    // One buffer is filled by the single call, the other by the same steps done by hand; the two
    // must agree byte for byte.
    std::vector<uint8_t> direct(3 * 2 * 2), viaSteps(direct.size());
    const ImageReference source(4, 4, 8, kTexFormatRGBA4444, nibbles.data());
    ImageReference destination(3, 2, 6, kTexFormatARGB4444, direct.data());
    BlitImageFull(destination, 0, 0, source, false, kScaleFiltered, false);
    // ARGB32 is what ChooseFilteredWorkingFormat gives for this pair. The by-hand steps must use
    // the same format, since rounding happens in it before the result is cut back to four bits.
    Image wide(4, 4, kTexFormatARGB32), wideScaled(3, 2, kTexFormatARGB32);
    wide.BlitImage(source, kScaleNone);
    ScaleImageFiltered(wide, wideScaled, false);
    ImageReference(3, 2, 6, kTexFormatARGB4444, viaSteps.data()).BlitImage(wideScaled, kScaleNone);
    EXPECT_EQ(direct, viaSteps);
    // Two untouched buffers would also be equal, so the result must not be all zeros.
    EXPECT_NE(direct, std::vector<uint8_t>(direct.size(), 0));
    // RGB565 → RGB565 through RGB24.
    std::vector<uint8_t> rgb565 = PatternBytes(5 * 3 * 2), scaled565(2 * 6 * 2), steps565(scaled565.size());
    const ImageReference source565(5, 3, 10, kTexFormatRGB565, rgb565.data());
    ImageReference destination565(2, 6, 4, kTexFormatRGB565, scaled565.data());
    BlitImageFull(destination565, 0, 0, source565, false, kScaleFiltered, false);
    // The resampling has to sit between the two conversions: 5 x 3 is widened to RGB24 at its own
    // size, scaled to 2 x 6 there, and only then packed again.
    Image rgb(5, 3, kTexFormatRGB24), rgbScaled(2, 6, kTexFormatRGB24);
    rgb.BlitImage(source565, kScaleNone);
    ScaleImageFiltered(rgb, rgbScaled, false);
    ImageReference(2, 6, 4, kTexFormatRGB565, steps565.data()).BlitImage(rgbScaled, kScaleNone);
    EXPECT_EQ(scaled565, steps565);
    // RGBAHalf has no working format: nothing is written.
    std::vector<uint16_t> halves(4 * 4 * 4, 0x3C00), target(2 * 2 * 4, 0x1234);
    ImageReference halfTarget(2, 2, 16, kTexFormatRGBAHalf, target.data());
    // The sizes differ on purpose, as an equal-size call would only convert and need no working
    // format.
    BlitImageFull(halfTarget, 0, 0, ImageReference(4, 4, 32, kTexFormatRGBAHalf, halves.data()), false, kScaleFiltered, false);
    EXPECT_EQ(target, std::vector<uint16_t>(2 * 2 * 4, 0x1234));
}
} // namespace ImageScaleFilteredTests
