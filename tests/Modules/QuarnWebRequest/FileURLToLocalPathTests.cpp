/*
 * Checks how a URL or path becomes a local path and which strings count as having a scheme. The
 * fixture pins the current directory to /srv/game, so a relative input has one known absolute
 * result, and puts the old directory back afterwards.
 */
#include <gtest/gtest.h>
#include "Modules/QuarnWebRequest/Public/FileURLToLocalPath.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// The virtual file system completes relative paths; the test makes one when the program has none.
class FileURLToLocalPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembered so that TearDown destroys the file system only when this fixture created it.
        m_Created = GetFileSystem() == nullptr;
        if (m_Created)
            CreateFileSystem();
        m_Previous = GetCurrentDirectory();
        SetCurrentDirectory("/srv/game");
    }
    void TearDown() override
    {
        SetCurrentDirectory(m_Previous);
        if (m_Created)
            DestroyFileSystem();
    }
    bool m_Created = false;
    core::string m_Previous;
};
} // namespace

TEST_F(FileURLToLocalPathTest, FileURLsLoseTheirPrefixInAnyCaseAndPathsResolveThroughTheFileSystem)
{
    const struct
    {
        const char* url;
        core::string expected;
    } cases[] = {
        {"file:///data/intro.mp4", "/data/intro.mp4"},
        {"FiLe:///data/intro.mp4", "/data/intro.mp4"},
        {"/data/intro.mp4", "/data/intro.mp4"},
        {"clips/intro.mp4", "/srv/game/clips/intro.mp4"},
        {"file://clips/intro.mp4", "/srv/game/clips/intro.mp4"},
        {"https://example.org/intro.mp4", "https://example.org/intro.mp4"},
        {"quarnvideo://x", "quarnvideo://x"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(FileURLToLocalPath(entry.url), entry.expected) << entry.url;
}

TEST_F(FileURLToLocalPathTest, OnlyLettersBeforeTheSeparatorMakeAScheme)
{
    EXPECT_TRUE(HasURLScheme("http://a"));
    EXPECT_FALSE(HasURLScheme("://a"));
    // One digit before the separator is enough for a refusal.
    EXPECT_FALSE(HasURLScheme("h2t://a"));
    EXPECT_FALSE(HasURLScheme("http:/a"));
    EXPECT_FALSE(HasURLScheme(""));
}
