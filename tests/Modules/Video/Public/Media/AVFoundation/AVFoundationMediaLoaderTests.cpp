// Opening, readiness, playback control, rates and the update queue of the
// media loader, over movies the tests write.
#include <gtest/gtest.h>
#include "tests/Modules/Video/Public/Media/AVFoundation/MediaLoaderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace AVFoundationMediaLoaderTests
{
using MediaLoaderOpenTest = MediaLoaderTest;

// Before the open the sizes and times read as zero. The default movie then gives 64 by 48 pixels
// and ten frames in one second.
TEST_F(MediaLoaderOpenTest, AFileOpensToReadyWithItsTrackFactsAndASecondOpenChangesNothing)
{
    EXPECT_EQ(m_Loader->GetTimeScale(), 1000000000);
    EXPECT_EQ(m_Loader->GetWidth(), 0u);
    EXPECT_EQ(m_Loader->GetDuration(), 0.0);
    EXPECT_EQ(m_Loader->GetFrameRate(), 0.0);
    const std::string path = Movie(TestMovie());
    ASSERT_TRUE(OpenReady(path));
    EXPECT_EQ(m_Loader->GetWidth(), 64u);
    EXPECT_EQ(m_Loader->GetHeight(), 48u);
    EXPECT_NEAR(m_Loader->GetDuration(), 1.0, 0.01);
    EXPECT_NEAR(m_Loader->GetFrameRate(), 10.0, 0.01);
    EXPECT_EQ(m_Loader->GetPixelFormat(), 0);
    EXPECT_EQ(m_Loader->GetReadChunkSize(), 131072u);

    // The refused open returns false but sets no failed status and leaves the loaded movie ready.
    // OpenWithFile behaves differently: a second call there closes the loader.
    EXPECT_FALSE(m_Loader->Open(MediaURL::FileURLWithPath(path.c_str())));
    EXPECT_TRUE(m_Loader->IsReady());
    EXPECT_EQ(m_Loader->GetStatus(), AVFoundationMediaLoader::kStatusNone);
    EXPECT_TRUE(m_Errors.empty());
}

TEST_F(MediaLoaderOpenTest, OpeningAFileWhileAProviderExistsFailsAndCloses)
{
    const std::string path = Movie(TestMovie());
    ASSERT_TRUE(m_Loader->OpenWithFile(path.c_str(), 0, 0));
    // The failing call also drops the existing provider, which is why the same call succeeds right
    // after it.
    EXPECT_FALSE(m_Loader->OpenWithFile(path.c_str(), 0, 0));
    EXPECT_EQ(m_Loader->GetStatus(), AVFoundationMediaLoader::kStatusFailed);
    // Closed: a fresh open starts from nothing.
    ASSERT_TRUE(m_Loader->OpenWithFile(path.c_str(), 0, 0));
    EXPECT_TRUE(FlushUntil([this] { return m_Loader->IsReady(); }));
    EXPECT_EQ(m_Loader->GetWidth(), 64u);
}

TEST_F(MediaLoaderOpenTest, AFailingTrackListIsReopenedFourTimesThenReportedOnce)
{
    ScopedLogCapture log;
    // Opening succeeds although the file does not exist; the failure comes later, from loading the
    // tracks. The backslashes are logged and turned into slashes.
    ASSERT_TRUE(m_Loader->OpenWithURL("clips\\missing\\intro.mp4"));
    EXPECT_EQ(log.CountContaining("explicitly forbidden by RFC 2396"), 1u);
    ASSERT_TRUE(FlushUntil([this] { return !m_Errors.empty(); }));
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_NE(m_Errors[0].find("Player failed to load \""), std::string::npos);
    EXPECT_NE(m_Errors[0].find("clips/missing/intro.mp4"), std::string::npos) << "opened with slashes";
    // Five attempts are the first one and four reopenings, and they lead to a single report.
    EXPECT_EQ(m_Loader->GetFailedLoadTracksAttempts(), 5);
    EXPECT_EQ(m_Loader->GetStatus(), AVFoundationMediaLoader::kStatusFailed);
    EXPECT_FALSE(m_Loader->IsReady());
}

TEST_F(MediaLoaderOpenTest, DataNamesOnlyPathsInsideDataWhileCodeNamesAnyFile)
{
    const std::string path = Movie(TestMovie());
    struct Case
    {
        const char* url;
        MediaURLOrigin origin;
        bool opens;
    };
    const std::string fileURL = "file://" + path;
    // Paths that climb out with "..", absolute paths and file URLs fail when the origin is data,
    // while the same file URL opens when it comes from code. An empty URL fails even from code.
    // Success here means only that the open was accepted: "clips/intro.mp4" need not exist.
    const Case cases[] = {
        {"../outside.mp4", MediaURLOrigin::kData, false},
        {"clips/../../outside.mp4", MediaURLOrigin::kData, false},
        {"file://../outside.mp4", MediaURLOrigin::kData, false},
        {fileURL.c_str(), MediaURLOrigin::kData, false},
        {path.c_str(), MediaURLOrigin::kData, false},
        {"", MediaURLOrigin::kCode, false},
        {"clips/intro.mp4", MediaURLOrigin::kData, true},
        {fileURL.c_str(), MediaURLOrigin::kCode, true},
    };
    for (const Case& c : cases)
    {
        // A new loader for each case, because an open or a failure would otherwise affect the next
        // one's result and status.
        AVFoundationMediaLoader loader(nullptr, false);
        EXPECT_EQ(loader.OpenWithURL(c.url, c.origin), c.opens) << c.url;
        EXPECT_EQ(loader.GetStatus(), c.opens ? AVFoundationMediaLoader::kStatusNone : AVFoundationMediaLoader::kStatusFailed) << c.url;
    }
}

TEST_F(MediaLoaderOpenTest, ASourceWithoutVideoNeverBecomesReadyButKeepsAnEarlierPlay)
{
    TestMovie movie;
    movie.video = false;
    movie.audio.push_back(TestMovieAudioTrack());
    const std::string path = Movie(movie, "sound.mov");
    // Played before anything is open: the wish to play must outlast the open and the failure to
    // find a video track.
    m_Loader->Play();
    EXPECT_TRUE(m_Loader->IsPlaying());
    ASSERT_TRUE(m_Loader->OpenWithURL(path.c_str(), MediaURLOrigin::kCode));
    ASSERT_TRUE(FlushUntil([this] { return !m_Errors.empty(); }));
    EXPECT_NE(m_Errors[0].find("No video tracks found in "), std::string::npos);
    // Gives blocks that were queued late a chance to run, so a readiness that came after the error
    // would be noticed.
    for (int i = 0; i < 20; ++i)
        m_Loader->UpdateQueueFlush();
    EXPECT_FALSE(m_Loader->IsReady());
    EXPECT_TRUE(m_Loader->IsPlaying());
}

TEST_F(MediaLoaderOpenTest, APlayBeforeReadinessStartsOnceReadyAndTheFramesFollowTheClock)
{
    ASSERT_TRUE(m_Loader->OpenWithURL(Movie(TestMovie()).c_str(), MediaURLOrigin::kCode));
    m_Loader->Play();
    ASSERT_TRUE(FlushUntil([this] { return m_Loader->IsReady(); }));
    ASSERT_NE(m_Loader->GetPlayer(), nullptr);
    EXPECT_EQ(m_Loader->GetPlayer()->GetRate(), 1.0f);
    // 0.35 s at ten frames a second falls in the middle of frame 3.
    PlayFor(0.35);
    MediaPixelBuffer* frame = m_Loader->CopyPixelBufferForItemTime(m_Loader->GetCurrentTime());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(TestMovieFrameOfGrey(frame->GetBaseAddress()[1]), 3);
    frame->Release();
    // The picture for this time has already been handed out, so a second request gets null until
    // the clock reaches a new one.
    EXPECT_EQ(m_Loader->CopyPixelBufferForItemTime(m_Loader->GetCurrentTime()), nullptr) << "nothing new at the same time";
}

TEST_F(MediaLoaderOpenTest, LoopingSetBeforeReadinessIsIgnoredAndAfterItTheEndSeeksToZero)
{
    int ends = 0;
    // Set before the open, this is lost: GetLoop is still false once the loader is ready, so
    // callers set looping after readiness.
    m_Loader->SetLoop(true);
    ASSERT_TRUE(OpenReady(Movie(TestMovie())));
    EXPECT_FALSE(m_Loader->GetLoop());
    m_Loader->SetReachedEndCallback([](void* target) { ++*static_cast<int*>(target); }, &ends);
    m_Loader->SetLoop(true);
    EXPECT_TRUE(m_Loader->GetLoop());
    m_Loader->Play();
    // Goes just past the end of the one-second movie. The looping seek then puts the time near
    // zero, while without it the time would stay near 1.0.
    PlayFor(1.05);
    ASSERT_TRUE(FlushUntil([&ends] { return ends == 1; }));
    EXPECT_TRUE(m_Loader->IsPlaying());
    EXPECT_LT(MediaTimeGetSeconds(m_Loader->GetCurrentTime()), 0.5);
}

TEST_F(MediaLoaderOpenTest, SplitAlphaHalvesTheWidthAndReportsAlpha)
{
    UseSplitAlphaLoader();
    TestMovie movie;
    movie.width = 1920;
    movie.height = 32;
    movie.frames = 2;
    // The format follows from the kind of loader, so it is 1 even before a movie is open.
    EXPECT_EQ(m_Loader->GetPixelFormat(), 1);
    ASSERT_TRUE(OpenReady(Movie(movie)));
    // Half of the 1920 coded pixels are reported as the width.
    EXPECT_EQ(m_Loader->GetWidth(), 960u);
    EXPECT_EQ(m_Loader->GetPixelFormat(), 1);
    EXPECT_TRUE(m_Loader->HasSplitAlpha());
}

TEST_F(MediaLoaderOpenTest, RatesBeyondTheBandChangeTheCompositionMultiplier)
{
    const std::string path = Movie(TestMovie());
    struct Case
    {
        float from;
        float rate;
        int32_t multiplier;
        float playerRate;
    };
    // The player's rate times the multiplier gives the requested rate: 1.25 * 2 is 2.5 and 0.75 *
    // 4 is 3.0. A rate of 2.0 still needs no multiplier. The last case starts at 3.0 with
    // multiplier 4 and has to come back to 1, since 0.25 is then played directly.
    const Case cases[] = {
        {1.0f, 2.0f, 1, 2.0f},
        {1.0f, 2.5f, 2, 1.25f},
        {1.0f, 3.0f, 4, 0.75f},
        {3.0f, 0.25f, 1, 0.25f},
    };
    for (const Case& c : cases)
    {
        // A loader that is already open refuses another open, so each case starts by closing.
        m_Loader->Close();
        ASSERT_TRUE(OpenReady(path));
        m_Loader->SetPlaybackRate(c.from);
        m_Loader->Play();
        // Lets the change caused by the starting rate settle first, so that what follows measures
        // only the second change.
        ASSERT_TRUE(FlushUntil([this] { return !m_Loader->IsChangingCompositionRateMultiplier(); }));
        m_Loader->SetPlaybackRate(c.rate);
        // Multiplier and rate are checked at once and again after the seek, so the settling may
        // not alter them.
        EXPECT_EQ(m_Loader->GetCompositionRateMultiplier(), c.multiplier) << c.from << " to " << c.rate;
        EXPECT_FLOAT_EQ(m_Loader->GetPlayer()->GetRate(), c.playerRate) << c.from << " to " << c.rate;
        // The change settles with its seek.
        EXPECT_TRUE(FlushUntil([this] { return !m_Loader->IsChangingCompositionRateMultiplier(); }));
        EXPECT_EQ(m_Loader->GetCompositionRateMultiplier(), c.multiplier);
        EXPECT_FLOAT_EQ(m_Loader->GetPlayer()->GetRate(), c.playerRate);
    }
}

TEST_F(MediaLoaderOpenTest, ASupersededSeekCallsNoCallback)
{
    ASSERT_TRUE(OpenReady(Movie(TestMovie())));
    struct Counts
    {
        int first = 0;
        int second = 0;
    } counts;
    // Held, the decoding cannot finish the first seek before the second replaces it.
    MediaPlayerItem* item = m_Loader->GetPlayer()->GetCurrentItem();
    item->HoldDecodingForTests(true);
    // Both seeks share one counter structure, which shows which callback ran. The zero tolerances
    // ask for the exact time.
    m_Loader->SeekTo(MediaTimeMakeWithSeconds(0.5, 600), true, [](void* target) { ++static_cast<Counts*>(target)->first; }, &counts,
                     kMediaTimeZero, kMediaTimeZero);
    m_Loader->SeekTo(MediaTimeMakeWithSeconds(0.7, 600), true, [](void* target) { ++static_cast<Counts*>(target)->second; }, &counts,
                     kMediaTimeZero, kMediaTimeZero);
    item->HoldDecodingForTests(false);
    ASSERT_TRUE(FlushUntil([&counts] { return counts.second == 1; }));
    // One more flush, so that a late callback of the first seek would still be counted.
    m_Loader->UpdateQueueFlush();
    EXPECT_EQ(counts.first, 0);
    EXPECT_NEAR(MediaTimeGetSeconds(m_Loader->GetCurrentTime()), 0.7, 1e-3);
}

TEST_F(MediaLoaderOpenTest, ADecoderASecondBehindTheClockLogsTheStallAndSeeksToTheCurrentTime)
{
    TestMovie movie;
    // Forty frames last four seconds, so the jump to 2.0 s stays inside the movie and is not taken
    // for its end.
    movie.frames = 40;
    ASSERT_TRUE(OpenReady(Movie(movie)));
    m_Loader->Play();
    // The play's own seek to the present time finishes first.
    ASSERT_TRUE(m_Loader->GetPlayer()->WaitUntilCaughtUp(10.0));
    m_Loader->UpdateQueueFlush();
    // Capturing starts after the ordinary start of playback, so the count covers only the jump
    // below.
    ScopedLogCapture log;
    // The decoding is a quarter of a second ahead: two seconds at once leave it behind.
    m_Loader->AdvanceMediaClock(2.0);
    m_Loader->UpdateQueueFlush();
    EXPECT_EQ(log.CountContaining("Video playback stalled at 2.00s. Forcing resume.\n\nUnable to maintain real-time playback of clip."), 1u);
    ASSERT_TRUE(m_Loader->GetPlayer()->WaitUntilCaughtUp(10.0));
    EXPECT_NEAR(MediaTimeGetSeconds(m_Loader->GetCurrentTime()), 2.0, 1e-3);
    MediaPixelBuffer* frame = m_Loader->CopyPixelBufferForItemTime(m_Loader->GetCurrentTime());
    ASSERT_NE(frame, nullptr);
    // The grey levels repeat after twelve frames: the picture at 2.0 s is frame 20 and reads as 8.
    EXPECT_EQ(TestMovieFrameOfGrey(frame->GetBaseAddress()[1]), 20 % 12) << "the pictures follow the seek";
    frame->Release();
}

TEST(MediaLoaderChunkSizeTest, TheQuotientGoesToTheNearerPowerOfTwoWithinBounds)
{
    struct Case
    {
        float dataRate;
        double frameRate;
        uint64_t chunk;
    };
    // The quotient is bytes per frame. 300000 lies nearer to 262144 and 400000 nearer to 524288;
    // 393216 is exactly between them and goes up. A zero data rate or frame rate gives the lower
    // bound of 131072, and very large quotients stop at 16777216.
    const Case cases[] = {
        {0.0f, 30.0, 131072},         {1000.0f, 0.0, 131072},        {300000.0f * 30, 30.0, 262144},
        {400000.0f * 30, 30.0, 524288}, {393216.0f, 1.0, 524288},      {1.0e12f, 1.0, 16777216},
        {131072.0f * 3, 1.0, 524288},  {8388608.0f * 2.9f, 1.0, 16777216},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AVFoundationMediaLoader::ComputeReadChunkSize(c.dataRate, c.frameRate), c.chunk) << c.dataRate << " / " << c.frameRate;
}

// A second close has to be harmless and leave the loader empty. StopOutput goes further: it drops
// the block queued before it, and the one added afterwards does not run either.
TEST_F(MediaLoaderOpenTest, CloseTwiceLeavesNoAudioTracksAndStopOutputRunsNothingQueued)
{
    TestMovie movie;
    movie.audio.push_back(TestMovieAudioTrack());
    ASSERT_TRUE(OpenReady(Movie(movie, "movie.mov")));
    EXPECT_EQ(m_Loader->GetAudioTrackCount(), 1u);
    m_Loader->Close();
    m_Loader->Close();
    EXPECT_EQ(m_Loader->GetAudioTrackCount(), 0u);
    EXPECT_FALSE(m_Loader->IsReady());

    int ran = 0;
    m_Loader->UpdateQueueAdd([&ran] { ++ran; });
    m_Loader->StopOutput();
    m_Loader->UpdateQueueAdd([&ran] { ++ran; });
    m_Loader->UpdateQueueFlush();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(m_Loader->IsTerminated());
}

TEST_F(MediaLoaderOpenTest, BlocksQueuedDuringAFlushRunAtTheNext)
{
    std::vector<int> order;
    // The first flush runs blocks 1 and 2, while the block that 1 adds waits. Running it in the
    // same flush would give 1, 2, 3 too early, and a block that queues itself again would never
    // let the flush end.
    m_Loader->UpdateQueueAdd([this, &order] {
        order.push_back(1);
        m_Loader->UpdateQueueAdd([&order] { order.push_back(3); });
    });
    m_Loader->UpdateQueueAdd([&order] { order.push_back(2); });
    m_Loader->UpdateQueueFlush();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    m_Loader->UpdateQueueFlush();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}
} // namespace AVFoundationMediaLoaderTests
