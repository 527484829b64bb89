/*
 * Pins down the edge cases of the string helpers with literal inputs and expected texts. Most
 * tests run a table through one helper, with SCOPED_TRACE naming the failing row where rows are
 * hard to tell apart. Several also check the memory label of the result, because callers depend on
 * which allocator owns it. Others use exact-size buffers or strings that alias their own
 * arguments, where a wrong read or an early write would show.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/Utilities/Word.h"

namespace
{
// Reduces a comparison result to -1, 0 or 1, so the table fixes the order and not the size of the
// difference.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Word, CStringComparison)
{
    struct Case
    {
        const char* a;
        const char* b;
        int cmp;
        int icmp;
    };
    // "\xff" sorts after "a", so bytes compare as unsigned values. "Z" against "a" changes sign
    // between the columns: 0x5A is below 0x61, but once case is folded z comes after a.
    const Case cases[] = {
        {"abc", "abc", 0, 0}, {"abc", "abd", -1, -1}, {"ABC", "abc", -1, 0}, {"ab", "abc", -1, -1}, {"\xff", "a", 1, 1}, {"Z", "a", -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(c.cmp, Sign(StrCmp(c.a, c.b)));
        EXPECT_EQ(c.icmp, Sign(StrICmp(c.a, c.b)));
    }
    // Here the value itself counts: the difference of the first unequal characters, -1 for c and
    // d.
    EXPECT_EQ('c' - 'd', StrCmp("abc", "abd"));
    EXPECT_EQ(0, StrNCmp("abcX", "abcY", 3));
    EXPECT_GT(0, StrNCmp("abcX", "abcY", 4));
    // A limit beyond both strings is fine, since the comparison ends at the terminator.
    EXPECT_EQ(0, StrNCmp("ab", "ab", 10));
    EXPECT_EQ(0, StrNICmp("HeLLo!", "hello?", 5));
    EXPECT_NE(0, StrNICmp("HeLLo!", "hello?", 6));
}

TEST(Word, PrefixAndSuffix)
{
    EXPECT_TRUE(BeginsWith("Assets/x", "Assets"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("Ass", "Assets"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("ASSETS/x", "assets"));
    EXPECT_TRUE(EndsWith("file.png", 8, ".png", 4));
    // A suffix longer than the text is simply no match; subtracting the lengths without a test
    // first would wrap around.
    EXPECT_FALSE(EndsWith("png", 3, ".png", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("file.PNG", 8, ".png", 4));
    EXPECT_FALSE(EndsWithCaseInsensitive("file.PNX", 8, ".png", 4));
}

TEST(Word, StrStrNSearchesOnlyTheFirstNBytes)
{
    // "world" occupies bytes 6 to 10, so it is found with a limit of 11 but not with 10: a match
    // must lie wholly within the first n bytes.
    const char* text = "hello world";
    EXPECT_EQ(text + 6, StrStrN(text, "world", 11));
    EXPECT_EQ(nullptr, StrStrN(text, "world", 10));
    EXPECT_EQ(text, StrStrN(text, "", 0));
    EXPECT_EQ(text + 2, StrStrN(text, "ll", 4));
    EXPECT_EQ(nullptr, StrStrN(text, "ll", 3));
    // The limit is 5, yet the terminator at index 2 ends the search before "cd".
    EXPECT_EQ(nullptr, StrStrN("ab\0cd", "cd", 5));
    EXPECT_EQ(nullptr, StrStrN(text, "xyz", 11));
}

TEST(Word, StrStrNWithANeedleLongerThanNReadsNothingPastN)
{
    // An exact-size buffer without a terminator: a read past n would leave it.
    const size_t n = 3;
    std::unique_ptr<char[]> text(new char[n]);
    memcpy(text.get(), "abc", n);
    EXPECT_EQ(nullptr, StrStrN(text.get(), "abcdef", n));
    EXPECT_EQ(nullptr, StrStrN(text.get(), "abcd", n));
    EXPECT_EQ(text.get() + 1, StrStrN(text.get(), "bc", n));
    EXPECT_EQ(nullptr, StrStrN(text.get(), "cd", n));
    EXPECT_EQ(nullptr, StrStrN(text.get(), "x", 0));
}

TEST(Word, Concatenation)
{
    const core::string a("left", kMemTest);
    EXPECT_STREQ("ab", ConcatCStrings("a", "b").c_str());
    // The result carries kMemString although its left operand was made with kMemTest;
    // ConcatWithSeparator below keeps the label of its first operand instead.
    EXPECT_EQ(kMemString, ConcatString(a, "!").get_memory_label());
    EXPECT_STREQ("left!", ConcatString(a, "!").c_str());
    struct Case
    {
        const char* a;
        const char* b;
        const char* joined;
    };
    // The separator appears only between two non-empty operands, so an empty side adds no stray ",
    // ".
    const Case cases[] = {{"a", "b", "a, b"}, {"", "b", "b"}, {"a", "", "a"}, {"", "", ""}};
    for (const Case& c : cases)
    {
        const core::string r = ConcatWithSeparator(core::string(c.a, kMemTest), ", ", core::string(c.b));
        EXPECT_STREQ(c.joined, r.c_str());
        EXPECT_EQ(kMemTest, r.get_memory_label());
    }
}

TEST(Word, LowerCaseFoldsAsciiOnly)
{
    // The bytes C3 84 are one non-ASCII letter in UTF-8. They must pass through unchanged, since
    // folding single bytes would corrupt the sequence.
    const core::string mixed("AbC-\xC3\x84Z");
    EXPECT_STREQ("abc-\xC3\x84z", ToLower(mixed).c_str());
    const char literal[] = "BORROWED TEXT";
    // The string starts out pointing at the array without owning it. Lowering in place must
    // therefore give it storage of its own first, which the last line proves by finding the array
    // unchanged.
    core::string borrowed(core::not_owned, literal, sizeof(literal) - 1);
    ToLowerInPlace(borrowed);
    EXPECT_STREQ("borrowed text", borrowed.c_str());
    EXPECT_STREQ("BORROWED TEXT", literal);
}

TEST(Word, CopyStringBoundedKeepsRoomForTheNul)
{
    char field[4];
    // Four bytes hold three characters and the terminator, so "abcdef" is cut to "abc".
    CopyStringBounded(field, sizeof(field), "abcdef", 6);
    EXPECT_STREQ("abc", field);
    CopyStringBounded(field, sizeof(field), "xy", 2);
    EXPECT_STREQ("xy", field);
    // With a size of zero not even a terminator may be written; the marker shows whether the
    // buffer was touched.
    field[0] = '#';
    CopyStringBounded(field, 0, "xy", 2);
    EXPECT_EQ('#', field[0]);
}

TEST(Word, Trim)
{
    EXPECT_STREQ("a b", Trim("  a b\t\n").c_str());
    EXPECT_STREQ("", Trim(" \t ").c_str());
    EXPECT_STREQ("", Trim("").c_str());
    EXPECT_STREQ("b", Trim("xxbxx", "x").c_str());
}

// Renders pieces as "[a][b]", so one string comparison covers their number, order and content.
std::string Pieces(const dynamic_array<core::string>& pieces)
{
    std::string out;
    for (const core::string& p : pieces)
        out += std::string("[") + p.c_str() + "]";
    return out;
}

TEST(Word, SplitTakesNonEmptyPiecesUpToTheMaximum)
{
    struct Case
    {
        const char* text;
        size_t maximum;
        const char* pieces;
    };
    // A maximum of 0 means no limit. Otherwise the last piece takes the rest unsplit: "a,,b,c"
    // with 2 gives "a", and after one separator ",b,c" remains whole. Separators before the first
    // piece are skipped without using up the maximum, as ",,a,b" shows.
    const Case cases[] = {
        {"a,,b,c", 2, "[a][,b,c]"}, {"a,,b,c", 0, "[a][b][c]"}, {",a,b,", 0, "[a][b]"}, {"a,b,c", 1, "[a,b,c]"},
        {"a,b,c", 3, "[a][b][c]"},  {"a,b,c", 9, "[a][b][c]"},  {"", 0, ""},             {",,,", 0, ""},
        {",,a,b", 2, "[a][b]"},     {"a,", 2, "[a]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " max " << c.maximum);
        dynamic_array<core::string> pieces(kMemTest);
        Split(c.text, ',', pieces, c.maximum);
        EXPECT_EQ(c.pieces, Pieces(pieces));

        // The span version has to cut at the same places, so its pieces are compared one by one
        // with the copied ones.
        dynamic_array<TextSpan> spans(kMemTest);
        SplitToSpans(c.text, ',', spans, c.maximum);
        ASSERT_EQ(pieces.size(), spans.size());
        for (size_t i = 0; i < spans.size(); ++i)
            EXPECT_EQ(std::string(pieces[i].c_str()), std::string(spans[i].data(), spans[i].size()));
    }
}

TEST(Word, JoinThroughTheBuilderIsTempAlloc)
{
    dynamic_array<core::string> pieces(kMemTest);
    EXPECT_TRUE(Join(pieces, ", ").empty());
    std::string expected;
    // The numbers 0 to 299 have 790 digits and the 299 separators add 598 characters, so the
    // joined text is 1388 long.
    for (int i = 0; i < 300; ++i)
    {
        pieces.push_back(core::string(std::to_string(i)));
        expected += (i ? ", " : "") + std::to_string(i);
    }
    const core::string joined = Join(pieces, ", ");
    EXPECT_EQ(expected, joined.c_str());
    EXPECT_EQ(kMemTempAlloc, joined.get_memory_label());
}

TEST(Word, ReplaceString)
{
    struct Case
    {
        const char* text;
        const char* from;
        const char* to;
        uint64_t start;
        const char* result;
    };
    // Matches are taken left to right without overlap: "aaaa" with "aa" to "b" gives "bb". The
    // start is an index into the text, so 2 in "a.b.c" leaves the dot at index 1 alone. An empty
    // search text changes nothing.
    const Case cases[] = {
        {"a.b.c", ".", "/", 0, "a/b/c"},
        {"a.b.c", ".", "/", 2, "a.b/c"},
        {"xxabxxab", "ab", "CD", 0, "xxCDxxCD"},
        {"aaaa", "aa", "b", 0, "bb"},
        {"aaaa", "a", "bb", 1, "abbbbbb"},
        {"path/to/file", "/", "", 0, "pathtofile"},
        {"nothing", "zz", "y", 0, "nothing"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "c", "d", 3, "abc"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.from << "->" << c.to);
        core::string s(c.text, kMemTest);
        ReplaceString(s, c.from, c.to, c.start);
        EXPECT_STREQ(c.result, s.c_str());
        EXPECT_EQ(kMemTest, s.get_memory_label());
    }
}

TEST(Word, ReplaceStringWithPiecesOfItself)
{
    // Both runs of 3000 match the 3000-character search text, which leaves "b-b".
    const std::string longText = std::string(3000, 'a') + "-" + std::string(3000, 'a');
    core::string s(longText.c_str());
    // The old text is the first half of the string itself, past the stack limit.
    ReplaceString(s, TextSpan(s.c_str(), 3000), TextSpan("b", 1));
    EXPECT_STREQ("b-b", s.c_str());

    core::string t("ab-ab");
    // The replacement is a view of the first two characters of t. Growing t may move or overwrite
    // those bytes, so they have to be kept until the result is built.
    ReplaceString(t, TextSpan("-", 1), TextSpan(t.c_str(), 2));
    EXPECT_STREQ("ababab", t.c_str());
}

TEST(Word, URLSchemeAndSpanSearch)
{
    EXPECT_TRUE(HasURLScheme("https://x"));
    EXPECT_TRUE(HasURLScheme("jar://"));
    // A scheme needs at least one character before "://". The other refusals are a single slash
    // after the colon and a digit in the scheme.
    EXPECT_FALSE(HasURLScheme("://x"));
    EXPECT_FALSE(HasURLScheme("c:/x"));
    EXPECT_FALSE(HasURLScheme("h1://x"));
    EXPECT_FALSE(HasURLScheme("file:/"));

    const TextSpan span("abcabc", 6);
    EXPECT_EQ(3u, FindInSpan(span, "abc", 1, 3));
    // An empty needle is found at the start position itself, even at 7 in a span of 6 bytes. A
    // non-empty needle with a start past the end yields the not-found value, all bits set.
    EXPECT_EQ(7u, FindInSpan(span, "", 7, 0));
    EXPECT_EQ(~uint64_t(0), FindInSpan(span, "abcd", 0, 4));
    EXPECT_EQ(~uint64_t(0), FindInSpan(span, "c", 9, 1));
}

TEST(Word, FormatIndexed)
{
    // The argument list ends at nullptr. An index without an argument stays as written, so "{5}"
    // survives, while a placeholder that does not begin with a digit vanishes, as "{x}y" shows.
    EXPECT_STREQ("b-a-{5}", FormatIndexed("{1}-{0}-{5}", "a", "b", nullptr).c_str());
    EXPECT_STREQ("{x}", FormatIndexed("{{x}}", "a", nullptr).c_str());
    EXPECT_STREQ("y", FormatIndexed("{x}y", "a", nullptr).c_str());
    EXPECT_STREQ("{0}", FormatIndexed("{0}", nullptr).c_str());
    EXPECT_STREQ("a!", FormatIndexed("{0:ignored}!", "a", nullptr).c_str());
    EXPECT_STREQ("} a", FormatIndexed("} {0}", "a", nullptr).c_str());
    EXPECT_EQ(kMemString, FormatIndexed("{0}", "a", nullptr).get_memory_label());
}

TEST(Word, FormatIndexedStopsAtATemplateEndingInsidePlaceholder)
{
    struct Case
    {
        const char* format;
        const char* result;
    };
    // A template that ends early acts as if the placeholder closed there: "{0" still inserts the
    // argument, "{7" has none and is copied as it stands, and the characters after the digit in
    // "{0xyz" are dropped.
    const Case cases[] = {{"ab{0", "abA"}, {"ab{", "ab"}, {"ab{x", "ab"}, {"ab{7", "ab{7"}, {"ab{0xyz", "abA"}, {"{{", "{"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // Exact-size copies: a read past the template's NUL would leave them.
        const size_t size = strlen(c.format) + 1;
        std::unique_ptr<char[]> format(new char[size]);
        memcpy(format.get(), c.format, size);
        EXPECT_STREQ(c.result, FormatIndexed(format.get(), "A", nullptr).c_str());
    }
}

TEST(Word, FormatIndexedLongResultAndTenArguments)
{
    // The result is 5002 characters long, so it has to outgrow any small fixed buffer.
    const std::string big(5000, 'q');
    const core::string r = FormatIndexed("<{0}>", big.c_str(), nullptr);
    EXPECT_EQ("<" + big + ">", r.c_str());
    EXPECT_STREQ("9876543210", FormatIndexed("{9}{8}{7}{6}{5}{4}{3}{2}{1}{0}", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", nullptr).c_str());
}
}
