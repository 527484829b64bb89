// Crunch expansion over a fake decoder behind the Crunch layer: the chain
// layout, first mips, the format table, every failure with its message and
// the pairing of begin and end; then the conversion fallback and its warning.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Platform/TextureCodecs/CrunchDecoder.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/CrunchCompression.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tests/Runtime/Graphics/TextureDecoderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CrunchCompressionTests
{
// Drives DecompressCrunch through a fake decoder whose answers and call records live in the global
// gFakeCrunch. The fixture resets that state, installs the fake and restores the previous decoder
// afterwards, checking that begins and ends match. Each unpacked level is filled with a value
// built from its level and image, so the tests can tell from single bytes where a level landed.
// The tests without the fixture run on the built-in decoder layer or cover image conversion, with
// compressed texture decoders swapped in by scoped objects.
struct CrunchUnpackCall
{
    uint32_t level, capacity, rowPitch, count;
};

// What the fake answers, and what it saw.
struct FakeCrunch
{
    CrunchTextureInfo info;
    bool infoFails = false;
    bool endFails = false;
    // Writes one byte more than the level needs.
    bool overrun = false;
    int32_t begins = 0, ends = 0;
    std::vector<CrunchUnpackCall> calls;
};
FakeCrunch gFakeCrunch;
// An opaque non-null handle: the fake functions ignore it and go to gFakeCrunch directly.
CrunchContext* const kFakeCrunchContext = reinterpret_cast<CrunchContext*>(&gFakeCrunch);

// Counts every begin, so that TearDown can hold it against the ends. Neither the blob nor its size
// is looked at.
CrunchContext* FakeCrunchBegin(const void*, uint32_t)
{
    ++gFakeCrunch.begins;
    return kFakeCrunchContext;
}

bool FakeCrunchInfo(CrunchContext*, CrunchTextureInfo* info)
{
    // On failure the caller's info stays unwritten.
    if (gFakeCrunch.infoFails)
        return false;
    *info = gFakeCrunch.info;
    return true;
}

// Like a real decoder: the level's size comes from the blob's own
// information, and a level that does not fit the capacity is refused.
bool FakeCrunchUnpack(CrunchContext*, void** destinations, uint32_t count, uint32_t capacity, uint32_t rowPitch,
                      uint32_t level)
{
    // Recorded before the capacity check, so a refused level counts as a call too; the failure
    // table relies on that.
    gFakeCrunch.calls.push_back({level, capacity, rowPitch, count});
    const uint32_t height = std::max(gFakeCrunch.info.height >> level, 1u);
    // The height counts in rows of 4×4 blocks, rounded up: 8 pixels give 2 rows, 1 pixel still
    // gives 1.
    const uint32_t bytes = rowPitch * ((height + 3) / 4) + (gFakeCrunch.overrun ? 1 : 0);
    if (bytes > capacity)
        return false;
    // Level and image both show in the fill value: level 2 of image 1 holds 2 + 1 + 16 = 19. Up to
    // 16 levels the values of different images cannot collide.
    for (uint32_t i = 0; i < count; ++i)
        std::memset(destinations[i], int(level + 1 + 16 * i), bytes);
    return true;
}

// The end is counted even when it reports failure, which keeps the pairing check valid for that
// case.
bool FakeCrunchEnd(CrunchContext*)
{
    ++gFakeCrunch.ends;
    return !gFakeCrunch.endFails;
}

const CrunchDecoder kFakeCrunchDecoder{&FakeCrunchBegin, &FakeCrunchInfo, &FakeCrunchUnpack, &FakeCrunchEnd};

class CrunchCompressionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetFake();
        // The previous decoder is kept because the setting outlives the fixture; tests without the
        // fixture need it back.
        m_Previous = SetCrunchDecoder(&kFakeCrunchDecoder);
    }
    static void ResetFake()
    {
        gFakeCrunch = FakeCrunch();
        // A zero here makes the layer reject the blob as coming from an older encoder, so the
        // default has to be nonzero for any other path to be reached.
        gFakeCrunch.info.userData0 = 1;
    }
    void TearDown() override
    {
        SetCrunchDecoder(m_Previous);
        // Checked here so that every test of the fixture covers the pairing. ResetFake zeroes the
        // counters, so a test that resets inside a loop has to check each round itself.
        EXPECT_EQ(gFakeCrunch.begins, gFakeCrunch.ends);
    }
    // The blob's contents are the fake's; only its size matters to the layer.
    uint8_t* Decompress(uint32_t code, uint32_t width, uint32_t height, int32_t mipCount, int32_t imageCount,
                        int32_t firstMip, int32_t& format, uint64_t& size)
    {
        // The fake's information is made to agree with the arguments passed to the layer. size
        // goes in as the blob's 256 bytes and, on success, comes back as the expanded size. The
        // returned buffer belongs to the caller, who frees it with kMemTexture.
        gFakeCrunch.info.format = code;
        gFakeCrunch.info.width = width;
        gFakeCrunch.info.height = height;
        size = m_Blob.size();
        return DecompressCrunch(m_Blob.data(), size, format, mipCount, int32_t(width), int32_t(height), imageCount,
                                kMemTexture, firstMip);
    }

    std::vector<uint8_t> m_Blob = std::vector<uint8_t>(256, 0x11);
    const CrunchDecoder* m_Previous = nullptr;
};

