// The decompression entry point: which sources it takes, the size check,
// the ETC routing by destination, PVRTC and ASTC on hand-made blocks.
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "tests/Support/LogCapture.h"

namespace TextureDecompressionTests
{
// Fills destination buffers before a decode, so a byte that still holds it counts as unwritten.
// Expected output must therefore never contain 0xAB (171) itself.
constexpr uint8_t kUntouched = 0xAB;

// Takes raw format numbers, so renumbering the enum breaks it. 44 lies inside a handled range yet
// is refused; 42 falls between two accepted numbers and is refused as well.
bool IsHandledSource(int32_t format)
{
    return (format >= 30 && format <= 34) || format == 41 || (format >= 43 && format <= 53 && format != 44) ||
           (format >= 66 && format <= 71);
}

TEST(TextureDecompression, TakesExactlyTheMobileBlockFormats)
{
    // Far more than an 8x8 image needs in these formats (at most four 16-byte blocks), so a
    // refusal in the loop comes from the format and not from the size check.
    const std::vector<uint8_t> source(4096, 0);
    // Starts one below the lowest handled number and ends one above the highest, so both outer
    // edges are tested from each side.
    for (int32_t format = 29; format <= 72; ++format)
    {
        std::vector<uint8_t> pixels(8 * 8 * 4, kUntouched);
        const bool decoded = DecodeCompressedTextureData(format, kTexFormatRGBA32, 8, 8, source.data(), source.size(), 8,
                                                         8, pixels.data());
        EXPECT_EQ(decoded, IsHandledSource(format)) << format;
        if (!decoded)
        {
            EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), kUntouched)) << format;
        }
    }
}

TEST(TextureDecompression, RefusesASourceShorterThanTheImageBlocks)
{
    struct Case
    {
        int32_t format, width, height;
        size_t bytes;
        const char* message;
    };
    // The needed size counts whole blocks. ETC: 2 x 2 blocks of 8 bytes make 32, and 24 is one
    // block short. PVRTC: a 4x4 image at four bits, or 8x4 at two, covers a single 8-byte block,
    // but the grid is at least 2 x 2, so 32 again. ASTC 5x5: 12 texels take 3 blocks a side, and 9
    // blocks of 16 bytes make 144.
    const Case cases[] = {
        {kTexFormatETC_RGB4, 8, 8, 24, "Compressed image data too short: 24 bytes for a 8x8 image need 32"},
        {kTexFormatPVRTC_RGB4, 4, 4, 8, "Compressed image data too short: 8 bytes for a 4x4 image need 32"},
        {kTexFormatPVRTC_RGBA2, 8, 4, 31, "Compressed image data too short: 31 bytes for a 8x4 image need 32"},
        {kTexFormatASTC_5x5, 12, 12, 143, "Compressed image data too short: 143 bytes for a 12x12 image need 144"},
    };
    for (const Case& c : cases)
    {
        // Holds exactly the short byte count, so the size passed in matches the real allocation.
        const std::vector<uint8_t> source(c.bytes, 0);
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4, kUntouched);
        // Made anew in each round, so the count of one below belongs to this case alone.
        ScopedLogCapture capture;
        EXPECT_FALSE(DecodeCompressedTextureData(c.format, kTexFormatRGBA32, c.width, c.height, source.data(), c.bytes,
                                                 c.width, c.height, pixels.data()));
        EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), kUntouched)) << c.format;
        // Has to stop the test on a mismatch, because the next line reads entry 0.
        ASSERT_EQ(capture.Count(), 1u) << c.format;
        EXPECT_EQ(capture.Entry(0).message, c.message);
    }
}

