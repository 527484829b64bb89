// The shell's movie player over movies the tests write: readiness, seeks,
// and frames played into textures read back on the headless GL ES device.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <chrono>
#include <thread>
#include "Classes/VideoPlayer.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHTTPServer.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/RemoteMediaFetch.h"

namespace VideoPlayerTests
{
// Plays small generated movies through a VideoPlayer and checks what it reports and draws. Each
// test loads a URL, pumps Update until a delegate count or the player's readiness changes, then
// starts playback and moves the time on with AdvanceClock. The movies carry their frame number as
// a grey level, so a texture read back from the GL device tells which frame was chosen. The
// fixture owns the folder, the delegate and the player, and the delegate's counts add up over all
// loads of one test.
class RecordingDelegate : public VideoPlayerDelegate
{
public:
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
    void OnPlayerError(const char*) override { ++errors; }
    int ready = 0;
    int finished = 0;
    int errors = 0;
};

class VideoPlayerTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        m_Player.delegate = &m_Delegate;
    }
    // Unloading comes before the base teardown, the reverse of SetUp, so the player lets go of its
    // textures while the base fixture's set-up still stands.
    void TearDown() override
    {
        m_Player.UnloadPlayer();
        GLESDeviceTest::TearDown();
    }
    // Ten frames last one second, so frame n is due at n/10 s. The file name is fixed, so a second
    // call in one test overwrites the first movie. A failed write is recorded but the URL is still
    // returned, and the load then has to fail by itself.
    MediaURL Movie(uint32_t frames = 10)
    {
        TestMovie movie;
        movie.frames = frames;
        std::string error;
        EXPECT_TRUE(WriteTestMovie(m_Folder.File("movie.mp4"), movie, error)) << error;
        return MediaURL::FileURLWithPath(m_Folder.File("movie.mp4"));
    }
    // Update runs before the condition is looked at, so the condition sees the effect of at least
    // one update. The ten-second limit is real time, not the player's clock, and running into it
    // returns false instead of hanging the test.
    template <class Condition>
    bool UpdateUntil(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            m_Player.Update();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A load refused by LoadVideo returns false at once, while one that fails later uses up the
    // whole time limit, since only readiness is watched.
    bool LoadReady(const MediaURL& url)
    {
        return m_Player.LoadVideo(url) && UpdateUntil([this] { return m_Player.ReadyToPlay(); });
    }
    // The frame number the texture's first pixel carries.
    static int32_t FrameOfTexture(intptr_t texture)
    {
        // The size has to be that of the test movie's frames. Byte 1 is the green channel of the
        // first RGBA pixel, which is enough because the number is coded as a grey.
        const std::vector<uint8_t> rgba = ReadTextureLevel(static_cast<uint32_t>(texture), GL_TEXTURE_2D, 0, 64, 48);
        return TestMovieFrameOfGrey(rgba[1]);
    }

    // Members are destroyed in reverse order, so the player goes before the delegate it points to
    // and before the folder holding its movie.
    TestMediaFolder m_Folder;
    RecordingDelegate m_Delegate;
    VideoPlayer m_Player;
};

TEST(VideoPlayerClassTest, OnlyFilesPlayToTexturesAndMatchingAspectsFill)
{
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(MediaURL::FileURLWithPath("/tmp/a.mp4")));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(MediaURL::WithString("https://example.com/a.mp4")));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(MediaURL::WithString("quarnvideo://a.mp4")));
    struct Case
    {
        VideoPlayerSize video, screen;
        bool fill;
    };
    // 1920/1080 and 1280/720 are both 1.78, so the video fills, whereas 1024/768 is 1.33 and does
    // not. A screen of zero size has no aspect and must answer false.
    const Case cases[] = {
        {{1920, 1080}, {1280, 720}, true},
        {{1920, 1080}, {1024, 768}, false},
        {{1024, 768}, {2048, 1536}, true},
        {{1920, 1080}, {0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen), c.fill) << c.video.width << "x" << c.video.height << " on "
                                                                                   << c.screen.width << "x" << c.screen.height;
}