TEST_F(CrunchCompressionFixture, ExpandsTheChainFromTheFirstMip)
{
    struct Case
    {
        // firstSize is the edge of the first level kept: 256 >> 2 = 64 and 256 >> 3 = 32.
        int32_t firstMip, imageCount, firstSize;
    };
    for (const Case& c : {Case{0, 1, 256}, Case{2, 1, 64}, Case{0, 2, 256}, Case{3, 6, 32}})
    {
        gFakeCrunch.calls.clear();
        int32_t format = kTexFormatDXT5Crunched;
        uint64_t size = 0;
        uint8_t* buffer = Decompress(2, 256, 256, 9, c.imageCount, c.firstMip, format, size);
        ASSERT_NE(buffer, nullptr) << c.firstMip;
        EXPECT_EQ(format, kTexFormatDXT5);
        // The output holds only the levels from firstMip down, so an image's size is that of a
        // full chain starting at firstSize.
        const uint64_t imageBytes = GetFullMipChainByteSize(c.firstSize, c.firstSize, kTexFormatDXT5);
        EXPECT_EQ(size, imageBytes * c.imageCount);
        // One call per level, not per image: with firstMip 3 there are 6 calls, and each carries
        // all the images' destinations.
        ASSERT_EQ(gFakeCrunch.calls.size(), size_t(9 - c.firstMip));
        uint64_t offset = 0;
        for (int32_t level = c.firstMip; level < 9; ++level)
        {
            const int32_t s = std::max(256 >> level, 1);
            const uint64_t levelBytes = GetImageByteSize(s, s, kTexFormatDXT5);
            const CrunchUnpackCall& call = gFakeCrunch.calls[size_t(level - c.firstMip)];
            EXPECT_EQ(call.level, uint32_t(level));
            // DXT5 has 16 bytes per 4×4 block: an edge of 64 is 16 blocks, a pitch of 256. Edges 2
            // and 1 still take one whole block.
            EXPECT_EQ(call.rowPitch, 16u * uint32_t((s + 3) / 4));
            EXPECT_EQ(call.capacity, levelBytes);
            EXPECT_EQ(call.count, uint32_t(c.imageCount));
            for (int32_t image = 0; image < c.imageCount; ++image)
            {
                // Each image holds its complete chain before the next image begins. Checking the
                // first and the last byte of a level catches a wrong offset and an overlap with
                // its neighbours.
                const uint8_t* at = buffer + image * imageBytes + offset;
                EXPECT_EQ(at[0], uint8_t(level + 1 + 16 * image)) << level;
                EXPECT_EQ(at[levelBytes - 1], uint8_t(level + 1 + 16 * image)) << level;
            }
            offset += levelBytes;
        }
        FreeMemory(buffer, kMemTexture);
    }
}

