/*
 * Checks printf-style formatting into strings and caller buffers, and the rendering of byte counts
 * as text. Oversized input pins where output is cut, and label checks pin the memory label each
 * result carries. The table-driven tests use SCOPED_TRACE to name the failing row.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Utilities/Format.h"

namespace
{
TEST(Format, PrintsUnderStringLabel)
{
    const core::string s = Format("%s-%d", "a", 42);
    EXPECT_STREQ("a-42", s.c_str());
    EXPECT_EQ(kMemString, s.get_memory_label());
}

TEST(Format, LongOutputIsCutAtTheBufferSize)
{
    const std::string big(20000, 'x');
    const core::string s = Format("%s", big.c_str());
    EXPECT_EQ(kFormatMaxLength, s.size());
    EXPECT_EQ(10239u, s.size());
    EXPECT_EQ(std::string(10239, 'x'), s.c_str());

    const core::string t = FormatTempString("%s", big.c_str());
    // For the same 20000 characters this variant keeps one more than Format does.
    EXPECT_EQ(10240u, t.size());
    EXPECT_EQ(kMemTempAlloc, t.get_memory_label());
}

TEST(Format, TempStringOfNothingIsEmptyString)
{
    const core::string t = FormatTempString("%s", "");
    EXPECT_TRUE(t.empty());
    // An empty result carries the string label, unlike the long temp string above.
    EXPECT_EQ(kMemString, t.get_memory_label());
}

TEST(Format, ToBufferTerminatesAndReportsClampedLength)
{
    struct Case
    {
        size_t size;
        const char* expected;
        size_t result;
    };
    // The result is the smaller of the full length and the buffer size: size 4 stores three
    // characters plus the terminator yet returns 4.
    const Case cases[] = {{1, "", 1}, {4, "abc", 4}, {6, "abcde", 6}, {7, "abcdef", 6}, {32, "abcdef", 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        char buffer[32];
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(c.result, FormatToBuffer(buffer, c.size, "%s", "abcdef"));
        EXPECT_STREQ(c.expected, buffer);
    }
    EXPECT_EQ(0u, FormatToBuffer(nullptr, 0, "%s", "abc"));
}

TEST(Format, BytesForHumans)
{
    struct Case
    {
        int64_t bytes;
        const char* text;
    };
    // Units change at half of the next one, so 512 already prints as 0.5 KB.
    const Case cases[] = {
        {-1, "Unknown"},       {0, "0 B"},          {511, "511 B"},         {512, "0.5 KB"},
        {524287, "512.0 KB"},  {524288, "0.5 MB"},  {0x1FFFFFFF, "512.0 MB"}, {0x20000000, "0.50 GB"},
        {INT64_C(0x40000000) * 3, "3.00 GB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_STREQ(c.text, FormatBytes(c.bytes).c_str());
    }
}
}
