// Path containment: case folding of ASCII capitals only, one trailing
// separator ignored on each side, siblings sharing a name prefix outside.
#include <gtest/gtest.h>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/VirtualFileSystem/PathInDirectory.h"

namespace PathInDirectoryTests
{
TEST(PathInDirectory, AnswersTheTableOfPathsAndDirectories)
{
    const struct
    {
        const char* path;
        const char* directory;
        bool inside;
    } cases[] = {
        {"Data/Sub/file.bin", "data/sub", true},
        {"Data/Sub/file.bin", "data/sub/", true},
        {"data/sub", "data/sub/", true},
        {"data/sub/", "data/sub", true},
        {"data/subfile", "data/sub", false},
        {"data", "data/sub", false},
        {"anything/at/all", "", true},
        {"anything/at/all", "/", true},
        {"", "", true},
        {"data/sub//x", "data/sub//", true},
        {"data/subx", "data/sub//", false},
        {"data/sub", "data-sub", false},    // a separator facing another character differs
        {"data-sub/x", "data/sub", false},
        {"\xC3\xA9t\xC3\xA9/x", "\xC3\x89T\xC3\x89", false}, // no folding outside A to Z
        {"\xC3\xA9t\xC3\xA9/x", "\xC3\xA9T\xC3\xA9", true},
        {"DATA", "data", true},
        {"[a]/x", "{A}", false}, // the characters beside the capitals are not folded
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPathInDirectory(core::string(c.path), core::string(c.directory)), c.inside) << '"' << c.path << "\" in \"" << c.directory << '"';
}
} // namespace PathInDirectoryTests
