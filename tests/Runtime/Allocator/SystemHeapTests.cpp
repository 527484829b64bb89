#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <cstdint>
#include <cstring>
#include <thread>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SystemHeap.h"
#include "tests/Runtime/Allocator/FailingHeap.h"
#include "tests/Support/SanitizerBuild.h"

// The large-block cache sits on the C library's heap with its mapping
// threshold fixed by the started memory manager: a large block is mapped on
// its own, so a fresh one reads as zeros and faults its pages in one by one.
namespace
{
constexpr unsigned char kFill = 0xA5;

long MinorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A block of `size` bytes filled with kFill and freed: it is the one cached.
void FreeFilledBlock(size_t size)
{
    void* block = SystemLowLevelAllocator::Malloc(size);
    ASSERT_NE(block, nullptr);
    memset(block, kFill, size);
    SystemLowLevelAllocator::Free(block);
}

class SystemHeapLargeBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (kSanitizerBuild)
            GTEST_SKIP() << "the sanitizer's allocator serves malloc";
        ASSERT_NE(GetMemoryManager(), nullptr);
        ASSERT_TRUE(SystemLowLevelAllocator::CachesBlocks());
        ReleaseCachedLargeSystemBlock();
    }
    void TearDown() override { ReleaseCachedLargeSystemBlock(); }
};
} // namespace

TEST_F(SystemHeapLargeBlockTest, ALargeBlockFreedServesTheNextRequestOfItsSizeWithoutFaultingItsPagesInAgain)
{
    constexpr size_t kSize = size_t(4) << 20;
    void* block = SystemLowLevelAllocator::Malloc(kSize);
    ASSERT_NE(block, nullptr);
    memset(block, kFill, kSize);
    SystemLowLevelAllocator::Free(block);
    const long faultsBefore = MinorFaultsOfThisThread();
    unsigned char* again = static_cast<unsigned char*>(SystemLowLevelAllocator::Malloc(kSize));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, block);
    EXPECT_EQ(again[kSize / 2], kFill) << "the freed block's bytes";
    memset(again, 0, kSize);
    // A fresh mapping of 4 MiB faults 1,024 pages in.
    EXPECT_LT(MinorFaultsOfThisThread() - faultsBefore, 16);
    SystemLowLevelAllocator::Free(again);
}

TEST_F(SystemHeapLargeBlockTest, TheCachedBlockServesOnlyALargeRequestItHoldsWithAtMostAQuarterToSpare)
{
    constexpr size_t kCached = size_t(4) << 20;
    struct Case
    {
        size_t request;
        bool served;
    };
    const Case cases[] = {
        {kCached, true},
        {kCached / 8 * 7, true},
        {kCached / 4 * 3, false}, // the rest would stay resident unused
        {kCached + (size_t(64) << 10), false}, // it does not hold the request
        {kSystemHeapMappingThreshold / 2, false}, // small blocks come from the heap
    };
    for (const Case& c : cases)
    {
        FreeFilledBlock(kCached);
        unsigned char* got = static_cast<unsigned char*>(SystemLowLevelAllocator::Malloc(c.request));
        ASSERT_NE(got, nullptr) << c.request;
        EXPECT_GE(malloc_usable_size(got), c.request);
        EXPECT_EQ(got[c.request / 2] == kFill, c.served) << c.request;
        SystemLowLevelAllocator::Free(got);
        ReleaseCachedLargeSystemBlock();
    }
}

// A sanitized hunt turns the caches off, and a test heap frees its own blocks:
// a large block freed then goes back at once.
TEST_F(SystemHeapLargeBlockTest, ALargeBlockIsNotCachedWhileTheCachesAreOffOrATestHeapIsInstalled)
{
    constexpr size_t kSize = size_t(1) << 20;
    const auto mappedAfterItsFree = [] {
        void* block = SystemLowLevelAllocator::Malloc(kSize);
        const size_t mapped = mallinfo2().hblks;
        SystemLowLevelAllocator::Free(block);
        return mallinfo2().hblks == mapped;
    };
    SetHeapThreadCachesOn(false);
    EXPECT_FALSE(mappedAfterItsFree()) << "caches off";
    SetHeapThreadCachesOn(true);
    {
        FailingHeapScope heap(kSize * 2);
        EXPECT_FALSE(mappedAfterItsFree()) << "a test heap";
    }
    EXPECT_TRUE(mappedAfterItsFree()) << "the default heap with the caches on";
}

TEST_F(SystemHeapLargeBlockTest, TheMemoryManagersFrameMaintenanceGivesTheCachedBlockBack)
{
    void* block = SystemLowLevelAllocator::Malloc(size_t(1) << 20);
    ASSERT_NE(block, nullptr);
    const size_t mapped = mallinfo2().hblks;
    SystemLowLevelAllocator::Free(block);
    EXPECT_EQ(mallinfo2().hblks, mapped) << "kept";
    GetMemoryManager()->FrameMaintenance(false);
    EXPECT_EQ(mallinfo2().hblks, mapped - 1);
}

// Threads that free and ask for large blocks at once never share one: each
// finds its own marks in the block it holds. (Under a sanitizer too: its
// allocator serves the blocks, and the cache keeps them as ever.)
TEST(SystemHeap, ThreadsAskingForLargeBlocksAtOnceNeverGetTheSameBlock)
{
    constexpr size_t kSize = kSystemHeapMappingThreshold * 2;
    constexpr int kRounds = 2000;
    int clashes[2] = {};
    const auto churn = [&](int side) {
        const unsigned char mark = static_cast<unsigned char>(side + 1);
        for (int r = 0; r < kRounds; ++r)
        {
            unsigned char* block = static_cast<unsigned char*>(SystemLowLevelAllocator::Malloc(kSize));
            block[0] = block[kSize / 2] = block[kSize - 1] = mark;
            std::this_thread::yield();
            clashes[side] += block[0] != mark || block[kSize / 2] != mark || block[kSize - 1] != mark;
            SystemLowLevelAllocator::Free(block);
        }
    };
    std::thread other(churn, 1);
    churn(0);
    other.join();
    ReleaseCachedLargeSystemBlock();
    EXPECT_EQ(clashes[0] + clashes[1], 0);
}
