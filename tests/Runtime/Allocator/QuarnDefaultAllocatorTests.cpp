/*
 * Runs QuarnDefaultAllocator on a bump heap over memory that the test chooses, so that block
 * starts, padding and tracking tables can be predicted to the byte. The tests select an arena with
 * ArenaHeap::Use, allocate through the template and then look at headers, counters and ownership
 * answers. The heap's state is static and shared by all tests here, so whoever sets it has to
 * clear it again: the fixture does so in TearDown, the region test by hand.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include "Runtime/Allocator/QuarnDefaultAllocatorImpl.h"
#include "tests/Runtime/Allocator/LogCapture.h"

namespace
{
// A bump heap over the arena the test selects; tracking tables come from
// the C heap. Blocks are never reused, so every move changes the address.
struct ArenaHeap
{
    static inline char* s_Begin = nullptr;
    static inline char* s_End = nullptr;
    static inline char* s_Next = nullptr;
    static inline size_t s_StartSkew = 0; // added to each block start
    static inline bool s_Fail = false;

    // Moves only the window that new blocks come from. The failure flag and the owned ranges stay
    // as they are, so blocks from an earlier window are still recognised.
    static void Use(char* begin, size_t size, size_t skew = 0)
    {
        s_Begin = s_Next = begin;
        s_End = begin + size;
        s_StartSkew = skew;
    }
    // Whole ranges blocks may come from; anything else is a tracking table.
    static inline std::vector<std::pair<char*, size_t>> s_Ranges;
    static bool Owns(void* ptr)
    {
        for (const auto& [begin, size] : s_Ranges)
            if (ptr >= static_cast<void*>(begin) && ptr < static_cast<void*>(begin + size))
                return true;
        return false;
    }

    // Takes the next piece of the window or returns null, without moving s_Next, when the piece
    // would pass the end. With no window selected both pointers are null and each non-empty
    // request fails.
    static void* Malloc(size_t size)
    {
        if (s_Fail)
            return nullptr;
        char* block = s_Next + s_StartSkew;
        if (block + size > s_End)
            return nullptr;
        // Rounds the size up to 16 and leaves another 16 bytes free: a request of 39 bytes
        // advances by 48 + 16 = 64. The skew is taken off again so that s_Next stays on a multiple
        // of 16 and the next block gets the same skew, not a growing one.
        s_Next = block + ((size + 15) & ~size_t(15)) + 16 - s_StartSkew;
        return block;
    }
    // Blocks and tracking tables both arrive here. Arena blocks must not reach free, because they
    // are pieces of a larger allocation; tables came from calloc and have to.
    static void Free(void* ptr)
    {
        if (!Owns(ptr))
            free(ptr);
    }
    // Does not look at s_Fail, so a test can refuse blocks while tables are still available.
    static void* AllocateZeroed(size_t count, size_t size) { return calloc(count, size); }
};

using TestAllocator = QuarnDefaultAllocator<ArenaHeap>;

class QuarnDefaultAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // aligned_alloc wants a size that is a multiple of the alignment; 1 MB is 16 times 64 KB.
        m_Arena = static_cast<char*>(aligned_alloc(kArenaAlignment, kArenaSize));
        ArenaHeap::Use(m_Arena, kArenaSize);
        ArenaHeap::s_Ranges = {{m_Arena, kArenaSize}};
        ArenaHeap::s_Fail = false;
    }
    void TearDown() override
    {
        ArenaHeap::Use(nullptr, 0);
        // A range left behind could cover memory that the C heap hands out again later, and Free
        // would then skip a table lying in it.
        ArenaHeap::s_Ranges.clear();
        ArenaHeap::s_Fail = false;
        free(m_Arena);
    }
    static constexpr size_t kArenaSize = 1 << 20;
    // The tracking tree keeps one leaf table per 8 KB of addresses. Where the C
    // heap places the arena varies from run to run; aligned like this, the
    // first blocks always share a leaf and the table counts are exact.
    static constexpr size_t kArenaAlignment = 1 << 16;
    char* m_Arena = nullptr;
};
}

TEST_F(QuarnDefaultAllocatorTest, HeaderOffsetMarkerAndPaddingFill)
{
    TestAllocator allocator("ALLOC_TEST");
    // The heap block starts at offset 0 and the caller's pointer lies at 16. The header fills
    // bytes 8 to 15, the marker 4 to 7, and the rest of the padding, 0 to 3, holds the fill byte.
    void* ptr = allocator.Allocate(100, 16);
    ASSERT_EQ(static_cast<void*>(m_Arena), ArenaHeap::s_Begin);
    const unsigned char* start = reinterpret_cast<unsigned char*>(m_Arena);
    EXPECT_EQ(static_cast<unsigned char*>(ptr), start + 16); // offset 8 after the 8-byte header
    uint64_t header;
    memcpy(&header, static_cast<char*>(ptr) - 8, 8);
    // The size sits above a flag in the lowest bit: 100 * 2 + 1 = 201.
    EXPECT_EQ(header, (100u << 1) | 1u);
    uint32_t marker;
    memcpy(&marker, static_cast<char*>(ptr) - 12, 4);
    // Built the same way from the padding in front of the header: 8 * 2 + 1 = 17. It is what leads
    // back from the caller's pointer to the start of the heap block.
    EXPECT_EQ(marker, (8u << 1) | 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(start[i], 0xAB);
    EXPECT_EQ(allocator.GetPtrSize(ptr), 100u);
    allocator.Deallocate(ptr);
}

TEST_F(QuarnDefaultAllocatorTest, AlignmentAndCounters)
{
    TestAllocator allocator("ALLOC_TEST");
    struct Case
    {
        size_t size, alignment, skew;
    };
    // A skew of 8 makes the heap return starts that are not multiples of 16, so the padding has to
    // be worked out from the real address and not from the alignment alone.
    const Case cases[] = {{100, 64, 0}, {1, 16, 8}, {4096, 256, 0}, {33, 32, 8}};
    size_t peak = 0;
    for (const Case& c : cases)
    {
        // One allocator serves all cases and each block is freed before the next, so the peak is
        // the largest size so far: 100, 100, 4096, 4096.
        peak = c.size > peak ? c.size : peak;
        // Going back to the start of the arena is possible only because the previous case has
        // freed its block.
        ArenaHeap::Use(m_Arena, kArenaSize, c.skew);
        void* ptr = allocator.Allocate(c.size, c.alignment);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % c.alignment, 0u) << c.alignment;
        EXPECT_EQ(allocator.GetPtrSize(ptr), c.size);
        EXPECT_EQ(allocator.GetUsedBytes(), c.size);
        EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
        // The overhead counted per block is 23 bytes for every alignment tried, so 4096 bytes
        // aligned to 256 count as 4119.
        EXPECT_EQ(allocator.GetReservedBytes(), c.size + 23);
        EXPECT_TRUE(allocator.Contains(ptr));
        allocator.Deallocate(ptr);
        EXPECT_FALSE(allocator.Contains(ptr));
        EXPECT_EQ(allocator.GetUsedBytes(), 0u);
        EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
        EXPECT_EQ(allocator.GetPeakUsedBytes(), peak);
    }
}

TEST_F(QuarnDefaultAllocatorTest, BookkeepingFollowsTheTablesAndReturnsToItsOldValue)
{
    struct Case
    {
        size_t arenaOffset;
        uint64_t secondBlockTables;
    };
    // The two blocks lie 64 bytes apart: with an 8 KB boundary between them the
    // second one needs a leaf table of its own.
    const Case cases[] = {{0, 0}, {8192 - 64, 68}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arenaOffset);
        // In the second case the first block starts at 8128 and the next at 8192. Their caller
        // pointers, at 8144 and 8208, then fall on different sides of the leaf boundary.
        ArenaHeap::Use(m_Arena + c.arenaOffset, kArenaSize - c.arenaOffset);
        TestAllocator allocator("ALLOC_TEST");
        const uint64_t before = allocator.GetBookkeepingBytes();
        void* first = allocator.Allocate(16, 16);
        const uint64_t withOne = allocator.GetBookkeepingBytes();
        // The per-block overhead of 23 plus the first table of each level, 2396 bytes, makes 2419.
        EXPECT_EQ(withOne - before, 23u + 1032u + 1032u + 264u + 68u);
        void* second = allocator.Allocate(16, 16);
        // Either 23 alone or 23 + 68 = 91, depending on whether the leaf is shared.
        EXPECT_EQ(allocator.GetBookkeepingBytes() - withOne, 23u + c.secondBlockTables);
        allocator.Deallocate(first);
        allocator.Deallocate(second);
        EXPECT_EQ(allocator.GetBookkeepingBytes(), before);
    }
}

TEST_F(QuarnDefaultAllocatorTest, ReallocateKeepsDataAcrossADifferentOffset)
{
    TestAllocator allocator("ALLOC_TEST");
    char* ptr = static_cast<char*>(allocator.Allocate(64, 16));
    for (int i = 0; i < 64; ++i)
        ptr[i] = static_cast<char>(i);
    // The first block used up 112 bytes, so with the skew the next one starts at offset 120. The
    // contents must be copied from caller pointer to caller pointer; copying from the heap starts
    // would shift them.
    ArenaHeap::Use(ArenaHeap::s_Next, kArenaSize / 2, 8); // the next start needs another offset
    char* grown = static_cast<char*>(allocator.Reallocate(ptr, 200, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 64, 0u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(grown[i], static_cast<char>(i));
    EXPECT_FALSE(allocator.Contains(ptr));
    EXPECT_EQ(allocator.GetPtrSize(grown), 200u);
    // Shrinking keeps just the first 10 bytes, and the alignment may drop from 64 to 16 in the
    // same call.
    char* shrunk = static_cast<char*>(allocator.Reallocate(grown, 10, 16));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(shrunk[i], static_cast<char>(i));
    EXPECT_EQ(allocator.GetUsedBytes(), 10u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);

    ArenaHeap::s_Fail = true;
    // A failed reallocation returns null and leaves the old block alive with its size and
    // contents, so the old block may be given up only after the new one exists.
    EXPECT_EQ(allocator.Reallocate(shrunk, 500, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(shrunk));
    EXPECT_EQ(allocator.GetPtrSize(shrunk), 10u);
    EXPECT_EQ(shrunk[9], 9);
    ArenaHeap::s_Fail = false;
    allocator.Deallocate(shrunk);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

TEST_F(QuarnDefaultAllocatorTest, ForeignAndStackPointersAreNotContained)
{
    TestAllocator allocator("ALLOC_TEST");
    void* own = allocator.Allocate(32, 16);
    int onStack = 0;
    void* foreign = malloc(32);
    const uint64_t bookkeeping = allocator.GetBookkeepingBytes();
    EXPECT_FALSE(allocator.Contains(&onStack));
    EXPECT_FALSE(allocator.Contains(foreign));
    // Only the exact pointer handed out counts as owned, not an address inside the block.
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(own) + 16));
    EXPECT_FALSE(allocator.Contains(nullptr));
    EXPECT_FALSE(allocator.TryDeallocate(foreign));
    // Lookups of unknown addresses must not create tables, and a refused TryDeallocate must not
    // change the counters.
    EXPECT_EQ(allocator.GetBookkeepingBytes(), bookkeeping);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
    free(foreign);
    allocator.Deallocate(own);
}

TEST_F(QuarnDefaultAllocatorTest, FailingHeapGivesNull)
{
    TestAllocator allocator("ALLOC_TEST");
    ArenaHeap::s_Fail = true;
    EXPECT_EQ(allocator.Allocate(10, 16), nullptr);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    // Nothing may be tracked or counted for a block that was never obtained.
    EXPECT_EQ(allocator.GetBookkeepingBytes(), 0u);
}

// Blocks from more 4 GB regions than there are slots stay owned and counted.
TEST(QuarnDefaultAllocatorRegions, SixthRegionIsLoggedOnceAndStillOwned)
{
    constexpr uint64_t kRegion = 1ull << 32;
    constexpr size_t kMapSize = 1 << 16;
    std::vector<char*> maps;
    for (uint64_t i = 0; i < 6; ++i)
    {
        void* want = reinterpret_cast<void*>(static_cast<uintptr_t>(0x300000000000ull + i * kRegion));
        // MAP_FIXED_NOREPLACE fails when the range is taken instead of replacing what is mapped
        // there. A kernel that does not know the flag treats the address as a hint and may map
        // elsewhere, so the result is compared with the wish and a stray mapping is undone.
        void* got = mmap(want, kMapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (got != want)
        {
            if (got != MAP_FAILED)
                munmap(got, kMapSize);
            for (char* map : maps)
                munmap(map, kMapSize);
            GTEST_SKIP() << "fixed high mappings unavailable";
        }
        maps.push_back(static_cast<char*>(got));
    }
    for (char* map : maps)
        ArenaHeap::s_Ranges.push_back({map, kMapSize});

    LogCapture log;
    {
        TestAllocator allocator("ALLOC_TEST");
        std::vector<void*> blocks;
        for (int round = 0; round < 2; ++round)
            for (char* map : maps)
            {
                // Each round has its own 4096 bytes of every mapping. Rewinding to the same window
                // would hand out the address of a block that is still live.
                ArenaHeap::Use(map + round * 4096, 4096);
                blocks.push_back(allocator.Allocate(40, 16));
                ASSERT_NE(blocks.back(), nullptr);
            }
        // Two rounds put more than one block beyond the slots, yet the message comes a single
        // time.
        EXPECT_EQ(log.CountMessage("Using memoryadresses from more than 16GB of memory"), 1);
        EXPECT_EQ(allocator.GetNumberOfAllocations(), 12);
        for (void* block : blocks)
            EXPECT_TRUE(allocator.Contains(block));
        for (void* block : blocks)
            allocator.Deallocate(block);
        EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
        EXPECT_EQ(allocator.GetBookkeepingBytes(), 0u);
        ArenaHeap::Use(nullptr, 0);
    }
    // There is no fixture to do this here, and the ranges must go before the addresses are
    // unmapped.
    ArenaHeap::s_Ranges.clear();
    for (char* map : maps)
        munmap(map, kMapSize);
}
