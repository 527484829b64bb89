/*
 * Checks the LZ4 and LZMA decoders behind the common IDecompressor interface. Test data is
 * generated, packed by the archive helpers and unpacked again, in one call or, for LZMA, as a
 * stream. Sizes are passed by pointer: they go in as the bytes available and come back as the
 * bytes used, so they have to be set again before a call that needs other values. Failure paths
 * cover short input, short output, bad headers and lengths beyond the supported range.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <vector>
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/Utilities/Compression/Lz4Decompressor.h"
#include "Runtime/Utilities/Compression/LzmaDecompressor.h"
#include "tests/Support/ArchiveWriter.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Builds repeatable data that packs well but not completely. In each run of 97 bytes the first 60
// cycle through seven letters and the other 37 are pseudo-random: i = 59 gives 'a' + 3 = 'd', i =
// 60 the generator's top byte. The top byte is used because the low bits of such a generator
// repeat quickly.
std::vector<uint8_t> Sample(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>((i % 97 < 60) ? 'a' + i % 7 : state >> 24);
    }
    return bytes;
}

struct DecoderDeleter
{
    // The label must be the one given to CreateDecompressor in Make. unique_ptr does not call the
    // deleter for null, so unsupported types need no special case.
    void operator()(IDecompressor* decompressor) const { DestroyDecompressor(decompressor, kMemTest); }
};
using DecoderPtr = std::unique_ptr<IDecompressor, DecoderDeleter>;

DecoderPtr Make(int32_t type) { return DecoderPtr(CreateDecompressor(type, kMemTest)); }

TEST(CreateDecompressor, TypesAndUnsupportedFormats)
{
    ScopedLogCapture capture;
    // Type 0 gives null silently, while type 4 gives null and logs one error.
    EXPECT_EQ(Make(0), nullptr);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(Make(1)->GetCompressionType(), kCompressionLZMA);
    EXPECT_EQ(Make(2)->GetCompressionType(), kCompressionLZ4);
    EXPECT_EQ(Make(3)->GetCompressionType(), kCompressionLZ4);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(Make(4), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Decompressing this format (4) is not supported on this platform.");
    EXPECT_EQ(capture.Entry(0).mode, 1);
}

TEST(Lz4Decompressor, DecodesWholeBlocksOnly)
{
    const std::vector<uint8_t> original = Sample(100000);
    for (bool high : {false, true})
    {
        const ArchiveBytes packed = CompressLz4(original.data(), original.size(), high);
        std::vector<uint8_t> out(original.size());
        uint64_t srcSize = packed.size();
        uint64_t dstSize = out.size();
        // Types 2 and 3 differ in how the data was packed; both report LZ4 and unpack the same
        // way.
        DecoderPtr decoder = Make(high ? 3 : 2);
        ASSERT_TRUE(decoder->DecompressMemory(packed.data(), &srcSize, out.data(), &dstSize));
        EXPECT_EQ(srcSize, packed.size());
        EXPECT_EQ(dstSize, original.size());
        EXPECT_EQ(out, original);
        // Too little room and corrupt input fail.
        dstSize = 100;
        EXPECT_FALSE(decoder->DecompressMemory(packed.data(), &srcSize, out.data(), &dstSize));
        dstSize = out.size();
        // Half a block cannot be decoded as far as it goes; the call has to fail.
        srcSize = packed.size() / 2;
        EXPECT_FALSE(decoder->DecompressMemory(packed.data(), &srcSize, out.data(), &dstSize));
        void* state = nullptr;
        // LZ4 offers no streaming, so both calls must fail, and the release after them must still
        // be accepted.
        EXPECT_FALSE(decoder->CreateStreamState(&state));
        EXPECT_FALSE(decoder->DecompressStream(state, packed.data(), &srcSize, out.data(), &dstSize, true));
        decoder->ReleaseStreamState(state);
    }
}

TEST(Lz4Decompressor, LengthsAboveTheDecodersRangeFail)
{
    // The largest length accepted on either side is 2^31 - 2. One more is the maximum of a signed
    // 32-bit int and is refused, however small the other side is.
    EXPECT_TRUE(Lz4Decompressor::SizesFit(2147483646u, 2147483646u));
    EXPECT_FALSE(Lz4Decompressor::SizesFit(2147483647u, 10));
    EXPECT_FALSE(Lz4Decompressor::SizesFit(10, 2147483647u));

    // A real decode with room for 2^31 - 2 bytes (reserved, never touched
    // beyond the decoded bytes) passes; 2^31 - 1 fails before decoding.
    const std::vector<uint8_t> original = Sample(4096);
    const ArchiveBytes packed = CompressLz4(original.data(), original.size(), false);
    // One range of 2^31 bytes covers both lengths tried below. With MAP_NORESERVE, pages take
    // memory only once touched, so the test stays cheap.
    const size_t reserved = size_t(1) << 31;
    void* room = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(room, MAP_FAILED);
    DecoderPtr decoder = Make(2);
    uint64_t srcSize = packed.size();
    uint64_t dstSize = 2147483646u;
    EXPECT_TRUE(decoder->DecompressMemory(packed.data(), &srcSize, room, &dstSize));
    EXPECT_EQ(dstSize, original.size());
    EXPECT_EQ(memcmp(room, original.data(), original.size()), 0);
    dstSize = 2147483647u;
    EXPECT_FALSE(decoder->DecompressMemory(packed.data(), &srcSize, room, &dstSize));
    srcSize = 2147483647u;
    dstSize = 4096;
    // The mapping serves as source too, as the packed data is far shorter than the claimed length.
    EXPECT_FALSE(decoder->DecompressMemory(room, &srcSize, room, &dstSize));
    munmap(room, reserved);
}

TEST(LzmaDecompressor, OneShotReportsWhatItConsumed)
{
    const std::vector<uint8_t> original = Sample(300000);
    const ArchiveBytes packed = CompressLzma(original.data(), original.size());
    DecoderPtr decoder = Make(1);
    std::vector<uint8_t> out(original.size());
    uint64_t srcSize = packed.size();
    uint64_t dstSize = out.size();
    ASSERT_TRUE(decoder->DecompressMemory(packed.data(), &srcSize, out.data(), &dstSize));
    EXPECT_EQ(srcSize, packed.size());
    EXPECT_EQ(dstSize, original.size());
    EXPECT_EQ(out, original);

    // Four bytes are less than the 5-byte header.
    srcSize = 4;
    EXPECT_FALSE(decoder->DecompressMemory(packed.data(), &srcSize, out.data(), &dstSize));
    srcSize = packed.size() / 2; // the input ends early
    dstSize = out.size();
    EXPECT_FALSE(decoder->DecompressMemory(packed.data(), &srcSize, out.data(), &dstSize));

    ArchiveBytes bad = packed;
    // The byte packs (pb * 5 + lp) * 9 + lc, whose largest valid value is (4 * 5 + 4) * 9 + 8 =
    // 224.
    bad[0] = 225; // lc/lp/pb out of range
    srcSize = bad.size();
    EXPECT_FALSE(decoder->DecompressMemory(bad.data(), &srcSize, out.data(), &dstSize));
    bad = packed;
    // Bytes 1 to 4 hold the dictionary size, lowest byte first, so this sets the top one: 0x08 <<
    // 24 = 134217728.
    bad[4] = 0x08; // a 128 MiB dictionary
    EXPECT_FALSE(LzmaDecompressor::PropertiesAccepted(bad.data()));
    EXPECT_FALSE(decoder->DecompressMemory(bad.data(), &srcSize, out.data(), &dstSize));
}

TEST(LzmaDecompressor, StreamingReadsTheHeaderFirstAndStopsWhenTheInputRunsOut)
{
    const std::vector<uint8_t> original = Sample(200000);
    const ArchiveBytes packed = CompressLzma(original.data(), original.size());
    DecoderPtr decoder = Make(1);
    void* state = nullptr;
    ASSERT_TRUE(decoder->CreateStreamState(&state));
    std::vector<uint8_t> out(original.size());

    // No room: only the header is read.
    uint64_t srcSize = packed.size();
    uint64_t dstSize = 0;
    ASSERT_TRUE(decoder->DecompressStream(state, packed.data(), &srcSize, out.data(), &dstSize, false));
    // One property byte plus four bytes of dictionary size. The state remembers that they were
    // read, so the next call starts behind them.
    EXPECT_EQ(srcSize, 5u);
    EXPECT_EQ(dstSize, 0u);
    uint64_t consumed = 5;

    // Half the input: the decoder stops when it runs out and says how far it got.
    const uint64_t half = packed.size() / 2;
    srcSize = half - consumed;
    dstSize = out.size();
    ASSERT_TRUE(decoder->DecompressStream(state, packed.data() + consumed, &srcSize, out.data(), &dstSize, false));
    // The decoder may take less than it was offered, so the position advances by the returned
    // count, not by the offer.
    EXPECT_GT(srcSize, 0u);
    EXPECT_LE(srcSize, half - consumed);
    EXPECT_GT(dstSize, 0u);
    EXPECT_LT(dstSize, out.size());
    consumed += srcSize;
    uint64_t produced = dstSize;

    // The rest in 64 KiB output steps.
    while (produced < out.size())
    {
        srcSize = packed.size() - consumed;
        dstSize = std::min<uint64_t>(65536, out.size() - produced);
        // Worked out before the call, which overwrites dstSize. It is true only for the step whose
        // room reaches the end of the output.
        const bool last = produced + dstSize == out.size();
        ASSERT_TRUE(decoder->DecompressStream(state, packed.data() + consumed, &srcSize, out.data() + produced, &dstSize, last));
        // A step without output would otherwise repeat this loop for ever.
        ASSERT_GT(dstSize, 0u);
        consumed += srcSize;
        produced += dstSize;
    }
    EXPECT_EQ(out, original);

    // Reset for the next block, then release.
    ASSERT_TRUE(decoder->CreateStreamState(&state));
    // After the reset a header is due again, and three bytes cannot hold it: the call fails rather
    // than waiting for more.
    srcSize = 3;
    dstSize = 10;
    EXPECT_FALSE(decoder->DecompressStream(state, packed.data(), &srcSize, out.data(), &dstSize, false));
    decoder->ReleaseStreamState(state);
    // Null is accepted by the release but refused by the decode call below.
    decoder->ReleaseStreamState(nullptr);
    EXPECT_FALSE(decoder->DecompressStream(nullptr, packed.data(), &srcSize, out.data(), &dstSize, false));
}
}
