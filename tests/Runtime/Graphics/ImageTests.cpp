// Image views and owned images: the addressability rule, clipping, allocation
// and reshaping, whole-image sizes, padded block copies, edge extension and
// the decode values, and the mip-chain builder's input check.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/ImageMipChain.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tests/Support/LogCapture.h"

namespace ImageTests
{
TEST(ImageReference, ViewsOfUnaddressableImagesHaveNoPixels)
{
    uint8_t storage[64] = {};
    struct Case
    {
        int32_t width, height, format;
        bool hasPixels;
    };
    // Storage is passed in every case, so a null result comes from the size or the format alone. A
    // packed format such as ARGB1555 still counts as addressable, while a block format such as
    // DXT1 does not.
    const Case cases[] = {{2, 2, kTexFormatRGBA32, true},  {2, 2, kTexFormatLuminance8, false},
                          {0, 2, kTexFormatRGBA32, false}, {2, -1, kTexFormatRGBA32, false},
                          {4, 4, kTexFormatDXT1, false},   {2, 2, kTexFormatARGB1555, true},
                          {2, 2, kTexFormatYUY2, true},    {2, 2, 0, false}};
    for (const Case& c : cases)
    {
        const ImageReference view(c.width, c.height, 16, c.format, storage);
        EXPECT_EQ(view.GetPixels() != nullptr, c.hasPixels) << c.format << " " << c.width << "x" << c.height;
    }
}

TEST(ImageReference, SubRectClipsToTheImage)
{
    std::vector<uint8_t> storage(8 * 4 * 4);
    const ImageReference image(8, 4, 32, kTexFormatRGBA32, storage.data());
    struct Case
    {
        int32_t x, y, w, h;
        int32_t width, height;
        ptrdiff_t offset; // -1: no pixels
    };
    // A negative origin moves to 0 without shrinking the size: x = -3 with width 5 stays 5 wide.
    // Past the far edge the size is cut, so 5 x 5 at (6, 2) becomes 2 x 2 at byte 2 * 32 + 6 * 4 =
    // 88. An origin beyond an edge empties that axis only, and the view has no pixels.
    const Case cases[] = {{1, 1, 2, 2, 2, 2, 32 + 4},  {-3, 0, 5, 2, 5, 2, 0},  {6, 2, 5, 5, 2, 2, 64 + 24},
                          {9, 0, 2, 2, 0, 2, -1},      {0, 4, 2, 2, 2, 0, -1},  {-10, -10, 3, 3, 3, 3, 0}};
    for (const Case& c : cases)
    {
        const ImageReference sub = image.SubRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(sub.GetWidth(), c.width) << c.x << "," << c.y;
        EXPECT_EQ(sub.GetHeight(), c.height) << c.x << "," << c.y;
        // A sub-rectangle keeps the row pitch of the whole image, because its rows still lie that
        // far apart in the shared storage.
        EXPECT_EQ(sub.GetRowBytes(), 32);
        EXPECT_EQ(sub.GetPixels(), c.offset < 0 ? nullptr : storage.data() + c.offset) << c.x << "," << c.y;
    }
    // A view without pixels gives an empty sub-rectangle, even where the requested area would fit.
    const ImageReference none = ImageReference(2, 2, 8, kTexFormatLuminance8, storage.data()).SubRect(0, 0, 1, 1);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetPixels(), nullptr);
}

