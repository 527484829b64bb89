// The text work of the managed web request module: URL normalisation, the
// resolution of redirect locations, and the form encoder and decoder.
#include <gtest/gtest.h>
#include <string>
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"
#include "managed/corlib/CorlibUri.h"

namespace
{
// Folds the success flag, the output and the message into one string, so a table row compares both
// outcomes alike: a refused text comes back as "error: " plus the message, which no expected URL
// equals.
std::string Normalized(const std::string& target, const std::string& local = WebRequestText::kLocalBaseUrl)
{
    std::string out, error;
    if (!WebRequestText::NormalizeUrl(target, local, out, error))
        return "error: " + error;
    return out;
}

// The base, the URL that gave the redirect, comes first here; Normalized takes its base second.
std::string Redirected(const std::string& base, const std::string& target)
{
    std::string out, error;
    if (!WebRequestText::RedirectTo(base, target, out, error))
        return "error: " + error;
    return out;
}

TEST(WebRequestUrlTest, NormalizeUrlResolvesEachFormOfScriptText)
{
    const struct
    {
        const char* target;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"/x", "http://localhost/x"},
        {"/a/../b?q=1", "http://localhost/b?q=1"},
        {"host.example/a", "http://host.example/a"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"./x", "http://localhost/x"},
        {"x/y", "http://localhost/x/y"},
        {"HTTP://Example.ORG:80/a b#f", "http://example.org/a%20b#f"},
        {"https://example.org:8443", "https://example.org:8443/"},
        // A text with escapes stays as the caller wrote it.
        {"http://example.org/a%20b", "http://example.org/a%20b"},
        {"file:///a%20b", "file:///a b"},
        {"file:///tmp/x.txt", "file:///tmp/x.txt"},
        {"file://localhost/tmp/x", "file:///tmp/x"},
        {"file://server/share/x", "file://server/share/x"},
        {"data:text/plain,hi", "data:text/plain,hi"},
        {"mailto:a@example.org?subject=x", "mailto:a@example.org?subject=x"},
        {"jar:file:/a.jar!/b", "jar:file:///a.jar!/b"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Normalized(entry.target), entry.expected) << entry.target;
}

// The expected value is computed from the unpadded text, so this holds only that padding makes no
// difference; the results themselves are fixed by the table test above.
TEST(WebRequestUrlTest, SurroundingWhiteSpaceNormalisesAsTheTrimmedTextDoes)
{
    const char* const targets[] = {"http://example.org/", "https://example.org:8443/a%20b", "/x", "host.example/a", "./x",
                                   "file:///tmp/x.txt", "data:text/plain,hi"};
    const char* const pads[][2] = {{" ", ""}, {"\t", ""}, {"", " "}, {" \t", "\r\n"}, {"\n ", "\t"}};
    for (const char* target : targets)
        for (const auto& pad : pads)
        {
            const std::string padded = std::string(pad[0]) + target + pad[1];
            EXPECT_EQ(Normalized(padded), Normalized(target)) << "[" << padded << "]";
        }
    EXPECT_EQ(Normalized(" \t "), "") << "nothing but white space is no URL to send";
}

TEST(WebRequestUrlTest, TextsThatAreNoUrlFailWithTheParsersMessage)
{
    // rfind from position 0 can match only at the start, so 0 means the message begins with that
    // prefix. The last literal is split because "\x01b" would read as the single byte 0x1B.
    for (const char* target : {"http://[::1", "http://example.org:99999/", "http:///x", "a\x01" "b"})
        EXPECT_EQ(Normalized(target).rfind("error: Invalid URI", 0), 0u) << target;
    // A dot-relative text is not tried as an absolute URL first.
    EXPECT_EQ(Normalized("./a:b"), "http://localhost/a:b");
    // The leading slash replaces the base's whole path, so "/base/" is gone from the result.
    EXPECT_EQ(Normalized("/x", "https://cdn.example.org/base/"), "https://cdn.example.org/x");
}

// Each row keeps less or more of the base: "//other.example/d" only the scheme, "/c" also the
// host, "c?x=1" also the folder "/a/", and "?r" the full path with a new query.
TEST(WebRequestUrlTest, RedirectToResolvesAgainstTheAnsweredUrl)
{
    const struct
    {
        const char* base;
        const char* target;
        const char* expected;
    } cases[] = {
        {"http://example.org/a/b", "/c", "http://example.org/c"},
        {"http://example.org/a/b", "c?x=1", "http://example.org/a/c?x=1"},
        {"http://example.org/a/b", "../c", "http://example.org/c"},
        {"http://example.org/a/b", "//other.example/d", "http://other.example/d"},
        {"http://example.org/a/b", "https://secure.example/", "https://secure.example/"},
        {"http://example.org/a?q", "?r", "http://example.org/a?r"},
        {"http://example.org/a", "#f", "http://example.org/a#f"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Redirected(entry.base, entry.target), entry.expected) << entry.target;
    // A malformed target and then a base that is not absolute: either one fails the call.
    EXPECT_EQ(Redirected("http://example.org/", "http://[bad").rfind("error: ", 0), 0u);
    EXPECT_EQ(Redirected("not a url", "x").rfind("error: ", 0), 0u);
}

TEST(WebRequestUrlTest, HostLikeTextsNeedADottedNameOrAPort)
{
    for (const char* text : {"example.org", "a.b.example/x", "localhost:80", "host.example?q", "cdn-1.example.net:8080/a"})
        EXPECT_TRUE(WebRequestText::LooksLikeHost(text)) << text;
    for (const char* text : {"x", "./x", "1.2.3.4", "-a.example", "a..b", "a.example:", "a.example:123456", "a b.example"})
        EXPECT_FALSE(WebRequestText::LooksLikeHost(text)) << text;
}

TEST(FormTranscoderTest, URLEncodeUsesLowerCaseEscapesAndThePlusForSpaces)
{
    EXPECT_EQ(WebRequestText::URLEncode("a b"), "a+b");
    EXPECT_EQ(WebRequestText::URLEncode("x=1&y"), "x%3d1%26y");
    // Escaping goes byte by byte, so the two UTF-8 bytes of one letter give two escapes.
    EXPECT_EQ(WebRequestText::URLEncode("\xC3\xA9\n~"), "%c3%a9%0a~");
    EXPECT_EQ(WebRequestText::URLEncode("Az09-_.*()"), "Az09-_.*()");
    // With '=' as the escape character and "_" for the space, the general encoder writes
    // upper-case digits here, unlike URLEncode.
    EXPECT_EQ(WebRequestText::Encode("\xFF a", '=', "_", "=", true), "=FF_a");
}

// Decoding is a single pass: "%25%2B" gives "%+", and that plus does not become a space. An escape
// cut short by the end of the text stays as written, while a full-length one with a bad digit
// becomes "?".
TEST(FormTranscoderTest, URLDecodeTurnsEscapesAndPlusesBack)
{
    const struct
    {
        const char* input;
        const char* expected;
    } cases[] = {
        {"%41", "A"}, {"%4a", "J"}, {"%4A", "J"}, {"%G1", "?"}, {"x%4", "x%4"}, {"%", "%"},
        {"a+b", "a b"}, {"%25%2B", "%+"}, {"%c3%a9", "\xC3\xA9"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(WebRequestText::URLDecode(entry.input), entry.expected) << entry.input;
    // A byte below 16 counts as its own value.
    EXPECT_EQ(WebRequestText::URLDecode(std::string("%\x01\x02", 3)), "\x12");
}

TEST(CorlibUriTest, DotSegmentsAreRemovedAsTheStandardsExamplesShow)
{
    // The "." goes, then the two ".." take away "c" and "b", leaving "/a/g".
    EXPECT_EQ(CorlibUriRemoveDotSegments("/a/b/c/./../../g"), "/a/g");
    EXPECT_EQ(CorlibUriRemoveDotSegments("mid/content=5/../6"), "mid/6");
    // Climbing past the root stops there and keeps the slash.
    EXPECT_EQ(CorlibUriRemoveDotSegments("/../.."), "/");
    CorlibUri base, reference;
    std::string error;
    ASSERT_TRUE(CorlibUriParse("http://a/b/c/d;p?q", CorlibUriKind::kAbsolute, base, error));
    // The base's last segment "d;p" is dropped before merging, leaving "/b/c/". The third ".." of
    // "../../../g" has nothing left to remove, and the empty reference keeps the base's path and
    // query.
    for (const auto& [text, expected] : {std::pair{"g", "http://a/b/c/g"}, std::pair{"../../../g", "http://a/g"},
                                         std::pair{"", "http://a/b/c/d;p?q"}, std::pair{"g;x=1/../y", "http://a/b/c/y"}})
    {
        // The same reference object is parsed into on each pass, so a parse must leave nothing of
        // the text before it.
        ASSERT_TRUE(CorlibUriParse(text, CorlibUriKind::kRelativeOrAbsolute, reference, error)) << text;
        EXPECT_EQ(CorlibUriResolve(base, reference).ToString(), expected) << text;
    }
}
} // namespace
