// Point and bilinear scaling: sample positions, fixed-point weights, the
// working format of integer scales and the floating-point path.
#include <gtest/gtest.h>
#include <bit>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Blitter/BlitterRows.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/RGB9e5.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace BlitterScaleTests
{
// A tightly packed image of one format over a vector of T.
template <class T>
struct PixelBlock
{
    // The vector is not checked against the dimensions, so a caller must pass exactly width *
    // height pixels. An RGBA float image of 2 by 1 needs 8 floats.
    PixelBlock(int32_t w, int32_t h, int32_t f, std::vector<T> v) : width(w), height(h), format(f), values(std::move(v)) {}
    // Gives a zero-filled block, which later checks rely on when they expect an untouched target.
    // The byte size is divided by sizeof(T), so 4 by 1 in RGBA32 yields 16 elements of uint8_t but
    // 4 of uint32_t.
    PixelBlock(int32_t w, int32_t h, int32_t f) : PixelBlock(w, h, f, std::vector<T>(size_t(w) * h * GetBytesPerPixel(f) / sizeof(T))) {}
    // The reference points straight into values, so a blit into View() shows up there. The block
    // must outlive the reference and values must not be resized meanwhile.
    ImageReference View() { return ImageReference(width, height, width * int32_t(GetBytesPerPixel(format)), format, values.data()); }
    int32_t width, height, format;
    std::vector<T> values;
};

// Source and target share one format, so the result shows the scaler alone with no conversion
// mixed in. The source is taken by value because View() is not const, while the case tables are.
std::vector<uint8_t> ScaleBytes(PixelBlock<uint8_t> src, int32_t w, int32_t h, int32_t mode)
{
    PixelBlock<uint8_t> dst(w, h, src.format);
    Blitter::Blit(src.View(), dst.View(), mode);
    return dst.values;
}

TEST(BlitterScale, SamplePositionsAndWeights)
{
    // Expected values are exact because the integer path truncates. Growing 2 pixels to 4 steps by
    // a third: 255 / 3 would be 85, but the slightly small weight gives 84, then 169 and 254.
    // Shrinking averages 30 and 41 to 35, not 36. Point sampling takes the pixel under the target
    // pixel's centre, so 4 to 2 reads pixels 1 and 3. Vertically the last row lands on the source
    // row itself and reaches the full 255.
    struct Case
    {
        const char* what;
        int32_t mode, srcWidth, srcHeight, dstWidth, dstHeight;
        std::vector<uint8_t> src, expected;
    };
    const Case cases[] = {
        // Growing maps the end pixels onto each other; the last one stays short of 255.
        {"grow", kScaleBilinear, 2, 1, 4, 1, {0, 255}, {0, 84, 169, 254}},
        {"shrink averages pairs", kScaleBilinear, 4, 1, 2, 1, {10, 20, 30, 41}, {15, 35}},
        {"point shrink", kScaleNearest, 4, 1, 2, 1, {10, 20, 30, 40}, {20, 40}},
        {"point grow", kScaleNearest, 2, 1, 4, 1, {10, 20}, {10, 10, 20, 20}},
        // A one-pixel column keeps only the vertical step.
        {"one column", kScaleBilinear, 1, 2, 3, 3, {0, 255}, {0, 0, 0, 127, 127, 127, 255, 255, 255}},
        {"point rows", kScaleNearest, 1, 4, 1, 2, {1, 2, 3, 4}, {2, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleBytes(PixelBlock<uint8_t>(c.srcWidth, c.srcHeight, kTexFormatAlpha8, c.src), c.dstWidth,
                             c.dstHeight, c.mode),
                  c.expected)
            << c.what;
    // Four-byte pixels move whole under point sampling.
    PixelBlock<uint32_t> wide(2, 1, kTexFormatRGBA32, {0x11223344, 0x55667788}), grown(4, 1, kTexFormatRGBA32);
    Blitter::Blit(wide.View(), grown.View(), kScaleNearest);
    EXPECT_EQ(grown.values, (std::vector<uint32_t>{0x11223344, 0x11223344, 0x55667788, 0x55667788}));
    // Sixteen-bit channels show the same shortfall at the right end as bytes do: one unit below
    // the maximum. Only the two end pixels are checked.
    PixelBlock<uint16_t> r16(2, 1, kTexFormatR16, {0, 65535}), r16Grown(4, 1, kTexFormatR16);
    Blitter::Blit(r16.View(), r16Grown.View(), kScaleBilinear);
    EXPECT_EQ(r16Grown.values.front(), 0);
    EXPECT_EQ(r16Grown.values.back(), 65534);
}

TEST(BlitterScale, PackedFieldsBlendSeparately)
{
    // Halfway between white and black: every field on its own, no carries.
    PixelBlock<uint16_t> rgb565(2, 1, kTexFormatRGB565, {0xFFFF, 0}), rgb565Out(3, 1, kTexFormatRGB565);
    // Three pixels from two put the middle one exactly halfway. The 5-bit fields go from 31 to 15
    // and the 6-bit green from 63 to 31. Halving 0xFFFF as one number would give 0x7FFF, with the
    // low bit of each field spilling into the next one.
    Blitter::Blit(rgb565.View(), rgb565Out.View(), kScaleBilinear);
    EXPECT_EQ(rgb565Out.values, (std::vector<uint16_t>{0xFFFF, 15 << 11 | 31 << 5 | 15, 0}));
    PixelBlock<uint16_t> nibbles(2, 1, kTexFormatARGB4444, {0xFFFF, 0}), nibblesOut(3, 1, kTexFormatARGB4444);
    // Each nibble halves from 15 to 7, which gives 0x7777.
    Blitter::Blit(nibbles.View(), nibblesOut.View(), kScaleBilinear);
    EXPECT_EQ(nibblesOut.values, (std::vector<uint16_t>{0xFFFF, 0x7777, 0}));
}

// Calls the row scalers directly with one-pixel rows, so only the blend between the upper and
// lower row can affect the result. The fraction is in 1/65536 units: 0x8000 is one half, and
// 0xFFFF is just below one. For R16 that gives 65535 / 2 = 32767 after truncation, and 65534 at
// the far end.
TEST(BlitterScale, SixteenBitWeightsFollowTheRowFraction)
{
    const uint16_t upperR16 = 0, lowerR16 = 65535;
    const uint8_t upperRG[2] = {0, 200}, lowerRG[2] = {255, 100};
    const uint32_t fractions[] = {0, 0x8000, 0xFFFF};
    const uint16_t expectedR16[] = {0, 32767, 65534};
    // The second channel falls from 200 to 100, so the blend is also tested with a negative
    // difference. Half way it is 150, and at 0xFFFF the remainder above 100 is truncated away.
    const uint8_t expectedRG[][2] = {{0, 200}, {127, 150}, {254, 100}};
    for (size_t i = 0; i < 3; ++i)
    {
        BlitRowJob job{};
        uint16_t outR16 = 0;
        uint8_t outRG[2] = {};
        job.count = job.srcWidth = 1;
        job.yFraction = fractions[i];
        job.src = reinterpret_cast<const uint8_t*>(&upperR16), job.src2 = reinterpret_cast<const uint8_t*>(&lowerR16);
        job.dst = reinterpret_cast<uint8_t*>(&outR16);
        GetBilinearScaler(kTexFormatR16)(job);
        EXPECT_EQ(outR16, expectedR16[i]) << fractions[i];
        // Only the row pointers change; count, width and fraction carry over, so both formats are
        // blended at the same position.
        job.src = upperRG, job.src2 = lowerRG, job.dst = outRG;
        GetBilinearScaler(kTexFormatRG16)(job);
        EXPECT_TRUE(outRG[0] == expectedRG[i][0] && outRG[1] == expectedRG[i][1]) << fractions[i];
    }
}

// Pins the format in which pixels are blended or picked. Bilinear scales of RGB565 and ARGB1555
// here move to a 32-bit format when one is available, and R16 stays as it is only when both ends
// are R16. Point scales depend on the widths: shrinking RGB565 from 8 to 4 samples first and
// converts 4 pixels per row, while growing from 4 to 8 converts the 4 source pixels first.
// ARGB1555 goes through ARGB32 even when it shrinks.
TEST(BlitterScale, WorkingFormats)
{
    struct Case
    {
        // The mode comes first in the table but last in the call, so take care when adding a row.
        int32_t mode, src, srcWidth, dst, dstWidth, working;
    };
    const Case cases[] = {
        {kScaleBilinear, kTexFormatRGB565, 8, kTexFormatRGBA32, 4, kTexFormatRGBA32},
        {kScaleBilinear, kTexFormatRGBA32, 8, kTexFormatRGB565, 4, kTexFormatRGBA32},
        {kScaleBilinear, kTexFormatARGB1555, 8, kTexFormatARGB1555, 4, kTexFormatARGB32},
        {kScaleBilinear, kTexFormatR16, 8, kTexFormatR16, 4, kTexFormatR16},
        {kScaleBilinear, kTexFormatR16, 8, kTexFormatR8, 4, kTexFormatARGB32},
        {kScaleBilinear, kTexFormatAlpha8, 8, kTexFormatRGB565, 4, kTexFormatRGB565},
        {kScaleBilinear, kTexFormatRGB24, 8, kTexFormatBGRA32, 4, kTexFormatBGRA32},
        {kScaleNearest, kTexFormatRGB565, 8, kTexFormatARGB32, 4, kTexFormatRGB565},
        {kScaleNearest, kTexFormatRGB565, 4, kTexFormatARGB32, 8, kTexFormatARGB32},
        {kScaleNearest, kTexFormatARGB1555, 4, kTexFormatRGB24, 2, kTexFormatARGB32},
        {kScaleNearest, kTexFormatR16, 4, kTexFormatRGB24, 2, kTexFormatR16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseScaleWorkingFormat(c.src, c.srcWidth, c.dst, c.dstWidth, c.mode), c.working)
            << c.mode << ": " << c.src << " -> " << c.dst;
}

TEST(BlitterScale, ConvertingScalesEqualConvertThenScale)
{
    // RGB565 → RGBA32 scales in RGBA32 after converting the source rows.
    PixelBlock<uint16_t> rgb565(5, 3, kTexFormatRGB565);
    // The multiplier spreads varied bits over all three fields. The cast wraps modulo 65536, so
    // element 9 is 71271 - 65536 = 5735.
    for (size_t i = 0; i < rgb565.values.size(); ++i)
        rgb565.values[i] = uint16_t(i * 7919);
    // Width shrinks from 5 to 3 while height grows from 3 to 7, so one blit covers both
    // directions.
    PixelBlock<uint8_t> direct(3, 7, kTexFormatRGBA32), converted(5, 3, kTexFormatRGBA32), viaSteps(3, 7, kTexFormatRGBA32);
    Blitter::Blit(rgb565.View(), direct.View(), kScaleBilinear);
    Blitter::Remap(rgb565.View(), converted.View());
    Blitter::Blit(converted.View(), viaSteps.View(), kScaleBilinear);
    // Exact equality holds only while the direct blit works in RGBA32. Choosing another working
    // format would round differently and break this check.
    EXPECT_EQ(direct.values, viaSteps.values);
    // ARGB1555 to itself: through ARGB32 both ways.
    PixelBlock<uint16_t> argb1555(4, 4, kTexFormatARGB1555), shrunk(2, 3, kTexFormatARGB1555), shrunkViaSteps(2, 3, kTexFormatARGB1555);
    for (size_t i = 0; i < argb1555.values.size(); ++i)
        argb1555.values[i] = uint16_t(i * 4099);
    PixelBlock<uint8_t> wide(4, 4, kTexFormatARGB32), wideShrunk(2, 3, kTexFormatARGB32);
    Blitter::Blit(argb1555.View(), shrunk.View(), kScaleBilinear);
    Blitter::Remap(argb1555.View(), wide.View());
    Blitter::Blit(wide.View(), wideShrunk.View(), kScaleBilinear);
    Blitter::Remap(wideShrunk.View(), shrunkViaSteps.View());
    EXPECT_EQ(shrunk.values, shrunkViaSteps.values);
    // Point RGB565 8 wide → ARGB32 4 wide: sampled in RGB565, then converted.
    PixelBlock<uint16_t> row(8, 1, kTexFormatRGB565, {0, 0xF800, 0, 0x07E0, 0, 0x001F, 0, 0xFFFF});
    PixelBlock<uint8_t> sampled(4, 1, kTexFormatARGB32);
    // Point sampling reads pixels 1, 3, 5 and 7, so the black ones in between never appear. The
    // output bytes are in the order alpha, red, green, blue, with alpha filled in as 255 because
    // RGB565 has none.
    Blitter::Blit(row.View(), sampled.View(), kScaleNearest);
    EXPECT_EQ(sampled.values, (std::vector<uint8_t>{255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255}));
    // YUY2 is an image format but not a blitter format: no converter, nothing written.
    PixelBlock<uint8_t> yuv(2, 1, kTexFormatYUY2, {1, 2, 3, 4}), rgba(4, 1, kTexFormatRGBA32);
    // Created just before the blit so that the count covers this call alone. The count is asserted
    // fatally because Entry(0) needs an entry to exist.
    ScopedLogCapture capture;
    Blitter::Blit(yuv.View(), rgba.View(), kScaleBilinear);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Remapping between formats 21 -> 4 is not supported");
    EXPECT_EQ(rgba.values, std::vector<uint8_t>(16, 0));
}

TEST(BlitterScale, FloatingPointImagesScaleBilinearlyInOneFormat)
{
    // The middle pixel is the plain mean of both ends, and the last one equals the source exactly,
    // without the shortfall of the fixed-point path.
    PixelBlock<float> from(2, 1, kTexFormatRGBAFloat, {0, 0, 0, 0, 1, 2, 4, 8}), to(3, 1, kTexFormatRGBAFloat);
    Blitter::Blit(from.View(), to.View(), kScaleNearest); // nearest interpolates for floats too
    EXPECT_EQ(to.values, (std::vector<float>{0, 0, 0, 0, 0.5f, 1, 2, 4, 1, 2, 4, 8}));
    // In half floats 0x3C00 is 1.0 and 0x3800 is 0.5.
    PixelBlock<uint16_t> halves(2, 1, kTexFormatRHalf, {0, 0x3C00}), halvesOut(3, 1, kTexFormatRHalf);
    Blitter::Blit(halves.View(), halvesOut.View(), kScaleBilinear);
    EXPECT_EQ(halvesOut.values, (std::vector<uint16_t>{0, 0x3800, 0x3C00}));
    // Mantissa 256 with exponent 16 is 256 * 2^(16 - 24) = 1.0 in red, so the middle pixel must
    // unpack to 0.5.
    PixelBlock<uint32_t> shared(2, 1, kTexFormatRGB9e5Float, {0, 256u | 16u << 27}), sharedOut(3, 1, kTexFormatRGB9e5Float);
    Blitter::Blit(shared.View(), sharedOut.View(), kScaleBilinear);
    EXPECT_EQ(UnpackRGB9e5(sharedOut.values[1]).r, 0.5f);
    // Float to bytes of another size: scaled in the source format, then converted.
    PixelBlock<uint8_t> bytes(3, 1, kTexFormatRGBA32);
    // The temporary source lives until the end of the full expression, so its view stays valid
    // throughout the call. The middle 0.5 becomes 128, rounded from 127.5 where the integer path
    // would truncate. Channels missing from the one-channel source come out as 255.
    Blitter::Blit(PixelBlock<float>(2, 1, kTexFormatRFloat, {0, 1}).View(), bytes.View(), kScaleBilinear);
    EXPECT_EQ(bytes.values, (std::vector<uint8_t>{0, 255, 255, 255, 128, 255, 255, 255, 255, 255, 255, 255}));

    PixelBlock<uint16_t> half4(2, 2, kTexFormatRGBAHalf, std::vector<uint16_t>(16, 0x3C00));
    PixelBlock<float> untouched(1, 1, kTexFormatRGBAFloat, {7, 7, 7, 7});
    ScopedLogCapture capture;
    // Two different floating-point formats of different sizes are refused, unlike the float to
    // byte scale above. The sevens in the target prove that nothing was written before the
    // refusal.
    Blitter::Blit(half4.View(), untouched.View(), kScaleBilinear);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Bilinear floating-point blitter is not supported for different pixel formats");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
    EXPECT_EQ(untouched.values, (std::vector<float>{7, 7, 7, 7}));
}
} // namespace BlitterScaleTests
