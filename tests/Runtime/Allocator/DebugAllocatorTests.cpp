/*
 * Exercises DebugAllocator objects directly, without the memory manager, and checks with address
 * arithmetic that a block ends right before its guard page. The tests build their own allocators,
 * so counters can be compared with exact figures. Accesses that must fault run inside
 * EXPECT_DEATH, in a child process that makes its own allocator and block. The reservation tests
 * swap the page mapping call for one that refuses, which is process-wide state that a scope object
 * puts back.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Threads/Posix/OsCalls.h"

namespace
{
constexpr size_t kPage = 4096;

uintptr_t AddressOfBlock(const void* ptr) { return reinterpret_cast<uintptr_t>(ptr); }

// The pages a block's bytes lie on.
std::vector<uintptr_t> PagesOf(const void* ptr, size_t size)
{
    std::vector<uintptr_t> pages;
    // The last byte is at ptr + size - 1, so a range ending on a page boundary leaves out the next
    // page: 272 bytes from page offset 3824 end at 4095 and give one page. The size must not be
    // zero.
    for (uintptr_t page = AddressOfBlock(ptr) / kPage; page <= (AddressOfBlock(ptr) + size - 1) / kPage; ++page)
        pages.push_back(page);
    return pages;
}

// Touching memory through volatile so the compiler keeps the access.
void WriteByte(char* at) { *static_cast<volatile char*>(at) = 1; }
char ReadByte(const char* at) { return *static_cast<const volatile char*>(at); }

class DebugAllocatorDeathTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
}

TEST(DebugAllocator, UsesFourKilobytePages)
{
    DebugAllocator allocator("test");
    EXPECT_EQ(allocator.GetPageSize(), kPage);
    EXPECT_EQ(allocator.GetGuardMode(), DebugAllocator::kGuardNoAccess);
}

TEST(DebugAllocator, GuardModeFromArgument)
{
    struct Case
    {
        const char* value;
        int32_t mode;
    };
    // The first character decides in these cases: "01" gives 0 and "10" gives 1. An unknown letter
    // or a null value gives 2.
    const Case cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"01", 0}, {"10", 1}, {"x", 2}, {"", 2}, {nullptr, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(DebugAllocator::GuardModeFromArgument(c.value), c.mode) << (c.value ? c.value : "(none)");
}

TEST(DebugAllocator, BlocksEndRightBeforeTheirGuardPage)
{
    struct Case
    {
        size_t size;
        size_t alignment;
    };
    const Case cases[] = {{1, 16}, {16, 16}, {112, 16}, {100, 64}, {4096, 16}, {5000, 32}, {64, 24}, {3000, 4096}, {10, 8}};
    DebugAllocator allocator("test");
    for (const Case& c : cases)
    {
        char* block = static_cast<char*>(allocator.Allocate(c.size, c.alignment));
        ASSERT_NE(block, nullptr);
        // The effective alignment is at least 16 and a multiple of 16: 24 gives (24 + 15) / 16 *
        // 16 = 32, and 8 gives 16.
        const size_t alignment = c.alignment < 16 ? 16 : (c.alignment + 15) / 16 * 16;
        EXPECT_EQ(AddressOfBlock(block) % alignment, 0u) << c.size << "/" << c.alignment;
        // The end of the block rounded up to a page is where the guard must start. The gap before
        // it comes from the alignment and stays below it: 1 byte at alignment 16 sits at page
        // offset 4080, ends at 4081 and leaves 15 bytes.
        const uintptr_t guard = (AddressOfBlock(block) + c.size + kPage - 1) / kPage * kPage;
        EXPECT_LT(guard - (AddressOfBlock(block) + c.size), alignment) << c.size << "/" << c.alignment;
        EXPECT_EQ(allocator.GetPtrSize(block), c.size);
        EXPECT_TRUE(allocator.Contains(block));
        memset(block, 0xA5, c.size);
        allocator.Deallocate(block);
    }
}

TEST(DebugAllocator, AddressesAreNeverShared)
{
    DebugAllocator allocator("test");
    std::set<uintptr_t> usedPages;
    std::vector<void*> live;
    // Two rounds: the second must not land on any page of the freed first one.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 32; ++i)
        {
            void* block = allocator.Allocate(256, 16);
            ASSERT_NE(block, nullptr);
            // The range starts 16 bytes early to take in what lies in front of the block. insert
            // reports false for a page seen before, so a page shared by two live blocks fails too.
            for (uintptr_t page : PagesOf(static_cast<char*>(block) - 16, 256 + 16))
                EXPECT_TRUE(usedPages.insert(page).second) << "page reused in round " << round;
            live.push_back(block);
        }
        for (void* block : live)
            allocator.Deallocate(block);
        live.clear();
    }
}

TEST(DebugAllocator, ContainsOnlyItsOwnLiveBlocks)
{
    DebugAllocator allocator("test");
    DebugAllocator other("other");
    char* block = static_cast<char*>(allocator.Allocate(64, 16));
    char* foreign = static_cast<char*>(other.Allocate(64, 16));
    void* heap = malloc(64);
    int onStack = 0;
    // Known zeros keep leftover bytes from looking like a header to the look-ups of inner pointers
    // below.
    memset(block, 0, 64);

    EXPECT_TRUE(allocator.Contains(block));
    EXPECT_FALSE(allocator.Contains(nullptr));
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(heap));
    EXPECT_FALSE(allocator.Contains(&onStack));
    EXPECT_FALSE(allocator.Contains(block + 16)); // inside, but no header there
    EXPECT_FALSE(allocator.Contains(block + 1));
    EXPECT_TRUE(other.Contains(foreign));

    free(heap);
    other.Deallocate(foreign);
    allocator.Deallocate(block);
}

TEST(DebugAllocator, CountersFollowBlocks)
{
    DebugAllocator allocator("test");
    void* a = allocator.Allocate(100, 16);
    void* b = allocator.Allocate(5000, 16);
    EXPECT_EQ(allocator.GetUsedBytes(), 5100u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 2);
    // (size + alignment + 2 pages + 15) rounded down to pages, per block.
    EXPECT_EQ(allocator.GetReservedBytes(), 2 * kPage + 3 * kPage);
    allocator.Deallocate(a);
    EXPECT_EQ(allocator.GetUsedBytes(), 5000u);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 5100u);
    allocator.Deallocate(b);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    allocator.Deallocate(nullptr);
}

TEST(DebugAllocator, ReallocateCopiesAndMoves)
{
    DebugAllocator allocator("test");
    void* fresh = allocator.Reallocate(nullptr, 8, 16);
    EXPECT_TRUE(allocator.Contains(fresh));
    allocator.Deallocate(fresh);
    char* block = static_cast<char*>(allocator.Allocate(32, 16));
    for (int i = 0; i < 32; ++i)
        block[i] = static_cast<char>(i);
    char* grown = static_cast<char*>(allocator.Reallocate(block, 6000, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, block);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(grown[i], static_cast<char>(i));
    // Shrinking to 4 bytes carries over just those, so index 3 is the last one that can be
    // compared.
    char* shrunk = static_cast<char*>(allocator.Reallocate(grown, 4, 16));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(shrunk[3], 3);
    EXPECT_EQ(allocator.GetPtrSize(shrunk), 4u);
    allocator.Deallocate(shrunk);
    // Just fresh and shrunk were freed by hand, so a count of zero shows that Reallocate released
    // block and grown.
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

TEST(DebugAllocator, RefusedRequests)
{
    DebugAllocator allocator("test");
    EXPECT_EQ(allocator.Allocate(16, DebugAllocator::kMaxAlignment * 2), nullptr);
    // SIZE_MAX - 100 plus 16, two pages and 15 would wrap around to 8122 and round down to a
    // single page, so such a size has to be refused before the sum is used.
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 100, 16), nullptr);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

TEST(DebugAllocator, GuardPageInLenientModes)
{
    DebugAllocator allocator("test");
    allocator.SetGuardMode(DebugAllocator::kGuardNone);
    char* open = static_cast<char*>(allocator.Allocate(64, 16));
    // A 64-byte block at alignment 16 ends exactly on the page boundary, so open + 64 is the first
    // byte of the guard page.
    WriteByte(open + 64);
    EXPECT_EQ(ReadByte(open + 64), 1);
    allocator.SetGuardMode(DebugAllocator::kGuardReadOnly);
    char* readOnly = static_cast<char*>(allocator.Allocate(64, 16));
    EXPECT_EQ(ReadByte(readOnly + 64), 0);
    allocator.Deallocate(open);
    allocator.Deallocate(readOnly);
}

namespace
{
// Page mapping that refuses the first few hinted requests, as when someone
// else's mapping sits at the hint.
int gRefusalsLeft = 0;
std::vector<uintptr_t> gRefusedHints;

void* RefusingMapPages(void* hint, size_t size)
{
    if (hint && gRefusalsLeft > 0)
    {
        --gRefusalsLeft;
        gRefusedHints.push_back(AddressOfBlock(hint));
        return nullptr;
    }
    return GetSystemOsCalls().mapPages(hint, size);
}

// Puts RefusingMapPages in place for one scope and resets the two globals, so two of these scopes
// must not overlap. The other calls stay those of the system.
class RefusingMapScope
{
public:
    explicit RefusingMapScope(int refusals)
    {
        gRefusalsLeft = refusals;
        gRefusedHints.clear();
        OsCalls calls = GetSystemOsCalls();
        calls.mapPages = &RefusingMapPages;
        SetOsCalls(calls);
    }
    ~RefusingMapScope() { ResetOsCalls(); }
};
}

TEST(DebugAllocator, ReservationSkipsTakenRangesWithGrowingSteps)
{
    DebugAllocator allocator("test");
    RefusingMapScope refusing(3);
    char* block = static_cast<char*>(allocator.Allocate(100, 16));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(gRefusedHints.size(), 3u);
    // Each refused attempt moves on by the mapping plus 2^i pages less one page.
    EXPECT_EQ(gRefusedHints[1] - gRefusedHints[0], 2 * kPage);
    EXPECT_EQ(gRefusedHints[2] - gRefusedHints[1], 3 * kPage);
    EXPECT_GE(AddressOfBlock(block), gRefusedHints[2] + 4 * kPage);
    allocator.Deallocate(block);
}

TEST(DebugAllocator, ReservationGivesUpAfterThirtyTwoAttempts)
{
    DebugAllocator allocator("test");
    // There are more refusals than attempts, so no hinted request gets through. A request without
    // a hint would have reached the system, so the null result also shows that no such fallback
    // served the block.
    RefusingMapScope refusing(1000);
    EXPECT_EQ(allocator.Allocate(100, 16), nullptr);
    EXPECT_EQ(gRefusedHints.size(), 32u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

TEST_F(DebugAllocatorDeathTest, WritingOneBytePastTheEndFaults)
{
    EXPECT_DEATH(
        {
            DebugAllocator allocator("test");
            char* block = static_cast<char*>(allocator.Allocate(64, 16));
            WriteByte(block + 63);
            WriteByte(block + 64);
        },
        "");
}

TEST_F(DebugAllocatorDeathTest, ReadingOneBytePastTheEndFaults)
{
    EXPECT_DEATH(
        {
            DebugAllocator allocator("test");
            char* block = static_cast<char*>(allocator.Allocate(4096, 16));
            ReadByte(block + 4096);
        },
        "");
}

// A read-only guard lets reads through, as GuardPageInLenientModes shows, so this needs a write to
// fault.
TEST_F(DebugAllocatorDeathTest, WritingPastTheEndFaultsWithAReadOnlyGuard)
{
    EXPECT_DEATH(
        {
            DebugAllocator allocator("test");
            allocator.SetGuardMode(DebugAllocator::kGuardReadOnly);
            char* block = static_cast<char*>(allocator.Allocate(64, 16));
            WriteByte(block + 64);
        },
        "");
}

// The block is written while it lives, so its page is in use when it is freed; the read afterwards
// must fault instead of returning old data.
TEST_F(DebugAllocatorDeathTest, ReadingAFreedBlockFaults)
{
    EXPECT_DEATH(
        {
            DebugAllocator allocator("test");
            char* block = static_cast<char*>(allocator.Allocate(64, 16));
            WriteByte(block);
            allocator.Deallocate(block);
            ReadByte(block);
        },
        "");
}
