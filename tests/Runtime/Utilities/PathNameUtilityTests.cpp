/*
 * Checks the path helpers with tables of input and expected output, including empty strings,
 * repeated slashes and trailing slashes. Helpers that take one path and return a new string go
 * through ExpectEach, which also checks the memory label of the result. The others are called
 * directly, as they take more arguments, change the text in place or return a pointer into it.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct PathCase
{
    const char* path;
    const char* result;
};

// The array is taken by reference so that its length N is deduced and a table can grow without a
// separate count.
template <size_t N>
void ExpectEach(core::string (*function)(TextSpan), const PathCase (&cases)[N])
{
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.path << '"');
        const core::string r = function(c.path);
        EXPECT_STREQ(c.result, r.c_str());
        // The result must carry this label whichever way it was made, also when it is empty or
        // equal to the input.
        EXPECT_EQ(kMemString, r.get_memory_label());
    }
}

TEST(PathNameUtility, AppendPathName)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* result;
    };
    // Exactly one slash joins two non-empty parts, however many of them bring their own. An empty
    // part adds no slash, so "a" and "" stay "a".
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"", "", ""}, {"/", "/", "/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        EXPECT_STREQ(c.result, AppendPathName(c.a, c.b).c_str());
    }
    EXPECT_STREQ("file.txt", AppendPathNameExtension("file", "txt").c_str());
    // No extension means no dot either.
    EXPECT_STREQ("file", AppendPathNameExtension("file", "").c_str());
}

TEST(PathNameUtility, Extensions)
{
    // Only a dot after the last slash counts, so "dir.x/file" has no extension. With several dots
    // the last one decides: "a.tar.gz" gives "gz".
    const PathCase get[] = {{"dir.x/file", ""}, {"a/b.png", "png"}, {"a.tar.gz", "gz"}, {"noext", ""}, {"trailing.", ""}, {"", ""}};
    ExpectEach(GetPathNameExtension, get);
    const PathCase remove[] = {{"dir.x/file", "dir.x/file"}, {"a/b.png", "a/b"}, {"a.tar.gz", "a.tar"}, {"noext", "noext"}, {"", ""}};
    ExpectEach(DeletePathNameExtension, remove);
}

TEST(PathNameUtility, ParentAndLastComponent)
{
    // A trailing slash is dropped before the last component is, so "a/b/" gives "a". A whole run
    // of slashes goes with the component, but the root stays: "/a" and "//a" both give "/".
    const PathCase parent[] = {
        {"/a", "/"}, {"a", ""}, {"a/b/", "a"}, {"a/b/c", "a/b"}, {"a//b", "a"}, {"//a", "/"}, {"/", ""}, {"", ""}, {"/a/b", "/a"},
    };
    ExpectEach(DeleteLastPathNameComponent, parent);
    // Unlike the parent function, this one takes the text after a trailing slash as the last
    // component, so "a/" gives an empty string.
    const PathCase last[] = {{"a/b/c", "c"}, {"abc", "abc"}, {"a/", ""}, {"", ""}};
    ExpectEach(GetLastPathNameComponent, last);
    const PathCase afterFirst[] = {{"a/b/c", "b/c"}, {"abc", ""}, {"/x", "x"}, {"", ""}};
    ExpectEach(GetPathAfterFirstSeparator, afterFirst);
    // One slash is removed only when something other than a slash follows, so "/" and "//a" stay
    // as they are.
    const PathCase strip[] = {{"/a", "a"}, {"/", "/"}, {"//a", "//a"}, {"a/b", "a/b"}, {"", ""}};
    ExpectEach(StripLeadingSlash, strip);
}

TEST(PathNameUtility, BackslashesAndPrefixes)
{
    // An array and not a pointer to a literal, since the text is changed in place. The returned
    // pointer is the end of the string.
    char path[] = "a\\b\\c";
    char* end = ReplaceBackslashes(path);
    EXPECT_STREQ("a/b/c", path);
    EXPECT_EQ(path + strlen(path), end);

    const char* text = "Data/Raw//file";
    // The number is the length of the prefix. With true the prefix must stand at the start of the
    // path; with false it may be found further in, as with "Raw" below. Slashes after the match
    // are skipped too, and without a match the path comes back whole.
    EXPECT_STREQ("file", SkipPathPrefix(text, "Data/Raw", 8, true));
    EXPECT_STREQ(text, SkipPathPrefix(text, "Raw", 3, true));
    EXPECT_STREQ("file", SkipPathPrefix(text, "Raw", 3, false));
    EXPECT_STREQ(text, SkipPathPrefix(text, "Nope", 4, false));
    EXPECT_STREQ("x", SkipPathPrefix("//x", "", 0, true));

    // Backslashes are turned round in both the path and the new root.
    EXPECT_STREQ("new/root/sub/file", RebasePath("old\\sub\\file", "old", "new\\root").c_str());
    EXPECT_STREQ("new/sub", RebasePath("old/sub", "old/", "new").c_str());
    // The path is shorter than the old root, so nothing is left to append and the new root is
    // returned alone.
    EXPECT_STREQ("new", RebasePath("ol", "old", "new").c_str());
    EXPECT_TRUE(IsPathSeparator('/'));
    EXPECT_FALSE(IsPathSeparator('\\'));
}
}
