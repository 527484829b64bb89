#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"

TEST(BlockMemoryCacheWriter, CompletingAfterALargerWriteFreesTheBlocksBeyondTheLength)
{
    struct Case
    {
        uint64_t length;
        uint64_t blocks;
    };
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // One writer in turn, as cloning uses it: more blocks than needed first.
    writer.LockCacheBlock(6, &begin, &end);
    writer.UnlockCacheBlock(6);
    for (const Case& c : {Case{600, 3}, Case{255, 1}, Case{256, 2}, Case{1000, 4}})
    {
        EXPECT_TRUE(writer.CompleteWriting(c.length));
        EXPECT_EQ(writer.GetLength(), c.length);
        EXPECT_EQ(writer.GetBlockCount(), c.blocks) << c.length;
    }
}

TEST(BlockMemoryCacheWriter, BlocksStayInPlaceWhileThePointerArrayGrows)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    writer.LockCacheBlock(255, &begin, &end);
    EXPECT_EQ(writer.GetBlockCapacity(), 256u);
    uint8_t* const first = writer.GetBlocks()[0];
    std::memset(first, 0x5A, 256);

    // The 257th block doubles the array.
    writer.LockCacheBlock(256, &begin, &end);
    EXPECT_EQ(writer.GetBlockCount(), 257u);
    EXPECT_EQ(writer.GetBlockCapacity(), 512u);
    EXPECT_EQ(writer.GetBlocks()[0], first);
    EXPECT_EQ(first[255], 0x5A);

    // Beyond double the capacity the array grows to exactly what is asked.
    writer.LockCacheBlock(1499, &begin, &end);
    EXPECT_EQ(writer.GetBlockCapacity(), 1500u);
    EXPECT_EQ(writer.GetBlockCount(), 1500u);
    EXPECT_EQ(writer.GetLockCount(), 3);
}

TEST(BlockMemoryCacheWriter, ReusedForSeveralWritesFromPositionZero)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    uint8_t bytes[700];
    for (size_t i = 0; i < sizeof(bytes); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    for (uint64_t size : {700u, 40u, 300u})
    {
        CachedWriter cached;
        cached.InitWrite(&writer);
        cached.Write(bytes, size);
        ASSERT_TRUE(cached.CompleteWriting());
        EXPECT_EQ(writer.GetLength(), size);
        EXPECT_EQ(writer.GetLockCount(), 0);
        EXPECT_EQ(writer.GetBlockCount(), size / 256 + 1);
        for (uint64_t i = 0; i < size; ++i)
            ASSERT_EQ(writer.GetBlocks()[i / 256][i % 256], bytes[i]) << size << " " << i;
    }
}
