// Blit dispatch: row copies, clipping of offset blits, bottom-up sources,
// in-place flips, the blitter's format numbering and descriptors.
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace BlitterTests
{
// An RGBA32 image whose pixel (x, y) holds the bytes x, y, tag, 255.
struct TaggedImage
{
    // Pixels name their own origin, so after a blit a test can tell which source pixel landed
    // where. Coordinates are stored in one byte, so they are unique only up to 256 in each
    // direction.
    TaggedImage(int32_t width, int32_t height, uint8_t tag) : bytes(size_t(width) * height * 4)
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = tag, p[3] = 255;
            }
        // The view refers to the storage of bytes, so it is set up after the vector has its final
        // size, and bytes must not be resized later.
        view.Init(width, height, width * 4, kTexFormatRGBA32, bytes.data());
    }
    const uint8_t* At(int32_t x, int32_t y) const { return &bytes[(size_t(y) * view.GetWidth() + x) * 4]; }
    std::vector<uint8_t> bytes;
    ImageReference view;
};

// True when the pixel at (x, y) came from (sx, sy) of the image with this tag. Alpha is not
// compared.
bool PixelIs(const TaggedImage& image, int32_t x, int32_t y, int32_t sx, int32_t sy, uint8_t tag)
{
    const uint8_t* p = image.At(x, y);
    return p[0] == sx && p[1] == sy && p[2] == tag;
}

// Modes 3, 7 and -1 must behave like 0: no scaling, only the overlap is copied. From 4 by 4 into 8
// by 2 that is 4 by 2 pixels, and columns 4 to 7 keep the target's own tag.
TEST(Blitter, ScaleNoneCopiesTheCommonTopLeftArea)
{
    for (int32_t mode : {0, 3, 7, -1})
    {
        TaggedImage src(4, 4, 1), dst(8, 2, 2);
        Blitter::Blit(src.view, dst.view, mode);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_TRUE(x < 4 ? PixelIs(dst, x, y, x, y, 1) : PixelIs(dst, x, y, x, y, 2)) << mode << ": " << x << "," << y;
    }
    // Equal sizes and formats copy rows whatever the mode.
    for (int32_t mode : {0, 1, 2})
    {
        // The images differ only in their tag bytes, so equality afterwards proves that every
        // pixel was overwritten.
        TaggedImage src(3, 3, 5), dst(3, 3, 6);
        Blitter::Blit(src.view, dst.view, mode);
        EXPECT_EQ(src.bytes, dst.bytes) << mode;
    }
}

TEST(Blitter, BlitRectClipsNegativeOffsetsAndOutsideTargets)
{
    TaggedImage src(4, 4, 1), dst(4, 4, 2);
    // Target (x, y) receives source (x + 2, y - 1). Source columns 2 and 3 land in columns 0 and
    // 1, source row 0 lands in row 1, and source row 3 falls off the bottom.
    Blitter::BlitRect(src.view, dst.view, -2, 1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            const bool written = x <= 1 && y >= 1;
            EXPECT_TRUE(written ? PixelIs(dst, x, y, x + 2, y - 1, 1) : PixelIs(dst, x, y, x, y, 2)) << x << "," << y;
        }
    TaggedImage untouched(4, 4, 2), outside(4, 4, 2);
    // Offsets 4 and -4 are the first that miss a 4-pixel target: one starts just past the right
    // edge, the other puts the last source column at -1. All four blits share one target, so a
    // stray write by any of them shows.
    for (const auto& offset : {std::pair{4, 0}, std::pair{-4, 0}, std::pair{0, 9}, std::pair{-100, -100}})
        Blitter::BlitRect(src.view, outside.view, offset.first, offset.second);
    EXPECT_EQ(outside.bytes, untouched.bytes);
}

TEST(Blitter, BottomUpSources)
{
    // With a single row, flipping has nothing to reorder, so both calls must agree.
    TaggedImage src(2, 1, 1), plain(2, 1, 0), flipped(2, 1, 0);
    Blitter::Blit(src.view, plain.view, kScaleNone);
    Blitter::BlitFlipped(src.view, flipped.view, kScaleNone);
    EXPECT_EQ(plain.bytes, flipped.bytes);
    TaggedImage tall(2, 3, 1), target(2, 3, 0);
    // Three rows reverse, so target row 0 holds source row 2 and the other way round.
    Blitter::BlitFlipped(tall.view, target.view, kScaleNone);
    EXPECT_TRUE(PixelIs(target, 1, 0, 1, 2, 1) && PixelIs(target, 1, 2, 1, 0, 1));
    TaggedImage offsetTarget(3, 3, 0);
    // The flip applies to the source rows and the offset to the target, so column 0 stays
    // untouched and target (1, 0) shows source (0, 2).
    Blitter::BlitRectFlipped(tall.view, offsetTarget.view, 1, 0);
    EXPECT_TRUE(PixelIs(offsetTarget, 1, 0, 0, 2, 1) && PixelIs(offsetTarget, 2, 2, 1, 0, 1));
    EXPECT_TRUE(PixelIs(offsetTarget, 0, 1, 0, 1, 0));
}

