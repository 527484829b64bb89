/*
 * Checks how a video URL becomes a path the player can open: a file prefix is cut off, other
 * schemes pass through untouched, and the rest is resolved as a path. The fixture fixes the
 * current directory around the test, because relative results are built on it. A table then pairs
 * URLs with the exact text expected.
 */
#include <gtest/gtest.h>
#include "Modules/QuarnWebRequest/Public/VideoURLToLocalPath.h"
#include "Runtime/VirtualFileSystem/ResolvePathThroughVFS.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// The virtual file system completes relative paths; the test makes one when the program has none.
class VideoURLToLocalPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembers whether this fixture made the file system, so that TearDown destroys its own
        // and leaves one that was there before.
        m_Created = GetFileSystem() == nullptr;
        if (m_Created)
            CreateFileSystem();
        m_Previous = GetCurrentDirectory();
        SetCurrentDirectory("/srv/game");
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the directory goes back while the file system still exists.
        SetCurrentDirectory(m_Previous);
        if (m_Created)
            DestroyFileSystem();
    }
    bool m_Created = false;
    core::string m_Previous;
};
} // namespace

TEST_F(VideoURLToLocalPathTest, FileURLsLoseTheirPrefixInAnyCaseAndPathsResolveThroughTheFileSystem)
{
    // Built inside the test body, so the ResolvePathThroughVFS call for the empty URL runs after
    // SetUp has set the directory.
    const struct
    {
        const char* url;
        core::string expected;
    } cases[] = {
        {"file:///data/intro.mp4", "/data/intro.mp4"},
        {"FiLe:///data/intro.mp4", "/data/intro.mp4"},
        {"FILE:///data/intro.mp4", "/data/intro.mp4"},
        {"/data/intro.mp4", "/data/intro.mp4"},
        {"clips/intro.mp4", "/srv/game/clips/intro.mp4"},
        {"file://clips/intro.mp4", "/srv/game/clips/intro.mp4"},
        {"https://example.org/intro.mp4", "https://example.org/intro.mp4"},
        {"quarnvideo://x", "quarnvideo://x"},
        {"RTSP://Host/Clip", "RTSP://Host/Clip"},
        // Neither a file URL nor a scheme: the whole text is a path.
        {"file:/x", "/srv/game/file:/x"},
        {"a1://x", "/srv/game/a1://x"},
        {"a+b://x", "/srv/game/a+b://x"},
        {"a-b://x", "/srv/game/a-b://x"},
        {"a.b://x", "/srv/game/a.b://x"},
        {"", ResolvePathThroughVFS("")},
        {"clips\\intro.mp4", "/srv/game/clips\\intro.mp4"},
        {"file://C:\\clips\\intro.mp4", "/srv/game/C:\\clips\\intro.mp4"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(VideoURLToLocalPath(entry.url), entry.expected) << entry.url;
}
