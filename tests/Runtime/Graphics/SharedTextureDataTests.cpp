// Shared texture data: construction and padding, level addressing and its
// bounds, extraction by size with decoding and edge extension, and copies
// into another block.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tests/Runtime/Graphics/TextureDecoderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace SharedTextureDataTests
{
// An RGBA32 block whose level n holds bytes of value n + 1.
struct LevelledBlock : SharedTextureData
{
    // The base allocates one image without filling it, since the loop writes the whole chain. With
    // size 8 and 4 levels that is 256 bytes of 1, 64 of 2, 16 of 3 and 4 of 4, so a single byte
    // tells which level a pixel came from.
    LevelledBlock(int32_t size, int32_t mipCount)
        : SharedTextureData(kMemTexture, size, size, kTexFormatRGBA32, GetMipChainByteSize(size, size, kTexFormatRGBA32, mipCount), 1, mipCount,
                            false, true)
    {
        uint64_t offset = 0;
        for (int32_t mip = 0; mip < mipCount; ++mip)
        {
            // The shift would reach 0 for levels past the last halving, and a level is never
            // smaller than one pixel, hence the lower bound of 1.
            const uint64_t bytes = GetImageByteSize(std::max(size >> mip, 1), std::max(size >> mip, 1), kTexFormatRGBA32);
            std::memset(data.data() + offset, mip + 1, bytes);
            offset += bytes;
        }
    }
};

TEST(SharedTextureData, ConstructionSizesAndPadsTheBytes)
{
    const SharedTextureData empty(kMemTexture);
    EXPECT_EQ(empty.GetRefCount(), 1);
    EXPECT_TRUE(empty.data.empty());
    // None of these counts is negative in a block without a layout, so one sum of 0 stands for
    // four zero fields.
    EXPECT_EQ(empty.width + empty.height + empty.imageCount + empty.mipCount, 0);

    // The expected bytes are image size times image count, plus one pixel of padding for
    // uncompressed formats: 64 + 4 = 68 and 2 * 48 + 3 = 99. Block and crunched formats get none,
    // as in 3 * 16 = 48. Without allocation the layout is set but the data stays empty.
    struct Case
    {
        int32_t format;
        uint64_t imageSize;
        int32_t imageCount;
        bool fill, allocate;
        size_t bytes;
    };
    const Case cases[] = {{kTexFormatRGBA32, 64, 1, true, true, 68},
                          {kTexFormatRGB24, 48, 2, true, true, 99},
                          {kTexFormatDXT5, 16, 3, true, true, 48},
                          {kTexFormatDXT1Crunched, 100, 1, true, true, 100},
                          {kTexFormatRGBA32, 64, 1, true, false, 0}};
    for (const Case& c : cases)
    {
        const SharedTextureData block(kMemTexture, 4, 4, c.format, c.imageSize, c.imageCount, 1, c.fill, c.allocate);
        ASSERT_EQ(block.data.size(), c.bytes) << c.format;
        // The count runs over the whole array, so the padding has to carry the fill value as well
        // as the images.
        const ptrdiff_t filled = std::count(block.data.begin(), block.data.end(), 0xCD);
        EXPECT_EQ(filled, c.fill ? ptrdiff_t(c.bytes) : 0) << c.format;
        EXPECT_EQ(block.GetRefCount(), 1);
    }
}

TEST(SharedTextureData, SameLayoutComparesEveryLayoutField)
{
    const SharedTextureData base(kMemTexture, 8, 4, kTexFormatRGBA32, 128, 1, 1, false, false);
    // The two blocks differ only in whether bytes were allocated, which is not part of the layout.
    EXPECT_TRUE(base.HasSameLayout(SharedTextureData(kMemTexture, 8, 4, kTexFormatRGBA32, 128, 1, 1, false, true)));
    // Each entry departs from the base in one field, in the order width, height, format, image
    // size, image count and level count. Leaving one of them out of the comparison would make its
    // entry pass as equal.
    const SharedTextureData others[] = {
        {kMemTexture, 4, 4, kTexFormatRGBA32, 128, 1, 1, false, false},
        {kMemTexture, 8, 8, kTexFormatRGBA32, 128, 1, 1, false, false},
        {kMemTexture, 8, 4, kTexFormatARGB32, 128, 1, 1, false, false},
        {kMemTexture, 8, 4, kTexFormatRGBA32, 256, 1, 1, false, false},
        {kMemTexture, 8, 4, kTexFormatRGBA32, 128, 2, 1, false, false},
        {kMemTexture, 8, 4, kTexFormatRGBA32, 128, 1, 2, false, false},
    };
    for (const SharedTextureData& other : others)
        EXPECT_FALSE(base.HasSameLayout(other));
}

TEST(SharedTextureData, ImageReferencesOnlyForLevelsInsideTheData)
{
    // Two images of a 4×2 RGB24 chain of 3 levels: 24 + 6 + 3 bytes each.
    SharedTextureData block(kMemTexture, 4, 2, kTexFormatRGB24, 33, 2, 3, false, true);
    // The offset is the image index times 33 plus the levels before the wanted one: image 1, level
    // 2 starts at 33 + 24 + 6 = 63. The cases not found lie one step outside either end of the
    // image and level ranges.
    struct Case
    {
        int32_t image, mip;
        bool found;
        int32_t width, height, rowBytes;
        ptrdiff_t offset;
    };
    const Case cases[] = {{0, 0, true, 4, 2, 12, 0},  {0, 1, true, 2, 1, 6, 24}, {0, 2, true, 1, 1, 3, 30},
                          {1, 2, true, 1, 1, 3, 63},  {2, 0, false, 0, 0, 0, 0}, {-1, 0, false, 0, 0, 0, 0},
                          {0, 3, false, 0, 0, 0, 0},  {0, -1, false, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        ImageReference view;
        ASSERT_EQ(block.GetImageReference(c.image, c.mip, view), c.found) << c.image << "/" << c.mip;
        if (!c.found)
        {
            // The overload that returns a view has no flag to report failure, so null pixels are
            // its sign that the level is not there.
            EXPECT_EQ(block.GetImageReference(c.image, c.mip).GetPixels(), nullptr);
            continue;
        }
        EXPECT_EQ(view.GetWidth(), c.width);
        EXPECT_EQ(view.GetHeight(), c.height);
        EXPECT_EQ(view.GetRowBytes(), c.rowBytes);
        EXPECT_EQ(view.GetPixels() - block.data.data(), c.offset);
    }
    // Data shorter than its layout: the levels past its end are not there.
    block.data.resize(64);
    // Level 1 of image 1 takes bytes 57 to 62 and still fits into 64. Level 2 would need 63 to 65,
    // so a level that is only partly present counts as missing.
    EXPECT_TRUE(block.GetImageReference(1, 1).GetPixels() != nullptr);
    EXPECT_EQ(block.GetImageReference(1, 2).GetPixels(), nullptr);
    // Block formats and empty data give no view.
    const SharedTextureData dxt(kMemTexture, 4, 4, kTexFormatDXT5, 16, 1, 1, true, true);
    const SharedTextureData none(kMemTexture, 4, 4, kTexFormatRGBA32, 64, 1, 1, false, false);
    ImageReference view;
    EXPECT_FALSE(dxt.GetImageReference(0, 0, view));
    EXPECT_FALSE(none.GetImageReference(0, 0, view));
}

TEST(SharedTextureData, ExtractImagePicksTheLevelBySizeAndExtendsUnscaledCopies)
{
    const LevelledBlock block(8, 4);
    struct Case
    {
        int32_t size;
        bool pickBySize;
        uint8_t value;
    };
    // Picking by size matches the destination against the 8, 4, 2, 1 chain: 2 finds level 2 with
    // value 3, 4 finds level 1 with value 2, and 1 finds level 3 with value 4. With picking off,
    // the 2×2 destination is cut from level 0 and holds 1.
    for (const Case& c : {Case{2, true, 3}, Case{4, true, 2}, Case{1, true, 4}, Case{2, false, 1}})
    {
        std::vector<uint8_t> pixels(size_t(c.size) * c.size * 4, 0);
        // The reference points into the vector's storage, so the vector must neither be resized
        // nor go away while the reference is in use.
        ImageReference dst(c.size, c.size, c.size * 4, kTexFormatRGBA32, pixels.data());
        ASSERT_TRUE(block.ExtractImage(dst, kScaleNone, c.pickBySize, 0));
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), c.value), ptrdiff_t(pixels.size())) << c.size;
    }
    // A 2×2 level into 4×4 without scaling: the last column and row repeat outwards.
    SharedTextureData small(kMemTexture, 2, 2, kTexFormatR8, 4, 1, 1, false, true);
    const uint8_t levelPixels[4] = {1, 2, 3, 4};
    std::memcpy(small.data.data(), levelPixels, 4);
    std::vector<uint8_t> pixels(16, 0);
    ImageReference dst(4, 4, 4, kTexFormatR8, pixels.data());
    ASSERT_TRUE(small.ExtractImage(dst, kScaleNone, false, 0));
    // Row 0 is 1, 2 with the 2 repeated, row 1 is 3, 4 with the 4 repeated, and rows 2 and 3 are
    // copies of the already widened row 1.
    const std::vector<uint8_t> extended = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(pixels, extended);
    // Images past the block's count are not there.
    EXPECT_FALSE(small.ExtractImage(dst, kScaleNone, false, 1));
}

