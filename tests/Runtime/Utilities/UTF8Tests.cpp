/*
 * Tests the raw-buffer conversions between UTF-8 and UTF-16 and the functions for single code
 * points. Two helpers run each conversion through both its counted and its range form and check
 * that the two agree. Tables then cover valid text in both directions, malformed input and the
 * encoder's size limits. Decoding and encoding both turn bad input into U+FFFD, except in the
 * single-code-point encoder, which encodes whatever value it is given.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Utilities/UTF8.h"

namespace
{
// Exact-size copies: a read or write past the given length leaves the block.
std::u16string ToUnits(const std::string& bytes)
{
    std::vector<char> input(bytes.begin(), bytes.end());
    // At most one unit per byte, plus a spare slot whose '#' shows a write beyond the result.
    std::vector<char16_t> out(bytes.size() + 1, u'#');
    int32_t count = -1;
    EXPECT_TRUE(UTF8BytesToUTF16Units(input.data(), static_cast<int32_t>(input.size()), out.data(), &count));
    // Runs again over the same output; the returned end pointer must agree with the count from the
    // first form.
    EXPECT_EQ(out.data() + count, UTF8RangeToUTF16Units(input.data(), input.data() + input.size(), out.data()));
    EXPECT_EQ(u'#', out[static_cast<size_t>(count)]);
    return std::u16string(out.data(), static_cast<size_t>(count));
}

std::string ToBytes(const std::u16string& units)
{
    std::vector<char16_t> input(units.begin(), units.end());
    // Three bytes per unit is the worst case, as a surrogate pair needs only four for its two
    // units. The extra byte is the guard.
    std::vector<char> out(3 * units.size() + 1, '#');
    int32_t count = -1;
    EXPECT_TRUE(UTF16UnitsToUTF8Bytes(input.data(), static_cast<int32_t>(input.size()), out.data(), &count));
    EXPECT_EQ(out.data() + count, UTF16RangeToUTF8Bytes(input.data(), input.data() + input.size(), out.data()));
    EXPECT_EQ('#', out[static_cast<size_t>(count)]);
    return std::string(out.data(), static_cast<size_t>(count));
}

const char16_t kR = 0xFFFD;
const std::string kReplacementBytes = "\xEF\xBF\xBD";

TEST(UTF8Conversion, WellFormedTextConvertsBothWays)
{
    struct Case
    {
        std::string bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {"", u""},
        {"A", u"A"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", {char16_t(0xD83D), char16_t(0xDE00)}},
        {"\xF4\x8F\xBF\xBF", {char16_t(0xDBFF), char16_t(0xDFFF)}},
        {"plain ascii, longer than one word \xC3\xA9 and more", u"plain ascii, longer than one word \u00E9 and more"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(c.units, ToUnits(c.bytes));
        EXPECT_EQ(c.bytes, ToBytes(c.units));
    }
}

TEST(UTF8Conversion, MalformedUTF8DecodesToReplacementsOneBytePerStep)
{
    struct Case
    {
        std::string bytes;
        std::u16string units;
        // How far a single decode step moves the cursor: one byte for malformed input, so decoding
        // can resume at the very next byte.
        int32_t firstSequenceBytes;
    };
    // Covers stray and invalid leads, an overlong form, an encoded surrogate, a value above
    // U+10FFFF and truncated sequences. The valid last row shows the full step of four.
    const Case cases[] = {
        {"\x80", {kR}, 1},
        {"\xFF", {kR}, 1},
        {std::string("\xC0\x80", 2), {kR, kR}, 1},
        {"\xED\xA0\x80", {kR, kR, kR}, 1},
        {"\xF7\xBF\xBF\xBF", {kR, kR, kR, kR}, 1},
        {"\xC3" "A", {kR, u'A'}, 1},
        {"\xE2\x82", {kR, kR}, 1},
        {"\xF0\x9F\x98", {kR, kR, kR}, 1},
        {"\xF0\x9F\x98\x80", {char16_t(0xD83D), char16_t(0xDE00)}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(c.units, ToUnits(c.bytes));
        std::vector<char> input(c.bytes.begin(), c.bytes.end());
        const char* cursor = input.data();
        // The end pointer is what keeps a truncated sequence from being read beyond its last byte.
        const uint32_t first = DecodeUTF8Sequence(&cursor, input.data() + input.size());
        EXPECT_EQ(c.firstSequenceBytes, cursor - input.data());
        // The only row with a longer step is U+1F600, so the step size alone selects the expected
        // value.
        EXPECT_EQ(c.firstSequenceBytes == 1 ? kUnicodeReplacementCharacter : 0x1F600u, first);
    }
}

TEST(UTF8Conversion, LoneSurrogatesEncodeAsReplacements)
{
    struct Case
    {
        std::u16string units;
        std::string bytes;
    };
    // A high surrogate is replaced only if no low one follows directly. In D800 D800 DC00 the
    // first is alone and the other two form U+10000, encoded as F0 90 80 80.
    const Case cases[] = {
        {{char16_t(0xDC00)}, kReplacementBytes},
        {{char16_t(0xD800), u'A'}, kReplacementBytes + "A"},
        {{u'a', char16_t(0xD83D)}, "a" + kReplacementBytes},
        {{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}, kReplacementBytes + "\xF0\x90\x80\x80"},
        {{char16_t(0xDE00), char16_t(0xD83D)}, kReplacementBytes + kReplacementBytes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(c.bytes, ToBytes(c.units));
    }
}

TEST(UTF8Conversion, EncodesAnyValueByItsSize)
{
    struct Case
    {
        uint32_t codePoint;
        std::string bytes;
    };
    // The value's size alone picks the length: 0x7F takes one byte, 0x80 two, 0x800 three and
    // 0x10000 four. Surrogates and values above U+10FFFF are encoded rather than replaced. The
    // zero row builds its string by count, because a literal would end at the null.
    const Case cases[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0xFFFFFFFF, "\xFF\xBF\xBF\xBF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.codePoint);
        // Four bytes for the longest sequence and one guard.
        char out[5] = {'#', '#', '#', '#', '#'};
        const char* const end = EncodeUTF8Sequence(c.codePoint, out);
        EXPECT_EQ(c.bytes, std::string(out, static_cast<size_t>(end - out)));
        EXPECT_EQ('#', *end);
    }
}

TEST(UTF8Conversion, EmptyAndNegativeCountsWriteNothing)
{
    char16_t units[1] = {u'#'};
    char bytes[1] = {'#'};
    // A negative count acts like zero: the call succeeds and reports 0 written. The source holds
    // an x, so ignoring the count would change the buffers checked at the end.
    for (const int32_t count : {0, -5})
    {
        int32_t written = -1;
        EXPECT_TRUE(UTF8BytesToUTF16Units("x", count, units, &written));
        EXPECT_EQ(0, written);
        // Reset so that the second call has to store its own 0.
        written = -1;
        EXPECT_TRUE(UTF16UnitsToUTF8Bytes(u"x", count, bytes, &written));
        EXPECT_EQ(0, written);
    }
    EXPECT_EQ(u'#', units[0]);
    EXPECT_EQ('#', bytes[0]);
}
} // namespace
