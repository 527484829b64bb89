/*
 * Tests a string builder that stores its text in fixed-size blocks. Small block sizes make the
 * appended pieces straddle block boundaries, and the joined result is compared with a string built
 * alongside.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/StringBuilder.h"
#include "Runtime/Utilities/StringConversion.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
TEST(StringBuilder, JoinsBlocksInOrder)
{
    LabelAllocationWatch watch(kMemTest);
    {
        StringBuilder builder(kMemTest, 16);
        EXPECT_TRUE(builder.ToString().empty());
        std::string expected;
        // Pieces that end exactly at, just before and across block boundaries.
        for (int i = 0; i < 40; ++i)
        {
            // Lengths cycle from 0 to 16, so empty pieces and pieces of a whole block both occur.
            const std::string piece(static_cast<size_t>(i % 17), static_cast<char>('a' + i % 26));
            EXPECT_TRUE(builder.Append(piece.c_str(), piece.size()));
            expected += piece;
        }
        EXPECT_EQ(expected.size(), builder.GetLength());
        const core::string result = builder.ToString();
        EXPECT_EQ(expected, result.c_str());
        EXPECT_EQ(kMemTest, result.get_memory_label());
        // The pieces total 287 characters, which fill 18 blocks of 16; two more allocations are
        // live at this point.
        EXPECT_EQ((expected.size() + 15) / 16 + 2, static_cast<size_t>(watch.Blocks()));
    }
    EXPECT_EQ(0, watch.Blocks());
}

TEST(StringBuilder, AppendIntWritesTheSameTextAsIntToString)
{
    // Four characters per block, so the eleven of INT32_MIN must span several.
    StringBuilder builder(kMemTest, 4);
    core::string expected;
    for (int32_t value : {0, 7, -1, 123456, INT32_MIN, INT32_MAX})
    {
        EXPECT_TRUE(builder.AppendInt(value));
        expected += IntToString(value);
        EXPECT_TRUE(builder.Append(','));
        expected += ",";
    }
    EXPECT_EQ(expected, builder.ToString());
}
}