// One record per decoder call. It keeps the level's real size beside the size of the decoded
// image, because the two differ when a level does not fill whole blocks.
struct SharedTextureDecodeCall
{
    int32_t width, height, destinationWidth, destinationHeight, destinationFormat;
};
// The decoder is passed as a plain function with no place for user data, so its calls are
// collected in a global that the test clears before use.
std::vector<SharedTextureDecodeCall> gSharedTextureDecodes;

// Pixel (x, y) of the decoded image becomes (x, y, 9, 255).
bool SharedTextureRecordingDecoder(int32_t, int32_t destinationFormat, int32_t width, int32_t height, const uint8_t*,
                                   int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    gSharedTextureDecodes.push_back({width, height, destinationWidth, destinationHeight, destinationFormat});
    for (int32_t y = 0; y < destinationHeight; ++y)
        for (int32_t x = 0; x < destinationWidth; ++x)
        {
            // Rows are as wide as the decoded image, not as the level: for a 5×3 level that is 8
            // pixels or 32 bytes, while the caller's rows are 20 bytes.
            uint8_t* p = destination + (size_t(y) * destinationWidth + x) * 4;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 9, p[3] = 255;
        }
    return true;
}

// DXT1 stores 4×4 blocks, so a 5×3 level takes 2×1 blocks and decodes into an 8×4 image. Only its
// first 5 columns and 3 rows may reach the caller.
TEST(SharedTextureData, CompressedLevelsDecodeIntoWholeBlocksAndCopyTheirRealSize)
{
    SharedTextureData block(kMemTexture, 5, 3, kTexFormatDXT1, GetImageByteSize(5, 3, kTexFormatDXT1), 1, 1, true, true);
    std::vector<uint8_t> pixels(5 * 3 * 4, 0);
    ImageReference dst(5, 3, 20, kTexFormatRGBA32, pixels.data());
    {
        // The decoder is installed for this scope alone, which is why the second extraction
        // further down finds no codec.
        ScopedCompressedTextureDecoder decoder(&SharedTextureRecordingDecoder);
        gSharedTextureDecodes.clear();
        ASSERT_TRUE(block.ExtractImage(dst, kScaleNone, true, 0));
    }
    ASSERT_EQ(gSharedTextureDecodes.size(), 1u);
    const SharedTextureDecodeCall& call = gSharedTextureDecodes[0];
    EXPECT_EQ(call.width, 5);
    EXPECT_EQ(call.height, 3);
    EXPECT_EQ(call.destinationWidth, 8);
    EXPECT_EQ(call.destinationHeight, 4);
    EXPECT_EQ(call.destinationFormat, kTexFormatRGBA32);
    // Pixels hold their own coordinates, so a copy with the wrong row stride shows up at once:
    // pixel (4, 2) must read 4 and 2.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
        {
            const uint8_t* p = pixels.data() + (y * 5 + x) * 4;
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], y);
            EXPECT_EQ(p[2], 9);
        }
    // Without a codec the level does not decode and nothing is written.
    std::vector<uint8_t> untouched(pixels.size(), 0x5A);
    ImageReference other(5, 3, 20, kTexFormatRGBA32, untouched.data());
    EXPECT_FALSE(block.ExtractImage(other, kScaleNone, true, 0));
    // The pattern must survive in the whole destination, so a failed extraction may not leave a
    // partly written image either.
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 0x5A), ptrdiff_t(untouched.size()));
}

