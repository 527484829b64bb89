/*
 * Checks the text that FormatPlaceholders builds from a format and its arguments. One test covers
 * plain positional arguments and the memory label of the result. The other runs a table of integer
 * cases, then single checks with texts, named arguments, a 64-bit value and texts bounded by a
 * length. Placeholders that match no argument are expected back unchanged.
 */
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include "Runtime/File/FormatPlaceholders.h"

namespace
{
TEST(FormatPlaceholders, WorkerNames)
{
    const core::string name = FormatPlaceholders("{0}.{1} {2}", "Job", "Worker", 0);
    EXPECT_STREQ("Job.Worker 0", name.c_str());
    EXPECT_EQ(kMemTempAlloc, name.get_memory_label());
}

// One row per case: the format and, as the arguments, either one integer or
// the texts "7" and "ab" (the first row), or a named one.
TEST(FormatPlaceholders, Table)
{
    struct Case
    {
        const char* format;
        int32_t value;
        const char* result;
    };
    // A positive width pads on the left and a negative one on the right. Hex shows the 32-bit
    // pattern and then pads with zeros: -2 is FFFFFFFE, and X10 puts 00 before it. Rounding can
    // carry into the exponent: 999 with E1 is 9.99E+002, which becomes 1.0E+003.
    const Case cases[] = {
        {"{{0}}", 7, "{0}"},
        {"{0,5}", 42, "   42"},
        {"{0,-5}", 42, "42   "},
        {"{0,1}", 42, "42"},
        {"{0:D4}", 42, "0042"},
        {"{0:D4}", -42, "-0042"},
        {"{0:F}", 42, "42.00"},
        {"{0:F0}", 42, "42"},
        {"{0:X}", 255, "FF"},
        {"{0:X}", 5, "05"},
        {"{0:x4}", 5, "0005"},
        {"{0:x}", -1, "ffffffff"},
        {"{0:X10}", -2, "00FFFFFFFE"},
        {"{0:E2}", 12345, "1.23E+004"},
        {"{0:e}", -12345, "-1.234500e+004"},
        {"{0:G3}", 12345, "1.235E+04"},
        {"{0:g3}", 12345, "1.235e+04"},
        {"{0:G3}", 1000, "1000"},
        {"{0:G3}", -12345, "-12345"},
        {"{0:E1}", 99, "9.9E+001"},
        {"{0:E0}", 96, "1E+002"},
        {"{0:E1}", 999, "1.0E+003"},
        {"{0:G}", INT_MAX, "2147483647"},
        {"{0:D}", INT_MIN, "-2147483648"},
        {"{0,abc}", 42, "42"},
        {"}{0} }", 1, "}1 }"},
        {"{0", 1, "{0"},
        {"{0}}", 1, "{0}}"},
        {"{1}", 1, "{1}"},
        {"{}", 1, "{}"},
        {"{-1}", 1, "{-1}"},
        {"{99999999999999999999}", 1, "{99999999999999999999}"},
    };
    EXPECT_STREQ("7-ab", FormatPlaceholders("{0}-{1}", 7, "ab").c_str());
    EXPECT_STREQ("{5}", FormatPlaceholders("{5}", 7, "ab").c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_STREQ(c.result, FormatPlaceholders(c.format, c.value).c_str());
    }
    const core::string ms("ms");
    // D3 makes 042 first, then the width of 5 adds two spaces. No argument is named other, so that
    // placeholder stays.
    EXPECT_STREQ("  042 ms {other}", FormatPlaceholders("{count,5:D3} {unit} {other}", FormatNamed("count", 42), FormatNamed("unit", ms)).c_str());
    // A named argument can still be reached by its position.
    EXPECT_STREQ("ms", FormatPlaceholders("{1}", FormatNamed("count", 42), FormatNamed("unit", ms)).c_str());
    EXPECT_STREQ("{name}", FormatPlaceholders("{name}", 42).c_str());
    // The value is above the signed 64-bit range, so it must be formatted as unsigned.
    EXPECT_STREQ("18446744073709551615 1.8446744074E+19", FormatPlaceholders("{0} {0:G10}", UINT64_MAX).c_str());
    // Precision is bounded: at most 99 digits.
    EXPECT_EQ(std::string(98, '0') + "1", FormatPlaceholders("{0:D999999}", 1).c_str());
    EXPECT_STREQ("be", FormatPlaceholders("{0}", TextSpan("bed", 2)).c_str());
    // The text is read up to its length only.
    EXPECT_STREQ("a", FormatPlaceholders(TextSpan("{0}{1}", 3), "a", "b").c_str());
}
}