TEST(Image, PixelsAreAlignedAndReshapeKeepsALargeEnoughBuffer)
{
    Image image(5, 3, kTexFormatRGB24);
    ASSERT_NE(image.GetPixels(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetPixels()) % 16, 0u);
    EXPECT_EQ(image.GetLabel().identifier, 111);
    // Rows are packed without padding: 5 pixels of 3 bytes give 15, so only the start of the
    // buffer is aligned, not each row.
    EXPECT_EQ(image.GetRowBytes(), 15);
    uint8_t* original = image.GetPixels();
    // With the last argument false a smaller image reuses the buffer: 27 bytes fit into the 45
    // already there, and only the pitch changes.
    image.Reshape(3, 3, kTexFormatRGB24, false);
    EXPECT_EQ(image.GetPixels(), original);
    EXPECT_EQ(image.GetRowBytes(), 9);
    image.Reshape(3, 3, kTexFormatRGB24, true); // same byte count
    EXPECT_EQ(image.GetPixels(), original);
    // Here the byte count does change, from 27 to 12, with the last argument true. The address may
    // then differ, so only the presence of pixels is checked.
    image.Reshape(2, 2, kTexFormatRGB24, true);
    EXPECT_NE(image.GetPixels(), nullptr);
    image.Reshape(64, 64, kTexFormatRGBAFloat, false);
    ASSERT_NE(image.GetPixels(), nullptr);
    // Writes every byte the image reports, so a buffer smaller than GetByteCount would be overrun
    // here.
    std::memset(image.GetPixels(), 0xAB, size_t(image.GetByteCount()));
    image.Reshape(4, 4, kTexFormatLuminance8, false);
    EXPECT_EQ(image.GetPixels(), nullptr);
    // A row too wide for a 32-bit pitch is no image (the pitch would wrap).
    const Image tooWide(INT32_MAX / 8, 1, kTexFormatRGBAFloat);
    // 268435455 pixels of 16 bytes need 4294967280 bytes per row, which as a signed 32-bit value
    // would be -16.
    EXPECT_EQ(tooWide.GetPixels(), nullptr);
    const Image empty;
    EXPECT_EQ(empty.GetPixels(), nullptr);
    EXPECT_EQ(empty.GetLabel().identifier, 111);
}

TEST(Image, ReshapeAndConvertFromThemselves)
{
    Image image(2, 2, kTexFormatRGBA32);
    for (int i = 0; i < 16; ++i)
        image.GetPixels()[i] = uint8_t(i);
    uint8_t* before = image.GetPixels();
    // Source and destination are one object, so the buffer must not be released or overwritten
    // before it has been read.
    image.Reshape(image, false);
    EXPECT_EQ(image.GetPixels(), before);
    EXPECT_EQ(image.GetPixels()[5], 5);
    // Same format and size: the call does nothing at all.
    image.ConvertAndResize(2, 2, kTexFormatRGBA32, kScaleNone);
    EXPECT_EQ(image.GetPixels(), before);
    // A new size in the same format from itself: a fresh buffer with the common area copied.
    image.ConvertAndResize(image, 1, 2, kTexFormatRGBA32, kScaleNone);
    ASSERT_NE(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetWidth(), 1);
    EXPECT_EQ(image.GetRowBytes(), 4);
    // The left pixel of each old row: bytes 0 to 3, then 8 to 11, since the old pitch was 8 and
    // the new one is 4.
    const uint8_t expected[] = {0, 1, 2, 3, 8, 9, 10, 11};
    EXPECT_EQ(std::memcmp(image.GetPixels(), expected, 8), 0);
    Image copy;
    copy.Reshape(image, false);
    ASSERT_NE(copy.GetPixels(), nullptr);
    EXPECT_EQ(std::memcmp(copy.GetPixels(), expected, 8), 0);
}

