/*
 * Checks the two scratch containers that start in inline storage and fall back to the temp-alloc
 * label when it runs out. The live-block counter of that label shows which storage is in use,
 * always relative to a reading taken first. Blocks of the stack allocator are freed in the reverse
 * order of their allocation.
 */
#include <gtest/gtest.h>
#include <memory>
#include "External/Rigid2D/Rigid2D/Common/r2GrowableStack.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Common/r2StackAllocator.h"

TEST(R2StackAllocator, StaysInlineUpToItsSizeThenUsesTempAlloc)
{
    // The inline buffer is part of the object and takes 102400 bytes, so the object is put on the
    // heap rather than on the thread's stack.
    auto stack = std::make_unique<r2StackAllocator>();
    const r2AllocationCounters tempBefore = r2GetAllocationCounters(kMemTempAlloc);

    char* a = static_cast<char*>(stack->Allocate(40000));
    // 40000 + 62400 = 102400 fills the inline buffer to its last byte, which must still count as
    // fitting.
    char* b = static_cast<char*>(stack->Allocate(62400));
    EXPECT_EQ(b, a + 40000);
    EXPECT_EQ(stack->GetIndex(), 102400);
    EXPECT_EQ(r2GetAllocationCounters(kMemTempAlloc).liveBlocks, tempBefore.liveBlocks);

    // Even one byte more goes to the heap: the inline index stays put, while the total and the
    // peak rise to 102401.
    void* c = stack->Allocate(1);
    EXPECT_EQ(r2GetAllocationCounters(kMemTempAlloc).liveBlocks, tempBefore.liveBlocks + 1);
    EXPECT_EQ(stack->GetIndex(), 102400);
    EXPECT_EQ(stack->GetAllocation(), 102401);
    EXPECT_EQ(stack->GetMaxAllocation(), 102401);
    EXPECT_EQ(stack->GetEntryCount(), 3);

    stack->Free(c);
    EXPECT_EQ(r2GetAllocationCounters(kMemTempAlloc).liveBlocks, tempBefore.liveBlocks);
    stack->Free(b);
    EXPECT_EQ(stack->GetIndex(), 40000);
    stack->Free(a);
    EXPECT_EQ(stack->GetIndex(), 0);
    EXPECT_EQ(stack->GetAllocation(), 0);
    EXPECT_EQ(stack->GetMaxAllocation(), 102401);
    EXPECT_EQ(stack->GetEntryCount(), 0);
}

#ifndef NDEBUG
TEST(R2StackAllocatorDeathTest, MoreThan32OpenEntriesTripTheDebugCheck)
{
    // The threadsafe style runs the death test in a freshly started process instead of continuing
    // from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto stack = std::make_unique<r2StackAllocator>();
            for (int i = 0; i < 33; ++i)
                stack->Allocate(8);
        },
        "more stack allocations open");
}
#endif

TEST(R2GrowableStack, KeepsItsFirst256EntriesInlineAndDoublesUnderTempAlloc)
{
    const r2AllocationCounters before = r2GetAllocationCounters(kMemTempAlloc);
    {
        r2GrowableStack stack;
        for (int32_t i = 0; i < 256; ++i)
            stack.Push(i);
        EXPECT_TRUE(stack.IsInline());
        EXPECT_EQ(r2GetAllocationCounters(kMemTempAlloc).liveBlocks, before.liveBlocks);

        // Entry 257 forces the first move to the heap, with twice the room. The loop below ends
        // with entry 513, which doubles 512 to 1024.
        stack.Push(256);
        EXPECT_FALSE(stack.IsInline());
        EXPECT_EQ(stack.GetCapacity(), 512);
        for (int32_t i = 257; i < 513; ++i)
            stack.Push(i);
        EXPECT_EQ(stack.GetCapacity(), 1024);
        // One live block, not two: the 512-entry buffer must have been released when its contents
        // moved to the larger one.
        EXPECT_EQ(r2GetAllocationCounters(kMemTempAlloc).liveBlocks, before.liveBlocks + 1);
        EXPECT_EQ(r2GetAllocationCounters(kMemTempAlloc).liveBytes, before.liveBytes + 1024 * 4);

        EXPECT_EQ(stack.GetCount(), 513);
        for (int32_t i = 512; i >= 0; --i)
            ASSERT_EQ(stack.Pop(), i);
    }
    EXPECT_EQ(r2GetAllocationCounters(kMemTempAlloc).liveBlocks, before.liveBlocks);
}
