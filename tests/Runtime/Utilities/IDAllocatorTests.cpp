/*
 * Tests an allocator whose 32-bit handles hold a slot index in the low 24 bits and a generation in
 * the top 8. Free takes the bare index and advances the generation, which makes the handle issued
 * before it invalid. Index 0 is reserved, so a zero handle is not valid.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/IDAllocator.h"
#include "tests/Support/LogCapture.h"

TEST(IDAllocator, HandlesCarryAGenerationThatFreeingAdvances)
{
    IDAllocator ids(kMemDefault);
    const uint32_t first = ids.Allocate();
    EXPECT_EQ(first, 1u | 1u << 24);
    EXPECT_TRUE(ids.IsValid(first));
    EXPECT_FALSE(ids.IsValid(0));

    ids.Free(1);
    EXPECT_FALSE(ids.IsValid(first));
    const uint32_t again = ids.Allocate();
    EXPECT_EQ(again, 1u | 2u << 24);
    EXPECT_EQ(ids.AllocateIndex(), 2u);
    EXPECT_EQ(ids.AllocateIndex(), 3u);
}

TEST(IDAllocator, FreedIndicesAreReusedLastFirst)
{
    IDAllocator ids(kMemDefault);
    for (int i = 0; i < 4; ++i)
        ids.Allocate();
    ids.Free(2);
    ids.Free(4);
    // Freed slots come back last in, first out, and a new index is used only once both are taken.
    EXPECT_EQ(IDAllocator::IndexOf(ids.Allocate()), 4u);
    EXPECT_EQ(IDAllocator::IndexOf(ids.Allocate()), 2u);
    EXPECT_EQ(IDAllocator::IndexOf(ids.Allocate()), 5u);
}

TEST(IDAllocator, GenerationWrapsAt256)
{
    IDAllocator ids(kMemDefault);
    uint32_t handle = 0;
    for (int i = 0; i < 256; ++i)
    {
        handle = ids.Allocate();
        ids.Free(1);
    }
    // Generations start at 1, so the 256th handle would carry 256, which wraps to 0 in eight bits.
    EXPECT_EQ(IDAllocator::GenerationOf(handle), 0u);
    EXPECT_EQ(ids.Allocate(), 1u | 1u << 24);
}

TEST(IDAllocator, AllocateAfterClearStartsAtIndexOne)
{
    IDAllocator ids(kMemDefault);
    for (int i = 0; i < 10; ++i)
        ids.Allocate();
    ids.Clear();
    // The remaining slot is the reserved index 0. Generations restart too, so a handle from before
    // Clear can equal a new one.
    EXPECT_EQ(ids.GetSlotCount(), 1u);
    EXPECT_EQ(ids.Allocate(), 1u | 1u << 24);
    EXPECT_EQ(ids.Allocate(), 2u | 1u << 24);
}

TEST(IDAllocator, BadFreesAreLoggedAndIgnored)
{
    IDAllocator ids(kMemDefault);
    ids.Allocate();
    ids.Allocate();
    ids.Free(2);
    ScopedLogCapture capture;
    ids.Free(0); // reserved
    ids.Free(2); // already free
    ids.Free(99); // never allocated
    EXPECT_EQ(capture.Count(), 3u);
    // The free chain is intact: 2, then a fresh 3.
    EXPECT_EQ(IDAllocator::IndexOf(ids.Allocate()), 2u);
    EXPECT_EQ(IDAllocator::IndexOf(ids.Allocate()), 3u);
}
