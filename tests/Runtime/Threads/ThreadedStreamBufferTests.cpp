/*
 * Checks a byte stream in its read-only, growable and threaded modes, and as a view over existing
 * memory. The first tests write and read in turn on one thread and pin exact positions, growth
 * steps and refused calls. Later ones put the two ends on separate threads, with wait callbacks
 * that show when one side is blocked, or with equally seeded generators that let both ends work
 * out the same blocks. A read has to repeat the size, alignment and chunk limit of its write,
 * because both ends derive the position of the bytes from them.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/Crc32.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The step of 7 is odd, so the values repeat only after 256 bytes and neighbours always differ;
// shifted or swapped data shows up. Seed 1 gives 1, 8, 15 and so on, wrapping at 256.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

TEST(ThreadedStreamBuffer, NewObjectIsAnEmptySingleThreadedStream)
{
    ThreadedStreamBuffer stream(kMemDefault);
    EXPECT_EQ(stream.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_EQ(stream.GetCurrentSize(), 0u);
    // The largest signed 32-bit value, so in practice a block is not split unless the caller
    // passes a smaller chunk.
    EXPECT_EQ(stream.GetWriterBlockLimit(), 0x7fffffff);
}

TEST(ThreadedStreamBuffer, ThreadedModeLimitsBlocksToHalfTheRing)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 1024, kMemDefault);
    EXPECT_EQ(stream.GetWriterBlockLimit(), 512);
    // With the base on a 64-byte boundary, an offset aligned to anything up to 64 is an equally
    // aligned address.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 64, 0u);
}

TEST(ThreadedStreamBuffer, GrowableBufferGrowsToTheRequestOrDoubleItsSize)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemDefault);
    const std::vector<uint8_t> first = Pattern(10, 1);
    ASSERT_TRUE(stream.WriteStreamingData(first.data(), 10));
    // The first write into an empty buffer allocates 4096 bytes, although header and data need
    // only 14.
    EXPECT_EQ(stream.GetBufferSize(), 4096u);

    struct Case
    {
        uint32_t end;
        uint32_t expected;
    };
    // Doubling 4096 gives 8192. An end of 9000 lies beyond that, so the buffer grows to exactly
    // 9000; an end of 5000 fits, so doubling wins.
    for (const Case& c : {Case{9000, 9000}, Case{5000, 8192}})
    {
        ThreadedStreamBuffer grown(ThreadedStreamBuffer::kModeGrowable, 4096, kMemDefault);
        const uint64_t request = ThreadedStreamBuffer::PackRange(4000, c.end);
        // Growing moves no offsets, so the requested range comes back unchanged.
        EXPECT_EQ(grown.HandleWriteOverflow(request), request);
        EXPECT_EQ(grown.GetBufferSize(), c.expected) << "end " << c.end;
    }
}

TEST(ThreadedStreamBuffer, GrowableBufferKeepsRecordedBytesAndReplaysThroughAView)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemDefault);
    const std::vector<uint8_t> small = Pattern(10, 3);
    const std::vector<uint8_t> large = Pattern(9000, 5);
    ASSERT_TRUE(stream.WriteStreamingData(small.data(), 10));
    ASSERT_TRUE(stream.WriteStreamingData(large.data(), 9000, false, 16));
    // The small block takes 4 bytes of header and 10 of data, rounded to end at 16. The next
    // header ends at 20, the data starts at 32, the next multiple of 16, and 9000 rounds up to
    // 9008.
    EXPECT_EQ(stream.GetCurrentSize(), 32u + 9008u);

    ThreadedStreamBuffer view(stream.GetBuffer(), stream.GetCurrentSize());
    std::vector<uint8_t> readSmall(10), readLarge(9000);
    ASSERT_TRUE(view.ReadStreamingData(readSmall.data(), 10));
    // The alignment must be repeated; without it the reader would look for the data right behind
    // the header, at 20 instead of 32.
    ASSERT_TRUE(view.ReadStreamingData(readLarge.data(), 9000, 16));
    EXPECT_EQ(readSmall, small);
    EXPECT_EQ(readLarge, large);

    stream.ResetWriting();
    EXPECT_EQ(stream.GetCurrentSize(), 0u);
    EXPECT_EQ(stream.GetWriteTotal(), 0u);
}

TEST(ThreadedStreamBuffer, ChunkPlacementFollowsTheAlignment)
{
    struct Case
    {
        uint32_t alignment;
        uint32_t size;
        uint32_t chunk;
        uint32_t expectedEnd;
    };
    const Case cases[] = {
        {0, 3, 0x7fffffff, 4 + 4}, // header, then 3 bytes rounded to 4
        {4, 3, 0x7fffffff, 4 + 4},
        {16, 3, 0x7fffffff, 16 + 16}, // starts at the next multiple of 16
        {8, 0, 0x7fffffff, 4}, // header only
        {0, 10, 4, 4 + 12}, // three chunks of 4, 4 and 2 (rounded to 4)
        {16, 10, 4, 16 + 3 * 16}, // each chunk on its own 16-byte slot
    };
    for (const Case& c : cases)
    {
        // A new stream for each case, so positions count from 0. The largest case ends at 64, well
        // inside the 256 bytes, and nothing wraps.
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeReadOnly, 256, kMemDefault);
        const std::vector<uint8_t> data = Pattern(c.size, 9);
        ASSERT_TRUE(stream.WriteStreamingData(data.data(), c.size, false, c.alignment, c.chunk));
        EXPECT_EQ(stream.GetWritePosition(), c.expectedEnd) << "alignment " << c.alignment << " size " << c.size;

        std::vector<uint8_t> back(c.size);
        ASSERT_TRUE(stream.ReadStreamingData(back.data(), c.size, c.alignment, c.chunk));
        EXPECT_EQ(back, data);
        // The reader skips the same padding as the writer and has to stop at the same offset, or
        // the next header would be read from the wrong place.
        EXPECT_EQ(stream.GetReadPosition(), c.expectedEnd);
    }
}

TEST(ThreadedStreamBuffer, RingBlockPassingTheEndStartsAtOffsetZero)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64, kMemDefault);
    for (int pass = 0; pass < 3; ++pass)
    {
        const std::vector<uint8_t> data = Pattern(20, static_cast<uint8_t>(pass));
        ASSERT_TRUE(stream.WriteStreamingData(data.data(), 20));
        std::vector<uint8_t> back(20);
        // Reading after each write frees the space the third block needs at the start of the ring.
        ASSERT_TRUE(stream.ReadStreamingData(back.data(), 20));
        EXPECT_EQ(back, data);
    }
    // Blocks end at 24 and 48; the third's header ends at 52 and its data would pass 64.
    EXPECT_EQ(stream.GetWriteBase(), 64u);
    // The third block's data would cover 52 to 72, so it moves to offset 0 and ends at 20. The
    // base rises by the full 64, which counts the skipped tail as used: 64 + 20 makes the total of
    // 84 below.
    EXPECT_EQ(stream.GetWritePosition(), 20u);
    EXPECT_EQ(stream.GetReadBase(), 64u);
    EXPECT_EQ(stream.GetReadPosition(), 20u);
    EXPECT_EQ(stream.GetWriteTotal(), 84u);
    EXPECT_EQ(stream.GetReadTotal(), 84u);
}

TEST(ThreadedStreamBuffer, ViewLetsTheReaderReadTheWholeBlockWithoutAWriter)
{
    const std::vector<uint8_t> block = Pattern(100, 11);
    ThreadedStreamBuffer view(block.data(), 100);
    std::vector<uint8_t> back(100);
    ASSERT_TRUE(view.ReadRaw(back.data(), 100, 4));
    EXPECT_EQ(back, block);

    ScopedLogCapture capture;
    // A recognisable value, so that the 0 checked below must come from the failed read, which
    // clears its destination.
    uint32_t extra = 0xdeadbeef;
    EXPECT_FALSE(view.ReadRaw(&extra, 4, 4));
    EXPECT_EQ(extra, 0u);
    EXPECT_EQ(capture.CountContaining("past the end"), 1u);
    // A view can only be read; writing to it fails.
    EXPECT_FALSE(view.WriteRaw(&extra, 4, 4));
}

TEST(ThreadedStreamBuffer, SingleThreadedStreamRefusesToOverwriteUnreadData)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeReadOnly, 64, kMemDefault);
    const std::vector<uint8_t> data = Pattern(40, 2);
    ASSERT_TRUE(stream.WriteStreamingData(data.data(), 40));

    ScopedLogCapture capture;
    // After the first block the position is 44. The next header would end at 48 and its data at
    // 88, past the ring, so the block would have to go to offset 0, where unread bytes lie.
    EXPECT_FALSE(stream.WriteStreamingData(data.data(), 40));
    EXPECT_EQ(capture.CountContaining("full"), 1u);
    // 100 bytes exceed the whole buffer and no amount of reading makes room for them, hence a
    // message of its own.
    EXPECT_FALSE(stream.WriteStreamingData(data.data(), 100));
    EXPECT_EQ(capture.CountContaining("larger than the stream buffer"), 1u);
    // Neither refused write moved the position from 4 + 40, so the first block can still be read
    // intact.
    EXPECT_EQ(stream.GetWritePosition(), 44u);

    std::vector<uint8_t> back(40);
    ASSERT_TRUE(stream.ReadStreamingData(back.data(), 40));
    EXPECT_EQ(back, data);
    ASSERT_TRUE(stream.WriteStreamingData(data.data(), 40));
    ASSERT_TRUE(stream.ReadStreamingData(back.data(), 40));
    EXPECT_EQ(back, data);
}

TEST(ThreadedStreamBuffer, ReadOfAnotherSizeThanWrittenIsReported)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeReadOnly, 64, kMemDefault);
    const std::vector<uint8_t> data = Pattern(8, 4);
    ASSERT_TRUE(stream.WriteStreamingData(data.data(), 8));
    ScopedLogCapture capture;
    // Filled with 0xff, so the zeros checked below come from the failed read. The block was
    // written with 8 bytes and 12 are asked for.
    std::vector<uint8_t> back(12, 0xff);
    EXPECT_FALSE(stream.ReadStreamingData(back.data(), 12));
    EXPECT_EQ(back, std::vector<uint8_t>(12, 0));
    EXPECT_EQ(capture.Count(), 1u);
}

TEST(ThreadedStreamBuffer, ValueTypesKeepTheirAlignment)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemDefault);
    const uint8_t flag = 7;
    const double value = 2.5;
    ASSERT_TRUE(stream.WriteValueType(flag));
    ASSERT_TRUE(stream.WriteValueType(value));
    stream.WriteSubmitData();
    // Plain values carry no header: the flag sits at 0, the double at the next multiple of 8 and
    // ends at 16.
    EXPECT_EQ(stream.GetCurrentSize(), 16u);

    uint8_t flagBack = 0;
    double valueBack = 0;
    ASSERT_TRUE(stream.ReadValueType(flagBack));
    ASSERT_TRUE(stream.ReadValueType(valueBack));
    EXPECT_EQ(flagBack, flag);
    EXPECT_EQ(valueBack, value);
}

// Blocking is forced without timing: the other side only starts once the hook
// reports that this side is about to sleep.
std::atomic<int> gReaderWaits{0};
std::atomic<int> gWriterWaits{0};
// The argument is nonzero when the side is about to sleep; a call with zero is not counted.
void OnReaderWait(int waiting)
{
    if (waiting)
        gReaderWaits.fetch_add(1);
}
void OnWriterWait(int waiting)
{
    if (waiting)
        gWriterWaits.fetch_add(1);
}

TEST(ThreadedStreamBuffer, ReaderThatFindsNoDataSleepsUntilTheWriterPublishes)
{
    // The counter is shared by the whole file, so it has to start from zero for the loop below to
    // mean anything.
    gReaderWaits = 0;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256, kMemDefault);
    stream.SetReaderWaitCallback(&OnReaderWait);
    const std::vector<uint8_t> data = Pattern(50, 6);
    std::vector<uint8_t> back(50);
    std::thread reader([&] { EXPECT_TRUE(stream.ReadStreamingData(back.data(), 50)); });
    // Holds the write back until the reader has found the stream empty; otherwise the data might
    // be there already and the wait would go untested.
    while (gReaderWaits.load() == 0)
        std::this_thread::yield();
    ASSERT_TRUE(stream.WriteStreamingData(data.data(), 50));
    reader.join();
    EXPECT_EQ(back, data);
}

TEST(ThreadedStreamBuffer, WriterThatFindsNoRoomSleepsUntilTheReaderReleases)
{
    gWriterWaits = 0;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64, kMemDefault);
    stream.SetWriterWaitCallback(&OnWriterWait);
    const std::vector<uint8_t> data = Pattern(96, 8);
    // 96 bytes in chunks of at most 32 need more than one pass over the 64-byte ring.
    std::thread writer([&] { EXPECT_TRUE(stream.WriteStreamingData(data.data(), 96, true)); });
    // The test reads nothing until the writer has run out of room, which must happen because 96
    // bytes and a header do not fit in 64.
    while (gWriterWaits.load() == 0)
        std::this_thread::yield();
    std::vector<uint8_t> back(96);
    // No chunk size is given on either side, so both cut the data at the stream's own limit of 32.
    ASSERT_TRUE(stream.ReadStreamingData(back.data(), 96));
    writer.join();
    EXPECT_EQ(back, data);
}

// One writer and one reader describe the same random sequence of blocks; the reader
// checks every byte against the generator and both sides checksum the stream.
struct StressCase
{
    uint32_t ringSize;
    uint32_t messages;
    uint32_t maxSize;
    uint32_t maxAlignment;
};

// The arguments that one write and its matching read must agree on.
struct BlockShape
{
    uint32_t size;
    uint32_t alignment;
    uint32_t chunk;
};

// Both threads call this with generators seeded alike. The number of draws varies from block to
// block, but it varies the same way on both sides, so they stay in step as long as neither draws
// for anything else.
BlockShape NextShape(std::mt19937& random, const StressCase& c)
{
    static const uint32_t kAlignments[] = {0, 1, 4, 8, 16, 32, 64};
    BlockShape shape;
    // The + 1 makes maxSize itself possible; a size of 0 is drawn too and covers blocks that are
    // only a header.
    shape.size = random() % (c.maxSize + 1);
    // Alignments above the limit are drawn again: with a limit of 16, both 32 and 64 are rejected.
    do
        shape.alignment = kAlignments[random() % 7];
    while (shape.alignment > c.maxAlignment);
    // Ranges from 1 to the ring size, so the limit asked for is at times larger than half the
    // ring.
    shape.chunk = 1 + random() % (c.ringSize);
    return shape;
}

// The value depends on the position in the stream alone, so the reader can check a byte without
// seeing what the writer produced. A lost or repeated byte shifts the expected values for those
// after it.
uint8_t StreamByte(uint64_t index)
{
    return static_cast<uint8_t>((index * 2654435761u) >> 13);
}

TEST(ThreadedStreamBuffer, TwoThreadsNeverLoseOrReorderAByte)
{
    // In the first four cases the largest block exceeds the ring, 100 bytes against 64 for
    // instance, so the writer must split it and wait for the reader midway.
    const StressCase cases[] = {
        {64, 4000, 100, 16},
        {256, 4000, 700, 32},
        {4096, 2000, 9000, 64},
        {65536, 500, 70000, 64},
        // A ring that gives read pages back, over many laps.
        {ThreadedStreamBuffer::kReleaseChunk * 4, 400, 70000, 64},
    };
    for (const StressCase& c : cases)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, c.ringSize, kMemDefault);
        uint32_t writerCrc = Crc32Init();
        uint32_t readerCrc = Crc32Init();
        // A plain integer is enough: only the reader thread changes it, and the test looks at it
        // after the join.
        uint64_t mismatches = 0;

        std::thread writer([&] {
            std::mt19937 random(c.ringSize);
            std::vector<uint8_t> block;
            uint64_t index = 0;
            for (uint32_t m = 0; m < c.messages; ++m)
            {
                const BlockShape shape = NextShape(random, c);
                block.resize(shape.size);
                for (uint8_t& byte : block)
                    byte = StreamByte(index++);
                Crc32Update(writerCrc, block.data(), block.data() + block.size());
                // Seven of eight messages ask for no flush, which leaves data unpublished between
                // flushes for the reader to wait on.
                const bool flush = (m & 7) == 0;
                if (!stream.WriteStreamingData(block.data(), shape.size, flush, shape.alignment, shape.chunk))
                    return;
            }
            // Publishes what the last unflushed messages left behind; without it the reader could
            // wait forever for the tail.
            stream.WriteSubmitData();
        });

        std::thread reader([&] {
            std::mt19937 random(c.ringSize);
            std::vector<uint8_t> block;
            uint64_t index = 0;
            for (uint32_t m = 0; m < c.messages; ++m)
            {
                const BlockShape shape = NextShape(random, c);
                // Clears the block, so bytes of an earlier message cannot pass for newly read
                // ones.
                block.assign(shape.size, 0);
                if (!stream.ReadStreamingData(block.data(), shape.size, shape.alignment, shape.chunk))
                {
                    ++mismatches;
                    return;
                }
                for (uint8_t byte : block)
                    mismatches += byte != StreamByte(index++);
                Crc32Update(readerCrc, block.data(), block.data() + block.size());
            }
        });
        writer.join();
        reader.join();
        EXPECT_EQ(mismatches, 0u) << "ring " << c.ringSize;
        EXPECT_EQ(Crc32Finish(readerCrc), Crc32Finish(writerCrc)) << "ring " << c.ringSize;
        // A ring that gives pages back publishes its reads in those steps.
        if (c.ringSize < ThreadedStreamBuffer::kReleaseChunk * 4)
        {
            EXPECT_EQ(stream.GetReadTotal(), stream.GetWriteTotal()) << "ring " << c.ringSize;
        }
    }
}

// The pages of a ring the reader has passed go back to the system: after laps
// of small frames only about a release chunk stays resident, not the ring.
// (Pages given back too early would read back as zeros.)
TEST(ThreadedStreamBuffer, ARingKeepsResidentAboutAReleaseChunkNotEveryPageItPassed)
{
    constexpr uint32_t kRing = ThreadedStreamBuffer::kReleaseChunk * 8;
    constexpr uint32_t kFrame = 5800;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRing, kMemDefault);
    std::vector<uint8_t> frame(kFrame), back(kFrame);
    uint64_t index = 0, checked = 0, mismatches = 0;
    // Enough frames for about three laps, so the ring's pages have been written, passed and
    // written again before residency is measured.
    for (uint32_t f = 0; f < 3 * kRing / kFrame; ++f)
    {
        for (uint8_t& byte : frame)
            byte = StreamByte(index++);
        ASSERT_TRUE(stream.WriteStreamingData(frame.data(), kFrame, true));
        ASSERT_TRUE(stream.ReadStreamingData(back.data(), kFrame));
        for (uint32_t i = 0; i < kFrame; ++i)
            mismatches += back[i] != StreamByte(checked++);
    }
    EXPECT_EQ(mismatches, 0u);
    const long page = sysconf(_SC_PAGESIZE);
    // mincore needs a page-aligned address. Rounding the start up and the end down keeps only
    // pages that lie wholly inside the buffer.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(stream.GetBuffer()) + uintptr_t(page) - 1) & ~uintptr_t(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(stream.GetBuffer()) + kRing) & ~uintptr_t(page - 1);
    // One byte for each page, as mincore reports them.
    std::vector<unsigned char> resident((end - start) / uintptr_t(page));
    ASSERT_EQ(mincore(reinterpret_cast<void*>(start), end - start, resident.data()), 0);
    size_t residentBytes = 0;
    // The lowest bit tells whether the page is resident; the other bits are ignored.
    for (unsigned char pageState : resident)
        residentBytes += (pageState & 1) ? size_t(page) : 0;
    // Beyond one release chunk this allows for two frames in progress and a partly used page at
    // either end.
    EXPECT_LE(residentBytes, ThreadedStreamBuffer::kReleaseChunk + 2 * kFrame + 2 * size_t(page));
}

// A reader poll that reports work keeps the reader spinning; it still gets every byte.
std::atomic<int> gPolls{0};
// Reports work on every fourth call, starting with the first, so the reader meets both answers
// during a run.
bool PollSometimes()
{
    return (gPolls.fetch_add(1) & 3) == 0;
}
std::atomic<int> gSpins{0};
void CountSpin()
{
    gSpins.fetch_add(1);
}

TEST(ThreadedStreamBuffer, ReaderHooksDoNotDisturbTheStream)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 128, kMemDefault);
    stream.SetReaderPollCallback(&PollSometimes);
    stream.SetReaderSpinCallback(&CountSpin);
    // Each block is a 4-byte header and 4 bytes of data, so 2000 of them pass the 128-byte ring
    // 125 times.
    constexpr uint32_t kBlocks = 2000;
    std::thread writer([&] {
        for (uint32_t i = 0; i < kBlocks; ++i)
            stream.WriteStreamingData(&i, sizeof(i));
    });
    uint32_t bad = 0;
    for (uint32_t i = 0; i < kBlocks; ++i)
    {
        // No block holds this value, as the indices stop at 1999, so a read that leaves it
        // untouched counts as bad.
        uint32_t value = ~0u;
        stream.ReadStreamingData(&value, sizeof(value));
        bad += value != i;
    }
    writer.join();
    EXPECT_EQ(bad, 0u);
}
} // namespace
