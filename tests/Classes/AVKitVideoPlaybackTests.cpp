// The full-screen movie over the game on the headless GL ES device: the
// engine pauses while it shows, its pixels replace the game's in the back
// buffer, and its end, an error or a touch resume the engine.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <chrono>
#include <thread>
#include "Classes/AVKitVideoPlayback.h"
#include "Classes/ShellStandIns.h"
#include "tests/Classes/AppControllerTestSupport.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/MediaFixtures.h"

namespace AVKitVideoPlaybackTests
{
// Gives each test its own media folder with movie.mp4 and its own player services. The current
// movie, the journal, the services pointer and the run loop are global, so SetUp and TearDown both
// reset what could leak between tests.
class AVKitVideoPlaybackTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        gControllerPlayer = ControllerPlayerJournal();
        m_Services = MakeControllerTestPlayer();
        SetPlayerServicesForTests(&m_Services);
        ResetShellRunLoopForTests();
        std::string error;
        TestMovie movie;
        ASSERT_TRUE(WriteTestMovie(m_Folder.File("movie.mp4"), movie, error)) << error;
    }
    void TearDown() override
    {
        // A failed ASSERT, or a test that stops early, leaves its movie playing; end it here so
        // the next test starts without one.
        if (gCurrentMoviePlayback)
            gCurrentMoviePlayback->Finish();
        // Finished playbacks are freed on the run loop, and one turn may queue more work, so run
        // it until a turn reports nothing done, while the services and the device still exist.
        while (ShellRunLoopRunOnce() != 0)
        {
        }
        ResetShellRunLoopForTests();
        SetPlayerServicesForTests(nullptr);
        GLESDeviceTest::TearDown();
    }
    // The returned pointer is borrowed: it stays usable after the movie finishes only until the
    // run loop turns again.
    AVKitVideoPlayback* Play(const std::string& file, bool cancelOnTouch = false)
    {
        AVKitVideoPlayback* playback = PlayFullScreenMovie(MediaURL::FileURLWithPath(m_Folder.File(file)), MovieBackgroundColor{0, 0, 1, 1}, false,
                                                           MovieVideoGravity::kResizeAspect, cancelOnTouch);
        // The movie starts at the run loop's next turn.
        ShellRunLoopRunOnce();
        return playback;
    }
    // Draws the game's red frame, then the movie's over it, until the condition holds.
    template <class Condition>
    bool DrawUntil(Condition condition, double step = 0.0)
    {
        // The limit is ten seconds of real time, whatever the step. The default step of 0 passes
        // no movie seconds while waiting, so a test can then choose the amount itself.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            DrawGameAndMovie(step);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void DrawGameAndMovie(double seconds)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, DefaultFramebuffer());
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawFullScreenMovie(seconds, kDefaultFramebufferSize, kDefaultFramebufferSize);
    }

    TestMediaFolder m_Folder;
    PlayerServices m_Services{};
};

TEST_F(AVKitVideoPlaybackTest, TheMoviePausesTheEngineReplacesTheGamesPixelsAndResumesAtItsEnd)
{
    AVKitVideoPlayback* playback = Play("movie.mp4");
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_TRUE(IsFullScreenMoviePlaying());
    ASSERT_TRUE(DrawUntil([playback] { return playback->IsPresented(); }));
    DrawGameAndMovie(0.35);
    // Pixels read with red in the lowest byte: the blue background is 0xFFFF0000, the game's red
    // would be 0xFF0000FF. Shifting by 8 takes green, which is 0 in the game's red.
    const uint32_t middle = ReadDefaultFramebufferPixel(32, 32);
    EXPECT_EQ(TestMovieFrameOfGrey(static_cast<uint8_t>(middle >> 8)), 4) << std::hex << middle;
    EXPECT_EQ(middle & 0xFF, (middle >> 8) & 0xFF) << "grey, not the game's red";
    EXPECT_EQ(ReadDefaultFramebufferPixel(32, 2), 0xFFFF0000u) << "the background above and below the fitted movie";

    ASSERT_TRUE(DrawUntil([] { return !IsFullScreenMoviePlaying(); }, 0.1));
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_EQ(ShellRunLoopRunOnce(), 2u) << "the finished player and playback are freed";
}

TEST_F(AVKitVideoPlaybackTest, ATouchEndsTheMovieOnlyWithCancelOnTouch)
{
    for (const bool cancelOnTouch : {false, true})
    {
        AVKitVideoPlayback* playback = Play("movie.mp4", cancelOnTouch);
        ASSERT_TRUE(DrawUntil([playback] { return playback->IsPresented(); }));
        playback->TouchesBegan();
        EXPECT_EQ(IsFullScreenMoviePlaying(), !cancelOnTouch) << cancelOnTouch;
        EXPECT_EQ(EngineIsPaused(), !cancelOnTouch) << cancelOnTouch;
        if (!cancelOnTouch)
            playback->DismissedByUser();
        // With cancelOnTouch the touch has already ended the movie, so this also checks that a
        // repeated Finish leaves the engine running. The run loop has not turned since, so the
        // playback still exists.
        playback->Finish();
        EXPECT_FALSE(EngineIsPaused());
        while (ShellRunLoopRunOnce() != 0)
        {
        }
    }
}

TEST_F(AVKitVideoPlaybackTest, AnErrorEndsTheMovieAndResumesTheEngine)
{
    // A missing file does not fail in Play: the engine pauses first, and the error ends the movie
    // during the draws below.
    Play("missing.mp4");
    EXPECT_TRUE(EngineIsPaused());
    ASSERT_TRUE(DrawUntil([] { return !IsFullScreenMoviePlaying(); }));
    EXPECT_FALSE(EngineIsPaused());
}

TEST_F(AVKitVideoPlaybackTest, ReactivatingResumesTheMovieNotTheEngine)
{
    AVKitVideoPlayback* playback = Play("movie.mp4");
    ASSERT_TRUE(DrawUntil([playback] { return playback->IsPresented(); }));
    // Pauses only the player; the playback stays current, so the engine must remain paused before
    // and after the resume.
    playback->GetVideoPlayer()->Pause();
    ASSERT_FALSE(playback->GetVideoPlayer()->IsPlaying());
    TryResumeFullScreenMovie();
    EXPECT_TRUE(playback->GetVideoPlayer()->IsPlaying());
    EXPECT_TRUE(EngineIsPaused());
}
} // namespace AVKitVideoPlaybackTests
