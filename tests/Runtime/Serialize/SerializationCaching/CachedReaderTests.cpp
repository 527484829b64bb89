#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include "tests/Runtime/Serialize/SerializationCaching/FakeBlockSource.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The path holds printf directives: the message must carry them unchanged.
const char* const kOutOfBounds =
    "The file 'fake/source %s %n' is corrupted! Remove it and launch quarn again!\n[Position out of bounds!]";
const char* const kReadFailed = "The file 'fake/source %s %n' is corrupted! Remove it and launch quarn again!\n[Read failed!]";

std::vector<uint8_t> Expected(const FakeBlockSource& source, uint64_t position, uint64_t size)
{
    return std::vector<uint8_t>(source.m_Bytes.begin() + position, source.m_Bytes.begin() + position + size);
}

TEST(CachedReader, ValueStartingTwoBytesBeforeABlockEndComesFromBothBlocks)
{
    FakeBlockSource source(64, 16);
    CachedReader reader;
    reader.InitRead(&source, 0, 64);
    reader.SetPosition(14);
    uint8_t value[4];
    reader.ReadAcrossBlocks(value, 4);
    EXPECT_EQ(Expected(source, 14, 4), std::vector<uint8_t>(value, value + 4));
    EXPECT_EQ(18u, reader.GetPosition());
    EXPECT_EQ(1u, source.m_Locks.back());
    EXPECT_EQ(1, source.m_Locked);
    EXPECT_EQ(18u, reader.End());
    EXPECT_EQ(0, source.m_Locked);
}

TEST(CachedReader, ReadPastTheRangeLogsOnceThenDeliversSilentZeros)
{
    FakeBlockSource source(64, 16);
    ScopedLogCapture capture;
    CachedReader reader;
    reader.InitRead(&source, 0, 20);
    uint8_t head[16];
    reader.Read(head, 16);
    EXPECT_EQ(Expected(source, 0, 16), std::vector<uint8_t>(head, head + 16));

    uint8_t past[8];
    std::memset(past, 0xAA, sizeof(past));
    reader.Read(past, 8);
    EXPECT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(past, past + 8));
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ(kOutOfBounds, capture.Entry(0).message);
    EXPECT_TRUE(reader.IsOutOfBounds());

    // Bytes that are inside the range still read as zeros now, without a message.
    uint8_t later[2] = {0xAA, 0xAA};
    reader.Read(later, 2);
    int32_t positional = 5;
    reader.Read(positional, 0);
    EXPECT_EQ(0, later[0] | later[1]);
    EXPECT_EQ(0, positional);
    EXPECT_EQ(1u, capture.Count());
    EXPECT_EQ(16u, reader.End());
}

TEST(CachedReader, ANewReadOnTheSameReaderStartsClearOfTheLastOnesFailure)
{
    FakeBlockSource source(64, 16);
    ScopedLogCapture capture;
    CachedReader reader;
    reader.InitRead(&source, 0, 8);
    uint8_t past[12];
    reader.Read(past, 12);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
    reader.InitRead(&source, 16, 16);
    EXPECT_FALSE(reader.IsOutOfBounds());
    uint8_t value[4];
    reader.Read(value, 4);
    EXPECT_EQ(Expected(source, 16, 4), std::vector<uint8_t>(value, value + 4));
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(20u, reader.End());
    EXPECT_EQ(1u, capture.Count());
}

TEST(CachedReader, ReadPastTheSourceAndTheRangeLogsTwiceInOneCall)
{
    FakeBlockSource source(64, 16);
    ScopedLogCapture capture;
    CachedReader reader;
    reader.InitRead(&source, 0, 48);
    reader.SetPosition(40);
    uint8_t bytes[32];
    reader.Read(bytes, 32);
    EXPECT_EQ(2u, capture.CountContaining("[Position out of bounds!]"));
}

