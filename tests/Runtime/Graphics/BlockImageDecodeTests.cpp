// The block walk: where each block's patch goes and how large it is, the
// word order of 8- and 16-byte blocks, and the refusal of short sources.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/BlockImageDecode.h"
#include "tests/Support/LogCapture.h"

namespace BlockImageDecodeTests
{
// The arguments of one decoder call. The target address is kept as a byte offset so that it can be
// compared with computed numbers, and second tells which of the two recorders ran.
struct BlockPatch
{
    uint64_t word;
    ptrdiff_t offset;
    int32_t pitch, blockWidth, blockHeight, width, height, bytesPerPixel;
    bool second;
    bool operator==(const BlockPatch&) const = default;
};
// Global because the codec holds plain function pointers, which cannot carry test state. A test
// clears the list and sets the base before a walk whose records it reads.
std::vector<BlockPatch> gBlockPatches;
const uint8_t* gBlockDestinationBase = nullptr;

// Records the call and writes no pixels, so the destination stays as the test filled it.
void RecordFirstWord(uint64_t word, uint8_t* at, int32_t pitch, int32_t bw, int32_t bh, int32_t w, int32_t h, int32_t bpp)
{
    gBlockPatches.push_back({word, at - gBlockDestinationBase, pitch, bw, bh, w, h, bpp, false});
}

void RecordSecondWord(uint64_t word, uint8_t* at, int32_t pitch, int32_t bw, int32_t bh, int32_t w, int32_t h, int32_t bpp)
{
    gBlockPatches.push_back({word, at - gBlockDestinationBase, pitch, bw, bh, w, h, bpp, true});
}

// Each fetch function is paired with the decoder that follows it, and the last value is the block
// size in bytes. The 8-byte codec records one patch per block, the 16-byte one records two.
const BlockCodec kRecording8{&FetchFirstWordOf8ByteBlock, &RecordFirstWord, &FetchSecondWordOf8ByteBlock,
                             &DecodeNoBlockWord, 8};
const BlockCodec kRecording16{&FetchFirstWordOf16ByteBlock, &RecordFirstWord, &FetchSecondWordOf16ByteBlock,
                              &RecordSecondWord, 16};

TEST(BlockImageDecode, PatchesAreClippedAndHalvedToTheDestination)
{
    struct Patch
    {
        // Position and size are in destination pixels, not source pixels.
        int32_t x, y, w, h;
    };
    struct Case
    {
        int32_t width, height, destinationWidth, destinationHeight;
        bool sixteenBit;
        std::vector<Patch> patches;
    };
    // A 6 by 6 image has 2 by 2 blocks, and the second in a row has 6 - 4 = 2 pixels left. When 16
    // by 16 goes into 8 by 8, each block covers only 2 by 2 target pixels. A height of 0 has no
    // blocks, yet the walk still succeeds.
    const Case cases[] = {
        {6, 6, 6, 6, false, {{0, 0, 4, 4}, {4, 0, 2, 4}, {0, 4, 4, 2}, {4, 4, 2, 2}}},
        {4, 2, 4, 2, false, {{0, 0, 4, 2}}},
        {8, 4, 8, 4, true, {{0, 0, 4, 4}, {4, 0, 4, 4}}},
        {16, 16, 8, 8, false, {{0, 0, 2, 2}, {2, 0, 2, 2}, {4, 0, 2, 2}, {6, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 2, 2},
                               {4, 2, 2, 2}, {6, 2, 2, 2}, {0, 4, 2, 2}, {2, 4, 2, 2}, {4, 4, 2, 2}, {6, 4, 2, 2},
                               {0, 6, 2, 2}, {2, 6, 2, 2}, {4, 6, 2, 2}, {6, 6, 2, 2}}},
        // Half resolution into an odd destination clips the last patches to 1.
        {8, 8, 3, 3, false, {{0, 0, 2, 2}, {2, 0, 1, 2}, {0, 2, 2, 1}, {2, 2, 1, 1}}},
        {4, 0, 4, 4, false, {}},
    };
    for (const Case& c : cases)
    {
        const int32_t bpp = c.sixteenBit ? 2 : 4;
        std::vector<uint8_t> source(256);
        // Every source byte equals its index, so a fetched word reveals which bytes it came from
        // and in what order.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i);
        std::vector<uint8_t> destination(size_t(c.destinationWidth) * c.destinationHeight * bpp);
        gBlockDestinationBase = destination.data();
        gBlockPatches.clear();
        const auto walk = c.sixteenBit ? &DecodeBlockImage16 : &DecodeBlockImage32;
        EXPECT_TRUE(walk(kRecording8, destination.data(), source.data(), source.size(), c.width, c.height,
                         c.destinationWidth, c.destinationHeight));
        ASSERT_EQ(gBlockPatches.size(), c.patches.size()) << c.width << "x" << c.height;
        for (size_t k = 0; k < c.patches.size(); ++k)
        {
            const Patch& p = c.patches[k];
            // Block k starts at byte 8 * k and is read with its first byte highest, so block 1 is
            // 0x08090A0B0C0D0E0F. The largest byte here is 127 at block 15, so the sum never
            // carries between bytes.
            const uint64_t word = 0x0001020304050607ull + 0x0808080808080808ull * k;
            // The third patch of the 6 by 6 case lies at (0, 4): 4 * 6 * 4 = 96 bytes in, with a
            // pitch of 24. The block size stays 4 by 4 even when the patch is halved or clipped.
            const BlockPatch expected{word, ptrdiff_t((p.y * c.destinationWidth + p.x) * bpp), c.destinationWidth * bpp,
                                      4, 4, p.w, p.h, bpp, false};
            EXPECT_EQ(gBlockPatches[k], expected) << c.width << "x" << c.height << " block " << k;
        }
    }
}

TEST(BlockImageDecode, SixteenByteBlocksFetchTwoBigEndianWords)
{
    std::vector<uint8_t> source(3 * 16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i);
    std::vector<uint8_t> destination(12 * 4 * 4);
    gBlockDestinationBase = destination.data();
    gBlockPatches.clear();
    ASSERT_TRUE(DecodeBlockImage32(kRecording16, destination.data(), source.data(), source.size(), 12, 4, 12, 4));
    // Three blocks give six records, with the first and second word of each block next to each
    // other at 2k and 2k + 1.
    ASSERT_EQ(gBlockPatches.size(), 6u);
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(gBlockPatches[2 * k].word, 0x0001020304050607ull + 0x1010101010101010ull * k) << k;
        EXPECT_EQ(gBlockPatches[2 * k + 1].word, 0x08090A0B0C0D0E0Full + 0x1010101010101010ull * k) << k;
        EXPECT_TRUE(gBlockPatches[2 * k + 1].second);
        // Both decoders write at the block's place.
        EXPECT_EQ(gBlockPatches[2 * k].offset, ptrdiff_t(16 * k));
        EXPECT_EQ(gBlockPatches[2 * k + 1].offset, ptrdiff_t(16 * k));
    }
}

