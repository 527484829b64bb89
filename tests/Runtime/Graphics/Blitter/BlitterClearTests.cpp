// Clearing images to one colour through the formats' channel masks.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace BlitterClearTests
{
struct ClearCase
{
    const char* what;
    int32_t format;
    ColorRGBA color;
    int32_t mode;
    std::vector<uint8_t> before, after; // one pixel, repeated over a 3 × 2 image
};

TEST(BlitterClear, ReplacesTheSelectedFields)
{
    const ClearCase cases[] = {
        {"565", kTexFormatRGB565, {255, 128, 64, 255}, 3, {0, 0}, {0x08, 0xFC}},
        {"ARGB32 colour", kTexFormatARGB32, {1, 2, 3, 4}, 1, {0x55, 9, 9, 9}, {0x55, 1, 2, 3}},
        {"ARGB32 alpha", kTexFormatARGB32, {1, 2, 3, 4}, 2, {0x55, 9, 9, 9}, {4, 9, 9, 9}},
        {"RGBA32 both", kTexFormatRGBA32, {1, 2, 3, 4}, 3, {0, 0, 0, 0}, {1, 2, 3, 4}},
        {"BGR24", kTexFormatBGR24, {1, 2, 3, 4}, 3, {0, 0, 0}, {3, 2, 1}},
        {"RGB24 alpha only", kTexFormatRGB24, {1, 2, 3, 4}, 2, {7, 8, 9}, {7, 8, 9}},
        {"R16 from red", kTexFormatR16, {255, 0, 0, 0}, 3, {0x12, 0x34}, {0x00, 0xFF}},
        {"1555 alpha 127", kTexFormatARGB1555, {0, 0, 0, 127}, 2, {0xFF, 0xFF}, {0xFF, 0x7F}},
        {"1555 alpha 128", kTexFormatARGB1555, {0, 0, 0, 128}, 2, {0, 0}, {0, 0x80}},
        {"4444 nibbles", kTexFormatARGB4444, {0x12, 0x34, 0x56, 0x78}, 3, {0, 0}, {0x35, 0x71}},
        {"RGBA4444 colour", kTexFormatRGBA4444, {0xF0, 0xF0, 0xF0, 0x00}, 1, {0x0A, 0x00}, {0xFA, 0xFF}},
        {"Alpha8", kTexFormatAlpha8, {1, 2, 3, 200}, 3, {0}, {200}},
        {"R8", kTexFormatR8, {201, 2, 3, 4}, 3, {0}, {201}},
        {"RG16", kTexFormatRG16, {5, 6, 7, 8}, 3, {0, 0}, {5, 6}},
        {"no fields", kTexFormatYUY2, {5, 6, 7, 8}, 3, {1, 2}, {1, 2}},
        {"other bits ignored", kTexFormatR8, {201, 2, 3, 4}, 4, {9}, {9}},
    };
    for (const ClearCase& c : cases)
    {
        const size_t bpp = c.before.size();
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 6; ++i)
            pixels.insert(pixels.end(), c.before.begin(), c.before.end());
        Blitter::Clear(ImageReference(3, 2, int32_t(3 * bpp), c.format, pixels.data()), c.color, c.mode);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(std::equal(c.after.begin(), c.after.end(), pixels.begin() + i * bpp)) << c.what << " pixel " << i;
    }
}

TEST(BlitterClear, FloatImagesAndEmptySizesStayUnchanged)
{
    std::vector<float> floats(4, 0.25f);
    ScopedLogCapture capture;
    Blitter::Clear(ImageReference(1, 1, 16, kTexFormatRGBAFloat, floats.data()), ColorRGBA(1, 2, 3, 4), 3);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Clearing float images not supported in player");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
    EXPECT_EQ(floats, std::vector<float>(4, 0.25f));
    // Width or height 0: a view over real bytes that must stay as they are.
    uint8_t bytes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    Blitter::Clear(ImageReference(0, 2, 4, kTexFormatRGBA32, bytes), ColorRGBA(9, 9, 9, 9), 3);
    Blitter::Clear(ImageReference(2, 0, 8, kTexFormatRGBA32, bytes), ColorRGBA(9, 9, 9, 9), 3);
    for (uint8_t b : bytes)
        EXPECT_EQ(b, 1);
    // Rows with padding: only the pixels change.
    uint8_t padded[2 * 4] = {0, 0, 0xEE, 0xEE, 0, 0, 0xEE, 0xEE};
    ImageReference(1, 2, 4, kTexFormatRGB565, padded).FillColor(ColorRGBA(255, 255, 255, 255), 3);
    const uint8_t expected[] = {0xFF, 0xFF, 0xEE, 0xEE, 0xFF, 0xFF, 0xEE, 0xEE};
    EXPECT_TRUE(std::equal(std::begin(padded), std::end(padded), expected));
    ImageReference().FillColor(ColorRGBA(1, 2, 3, 4), 3); // no pixels: nothing to do
    EXPECT_EQ(capture.Count(), 1u);
}
} // namespace BlitterClearTests
