// ETC1, ETC2 and EAC blocks made by hand, against pixels worked out from the
// published modifier tables, and the routing by source and destination.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/ETCDecoder.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tests/Support/LogCapture.h"

namespace ETCDecoderTests
{
using Pixel = std::array<int, 4>;
// Differs from 0 and 255, so even a stray black or fully opaque pixel changes the fill.
constexpr uint8_t kUntouched = 0xAB;
constexpr size_t kGuardBytes = 16;

std::vector<uint8_t> BlockBytes(std::initializer_list<uint64_t> words)
{
    std::vector<uint8_t> bytes;
    // Writes the most significant byte first, the order in which ETC blocks are stored, so a
    // constant reads like the block: 0x8246... starts with the bytes 0x82, 0x46.
    for (uint64_t word : words)
        for (int32_t shift = 56; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(word >> shift));
    return bytes;
}

// An alpha or single-channel block; indices given row-major for reading.
uint64_t EacWord(uint32_t base, uint32_t multiplier, uint32_t table, const std::array<int, 16>& rowMajorIndices)
{
    // The fields are not masked: multiplier and table must stay below 16 and indices below 8, or
    // they would spill into their neighbours.
    uint64_t word = uint64_t(base) << 56 | uint64_t(multiplier) << 52 | uint64_t(table) << 48;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            word |= uint64_t(rowMajorIndices[4 * y + x]) << (45 - 3 * (4 * x + y));
    return word;
}

struct Decoded
{
    bool ok;
    std::vector<uint8_t> bytes; // the destination, then a guard that must stay untouched
    int32_t width, bytesPerPixel;