TEST_F(VideoPlayerTest, AFilePlaysIntoTexturesOfTheFrameThePlayersTimeSelects)
{
    ASSERT_TRUE(LoadReady(Movie()));
    EXPECT_EQ(m_Delegate.ready, 1);
    EXPECT_EQ(m_Player.VideoSize().width, 64.0);
    EXPECT_NEAR(m_Player.DurationSeconds(), 1.0f, 0.01f);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0) << "before playing";
    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_TRUE(m_Player.IsPlaying());

    // The reader stops at the first frame later than the player's time: at 0.35 s the one of 0.4 s.
    m_Player.AdvanceClock(0.35);
    const intptr_t texture = m_Player.CurFrameTexture();
    ASSERT_NE(texture, 0);
    EXPECT_EQ(FrameOfTexture(texture), 4);
    ASSERT_NE(m_Player.GetVideoOutput(), nullptr);
    // Taken after the first texture was fetched, this is the baseline showing that a second call
    // at an unchanged time copies nothing.
    const uint64_t reads = m_Player.GetVideoOutput()->GetCopyCount();
    EXPECT_EQ(reads, 5u) << "the frames of 0 to 0.4 s";
    EXPECT_EQ(m_Player.CurFrameTexture(), texture) << "the same time answers the same texture";
    EXPECT_EQ(m_Player.GetVideoOutput()->GetCopyCount(), reads) << "without reading a frame";
    EXPECT_EQ(FrameOfTexture(texture), 4);

    // The time is now 0.35 + 0.3 = 0.65 s, and the first later frame is the one of 0.7 s, number
    // 7. Frames 5 and 6 are passed on the way.
    m_Player.AdvanceClock(0.3);
    const intptr_t later = m_Player.CurFrameTexture();
    ASSERT_NE(later, 0);
    EXPECT_EQ(FrameOfTexture(later), 7) << "the frames passed over are dropped";
    // 1.15 s lies beyond the one-second movie. The finish is waited for through updates, not
    // expected straight after the clock moves.
    m_Player.AdvanceClock(0.5);
    EXPECT_TRUE(UpdateUntil([this] { return m_Delegate.finished == 1; }));
    EXPECT_EQ(m_Delegate.ready, 1) << "once per load";
}

TEST_F(VideoPlayerTest, SeeksGoToWholeSecondsAndPauseAndResumeFollowTheRate)
{
    // Forty frames make four seconds, which leaves the seek target of 3 s inside the movie.
    ASSERT_TRUE(LoadReady(Movie(40)));
    ASSERT_TRUE(m_Player.PlayVideoPlayer());
    // Cutting off the fraction would give 2.0 here.
    m_Player.SeekTo(2.7f);
    EXPECT_EQ(MediaTimeGetSeconds(m_Player.GetPlayer()->GetCurrentTime()), 3.0);
    m_Player.Pause();
    EXPECT_FALSE(m_Player.IsPlaying());
    m_Player.Resume();
    EXPECT_TRUE(m_Player.IsPlaying());
    m_Player.Rewind();
    EXPECT_EQ(MediaTimeGetSeconds(m_Player.GetPlayer()->GetCurrentTime()), 0.0);
}

TEST_F(VideoPlayerTest, FailedLoadsAndRemoteSourcesReportAndPlayNothing)
{
    // The capture has to exist before the load, because the error line is printed while the load
    // is running.
    ScopedConsoleCapture console;
    // LoadVideo accepts a missing file; the failure arrives later through the delegate.
    ASSERT_TRUE(m_Player.LoadVideo(MediaURL::FileURLWithPath(m_Folder.File("missing.mp4"))));
    ASSERT_TRUE(UpdateUntil([this] { return m_Delegate.errors == 1; }));
    EXPECT_NE(console.Text().find("[prepareAsset]Error: "), std::string::npos);
    EXPECT_FALSE(m_Player.PlayToTexture());
    // Without a remote fetcher a remote source fails as a load.
    ASSERT_TRUE(m_Player.LoadVideo(MediaURL::WithString("https://127.0.0.1:9/movie.mp4")));
    ASSERT_TRUE(UpdateUntil([this] { return m_Delegate.errors == 2; }));
    EXPECT_FALSE(m_Player.PlayToTexture());
    EXPECT_EQ(m_Delegate.ready, 0);
}

TEST_F(VideoPlayerTest, ARemoteSourcePlaysIntoAViewButNotIntoATexture)
{
    // The movie is served from memory, and the handler keeps its own copy of the bytes.
    const std::vector<uint8_t> bytes = ReadTestFile(Movie().GetPath());
    const std::string clip(bytes.begin(), bytes.end());
    LoopbackHTTPServer server([clip](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", clip)}; });
    const ScopedRemoteMediaFetch fetch(m_Folder.Path());
    ScopedConsoleCapture console;
    ASSERT_TRUE(LoadReady(MediaURL::WithString(server.Url("/movie.mp4"))));
    EXPECT_EQ(m_Player.VideoSize().width, 64.0);
    EXPECT_FALSE(m_Player.PlayToTexture());
    EXPECT_NE(console.Text().find("[prepareReader]Error: non-file url. no video to texture."), std::string::npos);
    VideoPlayerView view;
    ASSERT_TRUE(m_Player.PlayToView(&view));
    EXPECT_EQ(view.GetPlayer(), m_Player.GetPlayer());
    EXPECT_TRUE(m_Player.IsPlaying());
    // The view, the server and the fetcher are locals that end before TearDown, so the player is
    // unloaded while they still exist. TearDown then unloads it a second time.
    m_Player.UnloadPlayer();
}
} // namespace VideoPlayerTests
