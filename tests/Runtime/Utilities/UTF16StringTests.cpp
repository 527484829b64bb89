/*
 * Tests UTF-8 to UTF-16 conversion and the string class that holds the result. The conversion
 * cases go through one helper that uses tightly sized buffers. The string tests follow ownership:
 * text built from UTF-8 or by copying lives in a block under the string's label, while text taken
 * from a managed string is only pointed at. An allocation watch counts the live blocks to tell the
 * two apart.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/UTF8.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
std::u16string Convert(const char* text, int32_t length)
{
    // Exact-size input copy: a read past the length would leave it.
    std::unique_ptr<char[]> input(new char[length > 0 ? length : 1]);
    memcpy(input.get(), text, static_cast<size_t>(length));
    // One unit per input byte is enough room: sequences of one to three bytes give one unit, four
    // bytes give two, and a malformed byte gives one.
    std::u16string out(static_cast<size_t>(length), u'#');
    int32_t outLength = -1;
    const int32_t written = ConvertUTF8toUTF16(input.get(), length, out.data(), outLength);
    EXPECT_EQ(written, outLength);
    EXPECT_LE(written, length);
    out.resize(static_cast<size_t>(written));
    return out;
}

TEST(UTF8, ConvertsToUTF16)
{
    struct Case
    {
        const char* text;
        std::u16string units;
    };
    // The four-byte case is U+1F600. Less 0x10000 that is 0xF600, whose upper ten bits (0x3D) give
    // D83D and lower ten (0x200) give DE00.
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {"\xF4\x8F\xBF\xBF", std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.units, Convert(c.text, static_cast<int32_t>(strlen(c.text))));
    }
}

TEST(UTF8, MalformedBytesBecomeReplacementsWithoutReadingPastTheEnd)
{
    const char16_t r = 0xFFFD;
    struct Case
    {
        const char* text;
        std::u16string units;
    };
    // Every byte that cannot be part of a valid sequence becomes its own replacement, so a cut-off
    // E2 82 gives two. The last literal is split because A is a hex digit and would be read into
    // the escape.
    const Case cases[] = {
        {"a\xE2\x82", std::u16string{u'a', r, r}},            // truncated at the end
        {"\xF0\x9F\x98", std::u16string{r, r, r}},            // truncated four-byte sequence
        {"\x80x", std::u16string{r, u'x'}},                   // stray continuation
        {"\xC0\xAF", std::u16string{r, r}},                   // overlong "/"
        {"\xED\xA0\x80", std::u16string{r, r, r}},            // encoded surrogate
        {"\xF4\x90\x80\x80", std::u16string{r, r, r, r}},     // above U+10FFFF
        {"\xFF\xC3\xA9", std::u16string{r, char16_t(0xE9)}},  // invalid lead, then valid
        {"\xC3" "A", std::u16string{r, u'A'}},                // lead without continuation
    };
    for (const Case& c : cases)
    {
        // Traces the index, as these texts are not valid UTF-8 to print.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(c.units, Convert(c.text, static_cast<int32_t>(strlen(c.text))));
    }
}

TEST(UTF16String, ConvertsAndOwnsUnderItsLabel)
{
    LabelAllocationWatch watch(kMemTest);
    {
        UTF16String s("h\xC3\xA9llo", kMemTest);
        // Six bytes make five units, since the accented letter takes two bytes.
        EXPECT_EQ(5, s.GetLength());
        EXPECT_TRUE(s.OwnsText());
        EXPECT_EQ(std::u16string(u"h\u00E9llo"), std::u16string(s.GetText(), 5));
        // A terminator follows the text and is not part of the length.
        EXPECT_EQ(0, s.GetText()[5]);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(s.GetText()) % 16);
        EXPECT_EQ(1, watch.Blocks());

        UTF16String copy(s);
        EXPECT_NE(s.GetText(), copy.GetText());
        EXPECT_EQ(std::u16string(s.GetText(), 5), std::u16string(copy.GetText(), 5));

        s = "";
        EXPECT_EQ(0, s.GetLength());
        copy = nullptr;
        EXPECT_EQ(0, copy.GetLength());
    }
    EXPECT_EQ(0, watch.Blocks());
}

TEST(UTF16String, BorrowsManagedCharactersAndCopiesOnAssignment)
{
    // The domain has to exist before managed strings are created in it.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ScriptingStringPtr const managed = Scripting::NewString("managed");
    ScriptingStringPtr const shorter = Scripting::NewString("man");
    ASSERT_NE(managed, nullptr);
    const char16_t* const chars = Scripting::GetStringChars(managed);
    LabelAllocationWatch watch(kMemTest);
    {
        UTF16String borrowed(managed, kMemTest);
        // The same pointer and no new block: the characters still belong to the managed string.
        EXPECT_EQ(chars, borrowed.GetText());
        EXPECT_EQ(7, borrowed.GetLength());
        EXPECT_FALSE(borrowed.OwnsText());
        EXPECT_EQ(0, watch.Blocks());

        UTF16String owned(kMemTest);
        // Assigning from a borrowing string makes a real copy, so the target does not depend on
        // the managed object.
        owned = borrowed;
        EXPECT_TRUE(owned.OwnsText());
        EXPECT_NE(chars, owned.GetText());
        EXPECT_EQ(1, watch.Blocks());

        // Borrowing releases what the string owned.
        owned.BorrowFrom(shorter);
        EXPECT_EQ(0, watch.Blocks());
        EXPECT_EQ(3, owned.GetLength());

        // The explicit type selects the managed-string constructor for a null argument.
        UTF16String none(ScriptingStringPtr(nullptr), kMemTest);
        EXPECT_EQ(0, none.GetLength());
        EXPECT_EQ(nullptr, none.GetText());
    }
    EXPECT_EQ(0, watch.Blocks());
    // The managed characters are intact after the strings that borrowed them are gone.
    EXPECT_EQ(std::u16string(u"managed"), std::u16string(chars, 7));
}
}