TEST(ImageSizes, LevelCountsAndByteSizes)
{
    // The larger side decides: 256 halves eight times to reach 1, which makes nine levels. With no
    // size at all there are no levels.
    EXPECT_EQ(GetMipLevelCount(256, 64, 1), 9);
    EXPECT_EQ(GetMipLevelCount(1, 1, 1), 1);
    EXPECT_EQ(GetMipLevelCount(0, 0, 0), 0);
    struct Case
    {
        int32_t width, height, format;
        uint64_t bytes;
    };
    // Block formats round up to whole blocks: 5 x 5 DXT5 takes 2 x 2 blocks of 16 bytes, so 64.
    // The PVRTC rows show a minimum of 32 bytes even at 4 x 4. Unknown formats give 0. The last
    // row, 16384 * 16384 * 16, is exactly 2 to the power 32 and would become 0 in 32 bits.
    const Case cases[] = {
        {1, 1, kTexFormatDXT1, 8},          {5, 5, kTexFormatDXT5, 64},         {4, 4, kTexFormatPVRTC_RGB2, 32},
        {4, 4, kTexFormatPVRTC_RGBA4, 32},  {0, 4, kTexFormatRGBA32, 0},        {5, 5, kTexFormatASTC_5x5, 16},
        {13, 13, kTexFormatASTC_HDR_12x12, 64}, {6, 6, kTexFormatETC_RGB4, 32}, {3, 2, kTexFormatYUY2, 12},
        {4, 4, kTexFormatDXT5Crunched, 0},  {4, 4, kTexFormatLegacyASTC_4x4, 0}, {3, 2, kTexFormatRGB24, 18},
        {3, 2, kTexFormatARGB1555, 12},     {4, 4, -1, 0},                      {4, 4, 5000, 0},
        {16384, 16384, kTexFormatRGBAFloat, uint64_t(4) << 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetImageByteSize(c.width, c.height, c.format), c.bytes) << c.format << " " << c.width;
    // The levels are 4 x 1, 2 x 1 and 1 x 1, so 16 + 8 + 4 bytes; a side that has reached 1 stays
    // there.
    EXPECT_EQ(GetMipChainByteSize(4, 1, kTexFormatRGBA32, 3), 28u);
    EXPECT_EQ(GetMipChainByteSize(0, 4, kTexFormatRGBA32, 3), 0u);
    EXPECT_EQ(GetFullMipChainByteSize(4, 2, kTexFormatRGBA32), 32u + 8 + 4);
    // Formats without a wider block answer 4, and so does an invalid number such as -7, so a
    // caller never gets a zero to divide by.
    const int32_t widths[][2] = {{kTexFormatASTC_5x5, 5}, {kTexFormatASTC_12x12, 12}, {kTexFormatASTC_HDR_4x4 + 2, 6},
                                 {kTexFormatASTC_4x4, 4}, {kTexFormatASTC_HDR_4x4, 4}, {kTexFormatRGBA32, 4}, {-7, 4}};
    for (const auto& w : widths)
        EXPECT_EQ(GetBlockWidthInPixels(w[0]), w[1]) << w[0];
}

TEST(ImageSizes, PaddedBlockCopyWithAndWithoutClearing)
{
    // 4×8 DXT1 (one block column, two block rows) into 12×12 (three by three).
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    for (bool clear : {false, true})
    {
        // Filled with a marker so that padding left alone (0xEE) can be told from padding that was
        // cleared (0).
        std::vector<uint8_t> destination(3 * 3 * 8, 0xEE);
        CopyBlockImagePadded(kTexFormatDXT1, source.data(), 4, 8, destination.data(), 12, 12, clear);
        EXPECT_EQ(std::memcmp(destination.data(), source.data(), 8), 0);
        // A destination row holds three blocks of 8 bytes, so the second source block moves from
        // byte 8 to byte 24.
        EXPECT_EQ(std::memcmp(destination.data() + 24, source.data() + 8, 8), 0);
        const uint8_t padding = clear ? 0 : 0xEE;
        // Bytes 8 and 47 lie to the right of the copied blocks, at the first padding byte of the
        // first row and the last one of the second.
        EXPECT_EQ(destination[8], padding);
        EXPECT_EQ(destination[47], padding);
        EXPECT_EQ(destination[48], padding); // third block row
        EXPECT_EQ(destination[71], padding);
    }
}

TEST(ImageSizes, ExtendImageEdgesRepeatsTheLastValidColumnAndRow)
{
    uint8_t pixels[4 * 3] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    // Only the top left 2 x 2 pixels are valid. The last row repeats the second one together with
    // its extended columns, so its corner is 4 as well.
    ExtendImageEdges(ImageReference(4, 3, 4, kTexFormatAlpha8, pixels), 2, 2);
    const uint8_t expected[] = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(std::memcmp(pixels, expected, sizeof(expected)), 0);
}

TEST(TextureDecodeValues, BothFunctionsAsTables)
{
    struct Case
    {
        int32_t mode;
        bool linear;
        DecodeValues values;
    };
    // The linear flag raises a scale to the power 2.2: 2 becomes about 4.59 in mode 7, and 5
    // becomes about 34.49 in mode 9. Modes 0 and 12 leave the value unscaled.
    const Case hdr[] = {{2, false, {5, 1, 0, 1}},      {9, true, {34.493244f, 2.2f, 0, 1}}, {1, false, {2, 1, 0, 0}},
                        {7, true, {4.5947938f, 1, 0, 0}}, {4, true, {2, 1, -1, 0}},         {0, true, {1, 1, 0, 0}},
                        {12, false, {1, 1, 0, 0}}};
    for (const Case& c : hdr)
        EXPECT_EQ(GetTextureHDRDecodeValues(c.mode, c.linear), c.values) << c.mode << c.linear;
    EXPECT_EQ(GetTextureHDRDecodeValues(5, true)[0], 34.493244f);
    struct IntensityCase
    {
        int32_t mode;
        bool decodeLinear;
        int32_t colorSpace;
        float intensity;
        DecodeValues values;
    };
    // Mode 0 in colour space 1 converts the intensity from sRGB, and 0.02 falls on the straight
    // part that divides by 12.92. In mode 1 the scale is simply 2 * 0.75 = 1.5. In mode 7 with
    // linear decoding, 0.5 is converted too and cancels the factor: (2 * 0.5) to the power 2.2 is
    // 1. Modes 3 and 4 ignore the intensity.
    const IntensityCase intensity[] = {
        {0, false, 0, 0.5f, {0.5f, 1, 0, 0}},
        {0, false, 1, 1.0f, {1, 1, 0, 0}},
        {0, false, 1, 0.02f, {0.02f / 12.92f, 1, 0, 0}},
        {1, false, 1, 0.75f, {1.5f, 1, 0, 0}},
        {7, true, 1, 0.5f, {1, 1, 0, 0}},
        {2, true, 1, 1.0f, {34.493244f, 2.2f, 0, 1}},
        {5, false, 0, 2.0f, {10, 1, 0, 1}},
        {4, false, 0, 3.0f, {2, 1, -1, 0}},
        {3, true, 1, 3.0f, {1, 1, 0, 0}},
    };
    for (const IntensityCase& c : intensity)
        EXPECT_EQ(GetDecodeValuesWithIntensity(c.mode, c.decodeLinear, c.colorSpace, c.intensity), c.values) << c.mode;
}
} // namespace ImageTests

namespace ImageTests
{
TEST(ImageMipChain, ZeroSizesWarnAndWriteNothing)
{
    uint8_t pixels[16] = {};
    // One side is zero at a time, so each must be enough by itself to trigger the warning.
    for (const auto& size : {std::pair{0, 4}, std::pair{4, 0}})
    {
        // A new capture per pass keeps the expected count at one. Three levels are asked for,
        // because a single level would have nothing to build.
        ScopedLogCapture capture;
        BuildMipChain(pixels, size.first, size.second, 1, 3, kTexFormatRGBA32);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Invalid width (" + std::to_string(size.first) + ") or height (" +
                                                std::to_string(size.second) + ") used for creating mipmaps.");
        EXPECT_EQ(capture.Entry(0).file, "Runtime/Graphics/Image");
    }
    // A single level has nothing to build and logs nothing.
    ScopedLogCapture quiet;
    BuildMipChain(pixels, 2, 2, 1, 1, kTexFormatRGBA32);
    EXPECT_EQ(quiet.Count(), 0u);
}
} // namespace ImageTests
