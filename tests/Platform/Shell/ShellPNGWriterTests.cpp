/*
 * Exercises writing RGBA pixels to PNG files and the list of screenshot requests that a present
 * fulfils. The fixture gives each test its own temporary folder and clears the requests before and
 * after, because they are held outside the fixture and would leak into the next test. A request
 * only names a path; a later call that hands over a picture writes it to the paths pending at that
 * moment. The last test plugs in a sync callback to pin down the order of requests, presents and
 * the final drop.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "Platform/Shell/ShellPNGWriter.h"
#include "Platform/Shell/ShellScreenshot.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PNGReader.h"

namespace
{
class ShellPNGWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/quarn-png-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        ResetShellScreenshotsForTests();
    }
    void TearDown() override
    {
        ResetShellScreenshotsForTests();
        std::filesystem::remove_all(m_Folder);
    }

    std::string m_Folder;
};

// Three by two, every pixel different, alpha included.
constexpr uint8_t kPNGWriterPicture[] = {
    255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, // top row
    10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120,
};

TEST_F(ShellPNGWriterTest, APictureReadsBackAsTheSameRGBARowsTopFirst)
{
    const std::string path = m_Folder + "/picture.png";
    char error[256] = {};
    ASSERT_TRUE(ShellWritePNG(path.c_str(), kPNGWriterPicture, 3, 2, error, sizeof(error))) << error;
    PNGPicture picture;
    std::string readError;
    ASSERT_TRUE(ReadPNGForTests(path, picture, readError)) << readError;
    EXPECT_EQ(picture.width, 3u);
    EXPECT_EQ(picture.height, 2u);
    EXPECT_TRUE(picture.rgba8);
    // Since every pixel differs, a flipped, mirrored or channel-swapped picture fails here. The
    // blue pixel with alpha 0 would come back black if colours were multiplied by alpha.
    EXPECT_EQ(picture.pixels, std::vector<uint8_t>(std::begin(kPNGWriterPicture), std::end(kPNGWriterPicture)));
}

TEST_F(ShellPNGWriterTest, AFileThatCannotBeWrittenIsAnErrorThatNamesIt)
{
    char error[256] = {};
    const std::string missing = m_Folder + "/no/such/folder.png";
    EXPECT_FALSE(ShellWritePNG(missing.c_str(), kPNGWriterPicture, 3, 2, error, sizeof(error)));
    EXPECT_NE(std::string(error).find(missing), std::string::npos) << error;
    const std::string empty = m_Folder + "/empty.png";
    // A width of zero is a failure too, and it must leave no file behind.
    EXPECT_FALSE(ShellWritePNG(empty.c_str(), kPNGWriterPicture, 0, 2, error, sizeof(error)));
    EXPECT_FALSE(std::filesystem::exists(empty));
}

TEST_F(ShellPNGWriterTest, PendingScreenshotsAreWrittenOnceEachAndFailuresLogged)
{
    EXPECT_FALSE(ShellHasPendingScreenshots());
    const std::string first = m_Folder + "/first.png", second = m_Folder + "/second.png", broken = m_Folder + "/none/x.png";
    ShellRequestScreenshot(first.c_str());
    ShellRequestScreenshot(second.c_str());
    ShellRequestScreenshot(broken.c_str());
    ShellRequestScreenshot("");
    EXPECT_TRUE(ShellHasPendingScreenshots());
    ScopedLogCapture capture;
    ShellWritePendingScreenshots(kPNGWriterPicture, 3, 2);
    // The broken path lies in a folder that does not exist, so its write fails, yet it leaves the
    // list like the others and is not tried again.
    EXPECT_FALSE(ShellHasPendingScreenshots());
    EXPECT_TRUE(std::filesystem::is_regular_file(first));
    EXPECT_TRUE(std::filesystem::is_regular_file(second));
    EXPECT_EQ(capture.CountContaining(broken.c_str()), 1u);

    // Written once: the next picture goes nowhere.
    std::filesystem::remove(first);
    ShellWritePendingScreenshots(kPNGWriterPicture, 3, 2);
    EXPECT_FALSE(std::filesystem::exists(first));
}

// The sync stands for a render thread: it presents the frame on its way, so a
// request made after it is for the next present, and the drop at the end
// first lets the last frame's present take what is pending.
int gPNGWriterSyncCalls = 0;
// Empty means that no frame is on its way. Any other text stands for one frame; the text itself is
// not used.
std::string gPNGWriterFrameOnItsWay;

void PresentFrameOnItsWay()
{
    ++gPNGWriterSyncCalls;
    if (!gPNGWriterFrameOnItsWay.empty())
        ShellWritePendingScreenshots(kPNGWriterPicture, 3, 2);
    // Clearing the frame makes a second sync count itself but write nothing.
    gPNGWriterFrameOnItsWay.clear();
}

TEST_F(ShellPNGWriterTest, RequestsAndTheFinalDropWaitForTheFramesOnTheirWay)
{
    ResetShellScreenshotsForTests();
    ShellSetPresentSync(&PresentFrameOnItsWay);
    gPNGWriterSyncCalls = 0;
    const std::string shot = m_Folder + "/next.png";
    gPNGWriterFrameOnItsWay = "earlier frame";
    // The sync runs inside the request before the path is added, so the earlier frame finds
    // nothing to write.
    ShellRequestScreenshot(shot.c_str());
    EXPECT_EQ(gPNGWriterSyncCalls, 1);
    EXPECT_FALSE(std::filesystem::exists(shot)) << "the frame on its way was presented before the request";
    EXPECT_TRUE(ShellHasPendingScreenshots());

    // The run ends with the frame still on its way: its present takes the shot.
    gPNGWriterFrameOnItsWay = "last frame";
    ScopedLogCapture capture;
    // The drop syncs first, which writes the shot, so nothing is left over to be reported as not
    // taken.
    ShellDropPendingScreenshots();
    EXPECT_EQ(gPNGWriterSyncCalls, 2);
    EXPECT_TRUE(std::filesystem::is_regular_file(shot));
    EXPECT_EQ(capture.CountContaining("was not taken"), 0u);
    ResetShellScreenshotsForTests();
}
} // namespace