TEST_F(CrunchCompressionFixture, FormatCodesGiveTheirBaseCodecOrKeepTheFormat)
{
    struct Case
    {
        uint32_t code;
        int32_t callerFormat, expected;
        uint32_t bytesPerBlock;
    };
    // Codes 0, 1, 10 and 12 replace the caller's format with their base codec; 11 and 4 leave it
    // as it was, which is why those rows pass a format that is not crunched.
    const Case cases[] = {{0, kTexFormatDXT1Crunched, kTexFormatDXT1, 8},
                          {1, kTexFormatDXT5Crunched, kTexFormatDXT3, 16},
                          {10, kTexFormatETC_RGB4Crunched, kTexFormatETC_RGB4, 8},
                          {12, kTexFormatETC2_RGBA8Crunched, kTexFormatETC2_RGBA8, 16},
                          {11, kTexFormatETC2_RGB, kTexFormatETC2_RGB, 8},
                          {4, kTexFormatDXT5, kTexFormatDXT5, 16}};
    for (const Case& c : cases)
    {
        gFakeCrunch.calls.clear();
        int32_t format = c.callerFormat;
        uint64_t size = 0;
        uint8_t* buffer = Decompress(c.code, 8, 8, 1, 1, 0, format, size);
        ASSERT_NE(buffer, nullptr) << c.code;
        EXPECT_EQ(format, c.expected) << c.code;
        ASSERT_EQ(gFakeCrunch.calls.size(), 1u);
        // An 8-pixel row is two blocks, so the pitch is 16 for 8-byte blocks and 32 for 16-byte
        // blocks.
        EXPECT_EQ(gFakeCrunch.calls[0].rowPitch, 2 * c.bytesPerBlock) << c.code;
        FreeMemory(buffer, kMemTexture);
    }
}

TEST_F(CrunchCompressionFixture, FailuresLogTheirMessageAndKeepTheOutputs)
{
    const char* kOlder = "The texture could not be loaded because it has been encoded with an older version of Crunch. "
                         "This can happen when loading DerudOzivara containing Crunch-compressed textures built with "
                         "Quarn version prior to 2017.3";
    struct Case
    {
        const char* name;
        // Runs after ResetFake, so each case changes just one thing from a working fake.
        void (*arrange)();
        uint32_t code, width;
        int32_t mipCount;
        const char* message;
        // Counts the calls that reached the fake, refused ones included. A failing end shows all 9
        // levels, while a level the layer itself turns down adds nothing.
        size_t unpacked;
        int32_t callerFormat = kTexFormatDXT1Crunched;
    };
    const Case cases[] = {
        {"no information", [] { gFakeCrunch.infoFails = true; }, 2, 256, 9, "Failed getting crunch texture info.", 0},
        {"older encoder", [] { gFakeCrunch.info.userData0 = 0; }, 2, 256, 9, kOlder, 0},
        {"failing end", [] { gFakeCrunch.endFails = true; }, 2, 256, 9, "Failed crunch end.", 9},
        // The decoder may not write more than the level: it refuses and nothing is written past the buffer.
        {"one byte too many", [] { gFakeCrunch.overrun = true; }, 2, 256, 9, "Failed unpacking crunch mip level.", 1},
        // Codes 3-9 carry 16-byte blocks: DXT1's 8-byte levels are too small for them.
        {"blocks larger than the format's", [] {}, 5, 256, 9, "Failed unpacking crunch mip level.", 1,
         kTexFormatDXT1},
        // Levels 0-15 of a 2^17 × 1 chain unpack, level 16 is refused.
        {"level 16", [] {}, 0, 1u << 17, 17, "Failed unpacking crunch mip level.", 16},
        {"no levels", [] {}, 2, 256, 0, "Failed unpacking crunch mip level.", 0},
        // A 4×4 first level has a chain of 3: a fourth level would lie past the image.
        {"more levels than the chain", [] {}, 0, 4, 4, "Failed unpacking crunch mip level.", 3},
    };
    for (const Case& c : cases)
    {
        // Clears the flags, the calls and the counters of the case before; otherwise one failure
        // would leak into the next.
        ResetFake();
        c.arrange();
        int32_t format = c.callerFormat;
        uint64_t size = 0;
        ScopedLogCapture capture;
        // Every case but the 4×4 one is one pixel high.
        EXPECT_EQ(Decompress(c.code, c.width, c.width == 4 ? 4 : 1, c.mipCount, 1, 0, format, size), nullptr) << c.name;
        // On failure neither format nor size may change, although the format may already have been
        // worked out and levels unpacked by then.
        EXPECT_EQ(format, c.callerFormat) << c.name;
        EXPECT_EQ(size, 256u) << c.name;
        // Only this file's entries: allocators may report on their own.
        std::vector<CapturedLogEntry> entries = capture.Entries();
        std::erase_if(entries, [](const CapturedLogEntry& e) { return e.file != "Runtime/Graphics/CrunchCompression"; });
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].message, c.message) << c.name;
        EXPECT_EQ(gFakeCrunch.calls.size(), c.unpacked) << c.name;
        EXPECT_EQ(gFakeCrunch.begins, 1) << c.name;
        // End has to be called on every failing path, including the one where the information
        // could not be read.
        EXPECT_EQ(gFakeCrunch.ends, 1) << c.name;
    }
}