TEST(CachedReader, ThreeBlocksFromMidBlockSendTheWholeBlocksThroughDirectRead)
{
    FakeBlockSource source(128, 16);
    CachedReader reader;
    reader.InitRead(&source, 0, 128);
    reader.SetPosition(8);
    uint8_t bytes[48];
    reader.Read(bytes, 48);
    EXPECT_EQ(Expected(source, 8, 48), std::vector<uint8_t>(bytes, bytes + 48));
    ASSERT_EQ(1u, source.m_DirectCalls.size());
    EXPECT_EQ(16u, source.m_DirectCalls[0].position);
    EXPECT_EQ(32u, source.m_DirectCalls[0].size);
    EXPECT_EQ(56u, reader.GetPosition());
    EXPECT_EQ(3u, source.m_Locks.back());
    reader.End();
    EXPECT_EQ(0, source.m_Locked);
}

TEST(CachedReader, EveryLockedBlockIsClippedToTheRange)
{
    // The range ends 2 bytes into block 2: a value there must not come from
    // the bytes after the range, although the source holds them.
    FakeBlockSource source(64, 16);
    ScopedLogCapture capture;
    CachedReader reader;
    reader.InitRead(&source, 4, 30);
    reader.SetPosition(32);
    uint8_t bytes[4] = {1, 1, 1, 1};
    reader.Read(bytes, 4);
    EXPECT_EQ(0, bytes[0] | bytes[1] | bytes[2] | bytes[3]);
    EXPECT_EQ(1u, capture.CountContaining("[Position out of bounds!]"));

    // The same through a positional read and a skip from an earlier block.
    FakeBlockSource other(64, 16);
    CachedReader second;
    second.InitRead(&other, 0, 34);
    second.SetPosition(32);
    second.Skip(2);
    EXPECT_EQ(34u, second.GetPosition());
    uint16_t value = 7;
    second.Read(value, 33);
    EXPECT_EQ(0, value);
    EXPECT_TRUE(second.IsOutOfBounds());
}

TEST(CachedReader, PositionsBelowTheRangeAreOutOfBounds)
{
    FakeBlockSource source(64, 16);
    ScopedLogCapture capture;
    CachedReader reader;
    reader.InitRead(&source, 10, 20);
    int32_t value = 3;
    reader.Read(value, 12);
    int32_t expected;
    std::memcpy(&expected, source.m_Bytes.data() + 12, 4);
    EXPECT_EQ(expected, value);
    EXPECT_EQ(16u, reader.GetPosition());
    reader.Read(value, 8);
    EXPECT_EQ(0, value);
    EXPECT_EQ(1u, capture.Count());
}

TEST(CachedReader, PositionalReadAcrossABlockEnd)
{
    FakeBlockSource source(64, 16);
    CachedReader reader;
    reader.InitRead(&source, 0, 64);
    uint64_t value = 0;
    reader.Read(value, 44);
    uint64_t expected;
    std::memcpy(&expected, source.m_Bytes.data() + 44, 8);
    EXPECT_EQ(expected, value);
    EXPECT_EQ(52u, reader.GetPosition());
}

TEST(CachedReader, FailedDirectReadRaisesTheFlagZeroFillsAndLogsOnce)
{
    FakeBlockSource source(128, 16);
    source.m_FailDirectRead = true;
    ScopedLogCapture capture;
    CachedReader reader;
    reader.InitRead(&source, 0, 128);
    std::vector<uint8_t> bytes(64, 0xAA);
    reader.Read(bytes.data(), 64);
    EXPECT_EQ(std::vector<uint8_t>(64, 0), bytes);
    EXPECT_TRUE(reader.IsOutOfBounds());
    uint8_t more[4] = {9, 9, 9, 9};
    reader.Read(more, 4);
    EXPECT_EQ(0, more[0] | more[3]);
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ(kReadFailed, capture.Entry(0).message);
    // The cursor never passed the failed bytes.
    EXPECT_LT(reader.End(), 64u);
}

