/*
 * Tests a container that stores its elements in fixed-size blocks, so that growth adds blocks and
 * leaves existing elements at their addresses. The tests keep a pointer to an early element, grow
 * the array and compare addresses. The last test counts the allocations made under the memory
 * label passed to the constructor.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_block_array.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
TEST(DynamicBlockArray, GrowingAddsBlocksWithoutMovingElements)
{
    dynamic_block_array<int, 64> a(kMemTest);
    a.resize(64);
    EXPECT_EQ(1u, a.block_count());
    int* first = &a[0];
    // The first block holds 64 elements, so element 64 is the first to need a second block.
    a.resize(65);
    EXPECT_EQ(2u, a.block_count());
    EXPECT_EQ(first, &a[0]);
    a[64] = 5;
    EXPECT_EQ(5, a[64]);
    a.resize(10);
    EXPECT_EQ(2u, a.block_count()); // blocks stay for reuse
    EXPECT_EQ(kMemTest, a.get_memory_label());
}

TEST(DynamicBlockArray, HoldsTypesThatMustNotMove)
{
    // Standard strings cannot live in a dynamic_array, but blocks never relocate.
    dynamic_block_array<std::string, 4> a(kMemTest);
    for (int i = 0; i < 10; ++i)
        a.emplace_back(std::string(40, static_cast<char>('a' + i)));
    const std::string* third = &a[2];
    for (int i = 0; i < 10; ++i)
        a.push_back("more");
    EXPECT_EQ(third, &a[2]);
    EXPECT_EQ(std::string(40, 'c'), a[2]);
    EXPECT_EQ(20u, a.size());
    // 20 elements at 4 per block fill exactly 5 blocks.
    EXPECT_EQ(5u, a.block_count());
    a.resize(3); // destroys the rest
    EXPECT_EQ(3u, a.size());
    a.clear_dealloc();
    EXPECT_EQ(0u, a.block_count());
}

TEST(DynamicBlockArray, EngineStrings)
{
    dynamic_block_array<core::string, 2> a(kMemTest);
    a.resize(5);
    EXPECT_EQ(kMemString, a[4].get_memory_label());
    a[3] = "a string long enough to be on the heap";
    // Dropping the last element makes a[3] the new back, and its heap text must survive the
    // shrink.
    a.resize(4);
    EXPECT_TRUE(a.back() == "a string long enough to be on the heap");
}
} // namespace

namespace
{
TEST(DynamicBlockArrayAllocation, BlocksUnderContainerLabel)
{
    const LabelAllocationWatch watch(kMemTest);
    {
        dynamic_block_array<int, 64> a(kMemTest);
        a.resize(64);
        const int32_t oneBlock = watch.Blocks();
        EXPECT_EQ(3, oneBlock); // block list, block header, block storage
        a.resize(65);
        EXPECT_EQ(oneBlock + 2, watch.Blocks()); // one more header and storage; the list reallocates
    }
    // The array was destroyed at the end of the inner scope, so the block list must be gone as
    // well as the blocks.
    EXPECT_EQ(0, watch.Blocks());
    EXPECT_EQ(0, watch.Bytes());
}
} // namespace