TEST(TextureDecompression, RoutesETCAndEACByDestination)
{
    struct Case
    {
        int32_t source, destination;
        size_t bytesPerTexel; // 0: nothing written
    };
    // A pair with 0 still has to return true: for ETC_RGB4 to ARGB32 and ETC2_RGBA1 to RGB565 the
    // call succeeds and leaves the buffer alone. A true result is thus no proof that pixels were
    // written.
    const Case cases[] = {
        {kTexFormatETC_RGB4, kTexFormatRGB565, 2},   {kTexFormatETC_RGB4, kTexFormatARGB32, 0},
        {kTexFormatETC2_RGB, kTexFormatRGBA32, 4},   {kTexFormatETC2_RGBA8, kTexFormatRGBA4444, 2},
        {kTexFormatETC2_RGBA1, kTexFormatRGB565, 0}, {kTexFormatEAC_R, kTexFormatR8, 1},
        {kTexFormatEAC_R, kTexFormatRGBA32, 4},      {kTexFormatEAC_RG, kTexFormatRG16, 2},
        {kTexFormatEAC_RG, kTexFormatRGBA32, 4},
    };
    const std::vector<uint8_t> source(16, 0);
    for (const Case& c : cases)
    {
        // Sized for the widest destination, 4 bytes per texel. Narrower ones must leave a tail:
        // RGB565 fills 16 * 2 = 32 bytes and the other 32 keep the fill value.
        std::vector<uint8_t> pixels(4 * 4 * 4, kUntouched);
        EXPECT_TRUE(DecodeCompressedTextureData(c.source, c.destination, 4, 4, source.data(), source.size(), 4, 4,
                                                pixels.data()));
        size_t written = 0;
        // Measures the written prefix, which works only while no decoded byte equals kUntouched;
        // keep that in mind when changing the source data.
        while (written < pixels.size() && pixels[written] != kUntouched)
            ++written;
        EXPECT_EQ(written, 16 * c.bytesPerTexel) << c.source << " -> " << c.destination;
        // The scan stops at the first untouched byte, so a stray write further on would escape it
        // without this check of the whole tail.
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + written, pixels.end()),
                  std::vector<uint8_t>(pixels.size() - written, kUntouched));
    }
}

// PVRTC blocks: modulation word, then colour word (B high, A low, mode bit 0).
std::vector<uint8_t> PvrtcBlocks(const std::vector<std::pair<uint32_t, uint32_t>>& blocks)
{
    // Each word goes out low byte first: 0xFFFF8000 becomes 00 80 FF FF. Blocks keep the order
    // given, so the caller has to list them in Morton order.
    std::vector<uint8_t> bytes;
    for (const auto& [modulation, colour] : blocks)
        for (uint32_t word : {modulation, colour})
            for (int32_t shift = 0; shift < 32; shift += 8)
                bytes.push_back(uint8_t(word >> shift));
    return bytes;
}

// The top bit of each half marks that colour as opaque. Bit 0 is clear, so a test can OR in 1 to
// switch the modulation mode without altering either colour.
constexpr uint32_t kOpaqueWhiteOverBlack = 0xFFFF8000; // B: RGB 5:5:5 white; A: RGB 5:5:4 black

TEST(TextureDecompression, DecodesPVRTCBlocksInMortonOrder)
{
    // 2 × 2 blocks of 4 × 4 texels; Morton slot 2 is block (1, 0): all B.
    const std::vector<uint8_t> source = PvrtcBlocks(
        {{0, kOpaqueWhiteOverBlack}, {0, kOpaqueWhiteOverBlack}, {0xFFFFFFFF, kOpaqueWhiteOverBlack}, {0, kOpaqueWhiteOverBlack}});
    std::vector<uint8_t> pixels(8 * 8 * 4, kUntouched);
    ASSERT_TRUE(DecodeCompressedTextureData(kTexFormatPVRTC_RGB4, kTexFormatRGBA32, 8, 8, source.data(), source.size(), 8,
                                            8, pixels.data()));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            // All four blocks carry the same two colours, so blending between blocks changes
            // nothing and modulation alone picks white or black. Reading the slots row by row
            // would put the white square at the lower left instead of the upper right.
            const uint8_t expected = x >= 4 && y < 4 ? 255 : 0;
            const uint8_t* p = &pixels[(y * 8 + x) * 4];
            EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{expected, expected, expected, 255})) << x << "," << y;
        }
}

TEST(TextureDecompression, DecodesAFourByFourPVRTCImageFromTheMinimumGrid)
{
    struct Case
    {
        uint32_t modulation, colour;
        std::vector<int> texel;
    };
    // Short channels widen by repeating their top bits. Green 8 of 4 bits becomes 17 of 5 bits,
    // then 17 * 8 + 4 = 140; red 16 becomes 16 * 8 + 4 = 132. The 3-bit alpha 7 gains a zero bit,
    // giving 14, and 14 * 17 = 238.
    const Case cases[] = {
        // B as ARGB 3:4:4:4 (a 7, r 15, g 8, b 0), fully modulated.
        {0xFFFFFFFF, 0x7F800000, {255, 140, 0, 238}},
        // A as RGB 5:5:4 (r 16, g 0, b 15), unmodulated.
        {0, 0x0000C01E, {132, 0, 255, 255}},
        // Punch-through (mode bit set, index 2): half way and transparent.
        {0xAAAAAAAA, kOpaqueWhiteOverBlack | 1, {128, 128, 128, 0}},
    };
    for (const Case& c : cases)
    {
        // Four equal blocks fill the minimum grid, so every texel has the same expected value
        // wherever the blend takes its neighbours from.
        const std::vector<uint8_t> source = PvrtcBlocks({{c.modulation, c.colour}, {c.modulation, c.colour},
                                                         {c.modulation, c.colour}, {c.modulation, c.colour}});
        // The 4 extra bytes are a guard behind the 16 texels. The 2 x 2 grid covers 8x8 texels,
        // more than the image has, and a 17th texel would land on byte 64.
        std::vector<uint8_t> pixels(4 * 4 * 4 + 4, kUntouched);
        ASSERT_TRUE(DecodeCompressedTextureData(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, 4, 4, source.data(),
                                                source.size(), 4, 4, pixels.data()));
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(std::vector<int>(&pixels[i * 4], &pixels[i * 4 + 4]), c.texel) << std::hex << c.colour << " " << i;
        EXPECT_EQ(pixels[64], kUntouched);
    }
}

