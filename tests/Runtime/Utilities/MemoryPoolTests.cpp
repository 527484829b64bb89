/*
 * Checks the fixed-size allocator and the registry that lists its pools. A pool hands out equal
 * bubbles cut from larger blocks, adds a block when the current ones are full and reuses the
 * bubble freed last. The registry tests look up the shared pools by bubble size and check that a
 * pool can be added and removed again.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/MemoryPoolRegistry.h"
#include "tests/Support/LogCapture.h"

// The bubble size 5 becomes 8, although 12 stays 12 in the odd-size test below, so 8 acts as a
// minimum and not as a multiple. 5000 bytes grow to 8192, which holds 8192 / 8 = 1024 bubbles.
TEST(MemoryPool, RoundsBubbleAndBlockSizes)
{
    MemoryPool pool(kMemPoolAlloc, true, "Test", 5, 5000);
    EXPECT_EQ(pool.GetBubbleSize(), 8u);
    EXPECT_EQ(pool.GetBlockSize(), 8192u);
    EXPECT_EQ(pool.GetBubblesPerBlock(), 1024u);
}

TEST(MemoryPool, OversizedRequestLogsAndLeavesPoolUnchanged)
{
    MemoryPool pool(kMemPoolAlloc, true, "Test", 32, 4096);
    ScopedLogCapture capture;
    EXPECT_EQ(pool.Allocate(33), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "requested larger amount than block size! requested: 33, blocksize: 32");
    // A fixed number, so it has to stay in step with the line the pool reports for this message.
    EXPECT_EQ(capture.Entry(0).line, 148);
    EXPECT_EQ(pool.GetAllocatedBlockCount(), 0u);
}

TEST(MemoryPool, FreedBubbleIsReusedFirstAndBlocksGrowOnDemand)
{
    MemoryPool pool(kMemPoolAlloc, true, "Test", 32, 4096);
    // 4096 / 32 = 128 bubbles, exactly one full block.
    void* bubbles[128];
    for (void*& bubble : bubbles)
        bubble = pool.Allocate();
    EXPECT_EQ(pool.GetAllocatedBlockCount(), 1u);
    // Bubbles of one block are handed out front to back.
    EXPECT_EQ(static_cast<char*>(bubbles[1]) - static_cast<char*>(bubbles[0]), 32);
    pool.Deallocate(bubbles[127]);
    EXPECT_EQ(pool.Allocate(), bubbles[127]);
    // The freed bubble is in use again, so this is the 129th live one and needs a second block.
    void* next = pool.Allocate();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(pool.GetAllocatedBlockCount(), 2u);
    pool.Reset();
    EXPECT_EQ(pool.GetAllocatedBlockCount(), 0u);
}

TEST(MemoryPool, OddBubbleSizesChainWithoutAlignedLinks)
{
    MemoryPool pool(kMemPoolAlloc, true, "Test", 12, 4096);
    void* first = pool.Allocate();
    void* second = pool.Allocate();
    // Bubbles 12 bytes apart cannot all start on an 8-byte boundary, so code that stores pointers
    // in them may not assume that alignment.
    EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), 12);
    pool.Deallocate(first);
    pool.Deallocate(second);
    // The last one freed comes back first.
    EXPECT_EQ(pool.Allocate(), second);
    EXPECT_EQ(pool.Allocate(), first);
}

TEST(MemoryPoolRegistry, FixedSizePoolsExistAndAreRegistered)
{
    const uint32_t sizes[] = {kSmallFixedPoolBubbleSize, kLargeFixedPoolBubbleSize};
    for (uint32_t size : sizes)
    {
        SCOPED_TRACE(size);
        MemoryPool* pool = GetFixedSizeMemoryPool(size);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->GetBubbleSize(), size);
        EXPECT_EQ(pool->GetBlockSize(), 32768u);
        bool registered = false;
        for (uint64_t i = 0; i < GetRegisteredMemoryPoolCount(); ++i)
            registered = registered || GetRegisteredMemoryPool(i) == pool;
        EXPECT_TRUE(registered);
        void* bubble = pool->Allocate();
        ASSERT_NE(bubble, nullptr);
        // Shared pool memory must suit types that need 16-byte alignment.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bubble) % 16, 0u);
        pool->Deallocate(bubble);
    }
    // Only the listed sizes have a shared pool; another size gives null, not the nearest larger
    // pool.
    EXPECT_EQ(GetFixedSizeMemoryPool(64), nullptr);
}

TEST(MemoryPoolRegistry, RegisterAndUnregister)
{
    MemoryPool pool(kMemPoolAlloc, true, "Test", 16, 4096);
    // Other pools may be registered already, so positions are taken relative to this count. The
    // new pool is added at the end, at index before.
    const uint64_t before = GetRegisteredMemoryPoolCount();
    RegisterMemoryPool(&pool);
    ASSERT_EQ(GetRegisteredMemoryPoolCount(), before + 1);
    EXPECT_EQ(GetRegisteredMemoryPool(before), &pool);
    // The pool is a local, so it has to leave the registry before it goes out of scope.
    UnregisterMemoryPool(&pool);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), before);
    EXPECT_EQ(GetRegisteredMemoryPool(before), nullptr);
}
