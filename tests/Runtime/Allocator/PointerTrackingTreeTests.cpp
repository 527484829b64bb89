/*
 * Registers, looks up and removes addresses in a PointerTrackingTree and compares its bookkeeping
 * bytes with exact table sizes. Tables come from two callbacks given to the constructor, which
 * lets one test make them run out. Addresses are grouped into regions of 4 GB; high regions
 * compete for a few slots, and those that get none go to an overflow table that has to answer the
 * same questions.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Runtime/Allocator/PointerTrackingTree.h"

namespace
{
// The callback has the shape of calloc, so new tables start out zeroed.
void* AllocateTable(size_t count, size_t size) { return calloc(count, size); }
void FreeTable(void* ptr) { free(ptr); }

// The tree only looks at addresses, so made-up ones are safe here.
const void* Address(uint64_t value) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(value)); }

constexpr uint64_t kRegion = 1ull << 32;
}

TEST(PointerTrackingTree, HighRegionNeverAliasesLowAddresses)
{
    // 0x7f0000001230 and 0x1230 have the same low 32 bits and differ only in the region. A lookup
    // that ignored the upper half would confuse them.
    PointerTrackingTree tree(&AllocateTable, &FreeTable);
    ASSERT_TRUE(tree.Register(Address(0x7f0000001230ull)));
    EXPECT_TRUE(tree.Contains(Address(0x7f0000001230ull)));
    EXPECT_FALSE(tree.Contains(Address(0x0000000001230ull)));
    ASSERT_TRUE(tree.Register(Address(0x1230)));
    EXPECT_TRUE(tree.Contains(Address(0x1230)));
    EXPECT_TRUE(tree.Unregister(Address(0x7f0000001230ull)));
    EXPECT_TRUE(tree.Contains(Address(0x1230)));
    EXPECT_FALSE(tree.Contains(Address(0x7f0000001230ull)));
    EXPECT_TRUE(tree.Unregister(Address(0x1230)));
    EXPECT_EQ(tree.GetBookkeepingBytes(), 0u);
}

TEST(PointerTrackingTree, TablesAreCreatedLazilyAndReleasedWhenEmpty)
{
    PointerTrackingTree tree(&AllocateTable, &FreeTable);
    const uint64_t base = 0x5500000000ull;
    ASSERT_TRUE(tree.Register(Address(base + 0x10)));
    // The first address needs one table on each of four levels: 1032 + 1032 + 264 + 68 = 2396
    // bytes. A leaf is the 68-byte part and covers 8 KB, so base + 0x20 costs nothing more while
    // base + 0x2000, exactly 8192 higher, adds 68.
    EXPECT_EQ(tree.GetBookkeepingBytes(), 1032u + 1032u + 264u + 68u);
    ASSERT_TRUE(tree.Register(Address(base + 0x20))); // same leaf
    EXPECT_EQ(tree.GetBookkeepingBytes(), 1032u + 1032u + 264u + 68u);
    ASSERT_TRUE(tree.Register(Address(base + 0x2000))); // new leaf only
    EXPECT_EQ(tree.GetBookkeepingBytes(), 1032u + 1032u + 264u + 2 * 68u);
    EXPECT_FALSE(tree.Contains(Address(base + 0x30)));
    EXPECT_FALSE(tree.Contains(Address(base + 0x18 + 0x1000000)));
    EXPECT_TRUE(tree.Unregister(Address(base + 0x2000)));
    EXPECT_EQ(tree.GetBookkeepingBytes(), 1032u + 1032u + 264u + 68u);
    // A second removal of the same address reports false and must not disturb the leaf still in
    // use.
    EXPECT_FALSE(tree.Unregister(Address(base + 0x2000)));
    EXPECT_TRUE(tree.Unregister(Address(base + 0x10)));
    EXPECT_TRUE(tree.Unregister(Address(base + 0x20)));
    EXPECT_EQ(tree.GetBookkeepingBytes(), 0u);
}

TEST(PointerTrackingTree, RegionsBeyondTheSlotsGoToTheOverflowTable)
{
    PointerTrackingTree tree(&AllocateTable, &FreeTable);
    // Seven high regions of 100 addresses each, filled in ascending order so that it is known
    // which ones find a slot.
    std::vector<uint64_t> addresses;
    for (uint64_t region = 1; region <= 7; ++region)
        for (uint64_t i = 0; i < 100; ++i)
            addresses.push_back(0x7f00ull * kRegion + region * kRegion + i * 48 + 16);
    addresses.push_back(0x4000); // low addresses keep their own slot

    EXPECT_FALSE(tree.TakeOverflowRegionNotice());
    for (uint64_t address : addresses)
        ASSERT_TRUE(tree.Register(Address(address)));
    EXPECT_TRUE(tree.TakeOverflowRegionNotice());
    // Taking the notice clears it, so a caller that logs on true logs once.
    EXPECT_FALSE(tree.TakeOverflowRegionNotice());
    // Regions 1 to 4 got slots; regions 5, 6 and 7 with 100 addresses each make up the 300.
    EXPECT_EQ(tree.GetOverflowCount(), 300u);
    for (uint64_t address : addresses)
        EXPECT_TRUE(tree.Contains(Address(address)));
    // Registered offsets are 16, 64, 112 and so on. Offset 32 in region 6 was not among them, so
    // the overflow table must match whole addresses and not just regions.
    EXPECT_FALSE(tree.Contains(Address(0x7f00ull * kRegion + 6 * kRegion + 32)));

    // Free the tree regions first: a slot freed up may then be taken by an
    // overflow region while older blocks of it stay in the overflow table.
    for (uint64_t address : addresses)
    {
        // Selects regions 1 to 4 and the low address 0x4000, which are the entries held by the
        // tree itself.
        if (address < 0x7f00ull * kRegion + 5 * kRegion)
        {
            ASSERT_TRUE(tree.Unregister(Address(address)));
        }
    }
    // Offset 0x9990 lies above the last one used in the region, 99 * 48 + 16 = 4768, so this
    // address is new.
    const uint64_t late = 0x7f00ull * kRegion + 6 * kRegion + 0x9990;
    ASSERT_TRUE(tree.Register(Address(late)));
    // Still 300: the late address went into a slot that had become free. Region 6 now has entries
    // in both places, and removal has to find the old ones in the overflow table.
    EXPECT_EQ(tree.GetOverflowCount(), 300u);
    for (uint64_t address : addresses)
    {
        if (address >= 0x7f00ull * kRegion + 5 * kRegion)
        {
            ASSERT_TRUE(tree.Unregister(Address(address))) << std::hex << address;
        }
    }
    EXPECT_TRUE(tree.Contains(Address(late)));
    EXPECT_TRUE(tree.Unregister(Address(late)));
    EXPECT_EQ(tree.GetOverflowCount(), 0u);
    EXPECT_EQ(tree.GetBookkeepingBytes(), 0u);
    EXPECT_FALSE(tree.TakeOverflowRegionNotice());
}

TEST(PointerTrackingTree, FailingTableHeapRecordsNothing)
{
    // Static, because a lambda used as a plain function pointer cannot capture a local variable.
    static int remaining = 0;
    auto limited = [](size_t count, size_t size) -> void* { return remaining-- > 0 ? calloc(count, size) : nullptr; };
    // One address needs four tables, so budgets 0 to 3 each stop the registration at a different
    // level.
    for (int budget = 0; budget < 4; ++budget)
    {
        PointerTrackingTree tree(limited, &FreeTable);
        // Set again in each round, since the refused request leaves the counter below zero.
        remaining = budget;
        EXPECT_FALSE(tree.Register(Address(0x123450)));
        EXPECT_FALSE(tree.Contains(Address(0x123450)));
        // Tables obtained before the failing one must be given back; otherwise budgets 1 to 3
        // would leave bytes behind.
        EXPECT_EQ(tree.GetBookkeepingBytes(), 0u);
    }
}
