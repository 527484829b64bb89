/*
 * Checks that DuplicateCString returns a separate copy in one block of the given label, which the
 * caller frees with that label.
 */
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/CStringCopy.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
const char kFile[] = "tests/Runtime/Utilities/CStringCopyTests";

TEST(CStringCopy, CopiesIntoABlockOfTheLabel)
{
    const char text[] = "OnHit";
    const LabelAllocationWatch watch(kMemTest);
    char* copy = DuplicateCString(text, kMemTest, kFile, __LINE__);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    EXPECT_EQ(watch.Blocks(), 1);
    FreeMemory(copy, kMemTest);
    EXPECT_EQ(watch.Blocks(), 0);

    // An empty string still gets a block for its terminator, so the result differs from that for
    // null.
    char* empty = DuplicateCString("", kMemTest, kFile, __LINE__);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    FreeMemory(empty, kMemTest);
}

TEST(CStringCopy, NullGivesNullWithoutABlock)
{
    // Counts blocks from here on.
    const LabelAllocationWatch watch(kMemTest);
    EXPECT_EQ(DuplicateCString(nullptr, kMemTest, kFile, __LINE__), nullptr);
    EXPECT_EQ(watch.Blocks(), 0);
}
} // namespace
