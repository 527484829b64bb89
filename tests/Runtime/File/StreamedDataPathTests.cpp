/*
 * Checks which paths IsSafeDataPath accepts, and how StreamedResource and StreamingInfo compare.
 */
#include <gtest/gtest.h>
#include "Runtime/File/StreamedDataPath.h"
#include "Runtime/File/StreamedResource.h"

namespace
{
TEST(StreamedDataPath, OnlyRelativePathsInsideTheDataFolderPass)
{
    // Two dots are refused only as a whole path component: "..name/x" and "a/..b" pass, "dir/.."
    // does not.
    const struct
    {
        // The span carries its length, so the row with a zero byte inside arrives as three
        // characters instead of ending after the first.
        TextSpan path;
        bool safe;
    } cases[] = {
        {"sharedassets0.resource", true},
        {"level0.resS", true},
        {"dir/sub/file", true},
        {"backup~", true},
        {"..name/x", true},
        {"a/..b", true},
        {"", false},
        {"/etc/passwd", false},
        {"~/secret", false},
        {"..", false},
        {"../outside", false},
        {"dir/../../outside", false},
        {"dir/..", false},
        {"dir\\file", false},
        {TextSpan("a\0b", 3), false},
        {"res:icon", false},
        {"RES:icon", false},
        {"mem:/file", false},
        {"Mem:/file", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeDataPath(c.path), c.safe) << std::string(c.path.data(), c.path.size());
}

TEST(StreamedDataPath, ResourceReferencesAreEqualWhenEveryFieldIs)
{
    StreamedResource a;
    a.m_Source = "sharedassets0.resource";
    a.m_Offset = 16;
    a.m_Size = 4096;
    StreamedResource b = a;
    EXPECT_EQ(a, b);
    b.m_Size = 4097;
    EXPECT_NE(a, b);
    // Starts again from an equal copy, so that the changed size can't hide a source that isn't
    // compared.
    b = a;
    b.m_Source = "other.resource";
    EXPECT_NE(a, b);

    StreamingInfo info;
    EXPECT_EQ(info.offset, 0u);
    EXPECT_EQ(info.size, 0u);
    EXPECT_TRUE(info.path.empty());
    StreamingInfo other = info;
    other.offset = 1;
    EXPECT_NE(info, other);
}
}
