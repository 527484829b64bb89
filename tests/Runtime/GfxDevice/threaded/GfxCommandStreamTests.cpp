/*
 * Checks the byte layout that GfxCommandWriter puts into a ThreadedStreamBuffer and that
 * GfxCommandReader takes it back exactly. Everything sits in cells of 4 bytes, starting with the
 * command id; 8-byte values are aligned to 8 unless written with the 4-aligned form. Data goes in
 * place up to the writer's block limit, in pieces beyond it, or as a bare address when passed by
 * reference. The reader must ask for the same items in the same order, with sizes it already
 * knows. The last test puts writer and reader on two threads.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "tests/Support/LogCapture.h"

namespace
{
constexpr uint32_t kCommandRingBytes = 8u << 20;
constexpr uint8_t kStaleByte = 0xCD;

// Fills the stream's space with a marker so that bytes the writer leaves alone show.
void FillWithStaleBytes(ThreadedStreamBuffer& stream)
{
    // Done after the stream is built and before anything is written. A padding byte or gap that
    // reads as 0 was then really zeroed by the writer and was not zero by chance.
    std::memset(const_cast<char*>(stream.GetBuffer()), kStaleByte, stream.GetBufferSize());
}

uint8_t StreamTestPattern(uint64_t index, uint32_t seed)
{
    // The first term repeats every 256 bytes, so the last one adds 1 for each 512 bytes to tell
    // pieces apart. With seed 3, byte 0 is 21 and byte 4096 is 29, so a piece of 4096 bytes put in
    // the wrong place is noticed.
    return static_cast<uint8_t>((index * 131 + seed * 7 + (index >> 9)) & 0xFF);
}

std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = StreamTestPattern(i, seed);
    return bytes;
}

std::vector<uint32_t> StreamWords(const ThreadedStreamBuffer& stream, uint32_t byteCount)
{
    // Whole cells only: a remainder below 4 bytes would be dropped. Copying avoids reading the
    // char buffer through a pointer of another type.
    std::vector<uint32_t> words(byteCount / 4);
    std::memcpy(words.data(), stream.GetBuffer(), words.size() * 4);
    return words;
}

TEST(GfxCommandStream, DataBlocksGoInPlaceUpToHalfTheRingAndStreamedBeyond)
{
    struct Case
    {
        uint32_t size;
        bool streamed;
    };
    // Half of the 8 MiB ring is 4194304 bytes. That size still goes in place, and one byte more
    // switches to the streamed form.
    const Case cases[] = {{4194304, false}, {4194305, true}, {1, false}, {0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kCommandRingBytes, kMemGfxThread);
        ASSERT_EQ(ring.GetWriterBlockLimit(), 4194304);
        FillWithStaleBytes(ring);
        const std::vector<uint8_t> data = PatternBytes(c.size, 3);

        GfxCommandWriter writer(ring);
        writer.WriteCommand(kGfxCmd_SetComputeBufferData);
        ASSERT_TRUE(writer.WriteData(data.data(), data.size(), false));

        // Rounds up to whole cells: 1 becomes 4, 4194305 becomes 4194308, and 0 stays 0, so empty
        // data takes no room after the id.
        const uint32_t padded = (c.size + 3) & ~3u;
        // The data starts after the 4-byte id, and in the streamed form after a further 4-byte
        // count.
        const uint32_t dataOffset = c.streamed ? 8 : 4;
        const char* bytes = ring.GetBuffer();
        if (c.streamed)
        {
            // u32 count, then 1025 pieces back to back: 1024 of 4096 bytes and one of
            // a single byte padded to a whole cell.
            uint32_t count = 0;
            std::memcpy(&count, bytes + 4, 4);
            EXPECT_EQ(count, c.size);
            EXPECT_EQ(c.size / kGfxStreamedPieceSize, 1024u);
        }
        EXPECT_EQ(ring.GetWritePosition(), dataOffset + padded);
        // The test never calls Submit here, so WriteData has to publish the command id and the
        // data by itself.
        EXPECT_EQ(ring.GetWriteTotal(), dataOffset + padded) << "everything is published";
        EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(bytes) + dataOffset));
        for (uint32_t i = c.size; i < padded; ++i)
            EXPECT_EQ(static_cast<uint8_t>(bytes[dataOffset + i]), 0u) << "padding byte " << i;

        GfxCommandReader reader(ring);
        EXPECT_EQ(reader.ReadCommand(), kGfxCmd_SetComputeBufferData);
        // The buffer starts out filled with a value of its own, so a read that reports success
        // without copying would fail the comparison.
        std::vector<uint8_t> readBack(c.size, 0xEE);
        // The in-place form stores no size, so the reader must pass the writer's size and flag to
        // take the same path and end at the same position.
        EXPECT_TRUE(reader.ReadData(readBack.data(), c.size, false));
        EXPECT_EQ(readBack, data);
        EXPECT_EQ(reader.GetPosition(), ring.GetWritePosition());
    }
}

TEST(GfxCommandStream, PayloadLayoutsAreByteExact)
{
    // Static, so the lambdas without captures can use it; kHandle is a local and has to be
    // captured. The address is known only at run time, so the expected words are built from its
    // two halves, low half first.
    static int blendRecord;
    static const uint64_t kPointer = reinterpret_cast<uint64_t>(&blendRecord);
    const uint32_t pointerLow = static_cast<uint32_t>(kPointer);
    const uint32_t pointerHigh = static_cast<uint32_t>(kPointer >> 32);
    const uint64_t kHandle = 0x1122334455667788ull;

    struct Case
    {
        const char* name;
        std::function<void(GfxCommandWriter&)> write;
        std::vector<uint32_t> words;
        std::function<void(GfxCommandReader&)> read;
    };
    const Case cases[] = {
        {"a flag takes one cell",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetOddNegativeScale);
             w.WriteFlag(true);
         },
         {10026, 1},
         [](GfxCommandReader& r) {
             EXPECT_EQ(r.ReadCommand(), kGfxCmd_SetOddNegativeScale);
             EXPECT_TRUE(r.ReadFlag());
         }},
        {"an empty name is its terminating zero in one cell",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetTextureName);
             // The second word is the name's length with its terminating zero. The reader uses it
             // to know how many bytes to take, so even an empty name has length 1.
             const uint32_t header[2] = {7, 1};
             w.WriteBlockOf(header, 4);
             w.WriteBytes("", 1);
         },
         {10204, 7, 1, 0},
         [](GfxCommandReader& r) {
             EXPECT_EQ(r.ReadCommand(), kGfxCmd_SetTextureName);
             const auto* header = static_cast<const uint32_t*>(r.ReadBlock(8, 4));
             EXPECT_EQ(header[1], 1u);
             EXPECT_STREQ(static_cast<const char*>(r.ReadBytesInPlace(header[1])), "");
         }},
        {"ranges without ranges: header, submit, a zero count and an empty block",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_UpdateBufferRanges);
             // The block needs 8-byte alignment, so it starts at byte 8 and leaves a zeroed cell
             // after the id. Only its first 8 bytes are filled in below; the other 24 are expected
             // as zeros over the stale marker, so WriteBlock must clear what it hands out.
             auto* header = static_cast<char*>(w.WriteBlock(32, 8));
             std::memcpy(header, &kPointer, 8);
             // Submitting in the middle of a command is allowed: the count that follows continues
             // at byte 40, with no gap.
             w.Submit();
             w.WriteValue(int64_t(0));
             w.WriteData(nullptr, 0, false);
         },
         {10128, 0, pointerLow, pointerHigh, 0, 0, 0, 0, 0, 0, 0, 0},
         [](GfxCommandReader& r) {
             EXPECT_EQ(r.ReadCommand(), kGfxCmd_UpdateBufferRanges);
             // The 32-byte header can be read in parts: 8 bytes for the pointer, then the
             // remaining 24 as a block.
             EXPECT_EQ(r.ReadPointer<int>(), &blendRecord);
             EXPECT_NE(r.ReadBlock(24, 4), nullptr);
             EXPECT_EQ(r.ReadValue<int64_t>(), 0);
             EXPECT_TRUE(r.ReadData(nullptr, 0, false));
         }},
        {"an 8-byte value marked 4-aligned stays at an odd cell",
         [kHandle](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetSamplers);
             const int32_t header[2] = {2, 1};
             w.WriteBlockOf(header, 4);
             // The id and two header words end at byte 12. An ordinary 8-byte value would move on
             // to 16, but the 4-aligned form stays here, so the words show no gap.
             EXPECT_EQ(w.GetPosition() % 8, 4u);
             w.WriteValue4Aligned(kHandle);
         },
         {10033, 2, 1, 0x55667788, 0x11223344},
         [kHandle](GfxCommandReader& r) {
             EXPECT_EQ(r.ReadCommand(), kGfxCmd_SetSamplers);
             r.ReadBlock(8, 4);
             EXPECT_EQ(r.GetPosition(), 12u);
             EXPECT_EQ(r.ReadValue4Aligned<uint64_t>(), kHandle);
         }},
        {"a pointer after the id skips a zeroed gap",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_CreateBlendState);
             // After the id the position is 4, so the pointer moves to byte 8, and the cell it
             // skips is expected as 0.
             w.WritePointer(&blendRecord);
             w.Submit();
         },
         {10008, 0, pointerLow, pointerHigh},
         [](GfxCommandReader& r) {
             EXPECT_EQ(r.ReadCommand(), kGfxCmd_CreateBlendState);
             EXPECT_EQ(r.ReadPointer<int>(), &blendRecord);
         }},
        {"bytes are padded with zeros",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetBufferName);
             // Five letters and the terminating zero make 6 bytes, filled up to 8. In
             // little-endian order 'a' (0x61) is the lowest byte of the first word, and 'e' (0x65)
             // stands alone in the second.
             w.WriteBytes("abcde", 6);
         },
         {10206, 0x64636261, 0x00000065},
         [](GfxCommandReader& r) {
             EXPECT_EQ(r.ReadCommand(), kGfxCmd_SetBufferName);
             EXPECT_STREQ(static_cast<const char*>(r.ReadBytesInPlace(6)), "abcde");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The bytes must be the same in a growable buffer and in a threaded ring, so one expected
        // list serves both.
        for (ThreadedStreamBuffer::Mode mode : {ThreadedStreamBuffer::kModeGrowable, ThreadedStreamBuffer::kModeThreaded})
        {
            ThreadedStreamBuffer stream(mode, 4096, kMemGfxThread);
            FillWithStaleBytes(stream);
            GfxCommandWriter writer(stream);
            c.write(writer);
            // Some cases, such as the flag, never submit by themselves. This publishes what they
            // wrote before the reader starts.
            writer.Submit();
            const uint32_t byteCount = static_cast<uint32_t>(c.words.size() * 4);
            EXPECT_EQ(writer.GetPosition(), byteCount);
            EXPECT_EQ(StreamWords(stream, byteCount), c.words);

            GfxCommandReader reader(stream);
            c.read(reader);
            // Equal end positions show that the reader skipped the same gaps and padding as the
            // writer, so a following command would be found in the right place.
            EXPECT_EQ(reader.GetPosition(), byteCount);
        }
    }
}

TEST(GfxCommandStream, CopiesOf4GiBOrMoreAreRefusedBeforeAnythingIsWritten)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 1u << 16, kMemGfxThread);
    GfxCommandWriter writer(ring);
    writer.WriteCommand(kGfxCmd_SetComputeBufferData);
    // A single byte stands behind the huge sizes below, so the refusal must come before the data
    // is touched.
    static const char kNeverRead = 0;
    // Neither size fits the 32-bit count. Cut to 32 bits they would be 0 and 4096, which look like
    // ordinary sizes.
    for (uint64_t size : {1ull << 32, (1ull << 32) + 4096})
    {
        ScopedLogCapture log;
        EXPECT_FALSE(writer.WriteData(&kNeverRead, size, false));
        EXPECT_FALSE(writer.WriteStreamed(&kNeverRead, size));
        EXPECT_EQ(log.Count(), 2u);
        // The position is still just behind the command id, so a refused write leaves no partial
        // data, and the writer can go on.
        EXPECT_EQ(ring.GetWritePosition(), 4u);
    }
    // By reference only the address travels, whatever the size.
    EXPECT_TRUE(writer.WriteData(&kNeverRead, 1ull << 32, true));
    // The pointer skips from byte 4 to byte 8 and takes 8 bytes.
    EXPECT_EQ(ring.GetWritePosition(), 16u);
}

// One writer and one reader through a small ring: every form wraps and data larger
// than the ring passes in pieces, which a ring under 8 KiB keeps to its in-place limit.
TEST(GfxCommandStream, MixedCommandsCrossASmallRingBetweenTwoThreads)
{
    struct Case
    {
        uint32_t ringBytes;
        uint32_t commands;
    };
    for (const Case c : {Case{64u << 10, 600}, Case{2u << 10, 12}})
    {
        SCOPED_TRACE(c.ringBytes);
        ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, c.ringBytes, kMemGfxThread);
        // A 64 KiB ring has a half of 32768, so the piece stays at 4096 bytes. For the 2 KiB ring
        // the half is smaller and the piece is 1024.
        EXPECT_EQ(GetGfxStreamedPieceSize(ring), std::min(c.ringBytes / 2, kGfxStreamedPieceSize));
        // Only the address of these bytes crosses the ring, so they have to outlive both threads'
        // use of them.
        static const std::vector<uint8_t> kReferenced = PatternBytes(100, 9);
        // Every fifth command carries more than even the 64 KiB ring can hold: 70001 bytes for i =
        // 0 and 70006 for i = 5. The others vary below 40000, such as 7919 for i = 1, so the large
        // ring sees both the in-place and the streamed form.
        auto sizeOf = [](uint32_t i) -> uint32_t { return i % 5 == 0 ? 70001 + i : (i * 7919u) % 40000u; };

        std::thread producer([&] {
            GfxCommandWriter w(ring);
            for (uint32_t i = 0; i < c.commands; ++i)
            {
                w.WriteCommand(kGfxCmd_UpdateBufferData);
                w.WriteValue(int32_t(i));
                w.WriteValue(uint64_t(i) * 3);
                // Shifting by 33 puts the number into the upper word: i = 1 gives 2 there and 0 in
                // the lower word. Losing or swapping a half would show.
                w.WriteValue4Aligned(uint64_t(i) << 33);
                w.WriteFlag(i & 1);
                const std::vector<uint8_t> data = PatternBytes(sizeOf(i), i);
                // The vector ends with this round of the loop, so all its bytes must be in the
                // ring when the call returns. For the large sizes that works only while the reader
                // frees space at the same time.
                w.WriteData(data.data(), data.size(), false);
                w.WriteData(kReferenced.data(), kReferenced.size(), true);
                w.Submit();
            }
        });

        // Differences are counted rather than asserted one by one. Leaving the loop early would
        // leave the producer waiting for room, and destroying a thread that was not joined ends
        // the process.
        uint32_t mismatches = 0;
        GfxCommandReader r(ring);
        std::vector<uint8_t> scratch;
        for (uint32_t i = 0; i < c.commands; ++i)
        {
            mismatches += r.ReadCommand() != kGfxCmd_UpdateBufferData;
            mismatches += r.ReadValue<int32_t>() != int32_t(i);
            mismatches += r.ReadValue<uint64_t>() != uint64_t(i) * 3;
            mismatches += r.ReadValue4Aligned<uint64_t>() != uint64_t(i) << 33;
            mismatches += r.ReadFlag() != bool(i & 1);
            scratch.assign(sizeOf(i), 0);
            // The scratch buffer gives data that arrives in pieces a place to be put together. The
            // comparison uses the returned pointer, because the data need not be in scratch.
            const auto* data = static_cast<const uint8_t*>(r.ReadDataPointer(scratch.size(), false, scratch.data()));
            mismatches += data == nullptr || PatternBytes(scratch.size(), i) != std::vector<uint8_t>(data, data + scratch.size());
            // By reference the reader must get the writer's own address back, so no scratch buffer
            // is needed.
            mismatches += r.ReadDataPointer(kReferenced.size(), true, nullptr) != kReferenced.data();
            // Gives the space back to the writer, so it comes after the last use of data, which
            // may point into the ring. Without it the ring would fill up and the producer would
            // never finish.
            r.Release();
        }
        producer.join();
        EXPECT_EQ(mismatches, 0u);
        // Read after the join, when both totals are final. Equal totals mean that nothing was left
        // over or read twice.
        EXPECT_EQ(ring.GetReadTotal(), ring.GetWriteTotal());
    }
}
} // namespace
