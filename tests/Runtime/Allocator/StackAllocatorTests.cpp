/*
 * Tests StackAllocator, which places blocks one above another in a fixed piece of memory and sends
 * whatever does not fit to the allocator of a fallback label. Freeing the top pops it together
 * with freed blocks directly below; freeing a lower block only lowers the counters until then. A
 * table of small cases runs on private stacks, each of which must end up empty. The last two tests
 * use the main thread's own stack through AllocateMemory and FreeMemory, so they compare with
 * values read at the start.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

namespace
{
constexpr size_t kBlockSize = 4096;

BaseAllocator* LabelAllocator(MemLabelId label) { return GetMemoryManager()->GetAllocator(label); }

// The job allocator counts live allocations per block and keeps overflow ones apart, so both have
// to be added up. The tests use only the difference between two calls.
int LiveJobAllocations(const ThreadsafeLinearAllocator& allocator)
{
    int live = static_cast<int>(allocator.GetOverflowCount());
    for (int64_t i = 0; i < allocator.GetBlockCount(); ++i)
        live += allocator.GetBlockLiveCount(i);
    return live;
}

// One scenario. The name appears in failure output, and run gets a fresh stack that it must leave
// empty, with no used bytes.
struct StackCase
{
    const char* name;
    std::function<void(StackAllocator&)> run;
};

const StackCase kStackCases[] = {
    {"freed below the top waits for the top, then all pop at once",
     [](StackAllocator& stack) {
         void* a = stack.Allocate(100, 16);
         void* b = stack.Allocate(200, 16);
         void* c = stack.Allocate(300, 16);
         // Freeing b and then a drops the count to 1 and the used bytes to 300 at once, though
         // their space stays blocked while c lies on top.
         stack.Deallocate(b);
         stack.Deallocate(a);
         EXPECT_FALSE(stack.IsEmpty());
         EXPECT_TRUE(stack.Contains(c));
         EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
         EXPECT_EQ(stack.GetUsedBytes(), 300u);
         stack.Deallocate(c);
         EXPECT_TRUE(stack.IsEmpty());
         EXPECT_EQ(stack.GetUsedBytes(), 0u);
         // The space came back: the next block starts where a did.
         void* again = stack.Allocate(10, 16);
         EXPECT_EQ(again, a);
         stack.Deallocate(again);
     }},
    {"a request larger than what remains or than the block goes to the fallback",
     [](StackAllocator& stack) {
         BaseAllocator* fallback = LabelAllocator(kMemTempOverflow);
         const int32_t before = fallback->GetNumberOfAllocations();
         // Takes 3840 of the 4096 bytes. Less than 256 remain, too little for the 512 asked for
         // next, while the 8192 after that would not fit even an empty block.
         void* filler = stack.Allocate(kBlockSize - 256, 16);
         ASSERT_TRUE(stack.IsInBlock(filler));
         void* rest = stack.Allocate(512, 16);
         void* whole = stack.Allocate(2 * kBlockSize, 16);
         for (void* ptr : {rest, whole})
         {
             ASSERT_NE(ptr, nullptr);
             EXPECT_FALSE(stack.IsInBlock(ptr));
             EXPECT_TRUE(fallback->Contains(ptr));
             // Contains covers blocks in the fallback as well; IsInBlock is the one that tells the
             // two places apart.
             EXPECT_TRUE(stack.Contains(ptr));
         }
         EXPECT_EQ(fallback->GetNumberOfAllocations(), before + 2);
         stack.Deallocate(whole);
         stack.Deallocate(rest);
         EXPECT_EQ(fallback->GetNumberOfAllocations(), before);
         stack.Deallocate(filler);
         EXPECT_TRUE(stack.IsEmpty());
     }},
    {"the top grows in place while room remains, then moves out",
     [](StackAllocator& stack) {
         char* a = static_cast<char*>(stack.Allocate(100, 16));
         memset(a, 5, 100);
         EXPECT_EQ(stack.Reallocate(a, 1000, 16), a);
         EXPECT_EQ(stack.GetPtrSize(a), 1000u);
         EXPECT_EQ(stack.GetUsedBytes(), 1000u);
         // 8192 bytes exceed the whole block, so the contents go to the fallback and the old place
         // is popped. That is why the stack counts as empty while moved is still live.
         char* moved = static_cast<char*>(stack.Reallocate(a, 2 * kBlockSize, 16));
         ASSERT_NE(moved, nullptr);
         EXPECT_FALSE(stack.IsInBlock(moved));
         EXPECT_EQ(moved[99], 5);
         EXPECT_TRUE(stack.IsEmpty());
         stack.Deallocate(moved);
     }},
    {"a lower block that grows moves to a new block",
     [](StackAllocator& stack) {
         char* a = static_cast<char*>(stack.Allocate(64, 16));
         memset(a, 7, 64);
         void* b = stack.Allocate(64, 16);
         // With b on top, a cannot grow where it is. The copy lands above b, still inside the
         // block, and the old place of a counts as freed.
         char* moved = static_cast<char*>(stack.Reallocate(a, 128, 16));
         ASSERT_NE(moved, a);
         EXPECT_TRUE(stack.IsInBlock(moved));
         EXPECT_EQ(moved[63], 7);
         EXPECT_EQ(stack.GetNumberOfAllocations(), 2);
         // Popping moved uncovers b, which is live. Only when b goes does the old place of a,
         // freed earlier, go with it.
         stack.Deallocate(moved);
         stack.Deallocate(b);
         EXPECT_TRUE(stack.IsEmpty());
     }},
    {"shrinking keeps the block in place",
     [](StackAllocator& stack) {
         void* a = stack.Allocate(400, 16);
         void* b = stack.Allocate(400, 16);
         EXPECT_EQ(stack.Reallocate(a, 50, 16), a);
         EXPECT_EQ(stack.Reallocate(b, 10, 16), b);
         // Used bytes follow the new sizes at once, 50 + 10, even for the block that is not on
         // top.
         EXPECT_EQ(stack.GetUsedBytes(), 60u);
         EXPECT_EQ(stack.GetNumberOfAllocations(), 2);
         stack.Deallocate(b);
         stack.Deallocate(a);
     }},
    {"after emptying, Contains answers through the fallback",
     [](StackAllocator& stack) {
         void* a = stack.Allocate(32, 16);
         void* big = stack.Allocate(2 * kBlockSize, 16);
         stack.Deallocate(a);
         ASSERT_TRUE(stack.IsEmpty());
         // The address of a still lies within the block's memory, so a range check alone would
         // answer wrongly on an empty stack.
         EXPECT_FALSE(stack.Contains(a));
         EXPECT_TRUE(stack.Contains(big));
         stack.Deallocate(big);
         EXPECT_FALSE(stack.Contains(big));
     }},
    {"alignment above 16 takes the alignment as header",
     [](StackAllocator& stack) {
         void* a = stack.Allocate(3, 16);
         void* b = stack.Allocate(10, 64);
         // 48 is not a power of two, so the position cannot be found with a bit mask.
         void* c = stack.Allocate(10, 48);
         EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
         EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 48, 0u);
         EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
         // Counts one header per block; the gaps left by the wider alignments are not included.
         EXPECT_EQ(stack.GetBookkeepingBytes(), 3 * StackAllocator::kHeaderSize);
         stack.Deallocate(c);
         stack.Deallocate(b);
         stack.Deallocate(a);
     }},
    {"the peak follows the largest use seen through frees and in-place growth",
     [](StackAllocator& stack) {
         void* a = stack.Allocate(100, 16);
         void* b = stack.Allocate(200, 16);
         stack.Deallocate(b);
         // After b is gone, 100 + 150 = 250 stays below the earlier peak of 300. Growing c in
         // place to 250 gives 350, and a peak updated only in Allocate would not see it.
         void* c = stack.Allocate(150, 16);
         EXPECT_EQ(stack.GetUsedBytes(), 250u);
         EXPECT_EQ(stack.GetPeakUsedBytes(), 300u);
         EXPECT_EQ(stack.Reallocate(c, 250, 16), c);
         EXPECT_EQ(stack.GetUsedBytes(), 350u);
         EXPECT_EQ(stack.GetPeakUsedBytes(), 350u);
         stack.Deallocate(a);
         EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
         EXPECT_EQ(stack.GetUsedBytes(), 250u);
         stack.Deallocate(c);
         EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
         EXPECT_EQ(stack.GetPeakUsedBytes(), 350u);
     }},
    {"a second free of a popped top is ignored",
     [](StackAllocator& stack) {
         void* a = stack.Allocate(40, 16);
         void* b = stack.Allocate(50, 16);
         stack.Deallocate(b);
         // b is no longer on the stack. Treating it as the top again would pop a or count the free
         // twice; instead a stays live and the next block lands where b was.
         stack.Deallocate(b);
         EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
         EXPECT_EQ(stack.GetUsedBytes(), 40u);
         EXPECT_EQ(stack.Allocate(50, 16), b);
         stack.Deallocate(b);
         stack.Deallocate(a);
     }},
    {"popping a block placed with a wider alignment gives back its gap",
     [](StackAllocator& stack) {
         char* a = static_cast<char*>(stack.Allocate(10, 16));
         // Aligning to 64 can leave a gap between the end of a and the header of this block. The
         // stack has to remember where the gap began to return it on the pop.
         void* wide = stack.Allocate(10, 64);
         // A block above it comes and goes inline first.
         stack.Deallocate(stack.Allocate(10, 16));
         stack.Deallocate(wide);
         EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
         // The next block starts right after a, where the gap began.
         void* next = stack.Allocate(10, 16);
         // The 10 bytes of a are rounded up to 16, and the next header follows directly.
         EXPECT_EQ(next, a + 16 + StackAllocator::kHeaderSize);
         stack.Deallocate(next);
         stack.Deallocate(a);
     }},
    {"a lower block that shrank in place gives back the space once the top pops",
     [](StackAllocator& stack) {
         char* a = static_cast<char*>(stack.Allocate(400, 16));
         void* b = stack.Allocate(10, 16);
         EXPECT_EQ(stack.Reallocate(a, 20, 16), a);
         // While b is live it holds its place above the original 400 bytes of a. Its pop lowers
         // the top to the present end of a, 20 rounded up to 32.
         stack.Deallocate(b);
         void* next = stack.Allocate(10, 16);
         EXPECT_EQ(next, a + 32 + StackAllocator::kHeaderSize);
         stack.Deallocate(next);
         EXPECT_EQ(stack.GetUsedBytes(), 20u);
         stack.Deallocate(a);
     }},
    {"blocks freed deep below the top come back once the blocks above them pop, whatever comes and goes above",
     [](StackAllocator& stack) {
         void* a = stack.Allocate(10, 16);
         void* b = stack.Allocate(20, 16);
         void* c = stack.Allocate(30, 16);
         void* d = stack.Allocate(40, 16);
         // a waits at the bottom under b, and c waits under d. The 50-byte block that comes and
         // goes on top must not lose track of either.
         stack.Deallocate(a);
         stack.Deallocate(c);
         stack.Deallocate(stack.Allocate(50, 16));
         // Pops d and then c, and stops at b, which is live. a stays blocked below it, though its
         // 10 bytes have already left the count.
         stack.Deallocate(d);
         EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
         EXPECT_EQ(stack.GetUsedBytes(), 20u);
         // c's space is back: the next block goes right above b.
         void* above = stack.Allocate(10, 16);
         EXPECT_EQ(above, static_cast<char*>(b) + 32 + StackAllocator::kHeaderSize);
         stack.Deallocate(above);
         // Now b and the waiting a go together, and the block is free from its start.
         stack.Deallocate(b);
         EXPECT_TRUE(stack.IsEmpty());
         EXPECT_EQ(stack.GetUsedBytes(), 0u);
         EXPECT_EQ(stack.Allocate(10, 16), a);
         stack.Deallocate(a);
     }},
    {"blocks freed oldest first all come back with the last",
     [](StackAllocator& stack) {
         void* blocks[6];
         for (void*& block : blocks)
             block = stack.Allocate(24, 16);
         // The first five frees only mark their blocks; the sixth hits the top and has to pop all
         // six in one go.
         for (void* block : blocks)
             stack.Deallocate(block);
         EXPECT_TRUE(stack.IsEmpty());
         EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
         EXPECT_EQ(stack.Allocate(24, 16), blocks[0]);
         stack.Deallocate(blocks[0]);
     }},
    {"ReleaseAll empties the stack and its counters",
     [](StackAllocator& stack) {
         void* a = stack.Allocate(10, 16);
         stack.Allocate(20, 16);
         stack.Allocate(30, 16);
         stack.Deallocate(a);
         // Drops live and waiting blocks alike. The peak of 10 + 20 + 30 = 60 is history and
         // survives.
         stack.ReleaseAll();
         EXPECT_TRUE(stack.IsEmpty());
         EXPECT_EQ(stack.GetUsedBytes(), 0u);
         EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
         EXPECT_EQ(stack.GetPeakUsedBytes(), 60u);
         EXPECT_EQ(stack.Allocate(10, 16), a);
         stack.ReleaseAll();
     }},
};
}

TEST(StackAllocator, EdgeCases)
{
    for (const StackCase& c : kStackCases)
    {
        SCOPED_TRACE(c.name);
        // A new stack for each case, so that peaks and leftovers of one cannot affect the next.
        StackAllocator stack(kBlockSize, kMemTempOverflow, "ALLOC_TEST_STACK");
        EXPECT_EQ(stack.GetReservedBytes(), kBlockSize);
        c.run(stack);
        EXPECT_TRUE(stack.IsEmpty());
        EXPECT_EQ(stack.GetUsedBytes(), 0u);
    }
}

TEST(StackAllocator, WithoutABlockEverythingGoesToTheFallback)
{
    // With size 0 there is no block at all, and Allocate and Deallocate have to work through the
    // fallback alone.
    StackAllocator stack(0, kMemTempOverflow, "ALLOC_TEST_STACK");
    EXPECT_EQ(stack.GetReservedBytes(), 0u);
    void* ptr = stack.Allocate(16, 16);
    ASSERT_NE(ptr, nullptr);
    EXPECT_TRUE(LabelAllocator(kMemTempOverflow)->Contains(ptr));
    stack.Deallocate(ptr);
}

// The main thread's stack through the allocation API.
TEST(StackAllocator, MainThreadServesLabelOne)
{
    // The stack belongs to the calling thread, so the sizes expected here hold only when the test
    // runs on the main thread.
    StackAllocator* stack = TLSAllocator<StackAllocator>::GetThreadAllocator();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetConfiguredSize(), MemoryManager::kMainThreadTempSize);
    EXPECT_EQ(stack->GetFallbackLabel(), kMemTempJobAlloc);

    // Other code on this thread may already hold blocks, so all expectations are relative to this
    // value.
    const uint64_t used = stack->GetUsedBytes();
    void* small = AllocateMemory(100, 16, kMemTempAlloc, 0, "tests/Runtime/Allocator/StackAllocatorTests", __LINE__);
    void* wide = AllocateMemory(100, 128, kMemTempAlloc, 0, "tests/Runtime/Allocator/StackAllocatorTests", __LINE__);
    EXPECT_TRUE(stack->IsInBlock(small));
    EXPECT_TRUE(stack->IsInBlock(wide));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 128, 0u);
    // Only the requested 100 + 100 bytes count, not headers or the gap in front of the wide block.
    EXPECT_EQ(stack->GetUsedBytes(), used + 200);
    char* grown = static_cast<char*>(ReallocateMemory(wide, 300, 128, kMemTempAlloc, 0, "tests/Runtime/Allocator/StackAllocatorTests", __LINE__));
    // The wide block is on top and has room above it, so growing must not move it.
    EXPECT_EQ(grown, wide);

    // Too big for the 1 MB block: the fallback label 3, freed through label 1.
    BaseAllocator* jobAllocator = GetMemoryManager()->GetAllocator(kMemTempJobAlloc);
    void* big = AllocateMemory(2 * MemoryManager::kMainThreadTempSize, 16, kMemTempAlloc, 0, "tests/Runtime/Allocator/StackAllocatorTests", __LINE__);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack->IsInBlock(big));
    EXPECT_TRUE(jobAllocator->Contains(big));
    // Read after big has been allocated, so its free through the temp label must lower the number
    // by exactly one.
    const int live = LiveJobAllocations(*static_cast<ThreadsafeLinearAllocator*>(jobAllocator));
    FreeMemory(big, kMemTempAlloc);
    EXPECT_EQ(LiveJobAllocations(*static_cast<ThreadsafeLinearAllocator*>(jobAllocator)), live - 1);

    // small lies below grown and is only marked here; the free of grown then pops both.
    FreeMemory(small, kMemTempAlloc);
    FreeMemory(grown, kMemTempAlloc);
    EXPECT_EQ(stack->GetUsedBytes(), used);
}

// Out of order through the allocation API: the top's free pops the freed
// block below it as well, and its space comes back.
TEST(StackAllocator, MainThreadOutOfOrderFreesPopTogether)
{
    StackAllocator* stack = TLSAllocator<StackAllocator>::GetThreadAllocator();
    ASSERT_NE(stack, nullptr);
    const uint64_t used = stack->GetUsedBytes();
    const int32_t count = stack->GetNumberOfAllocations();
    void* a = AllocateMemory(64, 16, kMemTempAlloc, 0, "tests/Runtime/Allocator/StackAllocatorTests", __LINE__);
    void* b = AllocateMemory(32, 16, kMemTempAlloc, 0, "tests/Runtime/Allocator/StackAllocatorTests", __LINE__);
    void* c = AllocateMemory(16, 16, kMemTempAlloc, 0, "tests/Runtime/Allocator/StackAllocatorTests", __LINE__);
    FreeMemory(b, kMemTempAlloc);
    FreeMemory(a, kMemTempAlloc);
    // The 64 and 32 bytes have left the counters already, though their space is held until c is
    // freed.
    EXPECT_EQ(stack->GetUsedBytes(), used + 16);
    EXPECT_EQ(stack->GetNumberOfAllocations(), count + 1);
    FreeMemory(c, kMemTempAlloc);
    EXPECT_EQ(stack->GetUsedBytes(), used);
    EXPECT_EQ(stack->GetNumberOfAllocations(), count);
    void* again = AllocateMemory(100, 16, kMemTempAlloc, 0, "tests/Runtime/Allocator/StackAllocatorTests", __LINE__);
    // Getting the address of a again shows that the top went all the way down; had only c been
    // popped, the new block would lie higher.
    EXPECT_EQ(again, a);
    FreeMemory(again, kMemTempAlloc);
}
