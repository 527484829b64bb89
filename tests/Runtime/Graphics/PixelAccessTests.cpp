// Pixel access on CPU images: the per-format round trips, addressing,
// bilinear reads, the rectangle checks and messages, compressed reads through
// a recording decoder.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "tests/Runtime/Graphics/TextureDecoderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace PixelAccessTests
{
::testing::AssertionResult Near(const ColorRGBAf& a, const ColorRGBAf& b, float tolerance)
{
    // The comparisons include the tolerance, so 0 asks for exact equality, and a NaN in either
    // colour makes the result a failure.
    if (std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance &&
        std::fabs(a.a - b.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ") vs (" << b.r
                                         << ", " << b.g << ", " << b.b << ", " << b.a << ")";
}

// Colours are compared as text so that a failed check prints all four channels. std::to_string
// widens each byte to an int and gives numbers, not characters.
std::string Bytes(const ColorRGBA& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

TEST(PixelAccess, EveryFormatRoundTripsBothColourTypes)
{
    // Both constants are the same colour, since 51, 102, 153 and 204 are 0.2, 0.4, 0.6 and 0.8 of
    // 255. They are also exact in four bits: 0.2 * 15 = 3, and 3 * 17 = 51.
    const ColorRGBAf written(0.2f, 0.4f, 0.6f, 0.8f);
    const ColorRGBA writtenBytes(51, 102, 153, 204);
    struct Case
    {
        int32_t format;
        // Channels that a format does not store read back as 1, which is why R8 returns {0.2, 1,
        // 1, 1} and Alpha8 returns white with the written alpha.
        ColorRGBAf floatBack;
        // Eight-bit formats may be off by half a step, k / 2, and full float formats must match
        // exactly. RGB9e5 shares one exponent, and with 0.6 as the largest channel its steps are
        // 1/512.
        float tolerance;
        // The byte result goes through the format's own precision. In RGB565, 51 becomes 6 of 31
        // and returns as 49, while 102 becomes 25 of 63 and returns as 101.
        ColorRGBA bytesBack;
    };
    const float k = 1.0f / 255.0f;
    const Case cases[] = {
        {kTexFormatAlpha8, {1, 1, 1, 0.8f}, k / 2, {255, 255, 255, 204}},
        {kTexFormatARGB4444, {0.2f, 0.4f, 0.6f, 0.8f}, 1e-6f, {51, 102, 153, 204}},
        {kTexFormatRGB24, {0.2f, 0.4f, 0.6f, 1}, k / 2, {51, 102, 153, 255}},
        {kTexFormatRGBA32, {0.2f, 0.4f, 0.6f, 0.8f}, k / 2, {51, 102, 153, 204}},
        {kTexFormatARGB32, {0.2f, 0.4f, 0.6f, 0.8f}, k / 2, {51, 102, 153, 204}},
        {kTexFormatARGBFloat, {0.2f, 0.4f, 0.6f, 0.8f}, 0, {0, 0, 0, 0}},
        {kTexFormatRGB565, {6 / 31.f, 25 / 63.f, 19 / 31.f, 1}, 1e-6f, {49, 101, 156, 255}},
        {kTexFormatBGR24, {0.2f, 0.4f, 0.6f, 1}, k / 2, {51, 102, 153, 255}},
        {kTexFormatR16, {13107 / 65535.f, 1, 1, 1}, 1e-6f, {51, 255, 255, 255}},
        {kTexFormatRGBA4444, {0.2f, 0.4f, 0.6f, 0.8f}, 1e-6f, {51, 102, 153, 204}},
        {kTexFormatBGRA32, {0.2f, 0.4f, 0.6f, 0.8f}, k / 2, {51, 102, 153, 204}},
        {kTexFormatRHalf, {0.2f, 1, 1, 1}, 1e-3f, {51, 255, 255, 255}},
        {kTexFormatRGHalf, {0.2f, 0.4f, 1, 1}, 1e-3f, {51, 102, 255, 255}},
        {kTexFormatRGBAHalf, {0.2f, 0.4f, 0.6f, 0.8f}, 1e-3f, {51, 102, 153, 204}},
        {kTexFormatRFloat, {0.2f, 1, 1, 1}, 0, {51, 255, 255, 255}},
        {kTexFormatRGFloat, {0.2f, 0.4f, 1, 1}, 0, {51, 102, 255, 255}},
        {kTexFormatRGBAFloat, {0.2f, 0.4f, 0.6f, 0.8f}, 0, {51, 102, 153, 204}},
        {kTexFormatRGB9e5Float, {0.2f, 0.4f, 0.6f, 1}, 1.0f / 512, {51, 102, 153, 255}},
        {kTexFormatRGBFloat, {0.2f, 0.4f, 0.6f, 1}, 0, {51, 102, 153, 255}},
        {kTexFormatRG16, {0.2f, 0.4f, 1, 1}, k / 2, {51, 102, 255, 255}},
        {kTexFormatR8, {0.2f, 1, 1, 1}, k / 2, {51, 255, 255, 255}},
        {kTexFormatABGR32, {0.2f, 0.4f, 0.6f, 0.8f}, k / 2, {51, 102, 153, 204}},
        // Luminance of the float colour rounds (92.565 -> 93); of the byte colour it truncates.
        {kTexFormatLuminance8, {93 * k, 93 * k, 93 * k, 1}, 1e-6f, {92, 92, 92, 255}},
        {kTexFormatARGB1555, {6 / 31.f, 12 / 31.f, 19 / 31.f, 1}, 1e-6f, {49, 99, 156, 255}},
    };
    for (const Case& c : cases)
    {
        // Sixteen bytes hold the largest pixel in the table, four 32-bit floats.
        uint8_t pixel[16] = {};
        WritePixelColor(pixel, written, c.format);
        EXPECT_TRUE(Near(ReadPixelColor(pixel, c.format), c.floatBack, c.tolerance)) << c.format;
        // ARGBFloat takes part only in the float round trip. Its byte access is refused with a
        // message, as the next test checks, so the zeros in its bytesBack are not compared.
        if (c.format == kTexFormatARGBFloat)
            continue;
        uint8_t bytePixel[16] = {};
        WritePixelColor32(bytePixel, writtenBytes, c.format);
        EXPECT_EQ(Bytes(ReadPixelColor32(bytePixel, c.format)), Bytes(c.bytesBack)) << c.format;
    }
}

TEST(PixelAccess, AlphaBitAndUnsupportedFormats)
{
    // The single alpha bit switches between 127 and 128, the middle of the byte range.
    for (const auto& [alpha, set] : {std::pair{128, true}, std::pair{127, false}})
    {
        uint8_t pixel[2] = {};
        WritePixelColor32(pixel, ColorRGBA(0, 0, 0, uint8_t(alpha)), kTexFormatARGB1555);
        // The pixel is a 16-bit value with its low byte first, so the alpha bit is the top bit of
        // the second byte.
        EXPECT_EQ((pixel[1] & 0x80) != 0, set) << alpha;
    }
    // NaN and out-of-range floats quantize to 0 and the maximum.
    uint8_t rgba[4];
    // NaN has to be caught explicitly, because it fails every ordered comparison. The alpha of 0.5
    // gives 127.5, which rounds up to 128.
    WritePixelColor(rgba, ColorRGBAf(NAN, -1.0f, 2.0f, 0.5f), kTexFormatRGBA32);
    EXPECT_EQ(Bytes(ReadPixelColor32(rgba, kTexFormatRGBA32)), "0,0,255,128");

    ScopedLogCapture capture;
    uint8_t untouched[16];
    // A fill value other than 0 makes a stray write visible. The loop at the end requires all 16
    // bytes to be unchanged after the two refused writes.
    std::memset(untouched, 0x5A, sizeof(untouched));
    WritePixelColor32(untouched, ColorRGBA(1, 2, 3, 4), kTexFormatARGBFloat);
    WritePixelColor(untouched, ColorRGBAf(1, 1, 1, 1), kTexFormatYUY2);
    // A read has no status to return, so an unsupported format gives opaque white along with its
    // message.
    EXPECT_TRUE(Near(ReadPixelColor(untouched, kTexFormatDXT1), ColorRGBAf(1, 1, 1, 1), 0));
    // The log keeps call order, so entries 0 and 1 belong to the two writes and entry 2 to the
    // read.
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "Unsupported TextureFormat(6) for SetPixel operations.");
    EXPECT_EQ(capture.Entry(1).message, "Unsupported TextureFormat(21) for SetPixel operations.");
    EXPECT_EQ(capture.Entry(2).message, "Unsupported TextureFormat(10) for GetPixel operations.");
    EXPECT_EQ(capture.Entry(0).file, "Runtime/Graphics/Image");
    for (uint8_t b : untouched)
        EXPECT_EQ(b, 0x5A);
}

// A 4×2 R8 image whose pixel (x, y) holds 10 × (y × 4 + x + 1).
struct PixelAccessRowImage
{
    uint8_t pixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    // This is the expected red value, computed without the code under test. For example, At(1, 1)
    // is pixels[5] = 60, divided by 255.
    float At(int32_t x, int32_t y) const { return pixels[y * 4 + x] / 255.0f; }
};

TEST(PixelAccess, RepeatAndClampAddressing)
{
    const PixelAccessRowImage image;
    struct Case
    {
        int32_t x, y;
        bool clamp;
        int32_t expectX, expectY;
    };
    // Repeat must give a non-negative remainder: -5 in a width of 4 is column 3, while the C++ %
    // operator alone would give -1. Clamp moves to the nearest edge, so 9 becomes 3 and row -3
    // becomes 0.
    const Case cases[] = {{-1, 0, false, 3, 0}, {-1, 0, true, 0, 0},  {-5, 0, false, 3, 0}, {4, 1, false, 0, 1},
                          {9, 0, true, 3, 0},   {2, -1, false, 2, 1}, {2, -3, true, 2, 0},  {1, 5, true, 1, 1}};
    // ImageReference takes a writable pointer, hence the const_cast on the const image. The view
    // is only read from here.
    const ImageReference view(4, 2, 4, kTexFormatR8, const_cast<uint8_t*>(image.pixels));
    EXPECT_FLOAT_EQ(ReadImagePixelAt(view, 3, 1).r, image.At(3, 1));
    for (const Case& c : cases)
    {
        const ColorRGBAf color = ReadImagePixel(image.pixels, 4, 2, kTexFormatR8, c.clamp, c.clamp, c.x, c.y);
        EXPECT_FLOAT_EQ(color.r, image.At(c.expectX, c.expectY)) << c.x << "," << c.y << " clamp " << c.clamp;
    }
}

TEST(PixelAccess, BilinearReadsAtTheEdgesAndBetweenPixels)
{
    const PixelAccessRowImage image;
    struct Case
    {
        // Coordinates are scaled by the image size with no half-pixel shift, so u = 0.375 is 0.375
        // * 4 = 1.5 and v = 0.25 is 0.25 * 2 = 0.5. Whole results fall exactly on a pixel, which
        // makes u = 0 return pixel 0 unblended.
        float u, v;
        bool clamp;
        float expect;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false, image.At(0, 0)},
        {0.0f, 0.0f, true, image.At(0, 0)},
        // x0 = width wraps to 0 with repeat; clamp keeps the last pixel.
        {1.0f, 0.0f, false, image.At(0, 0)},
        {1.0f, 0.0f, true, image.At(3, 0)},
        // px = 1.5: halfway between pixels 1 and 2.
        {0.375f, 0.0f, true, (image.At(1, 0) + image.At(2, 0)) / 2},
        // py = 0.5 on column 0: halfway down.
        {0.0f, 0.25f, true, (image.At(0, 0) + image.At(0, 1)) / 2},
        // px = -0.5 repeats from the last pixel towards the first.
        {-0.125f, 0.0f, false, (image.At(3, 0) + image.At(0, 0)) / 2},
    };
    // The fetch beside a pixel follows the same addressing as a single read. With repeat, u =
    // -0.125 gives px = -0.5, which lies between column -1, wrapped to 3, and column 0.
    for (const Case& c : cases)
        EXPECT_NEAR(ReadImagePixelBilinear(image.pixels, 4, 2, kTexFormatR8, c.clamp, c.clamp, c.u, c.v).r, c.expect,
                    1e-6f)
            << c.u << "," << c.v << " clamp " << c.clamp;
}

TEST(PixelAccess, RectangleChecksLogTheLastFailedCheck)
{
    const PixelAccessRowImage image;
    struct Case
    {
        int32_t x, y, w, h;
        const char* message;
    };
    // The case {-1, -2, 10, 1} fails three checks, x, y and the right edge, and only the last of
    // them is reported. In the final case the sum is 2147483649, which does not fit in int32_t, so
    // the edge has to be computed in a wider type to be seen as larger than 4.
    const Case cases[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {0, 0, 1, -1, "Width and height must be positive"},
        {-1, 0, 1, 1, "Texture rectangle is out of bounds (-1 < 0)"},
        {0, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {-1, -2, 10, 1, "Texture rectangle is out of bounds (-1 + 10 > 4)"},
        {1, 1, 2, 2, "Texture rectangle is out of bounds (1 + 2 > 2)"},
        {2147483647, 0, 2, 1, "Texture rectangle is out of bounds (2147483647 + 2 > 4)"},
    };
    for (const Case& c : cases)
    {
        // The arrays hold four colours while one case asks for ten, so a refused rectangle has to
        // return before it writes any output.
        ColorRGBAf out[4];
        ColorRGBA out32[4];
        ScopedLogCapture capture;
        EXPECT_FALSE(ReadImageRect(image.pixels, 4, 2, kTexFormatR8, c.x, c.y, c.w, c.h, out));
        EXPECT_FALSE(ReadImageRect32(image.pixels, 4, 2, kTexFormatR8, c.x, c.y, c.w, c.h, out32));
        // Two entries mean one message for each of the two reads, even where several checks fail.
        ASSERT_EQ(capture.Count(), 2u) << c.message;
        EXPECT_EQ(capture.Entry(0).message, c.message);
        EXPECT_EQ(capture.Entry(1).message, c.message);
    }
    ColorRGBAf out[4];
    ColorRGBA out32[4];
    // The rectangle covers columns 2 and 3 of both rows. The output is packed by the rectangle's
    // width, so out[2] is pixel (2, 1) and not (0, 1).
    ASSERT_TRUE(ReadImageRect(image.pixels, 4, 2, kTexFormatR8, 2, 0, 2, 2, out));
    ASSERT_TRUE(ReadImageRect32(image.pixels, 4, 2, kTexFormatR8, 2, 0, 2, 2, out32));
    const int32_t expectX[] = {2, 3, 2, 3}, expectY[] = {0, 0, 1, 1};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(out[i].r, image.At(expectX[i], expectY[i])) << i;
        EXPECT_EQ(out32[i].r, image.pixels[expectY[i] * 4 + expectX[i]]) << i;
    }
}

TEST(PixelAccess, RectangleFormatsOfReadsAndWrites)
{
    // The buffer has room for 4 by 4 pixels of 16 bytes, so it is large enough for every size and
    // format passed below.
    uint8_t pixels[4 * 4 * 16] = {};
    // The colours differ in each channel, including one alpha of 0, so a mixed-up channel or pixel
    // order changes the stored bytes in formats that keep those channels.
    const ColorRGBAf colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0}};
    ColorRGBAf out[4];
    {
        // BGR24 has no rectangle read, while one pixel of it reads.
        ScopedLogCapture capture;
        // BGR24 stores red in its third byte, so setting byte 2 makes pixel (0, 0) pure red for
        // the single read below.
        pixels[2] = 255;
        EXPECT_FALSE(ReadImageRect(pixels, 2, 2, kTexFormatBGR24, 0, 0, 1, 1, out));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Unsupported TextureFormat(8) for GetPixel operations.");
        EXPECT_FLOAT_EQ(ReadImagePixel(pixels, 2, 2, kTexFormatBGR24, true, true, 0, 0).r, 1.0f);
    }
    {
        ScopedLogCapture capture;
        // BGRA32 is refused here although WritePixelColor takes it, so the formats for rectangles
        // are a smaller set than those for single pixels. The later calls fail on a compressed
        // format, 3 colours for 4 pixels, a right edge of 1 + 2 > 2, and a width of 0.
        EXPECT_FALSE(WriteImageRect(pixels, 2, 2, kTexFormatBGRA32, 0, 0, 2, 2, 4, colors));
        EXPECT_FALSE(WriteImageRect(pixels, 4, 4, kTexFormatDXT1, 0, 0, 2, 2, 4, colors));
        EXPECT_FALSE(WriteImageRect(pixels, 2, 2, kTexFormatRGBA32, 0, 0, 2, 2, 3, colors));
        EXPECT_FALSE(WriteImageRect(pixels, 2, 2, kTexFormatRGBA32, 1, 0, 2, 2, 4, colors));
        EXPECT_FALSE(WriteImageRect(pixels, 2, 2, kTexFormatRGBA32, 0, 0, 0, 2, 4, colors));
        const char* expected[] = {"Unsupported TextureFormat(14) for SetPixel operations.",
                                  "Unsupported TextureFormat(10) for SetPixel operations.",
                                  "Array size must be at least width*height", "Texture rectangle is out of bounds",
                                  "Width and height must be positive"};
        // The count is asserted first because the loop reads five entries. They stand in the order
        // of the calls above.
        ASSERT_EQ(capture.Count(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(capture.Entry(i).message, expected[i]);
    }
    // Every format a rectangle write takes reads back what a pixel write would give.
    const int32_t writable[] = {kTexFormatAlpha8,   kTexFormatRGB24,   kTexFormatRGBA32,    kTexFormatARGB32,
                                kTexFormatRGB565,   kTexFormatR16,     kTexFormatRGBA4444,  kTexFormatRHalf,
                                kTexFormatRGHalf,   kTexFormatRGBAHalf, kTexFormatRFloat,   kTexFormatRGFloat,
                                kTexFormatRGBAFloat, kTexFormatRGB9e5Float, kTexFormatRG16, kTexFormatR8};
    for (int32_t format : writable)
    {
        uint8_t image[4 * 4 * 16] = {};
        ScopedLogCapture capture;
        // The rectangle starts at (1, 1) in an image of 4 by 3, so the target rows are neither at
        // the start of the buffer nor next to each other. A mistake in the row pitch or the x
        // offset then shows up.
        ASSERT_TRUE(WriteImageRect(image, 4, 3, format, 1, 1, 2, 2, 4, colors)) << format;
        EXPECT_EQ(capture.Count(), 0u) << format;
        const uint32_t bpp = GetBytesPerPixel(format), pitch = GetRowBytes(4, format);
        for (int32_t i = 0; i < 4; ++i)
        {
            uint8_t expected[16] = {};
            WritePixelColor(expected, colors[i], format);
            // Colour i lands in row 1 + i / 2 and column 1 + i % 2, so i = 3 is pixel (2, 2). Only
            // bpp bytes are compared, because the rest of expected is unused.
            EXPECT_EQ(std::memcmp(image + (1 + i / 2) * pitch + (1 + i % 2) * bpp, expected, bpp), 0) << format << " " << i;
        }
        // Pixels outside the rectangle stay as they were.
        for (uint32_t b = 0; b < pitch + bpp; ++b)
            EXPECT_EQ(image[b], 0) << format;
    }
}

// Records every decode call and writes pixel (i, j) of call n as (n, i, j, 255).
struct PixelAccessDecodeCall
{
    int32_t sourceFormat, destinationFormat, width, height, destinationWidth, destinationHeight;
    // This is the distance in bytes from gPixelAccessSourceBase to the block where the call
    // starts, which shows which blocks were chosen.
    ptrdiff_t sourceOffset;
};
// The decoder is a plain function with no context argument, so its records have to live in
// globals. Tests clear them before a read they count, which also restarts the call numbers at 0.
std::vector<PixelAccessDecodeCall> gPixelAccessDecodes;
// A test sets this to its own block buffer before the first decode, since subtracting pointers is
// only valid within one array.
const uint8_t* gPixelAccessSourceBase = nullptr;

bool PixelAccessRecordingDecoder(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                                 const uint8_t* source, int32_t destinationWidth, int32_t destinationHeight,
                                 uint8_t* destination)
{
    // The number is taken before the record is added, so the first call after a clear is 0.
    const uint8_t call = uint8_t(gPixelAccessDecodes.size());
    gPixelAccessDecodes.push_back({sourceFormat, destinationFormat, width, height, destinationWidth, destinationHeight,
                                   source - gPixelAccessSourceBase});
    for (int32_t j = 0; j < destinationHeight; ++j)
        for (int32_t i = 0; i < destinationWidth; ++i)
        {
            // The values are not normalised: a byte destination gets 0 to 255 and a float
            // destination gets the same numbers as floats, for example 255.0 for alpha.
            const float values[4] = {float(call), float(i), float(j), 255.0f};
            for (int32_t c = 0; c < 4; ++c)
            {
                // Rows are packed by destinationWidth with no padding. The index counts channel
                // values, so a float destination multiplies it by 4 to get bytes; memcpy stores
                // the float without assuming alignment of the byte pointer.
                const size_t index = (size_t(j) * destinationWidth + i) * 4 + c;
                if (destinationFormat == kTexFormatRGBAFloat)
                    std::memcpy(destination + index * 4, &values[c], 4);
                else
                    destination[index] = uint8_t(values[c]);
            }
        }
    return true;
}

TEST(PixelAccess, DecompressImageRegionDecodesTheCoveringBlockRows)
{
    // The buffer is sized for the ASTC case, which has the largest blocks of the formats in this
    // test: 4 by 2 blocks of 16 bytes make 128 bytes.
    std::vector<uint8_t> blocks(GetImageByteSize(16, 8, kTexFormatASTC_HDR_4x4));
    gPixelAccessSourceBase = blocks.data();
    ScopedCompressedTextureDecoder decoder(&PixelAccessRecordingDecoder);
    struct Case
    {
        int32_t format, x, y, w, h;
        // The region is the request widened to whole blocks. The tile is 4 when block rows are
        // decoded one by one, and 16, the larger image side, when the whole image is decoded at
        // once.
        int32_t regionWidth, regionHeight, tile;
        bool isFloat;
        // One offset is listed for each expected decode call, in call order.
        std::vector<ptrdiff_t> offsets;
    };
    // ETC_RGB4 16×8 has 4×2 blocks of 8 bytes: a block row is 32 bytes.
    const Case cases[] = {
        {kTexFormatETC_RGB4, 5, 1, 6, 5, 8, 8, 4, false, {8, 40}},
        {kTexFormatETC_RGB4, 0, 4, 1, 1, 4, 4, 4, false, {32}},
        {kTexFormatETC_RGB4, 0, 0, 16, 8, 16, 8, 16, false, {0}},
        {kTexFormatASTC_HDR_4x4, 12, 4, 4, 4, 4, 4, 4, true, {64 + 48}},
        // PVRTC decodes the whole image whatever the request.
        {kTexFormatPVRTC_RGB4, 2, 2, 2, 2, 16, 8, 16, false, {0}},
    };
    for (const Case& c : cases)
    {
        gPixelAccessDecodes.clear();
        DecompressedImageRegion region = DecompressImageRegion(blocks.data(), 16, 8, c.format, c.x, c.y, c.w, c.h);
        ASSERT_NE(region.pixels, nullptr) << c.format;
        EXPECT_EQ(region.regionWidth, c.regionWidth);
        EXPECT_EQ(region.regionHeight, c.regionHeight);
        EXPECT_EQ(region.tile, c.tile);
        EXPECT_EQ(region.isFloat, c.isFloat);
        ASSERT_EQ(gPixelAccessDecodes.size(), c.offsets.size()) << c.format << " at " << c.x << "," << c.y;
        for (size_t i = 0; i < c.offsets.size(); ++i)
        {
            const PixelAccessDecodeCall& call = gPixelAccessDecodes[i];
            EXPECT_EQ(call.sourceOffset, c.offsets[i]) << c.format << " row " << i;
            EXPECT_EQ(call.width, c.regionWidth);
            EXPECT_EQ(call.destinationWidth, c.regionWidth);
            // A whole image is decoded by one call of its full height, 8. Otherwise each call
            // covers a single block row, 4 pixels high.
            EXPECT_EQ(call.height, c.offsets.size() == 1 && c.tile == 16 ? 8 : 4);
            EXPECT_EQ(call.destinationFormat, c.isFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32);
            EXPECT_EQ(call.sourceFormat, c.format);
        }
        // Each region holds its decoded pixels until it is released here, before the next case
        // decodes again.
        FreeImageRegion(region);
    }
}

TEST(PixelAccess, CompressedReadsPickTheirPixelsFromTheDecodedRegion)
{
    std::vector<uint8_t> blocks(GetImageByteSize(16, 8, kTexFormatPVRTC_RGB4));
    gPixelAccessSourceBase = blocks.data();
    ScopedCompressedTextureDecoder decoder(&PixelAccessRecordingDecoder);
    const float k = 1.0f / 255.0f;
    gPixelAccessDecodes.clear();
    // (5, 6) of ETC: the region starts at (4, 4) and is decoded by one call.
    EXPECT_TRUE(Near(ReadImagePixel(blocks.data(), 16, 8, kTexFormatETC_RGB4, true, true, 5, 6),
                     ColorRGBAf(0, 1 * k, 2 * k, 1), 1e-6f));
    ColorRGBA out32[4];
    gPixelAccessDecodes.clear();
    // The 2 by 2 rectangle at (3, 3) touches four blocks and needs one call for each of the two
    // block rows. Image row 4 is row 0 of the second call, so its pixels read as call 1 with j =
    // 0, while the region starts at column 0 and keeps x as 3 and 4.
    ASSERT_TRUE(ReadImageRect32(blocks.data(), 16, 8, kTexFormatEAC_R, 3, 3, 2, 2, out32));
    EXPECT_EQ(gPixelAccessDecodes.size(), 2u);
    EXPECT_EQ(Bytes(out32[0]), "0,3,3,255");
    EXPECT_EQ(Bytes(out32[1]), "0,4,3,255");
    EXPECT_EQ(Bytes(out32[2]), "1,3,0,255");
    EXPECT_EQ(Bytes(out32[3]), "1,4,0,255");

    std::vector<ColorRGBAf> whole(16 * 8);
    gPixelAccessDecodes.clear();
    // PVRTC rectangles are read only when they cover the whole image. The element checked next, 7
    // * 16 + 9, is pixel (9, 7) and comes back with those numbers.
    EXPECT_TRUE(ReadImageRect(blocks.data(), 16, 8, kTexFormatPVRTC_RGB4, 0, 0, 16, 8, whole.data()));
    EXPECT_TRUE(Near(whole[7 * 16 + 9], ColorRGBAf(0, 9 * k, 7 * k, 1), 1e-6f));

    const char* kNotPartial = "Cannot access pixel data of compressed texture formats which cannot be partially "
                              "decompressed (such as Crunch).";
    // The width also selects the height: 2 gives a 2 by 2 part of the PVRTC image, and 16 gives
    // the whole 16 by 8 DXT5 image, which is refused even in full.
    for (const auto& [format, w] : {std::pair{kTexFormatPVRTC_RGB4, 2}, std::pair{kTexFormatDXT5, 16}})
    {
        ScopedLogCapture capture;
        gPixelAccessDecodes.clear();
        EXPECT_FALSE(ReadImageRect(blocks.data(), 16, 8, format, 0, 0, w, w == 2 ? 2 : 8, whole.data())) << format;
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, kNotPartial);
        // The refusal has to come before any decoding, so the recording decoder must not have been
        // called.
        EXPECT_TRUE(gPixelAccessDecodes.empty());
    }
}

TEST(PixelAccess, FailedDecodesAreReportedNotRead)
{
    // When the codec fails the read fails instead of returning scratch memory.
    std::vector<uint8_t> blocks(GetImageByteSize(8, 8, kTexFormatETC2_RGBA8));
    ColorRGBAf out[4];
    ScopedCompressedTextureDecoder failing(&DecodeNothingForTests);
    ScopedLogCapture capture;
    // The rectangle read passes the failure on through its result. The single read below can only
    // return a colour, so it falls back to opaque white, and each of the two logs one message.
    EXPECT_FALSE(ReadImageRect(blocks.data(), 8, 8, kTexFormatETC2_RGBA8, 0, 0, 2, 2, out));
    EXPECT_TRUE(Near(ReadImagePixel(blocks.data(), 8, 8, kTexFormatETC2_RGBA8, true, true, 1, 1), ColorRGBAf(1, 1, 1, 1), 0));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Failed decoding the pixels of TextureFormat(47).");
}
} // namespace PixelAccessTests