TEST_F(CrunchCompressionFixture, DecrunchedBlocksHoldTheExpandedChains)
{
    // This test calls Decrunch and not the helper, so the fake's information is filled in by hand:
    // 8×8, 4 levels, 2 images, DXT5.
    gFakeCrunch.info = {sizeof(CrunchTextureInfo), 8, 8, 4, 2, 16, 1, 0, 2, 0};
    SharedTextureData crunched(kMemTexture, 8, 8, kTexFormatDXT5Crunched, 128, 2, 4, true, true);
    SharedTextureData block(kMemTexture);
    ASSERT_TRUE(block.Decrunch(crunched));
    EXPECT_EQ(block.format, kTexFormatDXT5);
    EXPECT_EQ(block.imageCount, 2);
    EXPECT_EQ(block.mipCount, 4);
    // The DXT5 levels 8, 4, 2 and 1 take 64 + 16 + 16 + 16 = 112 bytes, so two images make 224.
    const uint64_t chain = GetFullMipChainByteSize(8, 8, kTexFormatDXT5);
    EXPECT_EQ(block.imageSize, chain);
    ASSERT_EQ(block.data.size(), 2 * chain);
    EXPECT_EQ(block.data[0], 1);
    // Byte 112 opens image 1 at level 0: 0 + 1 + 16 = 17. Byte 111 closes image 0 at level 3,
    // which holds 4.
    EXPECT_EQ(block.data[chain], 17);
    EXPECT_EQ(block.data[chain - 1], 4 + 16 * 0);
    EXPECT_EQ(block.data.get_memory_label().identifier, kMemTexture.identifier);
}