TEST(Blitter, FlipYSwapsWholeRows)
{
    // An odd height leaves the middle row in place while the outer two trade places.
    TaggedImage three(2, 3, 1);
    Blitter::FlipY(three.view);
    EXPECT_TRUE(PixelIs(three, 1, 0, 1, 2, 1) && PixelIs(three, 1, 1, 1, 1, 1) && PixelIs(three, 0, 2, 0, 0, 1));
    TaggedImage one(3, 1, 1), oneCopy(3, 1, 1);
    Blitter::FlipY(one.view);
    EXPECT_EQ(one.bytes, oneCopy.bytes);
    // RGBAHalf: 8-byte pixels move as a whole.
    std::vector<uint16_t> halves(2 * 2 * 4);
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = uint16_t(i);
    // The 16-byte stride is two 8-byte pixels, or 8 array elements. After the swap, element i of
    // the first row holds i + 8.
    Blitter::FlipY(ImageReference(2, 2, 16, kTexFormatRGBAHalf, halves.data()));
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(halves[i], i + 8);
    // RGB24 rows with padding: the padding stays.
    uint8_t rgb[2 * 8] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xDD, 0xDD};
    // Only the 6 pixel bytes of each 8-byte row may move. Swapping full strides would carry 0xDD
    // into the first row.
    Blitter::FlipY(ImageReference(2, 2, 8, kTexFormatRGB24, rgb));
    const uint8_t expected[] = {7, 8, 9, 10, 11, 12, 0xEE, 0xEE, 1, 2, 3, 4, 5, 6, 0xDD, 0xDD};
    EXPECT_EQ(std::memcmp(rgb, expected, sizeof(rgb)), 0);
}

// Descriptor and index are separate lookups. Formats without a descriptor of their own share the
// Alpha8 object, which is why addresses are compared. Luminance8 shares it too, yet has its own
// index 2.
TEST(Blitter, FormatNumberingAndDescriptors)
{
    const BlitFormatDesc& alpha8 = GetBlitFormatDesc(kTexFormatAlpha8);
    EXPECT_EQ(&GetBlitFormatDesc(kTexFormatDXT1), &alpha8);
    EXPECT_EQ(&GetBlitFormatDesc(kTexFormatLuminance8), &alpha8);
    EXPECT_EQ(&GetBlitFormatDesc(-3), &alpha8);
    EXPECT_EQ(GetBlitFormatDesc(kTexFormatRGBA32).alphaMask, 0xff000000u);
    EXPECT_EQ(GetBlitFormatDesc(kTexFormatARGB32).blueShift, 24u);
    EXPECT_EQ(GetBlitFormatDesc(kTexFormatRGB565).greenMask, 0x7e0u);
    EXPECT_EQ(GetBlitFormatDesc(kTexFormatARGBFloat).bytesPerPixel, 16u);
    EXPECT_EQ(GetBlitFormatDesc(kTexFormatRGBAHalf).kind, uint32_t(kBlitKindHalf));
    EXPECT_EQ(GetBlitFormatDesc(kTexFormatYUY2).bytesPerPixel, 2u);
    EXPECT_EQ(GetBlitFormatDesc(kTexFormatR16).redMask, 0xffffu);
    // Index 0 means that the blitter does not handle the format. YUY2 gets 0 although it has a
    // 2-byte descriptor, and negative or unknown numbers also give 0 instead of failing.
    const int32_t indices[][2] = {{kTexFormatARGB32, 1}, {kTexFormatLuminance8, 2}, {kTexFormatRGBA32, 12},
                                  {kTexFormatR16, 15},   {kTexFormatRGB9e5Float, 24}, {kTexFormatYUY2, 0},
                                  {72, 0},               {999, 0},                  {-5, 0},
                                  {kTexFormatDXT5, 0},   {1003, 0}};
    for (const auto& i : indices)
        EXPECT_EQ(BlitFormatIndex(i[0]), i[1]) << i[0];
    EXPECT_TRUE(IsFloatBlitFormat(kTexFormatRHalf) && IsFloatBlitFormat(kTexFormatRGBFloat) &&
                IsFloatBlitFormat(kTexFormatRGB9e5Float));
    // R16 is as wide as RHalf but holds integers, so size alone does not make a format floating
    // point.
    EXPECT_FALSE(IsFloatBlitFormat(kTexFormatRGBA32) || IsFloatBlitFormat(kTexFormatR16));
}

TEST(Blitter, FirstBlitsFromTwoThreads)
{
    // Each thread builds its own images, so the threads share only the state that the blitter
    // itself keeps.
    auto blitMany = [] {
        for (int i = 0; i < 50; ++i)
        {
            TaggedImage src(4, 4, 1), dst(4, 4, 0);
            Blitter::Blit(src.view, dst.view, kScaleNone);
            EXPECT_EQ(BlitFormatIndex(kTexFormatRGBA32), 12);
        }
    };
    std::thread a(blitMany), b(blitMany);
    // Both threads must be joined before they go out of scope, since destroying a joinable
    // std::thread ends the program.
    a.join();
    b.join();
}
} // namespace BlitterTests
