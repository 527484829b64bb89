/*
 * Tests conversions between text and numbers, hex bytes and identifiers. Mostly these are direct
 * comparisons at the limits of each type, with tables for the parsers. The integer parsers report
 * bad input only as 0, while the float and hex readers also tell how much they handled.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/StringConversion.h"

namespace
{
TEST(StringConversion, NumbersToText)
{
    EXPECT_STREQ("-2147483648", IntToString(INT32_MIN).c_str());
    EXPECT_STREQ("4294967295", UnsignedIntToString(UINT32_MAX).c_str());
    EXPECT_STREQ("-9223372036854775808", Int64ToString(INT64_MIN).c_str());
    EXPECT_STREQ("18446744073709551615", UnsignedInt64ToString(UINT64_MAX).c_str());
    EXPECT_STREQ("1.500000", FloatToString(1.5f).c_str());
    // The largest float has 39 digits before the point; the point and six decimals make 46.
    EXPECT_EQ(46u, FloatToString(3.40282347e38f).size());
    EXPECT_EQ(kMemString, IntToString(1).get_memory_label());
}

TEST(StringConversion, TextToSignedIntegers)
{
    struct Case
    {
        TextSpan text;
        int64_t value;
    };
    // Parsing stops at the first non-digit or at the end of the span, so "123" with length 2 gives
    // 12. A value one past INT64_MAX wraps to INT64_MIN.
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {"  -42abc", -42},
        {"\t\n\v\f\r+17", 17},
        {"12 34", 12},
        {"--5", 0},
        {"abc", 0},
        {TextSpan("123", 2), 12},
        {"9223372036854775808", INT64_MIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << std::string(c.text.data(), c.text.size()) << '"');
        EXPECT_EQ(c.value, StringToSInt64(c.text));
        // The 32-bit form is expected to keep the low word, which is 0 for INT64_MIN.
        EXPECT_EQ(static_cast<int32_t>(c.value), StringToInt(c.text));
    }
    // 2^32 + 5 wraps in 64 bits and keeps the low word.
    EXPECT_EQ(5, StringToInt("4294967301"));
}

TEST(StringConversion, UnsignedFormsRejectMinus)
{
    EXPECT_EQ(0u, StringToUInt("-1"));
    EXPECT_EQ(0u, StringToUInt64("  -1"));
    EXPECT_EQ(4294967295u, StringToUInt("+4294967295"));
    EXPECT_EQ(UINT64_MAX, StringToUInt64("18446744073709551615"));
}

TEST(StringConversion, SimpleStringToFloatReadsNoExponent)
{
    struct Case
    {
        const char* text;
        float value;
        // Characters consumed. A point with no digit after it is not counted, so "3." uses 1,
        // while "+.5" uses all 3.
        uint64_t used;
    };
    const Case cases[] = {
        {"-1.5e3", -1.5f, 4}, {"42", 42.f, 2}, {"0.25", 0.25f, 4}, {"3.", 3.f, 1}, {"+.5", 0.5f, 3}, {"x", 0.f, 0}, {"", 0.f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A start value no case expects, so a count that was not written shows up.
        uint64_t used = 99;
        EXPECT_FLOAT_EQ(c.value, SimpleStringToFloat(c.text, &used));
        EXPECT_EQ(c.used, used);
    }
    EXPECT_FLOAT_EQ(7.f, SimpleStringToFloat("7"));
}

TEST(StringConversion, HexRoundTrip)
{
    const unsigned char bytes[] = {0x00, 0x7f, 0xa5, 0xff};
    // Eight digits and a terminator, which the zero fill provides.
    char text[9] = {};
    BytesToHexString(bytes, sizeof(bytes), text);
    EXPECT_STREQ("007fa5ff", text);

    unsigned char back[4] = {};
    EXPECT_EQ(4u, HexStringToBytes("007FA5ff", 4, back));
    EXPECT_EQ(0, memcmp(bytes, back, 4));
}

TEST(StringConversion, HexStopsAtTheEndOfShortText)
{
    unsigned char out[4] = {1, 2, 3, 4};
    // The lone "1" is not a full pair, so one byte is written and out[1] keeps its 2.
    EXPECT_EQ(1u, HexStringToBytes("ab1", 4, out));
    EXPECT_EQ(0xab, out[0]);
    EXPECT_EQ(2, out[1]);
}

TEST(StringConversion, IdentifiersAsText)
{
    Hash128 hash;
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(i * 17);
    memcpy(hash.u64, bytes, 16);
    EXPECT_STREQ("00112233445566778899aabbccddeeff", Hash128ToString(hash).c_str());
    EXPECT_STREQ("00000000000000000000000000000000", Hash128ToString(Hash128()).c_str());

    const GUID guid(0x12345678u, 0x0000000Fu, 0xABCDEF01u, 0u);
    // Each 32-bit word is written lowest hex digit first: 0x12345678 becomes 87654321 and
    // 0x0000000F becomes f0000000.
    EXPECT_STREQ("87654321f000000010fedcba00000000", GUIDToString(guid).c_str());
}
}