TEST(BlockImageDecode, ShortSourcesAreRefusedWithOneError)
{
    struct Case
    {
        const BlockCodec* codec;
        int32_t width, height;
        size_t bytes;
    };
    // 6×6 has 2×2 blocks: 32 bytes of 8-byte blocks, 64 of 16-byte ones.
    const Case cases[] = {{&kRecording8, 6, 6, 31}, {&kRecording16, 6, 6, 63}, {&kRecording8, 4, 4, 0}};
    for (const Case& c : cases)
    {
        // The buffer really holds 64 bytes; only the length passed to the walk is short.
        std::vector<uint8_t> source(64, 0xAB);
        std::vector<uint8_t> destination(6 * 6 * 4, 0x5A);
        gBlockDestinationBase = destination.data();
        gBlockPatches.clear();
        ScopedLogCapture capture;
        EXPECT_FALSE(DecodeBlockImage32(*c.codec, destination.data(), source.data(), c.bytes, c.width, c.height, 6, 6));
        // The size is checked before the first decoder call. With 31 bytes three whole blocks
        // would fit, yet none is decoded.
        EXPECT_TRUE(gBlockPatches.empty());
        ASSERT_EQ(capture.Count(), 1u) << c.bytes;
        EXPECT_NE(capture.Entry(0).message.find("too short"), std::string::npos);
        EXPECT_EQ(std::count(destination.begin(), destination.end(), 0x5A), ptrdiff_t(destination.size()));
    }
    // Exactly enough is accepted.
    std::vector<uint8_t> source(32), destination(6 * 6 * 4);
    // The previous base belonged to a vector that no longer exists, and the recorder subtracts it
    // from the new addresses, so it must be set again.
    gBlockDestinationBase = destination.data();
    EXPECT_TRUE(DecodeBlockImage32(kRecording8, destination.data(), source.data(), 32, 6, 6, 6, 6));
}
} // namespace BlockImageDecodeTests