TEST(CachedReader, ShortBlockRaisesTheFlagInsteadOfReadingStaleBytes)
{
    FakeBlockSource source(64, 16);
    source.m_ShortBlock = 1;
    source.m_ShortLength = 5;
    ScopedLogCapture capture;
    CachedReader reader;
    reader.InitRead(&source, 0, 64);
    reader.SetPosition(14);
    uint8_t bytes[8];
    std::memset(bytes, 0xAA, sizeof(bytes));
    reader.ReadAcrossBlocks(bytes, 8);
    // Bytes 14..20 were delivered, 21 was not: the rest is zeros.
    EXPECT_EQ(Expected(source, 14, 7), std::vector<uint8_t>(bytes, bytes + 7));
    EXPECT_EQ(0, bytes[7]);
    EXPECT_EQ(1u, capture.CountContaining("[Read failed!]"));
    EXPECT_EQ(21u, reader.End());

    // Seeking into the missing part fails the same way.
    FakeBlockSource other(64, 16);
    other.m_ShortBlock = 2;
    other.m_ShortLength = 0;
    CachedReader second;
    second.InitRead(&other, 0, 64);
    second.SetPosition(40);
    EXPECT_TRUE(second.IsOutOfBounds());
}

TEST(CachedReader, EmptyRangeAtTheEndReadsNothingAndLocksSafely)
{
    FakeBlockSource source(32, 16);
    ScopedLogCapture capture;
    CachedReader reader;
    reader.InitRead(&source, 32, 0);
    reader.Read(nullptr, 0);
    EXPECT_EQ(32u, reader.End());
    EXPECT_EQ(0u, capture.Count());
    EXPECT_EQ(0, source.m_Locked);
}

TEST(CachedReader, Align4RoundsUpFromTheBlockStart)
{
    FakeBlockSource source(64, 16);
    CachedReader reader;
    reader.InitRead(&source, 0, 64);
    struct Case
    {
        uint64_t from;
        uint64_t to;
    };
    for (const Case& c : {Case{5, 8}, Case{8, 8}, Case{13, 16}, Case{17, 20}})
    {
        reader.SetPosition(c.from);
        reader.Align4();
        EXPECT_EQ(c.to, reader.GetPosition()) << c.from;
    }
}

TEST(CachedReader, SourceWithoutBlocksFailsWithoutDividingByZero)
{
    FakeBlockSource source(64, 0);
    ScopedLogCapture capture;
    CachedReader reader;
    reader.InitRead(&source, 0, 64);
    uint32_t value = 1;
    reader.Read(&value, 4);
    reader.Skip(3);
    reader.SetPosition(9);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(1u, capture.Count());
}

TEST(CachedReader, LongReadsDeliverEveryByteAtAnyDistanceBetweenSourceAndDestination)
{
    // Long copies go in pieces when the destination lies just after the
    // source within a page: lengths around the piece size, every distance
    // of a cache line either side, read inline and positioned.
    constexpr uint64_t kSize = 3 * 4096;
    FakeBlockSource source(kSize, kSize);
    std::vector<uint8_t> out(kSize + 2 * 4096);
    const uintptr_t sourceAt = reinterpret_cast<uintptr_t>(source.m_Bytes.data());
    for (uint64_t length : {2047u, 2048u, 2049u, 4096u, 6001u})
    {
        for (int ahead = -64; ahead <= 64; ++ahead)
        {
            // The destination whose page offset is `ahead` bytes after the source's.
            const uintptr_t base = reinterpret_cast<uintptr_t>(out.data()) + 4096;
            const uintptr_t wanted = (sourceAt + static_cast<uintptr_t>(ahead)) & 4095;
            uint8_t* dst = reinterpret_cast<uint8_t*>(base - (base & 4095) + wanted);
            CachedReader reader;
            reader.InitRead(&source, 0, kSize);
            std::fill(out.begin(), out.end(), uint8_t{0});
            reader.Read(dst, length);
            EXPECT_EQ(Expected(source, 0, length), std::vector<uint8_t>(dst, dst + length)) << length << " " << ahead;
            reader.ReadBytes(dst, 1, length);
            EXPECT_EQ(Expected(source, 1, length), std::vector<uint8_t>(dst, dst + length)) << length << " " << ahead;
            EXPECT_EQ(0u, dst[length]) << length << " " << ahead;
            reader.End();
        }
    }
}

TEST(CacheReaderBase, AddressOfMemoryIsAnErrorInTheBase)
{
    FakeBlockSource source(4, 4);
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, source.GetAddressOfMemory());
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("GetAddressOfMemory called on CacheReaderBase which does not support it", capture.Entry(0).message);
}
}