TEST(TextureDecompression, InterpolatesTwoBitPVRTCModulation)
{
    // Every stored texel is 2 (weight 5) but the first, whose low bit copies
    // bit 1 (weight 8); bits 0 and 20 choose the interpolation.
    struct Case
    {
        uint32_t modulation;
        int32_t x, y;
        int expected;
    };
    // A texel without stored bits averages its neighbours' weights, rounded, and white scales by
    // weight / 8. With bit 0 clear all four count: at (1, 0), (8 + 5 + 5 + 5 + 2) / 4 = 6, giving
    // 191. With bit 0 set and bit 20 clear only left and right count: (8 + 5 + 1) / 2 = 7, giving
    // 223. With both set only above and below count, so (1, 0) drops to 5 and 159. In those two
    // modes the texel at (4, 2), which holds bit 20, also copies its upper bit and weighs 8, hence
    // 223 at (3, 2) and (4, 1).
    const Case cases[] = {
        {0xAAAAAAAA, 0, 0, 255}, {0xAAAAAAAA, 2, 0, 159}, {0xAAAAAAAA, 1, 0, 191}, {0xAAAAAAAA, 3, 0, 159},
        {0xAAAAAAAB, 1, 0, 223}, {0xAAAAAAAB, 3, 2, 223}, {0xAABAAAAB, 4, 1, 223}, {0xAABAAAAB, 1, 0, 159},
    };
    for (const Case& c : cases)
    {
        // The mode bit turns on the interpolated layout. Equal blocks all round mean that
        // neighbours across a block edge have the same weights as those inside.
        const uint32_t colour = kOpaqueWhiteOverBlack | 1;
        const std::vector<uint8_t> source =
            PvrtcBlocks({{c.modulation, colour}, {c.modulation, colour}, {c.modulation, colour}, {c.modulation, colour}});
        std::vector<uint8_t> pixels(16 * 8 * 4, kUntouched);
        ASSERT_TRUE(DecodeCompressedTextureData(kTexFormatPVRTC_RGB2, kTexFormatRGBA32, 16, 8, source.data(),
                                                source.size(), 16, 8, pixels.data()));
        const uint8_t* p = &pixels[(c.y * 16 + c.x) * 4];
        EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{c.expected, c.expected, c.expected, 255}))
            << std::hex << c.modulation << std::dec << " at " << c.x << "," << c.y;
    }
}

