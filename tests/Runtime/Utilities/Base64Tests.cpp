/*
 * Checks the Base64 decoder and encoder against fixed pairs of text and bytes. Both are called in
 * two ways: without an output buffer to learn a size, then with one to get the data. The decoder
 * tests cover padding, skipped and rejected characters, short buffers and input without a
 * terminator.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/Utilities/Base64.h"

namespace
{
std::string Decode(const char* text)
{
    const size_t length = strlen(text);
    const size_t exact = Base64Decode(text, length, nullptr, 0);
    std::string out(exact, '\0');
    // A capacity of 0 would ask for the size again instead of decoding, so an empty result passes
    // 1.
    const size_t written = Base64Decode(text, length, out.data(), out.size() ? out.size() : 1);
    out.resize(written);
    return out;
}

TEST(Base64, DecodesGroupsAndPadding)
{
    struct Case
    {
        const char* text;
        const char* decoded;
    };
    // A lone "T" carries 6 bits, too few for a byte; "TWE" carries 18, giving two bytes. Padding
    // ends a group, not the text, so "TQ==TWFu" goes on to decode "Man".
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWE", "Ma"},
        {"T", ""},
        {"aGVs bG8g\r\nd29y\tbGQ=", "hello world"},
        {"TQ==TWFu", "MMan"},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(c.decoded), Decode(c.text));
    }
}

TEST(Base64, FourModes)
{
    const char* text = "aGVsbG8=";
    // The length is 8, so the bound is 8 * 3 / 4 + 3 = 9, against an exact size of 5.
    const size_t length = strlen(text);
    // No text: the bound.
    EXPECT_EQ(length * 3 / 4 + 3, Base64Decode(nullptr, length, nullptr, 0));
    // No output: the exact size.
    EXPECT_EQ(5u, Base64Decode(text, length, nullptr, 0));
    unsigned char out[8];
    EXPECT_EQ(5u, Base64Decode(text, length, nullptr, sizeof(out)));
    EXPECT_EQ(5u, Base64Decode(text, length, out, 0));
    // Too small an output: nothing.
    memset(out, '#', sizeof(out));
    // Four bytes would hold the first group of three, but no partial result may be written.
    EXPECT_EQ(0u, Base64Decode(text, length, out, 4));
    EXPECT_EQ('#', out[0]);
    // Enough: the bytes.
    EXPECT_EQ(5u, Base64Decode(text, length, out, 5));
    EXPECT_EQ(0, memcmp("hello", out, 5));
}

TEST(Base64, ForeignCharacterGivesZero)
{
    unsigned char out[16];
    // One bad character voids the whole text, even after a complete group as in "TWFu!". The byte
    // 0x80 is negative where char is signed.
    for (const char* text : {"TW-u", "TWFu!", "\x80TWFu", "TW.u"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(0u, Base64Decode(text, strlen(text), nullptr, 0));
        EXPECT_EQ(0u, Base64Decode(text, strlen(text), out, sizeof(out)));
    }
}

TEST(Base64, ReadsOnlyTheGivenLength)
{
    // Not terminated: the decoder must stop at the length.
    std::unique_ptr<char[]> text(new char[3]);
    memcpy(text.get(), "TWF", 3);
    unsigned char out[2];
    EXPECT_EQ(2u, Base64Decode(text.get(), 3, out, sizeof(out)));
    EXPECT_EQ(0, memcmp("Ma", out, 2));
    // Embedded NUL characters are skipped, not the end.
    EXPECT_EQ(3u, Base64Decode("TW\0Fu", 5, nullptr, 0));
}

TEST(Base64, EncodesWithPaddingAndDecodesBack)
{
    struct Case
    {
        const char* bytes;
        // The size is explicit because the last case holds a zero byte, where strlen would stop at
        // 1.
        size_t size;
        const char* text;
    };
    for (const Case& c : {Case{"", 0, ""}, Case{"M", 1, "TQ=="}, Case{"Ma", 2, "TWE="}, Case{"Man", 3, "TWFu"}, Case{"\xff\x00\xfe\x01", 4, "/wD+AQ=="}})
    {
        SCOPED_TRACE(c.text);
        const size_t size = c.size;
        char out[16] = {};
        ASSERT_EQ(Base64Encode(c.bytes, size, nullptr), strlen(c.text));
        ASSERT_EQ(Base64Encode(c.bytes, size, out), strlen(c.text));
        EXPECT_EQ(std::string(out, strlen(c.text)), c.text);
        unsigned char back[16] = {};
        EXPECT_EQ(Base64Decode(out, strlen(c.text), back, sizeof(back)), size);
        EXPECT_EQ(0, memcmp(back, c.bytes, size));
    }
}
}
