/*
 * Checks how the block allocator routes requests: sizes up to 640 bytes are rounded up to a size
 * class and carved from chunks, and larger ones go to the labelled heap. The heap path is watched
 * through the process's live-byte counter, the chunk path through the allocator's own chunk array.
 * Every test builds its own allocator, so chunk counts start from nothing.
 */
#include <gtest/gtest.h>
#include <vector>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"

namespace
{
int64_t LivePhysics2DBytes()
{
    return r2GetAllocationCounters(kMemPhysics2D).liveBytes;
}
} // namespace

TEST(R2BlockAllocator, SizesPickTheirClassOrTheHeap)
{
    r2BlockAllocator allocator(kMemPhysics2D);
    EXPECT_EQ(allocator.Allocate(0), nullptr);
    allocator.Free(nullptr, 0); // does nothing

    struct Case
    {
        int32_t size;
        int32_t blockSize; // 0: the heap
    };
    const Case cases[] = {{1, 16}, {16, 16}, {17, 32}, {96, 96}, {97, 128}, {321, 384}, {640, 640}, {641, 0}};
    for (const Case& c : cases)
    {
        // Both readings are taken afresh for each case, since earlier cases leave a block held and
        // may have opened chunks; only the differences mean anything.
        const int32_t chunksBefore = allocator.GetChunkCount();
        const int64_t heapBefore = LivePhysics2DBytes();
        void* block = allocator.Allocate(c.size);
        ASSERT_NE(block, nullptr);
        if (c.blockSize == 0)
        {
            EXPECT_EQ(allocator.GetChunkCount(), chunksBefore) << c.size;
            EXPECT_EQ(LivePhysics2DBytes(), heapBefore + c.size) << c.size;
            allocator.Free(block, c.size);
            EXPECT_EQ(LivePhysics2DBytes(), heapBefore) << c.size;
            continue;
        }
        EXPECT_EQ(r2BlockAllocator::GetSizeClassBlockSize(c.size), c.blockSize) << c.size;
        // Reading the last chunk relies on the cases ascending: 1 opens a 16-byte chunk, 16 reuses
        // it, 17 opens the next. A smaller class placed later would reuse an earlier chunk and
        // fail here.
        EXPECT_EQ(allocator.GetChunks()[allocator.GetChunkCount() - 1].blockSize, c.blockSize) << c.size;
        allocator.Free(block, c.size);
        // The freed block is the next one handed out.
        EXPECT_EQ(allocator.Allocate(c.size), block) << c.size;
    }
}

TEST(R2BlockAllocator, The1025thSixteenByteBlockOpensASecondChunk)
{
    r2BlockAllocator allocator(kMemPhysics2D);
    for (int i = 0; i < 1024; ++i)
        allocator.Allocate(16);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
    allocator.Allocate(16);
    EXPECT_EQ(allocator.GetChunkCount(), 2);
}

TEST(R2BlockAllocator, The129thChunkGrowsTheChunkArrayKeepingTheFirst128)
{
    r2BlockAllocator allocator(kMemPhysics2D);
    // A 640-byte chunk holds 25 blocks: each 25 allocations fill one chunk.
    std::vector<void*> firstOfChunk;
    for (int chunk = 0; chunk < 128; ++chunk)
    {
        firstOfChunk.push_back(allocator.Allocate(640));
        for (int i = 1; i < 25; ++i)
            allocator.Allocate(640);
    }
    ASSERT_EQ(allocator.GetChunkCount(), 128);
    EXPECT_EQ(allocator.GetChunkSpace(), 128);
    // 128 * 25 = 3200 blocks have filled every chunk exactly, so this one needs chunk 129 and the
    // array doubles from 128 to 256 entries.
    allocator.Allocate(640);
    EXPECT_EQ(allocator.GetChunkCount(), 129);
    EXPECT_EQ(allocator.GetChunkSpace(), 256);
    for (int chunk = 0; chunk < 128; ++chunk)
    {
        EXPECT_EQ(allocator.GetChunks()[chunk].blocks, firstOfChunk[chunk]);
        EXPECT_EQ(allocator.GetChunks()[chunk].blockSize, 640);
    }
}
