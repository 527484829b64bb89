// Pixel values of the conversion routines and of the shared-exponent packing.
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Graphics/Blitter/BlitterRows.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/RGB9e5.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace BlitterConvertTests
{
template <class T>
std::vector<uint8_t> Pack(std::initializer_list<T> values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}
std::vector<uint8_t> U8(std::initializer_list<uint8_t> v) { return Pack(v); }
std::vector<uint8_t> U16(std::initializer_list<uint16_t> v) { return Pack(v); }
std::vector<uint8_t> U32(std::initializer_list<uint32_t> v) { return Pack(v); }
std::vector<uint8_t> F32(std::initializer_list<float> v) { return Pack(v); }

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Pixels of one format converted through a remapper (one or two steps).
std::vector<uint8_t> Convert(int32_t from, const std::vector<uint8_t>& pixels, int32_t to)
{
    const size_t count = pixels.size() / GetBytesPerPixel(from);
    std::vector<uint8_t> out(count * GetBytesPerPixel(to));
    FormatRemapper remapper(from, to);
    BlitRowJob job{};
    job.src = pixels.data(), job.dst = out.data(), job.count = count;
    job.srcBytesPerPixel = uint8_t(GetBytesPerPixel(from)), job.dstBytesPerPixel = uint8_t(GetBytesPerPixel(to));
    remapper.Run(job);
    return out;
}

struct ConversionCase
{
    const char* what;
    int32_t from;
    std::vector<uint8_t> source;
    int32_t to;
    std::vector<uint8_t> expected;
};

TEST(BlitterConvert, PixelValues)
{
    const uint32_t third = PackRGB9e5(1.0f, 0.5f, 0.25f);
    const ConversionCase cases[] = {
        {"565 white", kTexFormatRGB565, U16({0xFFFF}), kTexFormatARGB32, U8({255, 255, 255, 255})},
        {"565 black", kTexFormatRGB565, U16({0}), kTexFormatARGB32, U8({255, 0, 0, 0})},
        {"565 replication", kTexFormatRGB565, U16({0x8410}), kTexFormatRGB24, U8({0x84, 0x82, 0x84})},
        {"4444 halves", kTexFormatARGB4444, U16({0x8888}), kTexFormatRGB565, U16({17 << 11 | 34 << 5 | 17})},
        {"565 to 4444", kTexFormatRGB565, U16({0xFFFF}), kTexFormatARGB4444, U16({0xFFFF})},
        {"R8 fills", kTexFormatR8, U8({0x80}), kTexFormatARGB32, U8({255, 0x80, 255, 255})},
        {"RG16 fills", kTexFormatRG16, U8({1, 2}), kTexFormatARGB32, U8({255, 1, 2, 255})},
        {"R16 grey", kTexFormatR16, U16({0x1234}), kTexFormatARGB32, U8({255, 0x12, 0x12, 0x12})},
        {"Alpha8 black", kTexFormatAlpha8, U8({0x77}), kTexFormatARGB32, U8({0x77, 0, 0, 0})},
        {"1555 alpha", kTexFormatARGB1555, U16({0x8000 | 0x1F}), kTexFormatRGBA32, U8({0, 0, 255, 255})},
        {"to 1555", kTexFormatRGBA32, U8({0xFF, 0x08, 0x80, 0x7F}), kTexFormatARGB1555, U16({0x7C00 | 1 << 5 | 0x10})},
        {"to R16", kTexFormatARGB32, U8({0, 0xAB, 0, 0}), kTexFormatR16, U16({0xABAB})},
        {"to RGBA4444", kTexFormatARGB32, U8({0x1F, 0x2F, 0x3F, 0x4F}), kTexFormatRGBA4444, U16({0x2341})},
        {"to Alpha8", kTexFormatARGB32, U8({0x9A, 1, 2, 3}), kTexFormatAlpha8, U8({0x9A})},
        {"to BGR24", kTexFormatARGB32, U8({0, 1, 2, 3}), kTexFormatBGR24, U8({3, 2, 1})},
        {"float to byte", kTexFormatRFloat, F32({0.5f, -0.1f, 1.5f, kNaN, 0.0f, 1.0f}), kTexFormatR8,
         U8({128, 0, 255, 0, 0, 255})},
        {"RFloat fills", kTexFormatRFloat, F32({0.5f}), kTexFormatARGB32, U8({255, 128, 255, 255})},
        {"byte to float", kTexFormatARGB32, U8({0, 255, 128, 0}), kTexFormatRGBAFloat,
         F32({1.0f, 128.0f * (1.0f / 255.0f), 0.0f, 0.0f})},
        {"R16 to float", kTexFormatR16, U16({0xFFFF}), kTexFormatARGBFloat, F32({1.0f, 1.0f, 1.0f, 1.0f})},
        {"float to half", kTexFormatRFloat, F32({65519.0f, 65520.0f, 0x1p-25f, 0x1p-26f, -0x1p-25f, 1.0f}),
         kTexFormatRHalf, U16({0x7BFF, 0x7C00, 0x0001, 0x0000, 0x8001, 0x3C00})},
        {"NaN to half", kTexFormatRFloat, U32({0x7F800001, 0xFFC00000}), kTexFormatRHalf, U16({0x7D00, 0xFF00})},
        {"half to half", kTexFormatRHalf, U16({0x7C01}), kTexFormatRGHalf, U16({0x7C01, 0x3C00})},
        {"RFloat to RGBA", kTexFormatRFloat, F32({-2.0f}), kTexFormatRGBAFloat, F32({-2.0f, 1.0f, 1.0f, 1.0f})},
        {"RGFloat to ARGB", kTexFormatRGFloat, F32({0.25f, 0.75f}), kTexFormatARGBFloat, F32({1.0f, 0.25f, 0.75f, 1.0f})},
        {"half to float", kTexFormatRGBAHalf, U16({0x3800, 0xBC00, 0x0001, 0x7C00}), kTexFormatRGBAFloat,
         F32({0.5f, -1.0f, 0x1p-24f, INFINITY})},
        {"shared exponent", kTexFormatRGB9e5Float, U32({third}), kTexFormatRGBAFloat, F32({1.0f, 0.5f, 0.25f, 1.0f})},
        {"shared exponent bytes", kTexFormatRGB9e5Float, U32({third}), kTexFormatARGB32, U8({255, 255, 128, 64})},
        {"bytes to shared exponent", kTexFormatARGB32, U8({0, 255, 0, 0}), kTexFormatRGB9e5Float,
         U32({PackRGB9e5(1.0f, 0.0f, 0.0f)})},
        {"float to shared exponent", kTexFormatRGBAFloat, F32({1.0f, 0.5f, 0.25f, 0.0f}), kTexFormatRGB9e5Float,
         U32({third})},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(Convert(c.from, c.source, c.to), c.expected) << c.what;
}

TEST(BlitterConvert, ARGBFloatToR16ClampsBeforeKeepingTheLowBits)
{
    // The first float of each pixel (its alpha) × 65535 toward zero; values past
    // the 32-bit range clamp to it and NaN gives 0, never an undefined conversion.
    const std::vector<uint8_t> pixels = F32({0.5f, 9, 9, 9, 1e10f, 0, 0, 0, -1e10f, 0, 0, 0, kNaN, 0, 0, 0, 1.0f, 0, 0, 0,
                                             -0.5f, 0, 0, 0});
    EXPECT_EQ(Convert(kTexFormatARGBFloat, pixels, kTexFormatR16),
              U16({32767, 0xFFFF, 0x0000, 0, 0xFFFF, uint16_t(-32767)}));
}

TEST(BlitterConvert, RowsOfSevenFloatPixelsFillAlphaGreenAndBlue)
{
    std::vector<float> reds = {0.0f, 0.1f, 0.2f, 0.5f, 0.9f, 1.0f, 2.0f};
    std::vector<uint8_t> out(7 * 4);
    Blitter::Remap(ImageReference(7, 1, 28, kTexFormatRFloat, reds.data()), ImageReference(7, 1, 28, kTexFormatARGB32, out.data()));
    const uint8_t expectedRed[] = {0, 26, 51, 128, 230, 255, 255};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(out[4 * i] == 255 && out[4 * i + 1] == expectedRed[i] && out[4 * i + 2] == 255 && out[4 * i + 3] == 255) << i;
}

TEST(RGB9e5, OnePackingBothWays)
{
    // 1.0 has the unbiased exponent 0: mantissas over 2^-8, stored exponent 16.
    const uint32_t packed = 256u | 128u << 9 | 64u << 18 | 16u << 27;
    EXPECT_EQ(PackRGB9e5(1.0f, 0.5f, 0.25f), packed);
    const RGB9e5Color c = UnpackRGB9e5(packed);
    EXPECT_TRUE(c.r == 1.0f && c.g == 0.5f && c.b == 0.25f && c.a == 1.0f);
    struct PackCase
    {
        float r, g, b;
        uint32_t packed;
    };
    const PackCase cases[] = {
        {0.0f, 0.0f, 0.0f, 0},                                   // smallest exponent, stored 0
        {1e6f, -1.0f, kNaN, 511u | 31u << 27},                   // clamped to 65408, negatives and NaN to 0
        {1023.0f / 1024.0f, 0.0f, 0.0f, 256u | 16u << 27},       // rounds to 512: one exponent up
        {0x1p-30f, 0.0f, 0.0f, 0},                               // below the smallest step
        {3.0f, 1.0f, 0.0f, 384u | 128u << 9 | 17u << 27},        // exponent 1
    };
    for (const PackCase& p : cases)
        EXPECT_EQ(PackRGB9e5(p.r, p.g, p.b), p.packed) << p.r;
    EXPECT_EQ(UnpackRGB9e5(511u | 31u << 27).r, 65408.0f);
    EXPECT_EQ(UnpackRGB9e5(1u).r, 0x1p-24f);
}
} // namespace BlitterConvertTests
