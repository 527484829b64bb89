/*
 * Exercises a per-thread scratch allocator: each thread hands in its own stack, small requests are
 * served from it, and larger ones fall back to label 2. The current thread's stack is reached
 * through a static call, so every instance of `TempAllocator` shares that slot; tests that install
 * a stack therefore do it on short-lived threads and not on the test's own thread. Separate from
 * that slot, a registry of limited size feeds the thread count and the reserved and used byte
 * totals. The remaining tests cover threads without a stack, threads that end without cleaning up,
 * engine threads, and frees from the wrong thread.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Runtime/Allocator/LogCapture.h"

namespace
{
constexpr const char* kTlsTestFile = "tests/Runtime/Allocator/TLSAllocatorTests";
using TempAllocator = TLSAllocator<StackAllocator>;
}

TEST(TLSAllocator, SecondInstanceLogsAndServesAllThreadsBeyondTheRegistry)
{
    // The capture has to be in place before the constructor runs, since it is the constructor that
    // logs. The memory manager already owns one instance, which makes this one the second.
    LogCapture log;
    TempAllocator second("ALLOC_TEST_TLS");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Only one instance of the TLS allocator is allowed because of TLS implementation");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/Allocator/TLSAllocator");
    EXPECT_EQ(log.Entries()[0].line, 22);

    // One thread more than the registry can hold: that thread must still be served from its own
    // stack, but it is missing from the totals checked below.
    constexpr int kThreads = TempAllocator::kMaxRegisteredThreads + 1;
    constexpr size_t kBlock = 2048;
    // `initialized` makes the main thread wait until every stack holds its 64 bytes, and `release`
    // keeps the threads from freeing them while the totals are read. With either latch gone the
    // expected sums would depend on timing.
    std::latch initialized(kThreads);
    std::latch release(1);
    std::atomic<int> served{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back([&] {
            second.ThreadInitialize(StackAllocator::Create(kBlock, kMemTempOverflow, "ALLOC_TEST_STACK", kTlsTestFile, __LINE__));
            void* ptr = second.Allocate(64, 16);
            if (ptr && TempAllocator::GetThreadAllocator()->IsInBlock(ptr))
                served.fetch_add(1);
            // Counted down even when the allocation failed, so that a failure shows up in `served`
            // instead of leaving the main thread waiting forever.
            initialized.count_down();
            release.wait();
            second.Deallocate(ptr);
            second.ThreadCleanup();
        });
    }
    initialized.wait();
    EXPECT_EQ(served.load(), kThreads);
    EXPECT_EQ(second.GetRegisteredCount(), TempAllocator::kMaxRegisteredThreads);
    EXPECT_EQ(second.GetReservedBytes(), uint64_t(TempAllocator::kMaxRegisteredThreads) * kBlock);
    EXPECT_EQ(second.GetUsedBytes(), uint64_t(TempAllocator::kMaxRegisteredThreads) * 64);
    release.count_down();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(second.GetRegisteredCount(), 0);
}

TEST(TLSAllocator, WithoutAThreadAllocator)
{
    TempAllocator& temp = *GetMemoryManager()->GetTempAllocator();
    std::thread thread([&temp] {
        EXPECT_FALSE(temp.IsAssigned());
        // A plain std::thread is given no stack, so a direct request yields null, while
        // AllocateMemory below still gets a block by way of label 2.
        EXPECT_EQ(temp.Allocate(16, 16), nullptr);
        int local = 0;
        EXPECT_FALSE(temp.TryDeallocate(&local));
        EXPECT_FALSE(temp.Contains(&local));
        // Served as label 2, handed back there.
        void* ptr = AllocateMemory(16, 16, kMemTempOverflow, 0, kTlsTestFile, __LINE__);
        temp.Deallocate(ptr);
        temp.ThreadCleanup();
    });
    thread.join();
}

TEST(TLSAllocator, AStackWhoseThreadEndedWithoutCleanUpStillCountsItsBlocks)
{
    LogCapture log;
    TempAllocator second("ALLOC_TEST_TLS");
    StackAllocator* stack = nullptr;
    std::thread ended([&] {
        second.ThreadInitialize(StackAllocator::Create(4096, kMemTempOverflow, "ALLOC_TEST_STACK", kTlsTestFile, __LINE__));
        // Kept so that the main thread can inspect the stack after its thread has ended; it stays
        // registered because ThreadCleanup is not called here.
        stack = TempAllocator::GetThreadAllocator();
        EXPECT_NE(second.Allocate(64, 16), nullptr);
        EXPECT_NE(second.Allocate(100, 16), nullptr);
    });
    ended.join();
    // A later thread may take over the ended thread's storage, stack and all.
    std::thread later([&] {
        second.ThreadInitialize(StackAllocator::Create(4096, kMemTempOverflow, "ALLOC_TEST_STACK", kTlsTestFile, __LINE__));
        void* ptr = second.Allocate(8, 16);
        second.Deallocate(ptr);
        second.ThreadCleanup();
    });
    later.join();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(second.GetRegisteredCount(), 1);
    // 64 + 100: the requested sizes are summed without padding or headers. The later thread's 8
    // bytes must not show up here.
    EXPECT_EQ(second.GetUsedBytes(), 164u);
    EXPECT_EQ(stack->GetNumberOfAllocations(), 2);
    EXPECT_EQ(stack->GetPeakUsedBytes(), 164u);
}

namespace
{
// Filled in by the engine thread and read after it has exited. The defaults differ from what the
// test expects, so a thread that finds no stack and returns early fails the checks.
struct ThreadStackReport
{
    size_t configured = 0;
    MemLabelId fallback = kMemDefault;
    bool registered = false;
    bool servedOnStack = false;
    bool overflowFreed = false;
};

void* ReportThreadStack(void* userData)
{
    ThreadStackReport& report = *static_cast<ThreadStackReport*>(userData);
    StackAllocator* stack = TempAllocator::GetThreadAllocator();
    if (!stack)
        return nullptr;
    report.configured = stack->GetConfiguredSize();
    report.fallback = stack->GetFallbackLabel();
    report.registered = GetMemoryManager()->GetTempAllocator()->IsAssigned();
    void* ptr = AllocateMemory(100, 16, kMemTempAlloc, 0, kTlsTestFile, __LINE__);
    report.servedOnStack = stack->IsInBlock(ptr);
    FreeMemory(ptr, kMemTempAlloc);
    // Too big for this thread's block: label 2, freed correctly through label 1.
    BaseAllocator* overflow = GetMemoryManager()->GetAllocator(kMemTempOverflow);
    const int32_t before = overflow->GetNumberOfAllocations();
    void* big = AllocateMemory(report.configured + 1, 16, kMemTempAlloc, 0, kTlsTestFile, __LINE__);
    // Ownership has to be asked before the block is freed. One byte more than the configured size
    // can never fit the stack, whatever size the case picked.
    const bool fromOverflow = overflow->Contains(big);
    FreeMemory(big, kMemTempAlloc);
    report.overflowFreed = fromOverflow && overflow->GetNumberOfAllocations() == before;
    return nullptr;
}
}

TEST(TLSAllocator, EngineThreadsGetTheirOwnStack)
{
    TempAllocator& temp = *GetMemoryManager()->GetTempAllocator();
    const int registered = temp.GetRegisteredCount();
    const uint64_t reserved = temp.GetReservedBytes();
    struct Case
    {
        size_t size;  // 0: the Thread default
        size_t expected;
    };
    const Case cases[] = {{0, Thread::kDefaultTempAllocatorSize}, {32768, 32768}};
    for (const Case& c : cases)
    {
        ThreadStackReport report;
        Thread thread;
        if (c.size != 0)
            thread.SetTempAllocatorSize(c.size);
        ASSERT_TRUE(thread.Run(&ReportThreadStack, &report));
        // The thread writes into the local `report`, so it must have finished before the fields
        // are read and before the loop body ends.
        thread.WaitForExit(false);
        EXPECT_EQ(report.configured, c.expected);
        EXPECT_EQ(report.fallback, kMemTempOverflow);
        EXPECT_TRUE(report.registered);
        EXPECT_TRUE(report.servedOnStack);
        EXPECT_TRUE(report.overflowFreed);
        // Freed at the thread's clean-up.
        EXPECT_EQ(temp.GetRegisteredCount(), registered);
        EXPECT_EQ(temp.GetReservedBytes(), reserved);
    }
}

TEST(TLSAllocator, ScratchFreedOnAnotherThreadIsLeftAlone)
{
    StackAllocator* stack = TempAllocator::GetThreadAllocator();
    ASSERT_NE(stack, nullptr);
    char* ptr = static_cast<char*>(AllocateMemory(64, 16, kMemTempAlloc, 0, kTlsTestFile, __LINE__));
    memset(ptr, 9, 64);
    LogCapture log;
    // This thread has no stack that could own the block, so the free only logs. The bytes and the
    // owner's bookkeeping must survive until the owning thread frees the block itself.
    std::thread other([ptr] { FreeMemory(ptr, kMemTempAlloc); });
    other.join();
    EXPECT_EQ(log.CountMessage("A TempAlloc block was freed on another thread than the one that allocated it; it is left in place."), 1);
    EXPECT_EQ(ptr[63], 9);
    EXPECT_TRUE(stack->Contains(ptr));
    FreeMemory(ptr, kMemTempAlloc);
}
