/*
 * Pushes known byte patterns through the cached writer and reader and checks positions, block
 * counts, lock counts and contents. A writer is bound to a sink with InitWrite, takes Write,
 * Align4 and SetPosition calls, and ends with CompleteWriting, after which the sink's final length
 * and blocks are checked. The round trip then feeds the finished blocks or array to a read source
 * and compares what a reader returns. The remaining tests call the block sink and the block source
 * directly, without a writer or reader between.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Since 13 is odd, 256 consecutive bytes are all different, so data shifted by less than a block
// no longer matches. For example bytes 0, 1 and 2 are 5, 18 and 31.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}

// Writes the bytes in pieces of growing size, so that pieces start and end
// everywhere inside and across blocks.
void WriteInPieces(CachedWriter& writer, const std::vector<uint8_t>& bytes)
{
    size_t written = 0;
    // The sizes run 1, 4, 13, 40, 121, 364, 393, 480, 41 and so on. The + 1 keeps a piece from
    // becoming 0, which would stop the loop from advancing.
    for (size_t piece = 1; written < bytes.size(); piece = piece * 3 % 700 + 1)
    {
        // The last piece is cut to what remains, so the total is exactly bytes.size() and nothing
        // is read past the vector.
        const size_t n = piece < bytes.size() - written ? piece : bytes.size() - written;
        writer.Write(bytes.data() + written, n);
        written += n;
    }
}

TEST(CachedWriter, WritingExactlyOneBlockEndsOnTheNextBlock)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    CachedWriter writer;
    writer.InitWrite(&sink);
    const std::vector<uint8_t> bytes = Pattern(256);
    writer.Write(bytes.data(), bytes.size());
    EXPECT_EQ(256u, writer.GetPosition());
    // Position 256 is offset 0 of block 1, so the sink already holds a second block, and that one
    // is locked although nothing has been written to it.
    EXPECT_EQ(2u, sink.GetBlockCount());
    EXPECT_EQ(1, sink.GetLockCount());
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(256u, sink.GetLength());
    EXPECT_EQ(0, sink.GetLockCount());
    EXPECT_EQ(0, std::memcmp(sink.GetBlocks()[0], bytes.data(), 256));
}

TEST(CachedWriter, Align4WritesZerosOnlyWhenMisaligned)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    CachedWriter writer;
    writer.InitWrite(&sink);
    const uint8_t four[4] = {1, 2, 3, 4};
    writer.Write(four, 4);
    writer.Align4();
    EXPECT_EQ(4u, writer.GetPosition());
    // One byte moves the position to 5, and alignment fills 5, 6 and 7 to reach 8.
    writer.Write(four, 1);
    writer.Align4();
    EXPECT_EQ(8u, writer.GetPosition());
    // Alignment that crosses a block end.
    writer.SetPosition(254);
    writer.Write(four, 1);
    writer.Align4();
    EXPECT_EQ(256u, writer.GetPosition());
    EXPECT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(256u, data.size());
    // The OR is zero just when all four padding bytes are zero. Bytes 8 to 253 were skipped by
    // SetPosition and are not looked at.
    EXPECT_EQ(0, data[5] | data[6] | data[7] | data[255]);
}

TEST(CachedWriter, BytesRoundTripThroughBothMemorySinks)
{
    const std::vector<uint8_t> bytes = Pattern(5000);

    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    CachedWriter writer;
    writer.InitWrite(&blocks);
    WriteInPieces(writer, bytes);
    ASSERT_TRUE(writer.CompleteWriting());
    // 5000 / 256 is 19, so there are 20 blocks, the last holding 5000 - 4864 = 136 bytes.
    EXPECT_EQ(5000u / 256 + 1, blocks.GetBlockCount());

    // The source hands out the sink's own blocks, so the sink must stay alive and unchanged until
    // reading ends.
    MemoryCacherReadBlocks source(blocks.GetBlocks(), static_cast<int32_t>(blocks.GetLength()), BlockMemoryCacheWriter::kBlockSize);
    CachedReader reader;
    reader.InitRead(&source, 0, source.GetFileLength());
    std::vector<uint8_t> back(bytes.size());
    // A first read of 3 bytes makes the second start at an odd offset in block 0 and run across
    // all later blocks.
    reader.Read(back.data(), 3);
    reader.Read(back.data() + 3, back.size() - 3);
    EXPECT_EQ(bytes, back);
    EXPECT_EQ(bytes.size(), reader.End());
    EXPECT_FALSE(reader.IsOutOfBounds());

    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter array(data);
    writer.InitWrite(&array);
    WriteInPieces(writer, bytes);
    ASSERT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(bytes.size(), data.size());
    // Completing leaves the array with no spare capacity, whatever it grew to during writing.
    EXPECT_EQ(data.size(), data.capacity());
    EXPECT_EQ(0, std::memcmp(data.data(), bytes.data(), bytes.size()));
    EXPECT_EQ(0, array.GetLockCount());

    MemoryCacheReader arrayReader(data);
    reader.InitRead(&arrayReader, 0, data.size());
    // Cleared so that the comparison cannot pass on bytes left from the first read.
    std::fill(back.begin(), back.end(), 0);
    reader.Read(back.data(), back.size());
    EXPECT_EQ(bytes, back);
    reader.End();
    EXPECT_EQ(0, arrayReader.GetLockCount());
    EXPECT_EQ(data.data(), arrayReader.GetAddressOfMemory());
}

TEST(CachedWriter, RewritingFromZeroReusesTheBlocks)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    CachedWriter writer;
    const std::vector<uint8_t> bytes = Pattern(1000);
    writer.InitWrite(&sink);
    writer.Write(bytes.data(), bytes.size());
    writer.CompleteWriting();
    uint8_t* const first = sink.GetBlocks()[0];
    // The first pass filled four blocks (1000 / 256 + 1). Starting again must keep block 0 at the
    // same address, and completing at 10 bytes drops the other three.
    writer.InitWrite(&sink);
    writer.Write(bytes.data(), 10);
    writer.CompleteWriting();
    EXPECT_EQ(first, sink.GetBlocks()[0]);
    EXPECT_EQ(10u, sink.GetLength());
    EXPECT_EQ(1u, sink.GetBlockCount());
}

TEST(BlockMemoryCacheWriter, BlockListGrowsAndShrinksWithTheLength)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    EXPECT_EQ(256u, sink.GetBlockCapacity());
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // Locking block 3 of a new sink also creates blocks 0 to 2 before it.
    sink.LockCacheBlock(3, &begin, &end);
    EXPECT_EQ(4u, sink.GetBlockCount());
    EXPECT_EQ(256, end - begin);
    sink.UnlockCacheBlock(3);

    struct Case
    {
        uint64_t length;
        uint64_t blocks;
    };
    // Completing keeps length / 256 + 1 blocks: 600 gives 3, 512 also gives 3 because an exact
    // multiple keeps an empty last block, and 0 still keeps one.
    for (const Case& c : {Case{600, 3}, Case{512, 3}, Case{0, 1}})
    {
        sink.CompleteWriting(c.length);
        EXPECT_EQ(c.blocks, sink.GetBlockCount()) << c.length;
    }
    // Block 256 is the 257th, one more than the list has room for, so the capacity goes from 256
    // to 512.
    sink.LockCacheBlock(256, &begin, &end);
    EXPECT_EQ(257u, sink.GetBlockCount());
    EXPECT_EQ(512u, sink.GetBlockCapacity());
    sink.UnlockCacheBlock(256);
}

TEST(BlockMemoryCacheWriter, AddressOfMemoryIsAnErrorInTheBase)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, sink.GetAddressOfMemory());
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("GetAddressOfMemory called on CacheWriterBase which does not support it", capture.Entry(0).message);
    EXPECT_FALSE(sink.ReservedWriterQuery());
}

TEST(MemoryCacherReadBlocks, BlocksPastTheEndAreEmptyAndDirectReadsAreChecked)
{
    std::vector<uint8_t> a(16, 1), b(16, 2), c(16, 3);
    uint8_t* blocks[] = {a.data(), b.data(), c.data()};
    // 40 bytes in blocks of 16 leave 40 - 32 = 8 valid bytes in the third block.
    MemoryCacherReadBlocks source(blocks, 40, 16);
    EXPECT_EQ("none", std::string(source.GetPathName().c_str()));
    EXPECT_EQ(a.data(), source.GetAddressOfMemory());

    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(c.data(), begin);
    EXPECT_EQ(8, end - begin);
    source.LockCacheBlock(3, &begin, &end);
    EXPECT_EQ(nullptr, begin);
    EXPECT_EQ(nullptr, end);

    uint8_t bytes[24] = {};
    // Positions 12 to 35 take 4 bytes from the first block, 16 from the second and 4 from the
    // third, so the value changes at bytes[4] and bytes[20].
    ASSERT_TRUE(source.DirectRead(bytes, 12, 24));
    EXPECT_EQ(1, bytes[3]);
    EXPECT_EQ(2, bytes[4]);
    EXPECT_EQ(3, bytes[20]);
    EXPECT_EQ(3, bytes[23]);
    // 30 + 20 is past the 40 bytes, so the read is refused as a whole.
    EXPECT_FALSE(source.DirectRead(bytes, 30, 20));

    MemoryCacherReadBlocks negative(blocks, -5, 16);
    EXPECT_EQ(0u, negative.GetFileLength());
    MemoryCacherReadBlocks none(nullptr, 100, 16);
    EXPECT_EQ(0u, none.GetFileLength());
    EXPECT_EQ(nullptr, none.GetAddressOfMemory());
}
}