// Uses no fixture, so the fake is not installed. An empty blob has to fail in the same way as a
// filled one, with a single message and the format kept.
TEST(CrunchCompression, TheBuiltInLayerHasNoInformationForAnyBlob)
{
    std::vector<uint8_t> blob(4096, 0x42);
    for (uint64_t bytes : {uint64_t(0), uint64_t(61), uint64_t(62), uint64_t(4096)})
    {
        uint64_t size = bytes;
        int32_t format = kTexFormatDXT5Crunched;
        ScopedLogCapture capture;
        EXPECT_EQ(DecompressCrunch(blob.data(), size, format, 1, 4, 4, 1, kMemTexture, 0), nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Failed getting crunch texture info.");
        EXPECT_EQ(format, kTexFormatDXT5Crunched);
    }
}

constexpr uint32_t kRGBA8UNorm = 8, kBGRA8UNorm = 59, kNoGraphicsFormat = 0;

// Fills one image of four-byte pixels and reports success. A 4×4 image gets 64 sevens, which makes
// the number of decoded images countable.
bool CrunchTestWritesSevens(int32_t, int32_t, int32_t width, int32_t height, const uint8_t*, int32_t, int32_t,
                            uint8_t* destination)
{
    std::memset(destination, 7, size_t(width) * height * 4);
    return true;
}

TEST(CrunchCompression, ConvertImageDataConvertsEveryImageOrDecodesTheFirst)
{
    // 3 images of 2×1 RGBA8 through the blitter, image after image.
    const uint8_t source[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    uint8_t converted[24] = {};
    ASSERT_TRUE(ConvertImageData(kRGBA8UNorm, source, kBGRA8UNorm, converted, 2, 1, 3));
    // 3 images of 2 pixels are 6 pixels in a row. Red and blue trade places: 1, 2, 3, 4 becomes 3,
    // 2, 1, 4.
    for (int32_t p = 0; p < 6; ++p)
    {
        const uint8_t* from = source + p * 4;
        const uint8_t* to = converted + p * 4;
        EXPECT_EQ(to[0], from[2]) << p;
        EXPECT_EQ(to[1], from[1]) << p;
        EXPECT_EQ(to[2], from[0]) << p;
        EXPECT_EQ(to[3], from[3]) << p;
    }

    // A compressed source decodes its first image once, whatever the count.
    uint32_t etc = 0;
    // Looks the format up by its properties instead of a fixed number. The search starts at 1
    // because 0 means nothing found, and it stops at the first match.
    for (uint32_t f = 1; f < kGraphicsFormatCount && etc == 0; ++f)
        if (GetTextureFormat(f) == kTexFormatETC2_RGBA8 && !IsSRGBFormat(f))
            etc = f;
    ASSERT_NE(etc, kNoGraphicsFormat);
    std::vector<uint8_t> blocks(64), decoded(3 * 4 * 4 * 4, 0);
    {
        // The inner scope ends this replacement before the failing decoder is installed below.
        ScopedCompressedTextureDecoder decoder(&CrunchTestWritesSevens);
        ASSERT_TRUE(ConvertImageData(etc, blocks.data(), kRGBA8UNorm, decoded.data(), 4, 4, 3));
    }
    // The buffer has room for 3 images, 192 bytes. Exactly 64 sevens and a zero at byte 64 show
    // that the second image was never started.
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), 7), 64);
    EXPECT_EQ(decoded[64], 0);
    // A failing codec makes the decode fail and say so, as does a compressed
    // destination, which the blitter cannot write; the destination stays.
    std::vector<uint8_t> untouched(64, 0x5A);
    ScopedCompressedTextureDecoder failing(&DecodeNothingForTests);
    ScopedLogCapture capture;
    EXPECT_FALSE(ConvertImageData(etc, blocks.data(), kRGBA8UNorm, untouched.data(), 4, 4, 1));
    EXPECT_FALSE(ConvertImageData(kRGBA8UNorm, decoded.data(), etc, untouched.data(), 4, 4, 1));
    ASSERT_EQ(capture.Count(), 2u);
    // Entry 0 belongs to the failed decode; entry 1 is the refused compressed destination and
    // names both formats.
    EXPECT_EQ(capture.Entry(1).message, std::string("Failed converting texture data from RGBA8 UNorm to ") + GraphicsFormatName(etc).c_str());
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 0x5A), 64);
}

TEST(CrunchCompression, WarnDecompressingFormatNamesTheFormat)
{
    uint32_t astc = 0;
    // Takes the sRGB variant, so the warning has to carry the sRGB part of the name as well.
    for (uint32_t f = 1; f < kGraphicsFormatCount && astc == 0; ++f)
        if (GetTextureFormat(f) == kTexFormatASTC_4x4 && IsSRGBFormat(f))
            astc = f;
    ScopedConsoleCapture console;
    WarnDecompressingFormat(astc);
    EXPECT_EQ(console.Text(), "WARNING: RGBA Compressed ASTC4X4 sRGB format is not supported, decompressing texture\n");
}
} // namespace CrunchCompressionTests
