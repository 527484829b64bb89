#include <gtest/gtest.h>
#include "Runtime/File/FormatPlaceholders.h"

namespace
{
TEST(FormatPlaceholders, WorkerNames)
{
    const core::string name = FormatPlaceholders("{0}.{1} {2}", "Job", "Worker", 0);
    EXPECT_STREQ("Job.Worker 0", name.c_str());
    EXPECT_EQ(kMemTempAlloc, name.get_memory_label());
}

TEST(FormatPlaceholders, ArgumentKindsAndPlainText)
{
    const core::string queue("Background");
    EXPECT_STREQ("Background #-7 of 18446744073709551615", FormatPlaceholders("{0} #{1} of {2}", queue, -7, UINT64_MAX).c_str());
    struct Case
    {
        const char* format;
        const char* result;
    };
    const Case cases[] = {
        {"{1}{0}{1}", "bab"}, {"{2}", "{2}"}, {"{x}", "{x}"}, {"{0", "{0"}, {"{}", "{}"}, {"{{0}}", "{a}"}, {"", ""}, {"{00}", "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_STREQ(c.result, FormatPlaceholders(c.format, "a", "b").c_str());
    }
    EXPECT_STREQ("{0}", FormatPlaceholders("{0}").c_str());
    // The text is read up to its length only.
    EXPECT_STREQ("a", FormatPlaceholders(TextSpan("{0}{1}", 3), "a", "b").c_str());
}
}
