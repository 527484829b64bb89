/*
 * Tests the process-wide memory manager through AllocateMemory, ReallocateMemory, FreeMemory and
 * operator new and delete, and asks GetAllocatorContainingPtr which allocator owns a block. The
 * tests share one running manager, so they compare counters with readings taken just before
 * instead of fixed figures. Refused requests are produced by a FailingHeapScope, and the entries
 * they log are caught by a LogCapture. The bootstrap test stops the manager and has to start it
 * again for the tests after it, while the restart with a command line argument takes place in a
 * child process.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SystemHeap.h"
#include "Runtime/Utilities/CommandLine.h"
#include "tests/Runtime/Allocator/FailingHeap.h"
#include "tests/Runtime/Allocator/LogCapture.h"
#include "tests/Support/SanitizerBuild.h"

namespace
{
constexpr const char* kFile = "tests/Runtime/Allocator/MemoryManagerTests";
constexpr size_t kMaxSize = std::numeric_limits<size_t>::max();

MemoryManager& Manager() { return *GetMemoryManager(); }
BaseAllocator* Owner(const void* ptr) { return Manager().GetAllocatorContainingPtr(ptr); }
// For addresses of blocks already freed: only the address is looked at.
BaseAllocator* OwnerAt(uintptr_t address) { return Manager().GetAllocatorContainingPtr(reinterpret_cast<const void*>(address)); }
// Gives the address as a plain number. The volatile copy hides from the compiler where the number
// came from, so a look-up after the free is not reasoned about as a use of the freed pointer.
uintptr_t AddressOf(const void* ptr)
{
    volatile uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    return address;
}
}

// Once the memory manager has started, a block from the mapping threshold on
// is mapped on its own even after a much larger mapped block was freed (which
// would otherwise raise the threshold past it); smaller blocks stay in the heap.
TEST(MemoryManager, BlocksFromTheMappingThresholdOnStayMappedAfterALargerMappedBlockIsFreed)
{
    if (kSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's allocator serves malloc";
    ASSERT_NE(GetMemoryManager(), nullptr);
    free(malloc(size_t(16) << 20));
    // hblks is the number of blocks malloc has mapped on their own, so a difference of one from
    // this reading tells a mapped block from a heap block. It is taken after the 16 MiB block is
    // gone.
    const size_t mappedBefore = mallinfo2().hblks;
    void* megabyte = malloc((size_t(1) << 20) + 48);
    ASSERT_NE(megabyte, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1) << "mapped on its own";
    void* small = malloc(kSystemHeapMappingThreshold / 2);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1) << "from the heap";
    free(small);
    free(megabyte);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore);
}

TEST(MemoryManager, AllocateRoundsSizeAndAlignment)
{
    struct Case
    {
        size_t size, alignment, expectedAlignment;
    };
    // Alignment is raised to at least 16 and to a multiple of 16: 24 becomes 32, while 0 and 4
    // become 16. Sizes are kept as asked except 0, which counts as 1 byte.
    const Case cases[] = {{0, 16, 16}, {1, 4, 16}, {10, 8, 16}, {10, 24, 32}, {100, 64, 64}, {5, 0, 16}};
    for (const Case& c : cases)
    {
        void* ptr = AllocateMemory(c.size, c.alignment, kMemDefault, 0, kFile, __LINE__);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % c.expectedAlignment, 0u) << c.alignment;
        EXPECT_EQ(Owner(ptr)->GetPtrSize(ptr), c.size == 0 ? 1u : c.size);
        FreeMemory(ptr, kMemDefault);
    }
    void* a = AllocateMemory(0, 16, kMemDefault, 0, kFile, __LINE__);
    void* b = AllocateMemory(0, 16, kMemDefault, 0, kFile, __LINE__);
    EXPECT_NE(a, b);
    FreeMemory(a, kMemDefault);
    FreeMemory(b, kMemDefault);
    FreeMemory(nullptr, kMemDefault);
    FreeMemory(nullptr, kMemTempAlloc);
}

TEST(MemoryManager, OverflowBound)
{
    // The smallest size that is refused as an overflow at alignment 16. bound - 1 passes that
    // check and is turned down by the heap instead.
    const size_t bound = kMaxSize - 65536 - 16 + 1; // 2^64 - 65536 - 16
    struct Case
    {
        size_t size;
        uint32_t options;
        int overflowLine;  // 0: no overflow entry
        int mode;
    };
    // Without the option an overflow is logged as a fatal error; with it, as a warning from
    // another place. In the last case the option silences the heap's refusal, so no entry is
    // expected.
    const Case cases[] = {
        {bound, 0, 1277, kLogModeError | kLogModeFatal},
        {kMaxSize, 0, 1277, kLogModeError | kLogModeFatal},
        {bound, kAllocateOptionReturnNullIfOutOfMemory, 1281, kLogModeWarningWithFileLine},
        {bound - 1, kAllocateOptionReturnNullIfOutOfMemory, 0, 0},
    };
    // Requests from 1 TiB on are refused here without asking the real heap, while small ones still
    // reach malloc.
    FailingHeapScope heap(1ull << 40);
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(AllocateMemory(c.size, 16, kMemDefault, c.options, kFile, __LINE__), nullptr);
        if (c.overflowLine == 0)
        {
            EXPECT_TRUE(log.Entries().empty());
            continue;
        }
        ASSERT_EQ(log.Entries().size(), 1u) << "no out-of-memory report after an overflow";
        EXPECT_EQ(log.Entries()[0].message, "Overflow in memory allocator.");
        EXPECT_EQ(log.Entries()[0].file, "Runtime/Allocator/MemoryManager");
        EXPECT_EQ(log.Entries()[0].line, c.overflowLine);
        EXPECT_EQ(log.Entries()[0].mode, c.mode);
    }
    {
        LogCapture log;
        void* ptr = AllocateMemory(16, 16, kMemDefault, 0, kFile, __LINE__);
        // The failed call leaves ptr valid, so it can be passed in again and must still have an
        // owner at the end.
        EXPECT_EQ(ReallocateMemory(ptr, bound, 16, kMemDefault, 0, kFile, __LINE__), nullptr);
        EXPECT_EQ(ReallocateMemory(ptr, bound, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, kFile, __LINE__), nullptr);
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].line, 1400);
        EXPECT_EQ(log.Entries()[1].line, 1404);
        EXPECT_TRUE(Owner(ptr) != nullptr);
        FreeMemory(ptr, kMemDefault);
    }
    {
        LogCapture log;
        // The product has to be checked by itself: (2^63 - 1) * 3 wraps to 2^63 - 3, which lies
        // below the bound and would pass the size check unnoticed.
        EXPECT_EQ(AllocateMemoryZeroed(kMaxSize / 2, 3, 16, kMemDefault, 0, kFile, __LINE__), nullptr);
        EXPECT_EQ(log.CountMessage("Overflow in memory allocator."), 1);
    }
}

TEST(MemoryManager, ZeroedAllocationIsZero)
{
    unsigned char* ptr = static_cast<unsigned char*>(AllocateMemoryZeroed(10, 30, 16, kMemDefault, 0, kFile, __LINE__));
    ASSERT_NE(ptr, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(ptr[i], 0);
    FreeMemory(ptr, kMemDefault);
}

TEST(MemoryManager, Reallocate)
{
    // Null allocates; zero frees.
    char* ptr = static_cast<char*>(ReallocateMemory(nullptr, 32, 16, kMemDefault, 0, kFile, __LINE__));
    ASSERT_NE(ptr, nullptr);
    memset(ptr, 7, 32);
    // Read while ptr is live: the growth must leave the count as it is, so freeing through size
    // zero ends at one less.
    const int32_t live = Manager().GetAllocator(kMemDefault)->GetNumberOfAllocations();
    char* grown = static_cast<char*>(ReallocateMemory(ptr, 64, 16, kMemDefault, 0, kFile, __LINE__));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[31], 7);
    EXPECT_EQ(ReallocateMemory(grown, 0, 16, kMemDefault, 0, kFile, __LINE__), nullptr);
    EXPECT_EQ(Manager().GetAllocator(kMemDefault)->GetNumberOfAllocations(), live - 1);

    // A failed reallocation keeps the block.
    char* kept = static_cast<char*>(AllocateMemory(16, 16, kMemDefault, 0, kFile, __LINE__));
    memset(kept, 9, 16);
    {
        // The scope opens after kept is allocated, so just the 2 MiB request meets the 1 MiB
        // limit; the option keeps the failure out of the log.
        FailingHeapScope heap(1 << 20);
        LogCapture log;
        EXPECT_EQ(ReallocateMemory(kept, 2 << 20, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, kFile, __LINE__), nullptr);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_EQ(Owner(kept), Manager().GetAllocator(kMemDefault));
    EXPECT_EQ(kept[15], 9);

    // Moving between allocators copies the old block's size.
    char* moved = static_cast<char*>(ReallocateMemory(kept, 4000, 16, kMemTexture, 0, kFile, __LINE__));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Owner(moved), Manager().GetAllocator(kMemTexture));
    EXPECT_EQ(moved[15], 9);
    FreeMemory(moved, kMemTexture);
}

TEST(MemoryManager, TheCountedLabelsAllocationsAndReallocationsAreCountedOnEveryThread)
{
    ASSERT_TRUE(Manager().IsActive());
    // Counting is tied to one label: first, its reallocation and the worker's block make 3, and
    // the block under kMemDefault adds nothing.
    Manager().CountAllocationsOfLabel(kMemRenderer);
    void* first = AllocateMemory(32, 16, kMemRenderer, 0, kFile, __LINE__);
    void* other = AllocateMemory(32, 16, kMemDefault, 0, kFile, __LINE__);
    first = ReallocateMemory(first, 4096, 16, kMemRenderer, 0, kFile, __LINE__);
    void* elsewhere = nullptr;
    std::thread([&] { elsewhere = AllocateMemory(64, 16, kMemRenderer, 0, kFile, __LINE__); }).join();
    EXPECT_EQ(Manager().GetCountedAllocations(), 3u) << "two allocations and a reallocation under the label, none under another";
    Manager().StopCountingAllocations();
    FreeMemory(elsewhere, kMemRenderer);
    FreeMemory(AllocateMemory(32, 16, kMemRenderer, 0, kFile, __LINE__), kMemRenderer);
    EXPECT_EQ(Manager().GetCountedAllocations(), 3u) << "stopped";
    FreeMemory(first, kMemRenderer);
    FreeMemory(other, kMemDefault);
}

TEST(MemoryManager, ReallocateOfAnUnownedBlockLeavesItAlone)
{
    char onStack[64];
    memset(onStack, 3, sizeof(onStack));
    LogCapture log;
    // No allocator claims the address, so its size is unknown and the block can be neither copied
    // nor freed; the call reports one error and returns null.
    EXPECT_EQ(ReallocateMemory(onStack, 4096, 16, kMemDefault, 0, kFile, __LINE__), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode & kLogModeError, kLogModeError);
    EXPECT_EQ(onStack[63], 3);
}

TEST(MemoryManager, InstalledAllocatorsAndLabels)
{
    MemoryManager& manager = Manager();
    ASSERT_TRUE(manager.IsActive());
    const char* const names[] = {"ALLOC_DEFAULT",        "ALLOC_TEMP_JOB_1_FRAME", "ALLOC_TEMP_JOB_2_FRAMES",
                                 "ALLOC_TEMP_JOB_4_FRAMES", "ALLOC_TEMP_JOB_ASYNC", "IOS new_delete",
                                 "ALLOC_GAMEOBJECT",     "ALLOC_GFX",              "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(manager.GetAllocatorCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(manager.GetAllocatorByIndex(i)->GetName(), names[i]);
    EXPECT_EQ(manager.GetAllocatorByIndex(9), nullptr);
    EXPECT_EQ(manager.GetAllocatorByIndex(-1), nullptr);

    BaseAllocator* byIndex[9];
    for (int i = 0; i < 9; ++i)
        byIndex[i] = manager.GetAllocatorByIndex(i);
    struct Case
    {
        MemLabelId label;
        BaseAllocator* expected;
    };
    // Several labels share an allocator: kMemTempJobAlloc goes with the 4-frame one at index 3,
    // for example, and kMemTempOverflow with the default at index 0. Identifier 156 must give null
    // instead of a fallback.
    const Case cases[] = {
        {kMemDefault, byIndex[0]}, {kMemTempOverflow, byIndex[0]}, {kMemTempJob1Frame, byIndex[1]}, {kMemTempJob2Frame, byIndex[2]},
        {kMemTempJob4Frame, byIndex[3]}, {kMemTempJobAlloc, byIndex[3]}, {kMemTempJobAsync, byIndex[4]}, {kMemTempBackgroundJobAlloc, byIndex[4]},
        {kMemTempAlloc, byIndex[8]}, {kMemNewDelete, byIndex[5]}, {kMemBaseObject, byIndex[6]}, {kMemDynamicGeometry, byIndex[7]},
        {kMemVertexData, byIndex[7]}, {kMemImmediateGeometry, byIndex[7]}, {kMemGeometry, byIndex[7]}, {kMemBatchedGeometry, byIndex[7]},
        {kMemTexture, byIndex[7]},
        {kMemShader, byIndex[0]}, {kMemBootstrap, manager.GetBootstrapAllocator()}, {MemLabelId{156}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.GetAllocator(c.label), c.expected) << c.label.identifier;
    EXPECT_STREQ(manager.GetBootstrapAllocator()->GetName(), "IOS new_delete");
    // Bootstrap and index 5 carry the same name but are two objects, so comparing names cannot
    // tell them apart.
    EXPECT_NE(manager.GetBootstrapAllocator(), byIndex[5]);

    EXPECT_EQ(manager.RemapLabel(kMemTempAlloc), kMemTempJobAlloc);
    EXPECT_EQ(manager.RemapLabel(kMemDefault), kMemDefault);
    EXPECT_EQ(manager.RemapLabel(kMemTempOverflow), kMemTempOverflow);
}

TEST(MemoryManager, TempAllocWithoutAThreadStackIsServedAsTempOverflow)
{
    // A plain thread never called ThreadInitialize: it has no stack allocator.
    std::thread thread([] {
        // The block comes from the kMemTempOverflow allocator but is freed as kMemTempAlloc, so
        // the free has to reach the same owner.
        void* ptr = AllocateMemory(100, 16, kMemTempAlloc, 0, kFile, __LINE__);
        EXPECT_EQ(Owner(ptr), Manager().GetAllocator(kMemTempOverflow));
        FreeMemory(ptr, kMemTempAlloc);
        EXPECT_EQ(OwnerAt(AddressOf(ptr)), nullptr);
    });
    thread.join();
}

TEST(MemoryManager, CountersAndTotals)
{
    // Readings from before the allocation; exactly 1000 more is expected, so nothing else may
    // allocate from the measured allocators until the checks are done.
    BaseAllocator* gfx = Manager().GetAllocator(kMemTexture);
    const uint64_t used = gfx->GetUsedBytes();
    const int32_t count = gfx->GetNumberOfAllocations();
    const uint64_t total = Manager().GetTotalAllocatedMemory();
    void* ptr = AllocateMemory(1000, 16, kMemTexture, 0, kFile, __LINE__);
    EXPECT_EQ(gfx->GetUsedBytes(), used + 1000);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), count + 1);
    EXPECT_EQ(Manager().GetTotalAllocatedMemory(), total + 1000);
    EXPECT_GE(Manager().GetTotalReservedMemory(), Manager().GetTotalAllocatedMemory());
    EXPECT_GE(gfx->GetPeakUsedBytes(), used + 1000);
    // An interior pointer of ALLOC_GFX is not claimed by the new/delete
    // allocator that the owner search asks first.
    EXPECT_EQ(Owner(ptr), gfx);
    Manager().DeallocateAny(ptr);
    EXPECT_EQ(gfx->GetUsedBytes(), used);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), count);
}

TEST(MemoryManager, ForeignAndStackPointers)
{
    int onStack = 0;
    EXPECT_EQ(Owner(&onStack), nullptr);
    EXPECT_EQ(Owner(nullptr), nullptr);
    // The test must not call free on this block as well, since DeallocateAny below releases it.
    void* foreign = malloc(24);
    EXPECT_EQ(Owner(foreign), nullptr);
    Manager().DeallocateAny(foreign); // handed to the C heap while active
}

TEST(MemoryManager, BlockFreedUnderAnotherLabelFindsItsOwner)
{
    void* ptr = AllocateMemory(64, 16, kMemBaseObject, 0, kFile, __LINE__);
    BaseAllocator* gameObjects = Manager().GetAllocator(kMemBaseObject);
    const int32_t count = gameObjects->GetNumberOfAllocations();
    // The label names another allocator than the block's own; the count has to fall in the one
    // that made the block.
    FreeMemory(ptr, kMemDefault);
    EXPECT_EQ(gameObjects->GetNumberOfAllocations(), count - 1);
}

TEST(MemoryManager, GlobalNewAndDelete)
{
    BaseAllocator* newDelete = Manager().GetAllocator(kMemNewDelete);
    int* single = new int(5);
    EXPECT_EQ(Owner(single), newDelete);
    const uintptr_t singleAddress = AddressOf(single);
    delete single;
    EXPECT_EQ(OwnerAt(singleAddress), nullptr);

    char* zero = new char[0];
    // operator new gives an empty array at least 4 bytes, unlike AllocateMemory, which counts 1
    // for size zero.
    EXPECT_GE(newDelete->GetPtrSize(zero), 4u);
    delete[] zero;

    // An alignment of 128 is above what plain operator new promises, so the compiler picks the
    // overloads that take std::align_val_t for this type.
    struct alignas(128) Wide
    {
        char bytes[128];
    };
    Wide* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 128, 0u);
    EXPECT_EQ(Owner(wide), newDelete);
    delete wide;
    Wide* wideArray = new (std::nothrow) Wide[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wideArray) % 128, 0u);
    delete[] wideArray;

    void* nothrow = operator new(0, std::nothrow);
    EXPECT_NE(nothrow, nullptr);
    operator delete(nothrow, std::nothrow);
    void* aligned = operator new(8, std::align_val_t(64), std::nothrow);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
#if defined(__cpp_sized_deallocation)
    // sized exists just in this branch, while aligned is released in both, with the alignment it
    // was made with.
    void* sized = operator new[](40);
    operator delete[](sized, size_t(40));
    operator delete(aligned, size_t(8), std::align_val_t(64));
#else
    operator delete(aligned, std::align_val_t(64));
#endif
}

TEST(MemoryManager, BootstrapServesBeforeActivationAndAfterCleanup)
{
    MemoryManager& manager = Manager();
    BaseAllocator* bootstrap = manager.GetBootstrapAllocator();
    // active and defaultAllocator are taken while the manager runs, since after ThreadCleanup
    // kMemDefault leads to the bootstrap allocator.
    void* active = AllocateMemory(48, 16, kMemDefault, 0, kFile, __LINE__);
    BaseAllocator* defaultAllocator = manager.GetAllocator(kMemDefault);

    manager.ThreadCleanup();
    ASSERT_FALSE(manager.IsActive());
    EXPECT_EQ(manager.GetAllocatorCount(), 0);
    EXPECT_EQ(manager.GetAllocator(kMemDefault), bootstrap);
    void* early = AllocateMemory(48, 64, kMemDefault, 0, kFile, __LINE__);
    void* early13 = AllocateMemory(8, 16, kMemNewDelete, 0, kFile, __LINE__);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(early) % 64, 0u);
    EXPECT_EQ(Owner(early), bootstrap);
    // A block of a retired allocator is still freed through it.
    const int32_t count = defaultAllocator->GetNumberOfAllocations();
    FreeMemory(active, kMemDefault);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), count - 1);
    int unclaimed = 0;
    // The manager is inactive here. DeallocateAny on a running one passes an unowned pointer to
    // the C heap, where a stack address would be invalid.
    FreeMemory(&unclaimed, kMemDefault); // ignored

    // The tests after this one need a running manager. The restart has to bring back the same
    // allocator object for kMemDefault, not a new one.
    manager.EnsureInitialized();
    ASSERT_TRUE(manager.IsActive());
    EXPECT_EQ(manager.GetAllocator(kMemDefault), defaultAllocator);
    EXPECT_EQ(manager.GetAllocatorCount(), 9);
    // Blocks from before activation are found by the owner search.
    char* grown = static_cast<char*>(ReallocateMemory(early13, 100, 16, kMemDefault, 0, kFile, __LINE__));
    EXPECT_EQ(Owner(grown), defaultAllocator);
    FreeMemory(grown, kMemDefault);
    const uintptr_t earlyAddress = AddressOf(early);
    FreeMemory(early, kMemDefault);
    EXPECT_EQ(OwnerAt(earlyAddress), nullptr);
}

// The process-wide manager starts once per process: the child restarts it
// with the argument and exits 0 when the heap caches are off there.
namespace
{
// The argument has to be stored after the shutdown and before the new start to take effect. _exit
// then hands the result to the parent as status 0 or 1.
[[noreturn]] void RestartWithoutHeapThreadCaches()
{
    MemoryManager* manager = GetMemoryManager();
    manager->ThreadCleanup();
    const char* arguments[] = {"quarn", "-noheapthreadcaches"};
    SetupCommandLine(2, arguments);
    manager->EnsureInitialized();
    _exit(SystemLowLevelAllocator::CachesBlocks() ? 1 : 0);
}
} // namespace

TEST(MemoryManagerDeathTest, TheNoHeapThreadCachesArgumentTurnsTheHeapsThreadCachesOff)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The caches must be on in the parent, or the child's status 0 would not show that the
    // argument made the difference.
    EXPECT_TRUE(SystemLowLevelAllocator::CachesBlocks());
    EXPECT_EXIT(RestartWithoutHeapThreadCaches(), ::testing::ExitedWithCode(0), "");
}