TEST(SharedTextureData, ACrunchedBlockThatDoesNotExpandFailsOnce)
{
    // The 200 bytes hold nothing but the fill value, which is no crunched stream, so expanding
    // them has to fail.
    SharedTextureData block(kMemTexture, 8, 8, kTexFormatDXT5Crunched, 200, 1, 1, true, true);
    std::vector<uint8_t> pixels(8 * 8 * 4);
    ImageReference dst(8, 8, 32, kTexFormatRGBA32, pixels.data());
    ScopedLogCapture capture;
    EXPECT_FALSE(block.ExtractImage(dst, kScaleNone, true, 0));
    EXPECT_EQ(capture.CountContaining("Decrunching failed."), 1u);
    // The block keeps its crunched format after the failure, so its format still describes its
    // bytes.
    EXPECT_EQ(block.format, kTexFormatDXT5Crunched);
}

TEST(SharedTextureData, CopyImageToCopiesBlocksOrConvertsTheLevel)
{
    // Block copy of an 8×8 DXT1 image into a 12×12 one: 2 of 3 block columns and rows, the rest zeroed.
    SharedTextureData source(kMemTexture, 8, 8, kTexFormatDXT1, 32, 1, 1, false, true);
    // An 8×8 DXT1 image is 2×2 blocks of 8 bytes, 32 in all; the 12×12 destination has 3×3 blocks,
    // or 72 bytes.
    std::memset(source.data.data(), 0x77, 32);
    SharedTextureData destination(kMemTexture, 12, 12, kTexFormatDXT1, 72, 1, 1, true, true);
    source.CopyImageTo(destination, 0, 0, true, false);
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
        {
            const uint8_t expected = row < 2 && column < 2 ? 0x77 : 0;
            // Blocks lie row by row, 8 bytes apart, and the first byte stands for the block: block
            // (1, 1) starts at 32. The destination began filled with 0xCD, so a 0 shows that the
            // uncovered blocks were cleared and not just skipped.
            EXPECT_EQ(destination.data[size_t(row * 3 + column) * 8], expected) << row << "," << column;
        }
    // Another codec is not copied block by block.
    SharedTextureData otherCodec(kMemTexture, 12, 12, kTexFormatDXT5, 144, 1, 1, true, true);
    source.CopyImageTo(otherCodec, 0, 0, true, false);
    // Nine blocks of 16 bytes make 144, and all of them still hold the fill value: the call leaves
    // the destination alone.
    EXPECT_EQ(std::count(otherCodec.data.begin(), otherCodec.data.end(), 0xCD), 144);

    // Level 1 (2×2) of a 4×4 destination chain takes the source's level of that size.
    const LevelledBlock levelled(8, 4);
    SharedTextureData chain(kMemTexture, 4, 4, kTexFormatRGBA32, GetMipChainByteSize(4, 4, kTexFormatRGBA32, 3), 1, 3,
                            true, true);
    levelled.CopyImageTo(chain, 0, 1, true, false);
    // Level 0 of the 4×4 chain takes 64 bytes, so level 1 is bytes 64 to 79. The value 3 belongs
    // to the source's own 2×2 level, and the untouched bytes 0 and 80 show that the neighbouring
    // levels were not written.
    const uint8_t* level1 = chain.data.data() + 64;
    EXPECT_EQ(std::count(level1, level1 + 16, 3), 16);
    EXPECT_EQ(chain.data[0], 0xCD);
    EXPECT_EQ(chain.data[80], 0xCD);

    // One 8×8 level, left half 0 and right half 200, into 4×4: rescaled when
    // bilinear, else its top-left corner copied.
    SharedTextureData halves(kMemTexture, 8, 8, kTexFormatR8, 64, 1, 1, false, true);
    for (int32_t i = 0; i < 64; ++i)
        halves.data[size_t(i)] = i % 8 < 4 ? 0 : 200;
    // The last pixel of the first row tells the two paths apart: rescaled, column 3 covers source
    // columns 6 and 7 and gives 200; copied, it is source column 3 and gives 0. Column 0 is 0
    // either way.
    for (const auto& [bilinear, right] : {std::pair{true, 200}, std::pair{false, 0}})
    {
        SharedTextureData small(kMemTexture, 4, 4, kTexFormatR8, 16, 1, 1, true, true);
        halves.CopyImageTo(small, 0, 0, true, bilinear);
        EXPECT_EQ(small.data[0], 0) << bilinear;
        EXPECT_EQ(small.data[3], right) << bilinear;
    }
}
} // namespace SharedTextureDataTests