// A constant-colour ASTC block of 16-bit channels (UNORM, or half floats for HDR).
void AppendConstantAstcBlock(std::vector<uint8_t>& bytes, bool hdr, const uint16_t (&rgba)[4])
{
    // Only the second byte depends on hdr. These 8 bytes and four 2-byte channels, low byte first,
    // make up one 16-byte block.
    const uint8_t head[8] = {0xFC, uint8_t(hdr ? 0xFF : 0xFD), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bytes.insert(bytes.end(), head, head + 8);
    for (uint16_t channel : rgba)
    {
        bytes.push_back(uint8_t(channel));
        bytes.push_back(uint8_t(channel >> 8));
    }
}

// 3 × 3 blocks of 5 × 5 texels, block i coloured (20 i + 10, 7, 200, 255).
std::vector<uint8_t> NineAstcBlocks()
{
    std::vector<uint8_t> bytes;
    // Multiplying by 257 repeats an 8-bit value in both bytes (10 becomes 0x0A0A), so it comes
    // back exactly at 8 bits. The largest red is 170, just below kUntouched; another step or block
    // count could collide with it.
    for (uint16_t i = 0; i < 9; ++i)
        AppendConstantAstcBlock(bytes, false, {uint16_t((20 * i + 10) * 257), 7 * 257, 200 * 257, 0xFFFF});
    return bytes;
}

TEST(TextureDecompression, DecodesOnlyTheImageTexelsOfAnASTCBlockGrid)
{
    struct Case
    {
        int32_t destinationFormat, destinationWidth, destinationHeight;
        int channelOfRed; // where the pixel store puts red
    };
    // The 3 x 3 blocks span 15x15 texels but the image only 12x12. The 15-wide destinations have
    // room for the surplus texels, so writing them would show; the 12-wide one has none.
    const Case cases[] = {
        {kTexFormatRGBA32, 12, 12, 0},
        {kTexFormatRGBA32, 15, 15, 0},
        {kTexFormatARGB32, 15, 15, 1},
    };
    const std::vector<uint8_t> source = NineAstcBlocks();
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels(size_t(c.destinationWidth) * c.destinationHeight * 4, kUntouched);
        ASSERT_TRUE(DecodeCompressedTextureData(kTexFormatASTC_5x5, c.destinationFormat, 12, 12, source.data(),
                                                source.size(), c.destinationWidth, c.destinationHeight, pixels.data()));
        for (int32_t y = 0; y < c.destinationHeight; ++y)
            for (int32_t x = 0; x < c.destinationWidth; ++x)
            {
                const uint8_t* p = &pixels[(size_t(y) * c.destinationWidth + x) * 4];
                // For example (11, 6) lies in block 1 * 3 + 2 = 5, so its red is 110. Columns and
                // rows from 12 on must keep the fill value.
                const int expectedRed = x < 12 && y < 12 ? 20 * ((y / 5) * 3 + x / 5) + 10 : kUntouched;
                ASSERT_EQ(p[c.channelOfRed], expectedRed) << c.destinationFormat << " at " << x << "," << y;
            }
    }
}

TEST(TextureDecompression, DecodesHDRASTCToFloats)
{
    std::vector<uint8_t> source;
    AppendConstantAstcBlock(source, true, {0x4000, 0x3C00, 0x3800, 0x3C00}); // 2, 1, 0.5, 1
    // Negative, so unlike any expected channel. A float destination can also hold the red of 2,
    // which an 8-bit channel could not.
    std::vector<float> pixels(4 * 4 * 4, -1.0f);
    ASSERT_TRUE(DecodeCompressedTextureData(kTexFormatASTC_HDR_4x4, kTexFormatRGBAFloat, 4, 4, source.data(),
                                            source.size(), 4, 4, reinterpret_cast<uint8_t*>(pixels.data())));
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(std::vector<float>(&pixels[i * 4], &pixels[i * 4 + 4]), (std::vector<float>{2.0f, 1.0f, 0.5f, 1.0f}));
}

TEST(TextureDecompression, DecodesASTCFromSeveralThreadsAtOnce)
{
    // Each thread meets the block sizes' codecs unmade at first.
    std::vector<std::thread> threads;
    // One int per thread, so the workers write to separate elements and need no lock.
    std::vector<int> failures(6, 0);
    for (int32_t t = 0; t < 6; ++t)
        threads.emplace_back([t, &failures] {
            for (int32_t round = 0; round < 20; ++round)
            {
                // Relies on the six ASTC sizes having consecutive numbers. Threads start on
                // different sizes, and 20 rounds take each of them through all six at least three
                // times.
                const int32_t format = kTexFormatASTC_4x4 + (t + round) % 6;
                std::vector<uint8_t> source;
                for (int32_t i = 0; i < 9; ++i)
                    AppendConstantAstcBlock(source, false, {uint16_t(t * 257), 0, 0, 0xFFFF});
                std::vector<uint8_t> pixels(12 * 12 * 4, kUntouched);
                // Nine blocks are just enough for 12x12 texels at 4x4. For the larger block sizes
                // a 4x4 image needs only the first block.
                const int32_t side = format == kTexFormatASTC_4x4 ? 12 : 4;
                // Red equals the thread's own index, so output mixed up with another thread's
                // shows as a wrong first byte.
                if (!DecodeCompressedTextureData(format, kTexFormatRGBA32, side, side, source.data(), source.size(),
                                                 side, side, pixels.data()) ||
                    pixels[0] != t)
                    ++failures[t];
            }
        });
    // Joining comes before the counters are read, and a thread still joinable at its destruction
    // would end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(6, 0));
}
} // namespace TextureDecompressionTests