    // Channels the layout does not have stay 0, so a two-byte pixel compares as {r, g, 0, 0}.
    Pixel At(int32_t x, int32_t y) const
    {
        Pixel p{};
        for (int32_t c = 0; c < bytesPerPixel; ++c)
            p[c] = bytes[(y * width + x) * bytesPerPixel + c];
        return p;
    }
    // For two-byte layouts only. The word is read in the machine's own byte order, and memcpy
    // avoids any demand on alignment.
    uint16_t WordAt(int32_t x, int32_t y) const
    {
        uint16_t word;
        std::memcpy(&word, &bytes[(y * width + x) * 2], 2);
        return word;
    }
    bool GuardUntouched() const
    {
        for (size_t i = bytes.size() - kGuardBytes; i < bytes.size(); ++i)
            if (bytes[i] != kUntouched)
                return false;
        return true;
    }
};

// Width and height describe the compressed image, and the destination size may be smaller. The
// buffer has exactly the room the destination needs before the guard, so one byte too many already
// shows up there.
Decoded Decode(int32_t source, int32_t destination, int32_t width, int32_t height, const std::vector<uint8_t>& blocks,
               int32_t destinationWidth, int32_t destinationHeight, int32_t bytesPerPixel)
{
    Decoded out{false, std::vector<uint8_t>(size_t(destinationWidth) * destinationHeight * bytesPerPixel + kGuardBytes, kUntouched),
                destinationWidth, bytesPerPixel};
    out.ok = DecodeETCTextureData(source, destination, width, height, blocks.data(), blocks.size(), destinationWidth,
                                  destinationHeight, out.bytes.data());
    return out;
}

// Individual: bases (8, 4, 10) | (2, 6, 0) side by side, tables 1 and 3;
// (1, 0) takes +17, (3, 3) takes -42.
constexpr uint64_t kIndividual = 0x8246A02C80008010ull;
// The same with the halves one above the other.
constexpr uint64_t kIndividualFlipped = 0x8246A02D80008010ull;
// Differential: base (16, 8, 20), deltas (+1, -1, 0), tables 0 and 7.
constexpr uint64_t kDifferential = 0x8147A01E00000000ull;
// T: colours (13, 2, 5) and (8, 4, 12), distance 5 (32); row 0 indices 0-3.
constexpr uint64_t kTMode = 0xF92584CB11001010ull;
// H: colours (9, 7, 11) and (2, 12, 5), distance 4 + (first >= second) = 5 (32).
constexpr uint64_t kHMode = 0x4BF9962E11001010ull;
// Planar: origin (32, 64, 28), horizontal (40, 0, 63), vertical (0, 127, 28).
constexpr uint64_t kPlanar = 0x4100FA5201F81FDCull;

TEST(ETCDecoder, ColourBlockModesDecodeToThePublishedValues)
{
    struct Case
    {
        const char* mode;
        // Which 5-bit base plus delta leaves the range 0 to 31 selects the ETC2 mode: red for T
        // (31 + 1), green for H (31 + 1), blue for planar (31 + 2). The differential block stays
        // in range with 17, 7 and 20.
        uint64_t word;
        std::vector<std::pair<std::array<int, 2>, Pixel>> pixels;
    };
    // In the individual block, base 8 widens to 136 and table 1 adds 5, giving 141; at (3, 3) red
    // is 34 - 42 and clamps to 0. Flipping moves the second base from the right half to the lower
    // one. In the planar block, red 32 and 40 widen to 130 and 162, so (3, 0) gets (3 x 32 + 4 x
    // 130 + 2) / 4 = 154.
    const Case cases[] = {
        {"individual", kIndividual,
         {{{0, 0}, {141, 73, 175, 255}}, {{1, 0}, {153, 85, 187, 255}}, {{2, 0}, {47, 115, 13, 255}}, {{3, 3}, {0, 60, 0, 255}}}},
        {"individual flipped", kIndividualFlipped,
         {{{2, 0}, {141, 73, 175, 255}}, {{0, 2}, {47, 115, 13, 255}}, {{3, 3}, {0, 60, 0, 255}}}},
        {"differential", kDifferential, {{{0, 0}, {134, 68, 167, 255}}, {{1, 3}, {134, 68, 167, 255}}, {{2, 0}, {187, 104, 212, 255}}}},
        {"T", kTMode,
         {{{0, 0}, {221, 34, 85, 255}}, {{1, 0}, {168, 100, 236, 255}}, {{2, 0}, {136, 68, 204, 255}}, {{3, 0}, {104, 36, 172, 255}}}},
        {"H", kHMode,
         {{{0, 0}, {185, 151, 219, 255}}, {{1, 0}, {121, 87, 155, 255}}, {{2, 0}, {66, 236, 117, 255}}, {{3, 0}, {2, 172, 53, 255}}}},
        {"planar", kPlanar,
         {{{0, 0}, {130, 129, 113, 255}}, {{3, 0}, {154, 32, 220, 255}}, {{0, 3}, {33, 224, 113, 255}}, {{3, 3}, {57, 127, 220, 255}}}},
    };
    for (const Case& c : cases)
        for (int32_t format : {int32_t(kTexFormatETC_RGB4), int32_t(kTexFormatETC2_RGB)})
        {
            // ETC1 blocks never overflow, so only the ETC2 format's modes apply to both alike.
            const Decoded d = Decode(format, kTexFormatRGBA32, 4, 4, BlockBytes({c.word}), 4, 4, 4);
            ASSERT_TRUE(d.ok) << c.mode;
            for (const auto& [at, expected] : c.pixels)
                EXPECT_EQ(d.At(at[0], at[1]), expected) << c.mode << " format " << format << " at " << at[0] << "," << at[1];
            EXPECT_TRUE(d.GuardUntouched()) << c.mode;
        }
}

TEST(ETCDecoder, SixteenBitLayoutsPackTheChannels)
{
    const Decoded rgb565 = Decode(kTexFormatETC2_RGB, kTexFormatRGB565, 4, 4, BlockBytes({kIndividual}), 4, 4, 2);
    ASSERT_TRUE(rgb565.ok);
    // (141, 73, 175): 136 << 8 | (73 / 4) << 5 | 175 >> 3.
    EXPECT_EQ(rgb565.WordAt(0, 0), 0x8A55);
    EXPECT_TRUE(rgb565.GuardUntouched());

    // Alpha 0x40 over the individual block's colours.
    const uint64_t alpha = EacWord(0x40, 0, 0, {});
    // The alpha block comes before the colour block, so one tile takes 16 bytes. With multiplier 0
    // each pixel has the alpha base, 0x40.
    const Decoded rgba4444 = Decode(kTexFormatETC2_RGBA8, kTexFormatRGBA4444, 4, 4, BlockBytes({alpha, kIndividual}), 4, 4, 2);
    ASSERT_TRUE(rgba4444.ok);
    // Each channel keeps its upper four bits, red highest and alpha lowest: 141, 73, 175 and 64
    // give 8, 4, A and 4.
    EXPECT_EQ(rgba4444.WordAt(0, 0), 0x84A4);
    const Decoded rgba32 = Decode(kTexFormatETC2_RGBA8, kTexFormatRGBA32, 4, 4, BlockBytes({alpha, kIndividual}), 4, 4, 4);
    ASSERT_TRUE(rgba32.ok);
    EXPECT_EQ(rgba32.At(1, 0), (Pixel{153, 85, 187, 0x40}));
    EXPECT_EQ(rgba32.At(3, 3), (Pixel{0, 60, 0, 0x40}));
}

TEST(ETCDecoder, PunchThroughAlpha)
{
    // Opaque flag set: the differential block as it is, alpha 255 everywhere
    // (every index 2 here, which would be transparent otherwise).
    const Decoded opaque = Decode(kTexFormatETC2_RGBA1, kTexFormatRGBA32, 4, 4, BlockBytes({0x8147A01EFFFF0000ull}), 4, 4, 4);
    // Index 2 subtracts the small modifier: 132 - 2 = 130 in the left half, 140 - 47 = 93 in the
    // right.
    ASSERT_TRUE(opaque.ok);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(opaque.At(x, y), x < 2 ? (Pixel{130, 64, 163, 255}) : (Pixel{93, 10, 118, 255})) << x << "," << y;

    // Flag clear: index 0 keeps the base colour, 2 is transparent black, 1 and 3 as usual.
    const Decoded clear = Decode(kTexFormatETC2_RGBA1, kTexFormatRGBA32, 4, 4, BlockBytes({0x8147A01C10101100ull}), 4, 4, 4);
    ASSERT_TRUE(clear.ok);
    // Index 0 adds nothing when the flag is clear, so the widened base 132 appears instead of 134.
    // Index 1 still adds 183, giving 255 after clamping and 57 + 183 = 240. Index 3 subtracts 183
    // and ends at black, which stays opaque, unlike the transparent black of index 2.
    EXPECT_EQ(clear.At(0, 0), (Pixel{132, 66, 165, 255}));
    EXPECT_EQ(clear.At(1, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(clear.At(2, 0), (Pixel{255, 240, 255, 255}));
    EXPECT_EQ(clear.At(3, 0), (Pixel{0, 0, 0, 255}));
    const Decoded clear4444 = Decode(kTexFormatETC2_RGBA1, kTexFormatRGBA4444, 4, 4, BlockBytes({0x8147A01C10101100ull}), 4, 4, 2);
    ASSERT_TRUE(clear4444.ok);
    EXPECT_EQ(clear4444.WordAt(0, 0), 0x84AF);
    EXPECT_EQ(clear4444.WordAt(1, 0), 0x0000);

    // T mode with the flag clear: index 2 is transparent, the others opaque paint colours.
    const Decoded tMode = Decode(kTexFormatETC2_RGBA1, kTexFormatRGBA32, 4, 4, BlockBytes({kTMode & ~(1ull << 33)}), 4, 4, 4);
    // Bit 33 is the opaque flag in this format, so clearing it changes only how index 2 is
    // treated. The remaining bits still select T mode and the same paint colours.
    ASSERT_TRUE(tMode.ok);
    EXPECT_EQ(tMode.At(0, 0), (Pixel{221, 34, 85, 255}));
    EXPECT_EQ(tMode.At(2, 0), (Pixel{0, 0, 0, 0}));
}

TEST(ETCDecoder, SingleChannelBlocksClampAndFillTheirLayouts)
{
    // Index 7 is the largest step up in the tables used here and index 3 the largest step down, so
    // the two pixels cover both ends of the range.
    std::array<int, 16> indices{};
    indices.fill(7);
    indices[1] = 3; // (1, 0)
    struct Case
    {
        uint32_t base, multiplier, table;
        int expectedFirst, expectedSecond; // (0, 0) with index 7, (1, 0) with index 3
    };
    const Case cases[] = {
        {250, 15, 0, 255, 25},  // 250 + 15 × 14 clamps to 255; 250 - 225
        {10, 15, 0, 220, 0},    // 10 - 15 × 15 clamps to 0
        {100, 2, 13, 118, 80},  // table 13: +9 and -10
        {100, 0, 5, 100, 100},  // multiplier 0 keeps the base
    };
    for (const Case& c : cases)
    {
        const uint64_t word = EacWord(c.base, c.multiplier, c.table, indices);
        const Decoded r8 = Decode(kTexFormatEAC_R, kTexFormatR8, 4, 4, BlockBytes({word}), 4, 4, 1);
        ASSERT_TRUE(r8.ok);
        EXPECT_EQ(r8.At(0, 0)[0], c.expectedFirst) << c.base;
        EXPECT_EQ(r8.At(1, 0)[0], c.expectedSecond) << c.base;
        EXPECT_TRUE(r8.GuardUntouched());
    }
    // For two channels the red block comes first and the green one second. Different values in
    // each would reveal a swap: (0, 0) is 118 and 220, (1, 0) is 80 and 0.
    const uint64_t red = EacWord(100, 2, 13, indices), green = EacWord(10, 15, 0, indices);
    const Decoded rToRGBA = Decode(kTexFormatEAC_R, kTexFormatRGBA32, 4, 4, BlockBytes({red}), 4, 4, 4);
    ASSERT_TRUE(rToRGBA.ok);
    // Channels missing from the source are filled in: green and blue with 0, alpha with 255.
    EXPECT_EQ(rToRGBA.At(0, 0), (Pixel{118, 0, 0, 255}));
    EXPECT_EQ(rToRGBA.At(3, 3), (Pixel{118, 0, 0, 255}));
    const Decoded rgToRG16 = Decode(kTexFormatEAC_RG, kTexFormatRG16, 4, 4, BlockBytes({red, green}), 4, 4, 2);
    ASSERT_TRUE(rgToRG16.ok);
    EXPECT_EQ(rgToRG16.At(0, 0), (Pixel{118, 220, 0, 0}));
    EXPECT_EQ(rgToRG16.At(1, 0), (Pixel{80, 0, 0, 0}));
    const Decoded rgToRGBA = Decode(kTexFormatEAC_RG, kTexFormatRGBA32, 4, 4, BlockBytes({red, green}), 4, 4, 4);
    ASSERT_TRUE(rgToRGBA.ok);
    EXPECT_EQ(rgToRGBA.At(0, 0), (Pixel{118, 220, 0, 255}));
    EXPECT_TRUE(rgToRGBA.GuardUntouched());
}

// Uniform blocks of 4-bit colour k decode to 17k + 2 (table 0, index 0).
uint64_t UniformBlock(uint64_t k)
{
    // Puts k into both halves of red, green and blue. The remaining bytes are 0, which means
    // individual mode, table 0 and index 0 throughout; k must be below 16.
    const uint64_t nibbles = k << 4 | k;
    return nibbles << 56 | nibbles << 48 | nibbles << 40;
}

TEST(ETCDecoder, PartialAndHalfResolutionTiles)
{
    // 6 × 6: the second column and row of blocks write 2 × 4, 4 × 2 and 2 × 2.
    const Decoded six = Decode(kTexFormatETC2_RGB, kTexFormatRGBA32, 6, 6,
                               BlockBytes({UniformBlock(1), UniformBlock(2), UniformBlock(3), UniformBlock(4)}), 6, 6, 4);
    ASSERT_TRUE(six.ok);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
        {
            // Blocks are stored row by row, so k is 1 or 2 in the upper row and 3 or 4 in the
            // lower. (5, 0) gives 17 x 2 + 2 = 36 and (5, 5) gives 70.
            const int v = 17 * (1 + (x >= 4) + 2 * (y >= 4)) + 2;
            EXPECT_EQ(six.At(x, y), (Pixel{v, v, v, 255})) << x << "," << y;
        }
    EXPECT_TRUE(six.GuardUntouched());

    // Half size: each block gives its top-left 2 × 2.
    const Decoded half = Decode(kTexFormatETC2_RGB, kTexFormatRGBA32, 8, 4, BlockBytes({kTMode, UniformBlock(5)}), 4, 2, 4);
    ASSERT_TRUE(half.ok);
    EXPECT_EQ(half.At(0, 0), (Pixel{221, 34, 85, 255}));
    // This is the block's pixel (1, 0), not (2, 0) or an average, so the smaller size crops each
    // block instead of scaling it. The second block starts at x = 2.
    EXPECT_EQ(half.At(1, 0), (Pixel{168, 100, 236, 255}));
    EXPECT_EQ(half.At(0, 1), (Pixel{221, 34, 85, 255}));
    EXPECT_EQ(half.At(2, 1), (Pixel{87, 87, 87, 255}));
    EXPECT_TRUE(half.GuardUntouched());
}

TEST(ETCDecoder, UnlistedPairingsAndShortSourcesWriteNothing)
{
    struct Case
    {
        int32_t source, destination, bytesPerPixel;
    };
    // The refused pairs include signed EAC into layouts that the unsigned formats accept.
    const Case cases[] = {
        {kTexFormatETC_RGB4, kTexFormatRGBA4444, 2}, {kTexFormatETC2_RGB, kTexFormatR8, 1},
        {kTexFormatETC2_RGBA1, kTexFormatRGB565, 2}, {kTexFormatETC2_RGBA8, kTexFormatRGB565, 2},
        // EAC's 4-byte layout would overrun a narrower destination.
        {kTexFormatEAC_R, kTexFormatRGB565, 2},      {kTexFormatEAC_RG, kTexFormatR8, 1},
        {kTexFormatEAC_R_SIGNED, kTexFormatRGBA32, 4}, {kTexFormatEAC_RG_SIGNED, kTexFormatRG16, 2},
    };
    // Two blocks are 16 bytes, enough for one tile of any format in the list, so a refusal comes
    // from the pairing and not from missing data.
    const std::vector<uint8_t> blocks = BlockBytes({kIndividual, kIndividual});
    for (const Case& c : cases)
    {
        const Decoded d = Decode(c.source, c.destination, 4, 4, blocks, 4, 4, c.bytesPerPixel);
        EXPECT_FALSE(d.ok) << c.source << " -> " << c.destination;
        // Compares the entire buffer, guard included, since a refused call may not write even one
        // pixel.
        EXPECT_EQ(d.bytes, std::vector<uint8_t>(d.bytes.size(), kUntouched)) << c.source << " -> " << c.destination;
    }

    // Created after the loop, so only the message about the short source is counted.
    ScopedLogCapture capture;
    // 8 x 4 pixels are two tiles of 16 bytes, 32 in all, and 16 are given. The first tile would be
    // complete, yet nothing is written: the length is checked before decoding starts.
    const Decoded shortSource = Decode(kTexFormatETC2_RGBA8, kTexFormatRGBA32, 8, 4, BlockBytes({kIndividual, kIndividual}), 8, 4, 4);
    EXPECT_FALSE(shortSource.ok);
    EXPECT_EQ(shortSource.bytes, std::vector<uint8_t>(shortSource.bytes.size(), kUntouched));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Compressed image data too short: 16 bytes for a 8x4 image need 32");
}

TEST(ETCDecoder, TheTextureDecompressionEntryDecodesWholeImages)
{
    const std::vector<uint8_t> blocks = BlockBytes({kPlanar});
    std::vector<uint8_t> pixels(4 * 4 * 4, kUntouched);
    ASSERT_TRUE(DecodeCompressedTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, 4, 4, blocks.data(), blocks.size(), 4, 4, pixels.data()));
    // The first pixel matches the planar case above, so this entry point gives the same result as
    // calling the ETC decoder directly.
    EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 4), (std::vector<int>{130, 129, 113, 255}));
    // A refused pairing must also come back as false through this entry point.
    EXPECT_FALSE(DecodeCompressedTextureData(kTexFormatEAC_R_SIGNED, kTexFormatRGBA32, 4, 4, blocks.data(), blocks.size(), 4, 4, pixels.data()));
}
} // namespace ETCDecoderTests
