/*
 * Plays generated movies on a clock that the tests move themselves, and checks pictures, seeks,
 * the end, stalls and failures. Open builds the chain from file to asset, item, output and player,
 * and waits until the item is ready. FrameNow then turns the clock's time into the number of the
 * frame shown, which most checks compare. The last tests make thread creation fail, once through a
 * scoped refusal and once through a memory limit set in a child process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <atomic>
#include <cerrno>
#include <string>
#include <mutex>
#include "Platform/Media/MediaPlayer.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "tests/Support/SanitizerBuild.h"
#include "tests/Platform/Media/MediaTestSupport.h"

namespace
{
class CountingItemObserver : public MediaPlayerItemObserver
{
public:
    // Adds 1 only when the new status is ready, so other changes leave the count alone. The
    // counters are atomic, so a callback may come from a thread other than the test's.
    void ItemStatusChanged(MediaPlayerItem& item) override { statuses += item.GetStatus() == kMediaPlayerItemStatusReadyToPlay; }
    void ItemDidPlayToEndTime(MediaPlayerItem&) override { ++ends; }
    void ItemFailedToPlayToEndTime(MediaPlayerItem&, const std::string&) override { ++failures; }
    void ItemPlaybackStalled(MediaPlayerItem&) override { ++stalls; }
    std::atomic<int> statuses{0}, ends{0}, failures{0}, stalls{0};
};

class MediaPlayerTest : public ::testing::Test
{
protected:
    void Open(const TestMovie& movie)
    {
        std::string error;
        ASSERT_TRUE(WriteTestMovie(m_Folder.File("movie.mov"), movie, error)) << error;
        m_Asset = LoadTestAsset(MediaURL::FileURLWithPath(m_Folder.File("movie.mov")));
        m_Item = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithAsset(m_Asset.Get()));
        // The observer and the output are attached before a player gets the item, so the change to
        // ready is counted and the first picture has an output to go to.
        m_Item->AddObserver(&m_Observer);
        m_Output = MediaRef<MediaVideoOutput>::Adopt(MediaVideoOutput::Create(kMediaPixelFormat32BGRA));
        m_Item->AddOutput(m_Output.Get());
        m_Player = MediaRef<MediaPlayer>::Adopt(MediaPlayer::CreateWithPlayerItem(m_Item.Get()));
        ASSERT_TRUE(m_Player->WaitUntilCaughtUp(10.0));
        ASSERT_EQ(m_Item->GetStatus(), kMediaPlayerItemStatusReadyToPlay);
    }
    void TearDown() override
    {
        // The item is null in tests that do not call Open.
        if (m_Item)
            m_Item->RemoveObserver(&m_Observer);
    }
    // Copying a picture also marks it as seen: HasNewPixelBufferForItemTime is false afterwards
    // until the clock reaches another frame.
    int32_t FrameNow()
    {
        MediaRef<MediaPixelBuffer> picture = MediaRef<MediaPixelBuffer>::Adopt(m_Output->CopyPixelBufferForItemTime(m_Player->GetCurrentTime(), nullptr));
        return FrameOfPicture(picture.Get());
    }

    TestMediaFolder m_Folder;
    CountingItemObserver m_Observer;
    MediaRef<MediaAsset> m_Asset;
    MediaRef<MediaPlayerItem> m_Item;
    MediaRef<MediaVideoOutput> m_Output;
    MediaRef<MediaPlayer> m_Player;
};
} // namespace

TEST_F(MediaPlayerTest, PicturesFollowTheClockAndOnlyANewOneCountsAsNew)
{
    Open(TestMovie());
    EXPECT_EQ(m_Observer.statuses.load(), 1);
    EXPECT_EQ(FrameNow(), 0);
    // Frame 0 was already taken by the FrameNow call above.
    EXPECT_FALSE(m_Output->HasNewPixelBufferForItemTime(m_Player->GetCurrentTime()));
    m_Player->AdvanceClock(1.0);
    EXPECT_DOUBLE_EQ(MediaTimeGetSeconds(m_Player->GetCurrentTime()), 0.0) << "a paused clock stays";
    m_Player->Play();
    // Frames last 0.1 seconds, so 0.35 lies in frame 3, and the 0.1 added later leads to 0.45 in
    // frame 4.
    PlayFor(*m_Player, 0.35);
    EXPECT_NEAR(MediaTimeGetSeconds(m_Player->GetCurrentTime()), 0.35, 1e-4);
    EXPECT_TRUE(m_Output->HasNewPixelBufferForItemTime(m_Player->GetCurrentTime()));
    EXPECT_EQ(FrameNow(), 3);
    EXPECT_FALSE(m_Output->HasNewPixelBufferForItemTime(m_Player->GetCurrentTime()));
    PlayFor(*m_Player, 0.1);
    EXPECT_EQ(FrameNow(), 4);
    MediaRef<MediaPixelBuffer> picture = MediaRef<MediaPixelBuffer>::Adopt(m_Output->CopyPixelBufferForItemTime(m_Player->GetCurrentTime(), nullptr));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetPixelFormatType(), kMediaPixelFormat32BGRA);
    EXPECT_EQ(picture->GetWidth(), 64u);
    EXPECT_EQ(picture->GetHeight(), 48u);
}

TEST_F(MediaPlayerTest, TheEndPausesOnceOrWithNoActionKeepsTheRate)
{
    Open(TestMovie());
    m_Player->Play();
    // Asks for more than the one second there is. The clock stops at 1.0, the rate drops to 0 and
    // the last of the ten frames, number 9, stays on show.
    PlayFor(*m_Player, 1.5, 0.1);
    EXPECT_EQ(m_Observer.ends.load(), 1);
    EXPECT_EQ(m_Player->GetRate(), 0.0f);
    EXPECT_NEAR(MediaTimeGetSeconds(m_Player->GetCurrentTime()), 1.0, 1e-4);
    EXPECT_EQ(FrameNow(), 9);

    m_Player->SetActionAtItemEnd(kMediaPlayerActionAtItemEndNone);
    // Going back to 0.8 lets the end be reached a second time: 0.5 seconds more crosses 1.0, so
    // the count rises from 1 to 2 while the rate stays at 1.
    m_Player->SeekToTime(MediaTimeMakeWithSeconds(0.8, 90000));
    m_Player->Play();
    PlayFor(*m_Player, 0.5, 0.1);
    EXPECT_EQ(m_Observer.ends.load(), 2);
    EXPECT_EQ(m_Player->GetRate(), 1.0f);
    // Running past the end of the item must not be taken for a stall.
    EXPECT_EQ(m_Observer.stalls.load(), 0);
}

TEST_F(MediaPlayerTest, ASupersededSeekFinishesFalseAndTheLastSeekTrueAtItsFrame)
{
    Open(TestMovie());
    // -1 means that the completion has not run; afterwards the value is 0 for false and 1 for
    // true.
    std::atomic<int> first{-1}, second{-1};
    // Held, the decoding cannot finish the first seek before the second replaces it.
    m_Item->HoldDecodingForTests(true);
    m_Player->SeekToTime(MediaTimeMakeWithSeconds(0.5, 90000), kMediaTimeZero, kMediaTimeZero, [&](bool finished) { first = finished; });
    m_Player->SeekToTime(MediaTimeMakeWithSeconds(0.72, 90000), kMediaTimeZero, kMediaTimeZero, [&](bool finished) { second = finished; });
    // Decoding is still held here, so the first completion must have been called by the second
    // seek itself.
    EXPECT_EQ(first.load(), 0);
    m_Item->HoldDecodingForTests(false);
    ASSERT_TRUE(m_Player->WaitUntilCaughtUp(10.0));
    EXPECT_EQ(second.load(), 1);
    // 0.72 seconds lies in frame 7, which runs from 0.7 to 0.8.
    EXPECT_EQ(FrameNow(), 7);
    // The time outside the item is held to it.
    m_Player->SeekToTime(MediaTimeMakeWithSeconds(-3.0, 1));
    EXPECT_DOUBLE_EQ(MediaTimeGetSeconds(m_Player->GetCurrentTime()), 0.0);
}

TEST_F(MediaPlayerTest, AClockMoreThanASecondAheadOfTheDecodingStallsOnce)
{
    TestMovie movie;
    // Four seconds of movie, so the clock at 2.1 is far from the end and the end cannot hide the
    // stall.
    movie.frames = 40;
    Open(movie);
    m_Player->Play();
    m_Player->AdvanceClock(2.0);
    // The clock is moved on a second time, yet the stall must be counted only once.
    m_Player->AdvanceClock(0.1);
    EXPECT_EQ(m_Observer.stalls.load(), 1);
    // Seeking to the time already shown brings the decoding up to the clock, at 2.1 seconds or
    // frame 21.
    m_Player->SeekToTime(m_Player->GetCurrentTime());
    ASSERT_TRUE(m_Player->WaitUntilCaughtUp(10.0));
    // The number read from a picture repeats every 12 frames, so frame 21 reads as 9.
    EXPECT_EQ(FrameNow(), 21 % 12);
    PlayFor(*m_Player, 0.3);
    EXPECT_EQ(m_Observer.stalls.load(), 1);
}

TEST_F(MediaPlayerTest, AnUnreadableFileFailsTheItem)
{
    WriteTestFile(m_Folder.File("broken.mp4"), std::vector<uint8_t>(1000, 7));
    MediaRef<MediaAsset> asset = LoadTestAsset(MediaURL::FileURLWithPath(m_Folder.File("broken.mp4")));
    std::string error;
    EXPECT_EQ(asset->StatusOfValueForKey("tracks", &error), kMediaKeyValueStatusFailed);
    EXPECT_NE(error.find("not a supported media container"), std::string::npos) << error;
    MediaRef<MediaPlayerItem> item = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithAsset(asset.Get()));
    MediaRef<MediaPlayer> player = MediaRef<MediaPlayer>::Adopt(MediaPlayer::CreateWithPlayerItem(item.Get()));
    // The result is not checked; the item's status and error below tell the outcome.
    player->WaitUntilCaughtUp(10.0);
    EXPECT_EQ(item->GetStatus(), kMediaPlayerItemStatusFailed);
    EXPECT_FALSE(item->GetError().empty());
}

namespace
{
class StatusRecordingObserver : public MediaPlayerItemObserver
{
public:
    void ItemStatusChanged(MediaPlayerItem& item) override { failedStatuses += item.GetStatus() == kMediaPlayerItemStatusFailed; }
    void ItemDidPlayToEndTime(MediaPlayerItem&) override {}
    void ItemFailedToPlayToEndTime(MediaPlayerItem&, const std::string&) override {}
    void ItemPlaybackStalled(MediaPlayerItem&) override {}
    std::atomic<int> failedStatuses{0};
};
} // namespace

// Where the system refuses a thread (its limit, or too little address space
// for the stack) the asset's load and the item each fail with their reason,
// the load's completion still runs, and the item's observers hear of it.
TEST_F(MediaPlayerTest, ThreadsThatCannotBeStartedFailTheLoadAndTheItemWithTheirReason)
{
    std::string error;
    ASSERT_TRUE(WriteTestMovie(m_Folder.File("movie.mov"), TestMovie(), error)) << error;
    const MediaURL url = MediaURL::FileURLWithPath(m_Folder.File("movie.mov"));
    {
        // Thread creation is refused only within this scope, so the movie is written before it and
        // the good asset is loaded after it.
        ScopedThreadCreationRefusal refusal;
        MediaRef<MediaAsset> refused = LoadTestAsset(url);
        EXPECT_EQ(refused->StatusOfValueForKey("tracks", &error), kMediaKeyValueStatusFailed);
        // EAGAIN is the code that pthread_create gives for a lack of resources. The text is built
        // from the constant because its number depends on the platform.
        EXPECT_EQ(error, "the loading thread could not be started (error " + std::to_string(EAGAIN) + ")");
        // One refusal means one attempt: the load does not try again.
        EXPECT_EQ(refusal.GetRefusedCount(), 1);
    }

    // Loaded with threads available, so the failure that follows can only come from the item's
    // decoding.
    MediaRef<MediaAsset> asset = LoadTestAsset(url);
    ASSERT_EQ(asset->StatusOfValueForKey("tracks", nullptr), kMediaKeyValueStatusLoaded);
    MediaRef<MediaPlayerItem> item = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithAsset(asset.Get()));
    StatusRecordingObserver observer;
    // Added before the player exists, because the failure may be announced while the player is
    // being created.
    item->AddObserver(&observer);
    {
        ScopedThreadCreationRefusal refusal;
        MediaRef<MediaPlayer> player = MediaRef<MediaPlayer>::Adopt(MediaPlayer::CreateWithPlayerItem(item.Get()));
        EXPECT_FALSE(player->WaitUntilCaughtUp(1.0));
    }
    EXPECT_EQ(item->GetStatus(), kMediaPlayerItemStatusFailed);
    EXPECT_EQ(item->GetError(), "the decoding thread could not be started (error " + std::to_string(EAGAIN) + ")");
    EXPECT_EQ(observer.failedStatuses.load(), 1);
    // The observer is declared after the item and so destroyed before it; it has to be removed
    // first or the item would keep a dangling pointer.
    item->RemoveObserver(&observer);
}

namespace
{
// The process's address space as /proc tells it, in bytes.
uint64_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}
} // namespace

using MediaPlayerDeathTest = MediaPlayerTest;

// Under an address-space limit a thread's stack cannot be mapped: opening
// the asset ends its load with the reason, and the process goes on.
TEST_F(MediaPlayerDeathTest, AnAssetOpenedUnderAnAddressSpaceLimitFailsItsLoadAndTheProcessGoesOn)
{
    if (kSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow memory leaves no room for an address-space limit";
    std::string error;
    ASSERT_TRUE(WriteTestMovie(m_Folder.File("movie.mov"), TestMovie(), error)) << error;
    const MediaURL url = MediaURL::FileURLWithPath(m_Folder.File("movie.mov"));
    // The threadsafe style starts the test binary again for the child and runs this test anew up
    // to the statement, instead of going on in a fork of a process that may have threads. The
    // movie above is therefore written in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, so the limit never touches the test process. It allows 2 MiB (2
    // << 20 bytes) beyond the present use, less than a default thread stack of typically 8 MiB.
    // The reason goes to stderr because the pattern is matched there. Exit code 0 means that the
    // load failed as expected and 3 that it did not; _exit leaves without running destructors or
    // exit handlers.
    EXPECT_EXIT(
        {
            // Room for small allocations, none for a thread's default stack.
            rlimit limit = {};
            limit.rlim_cur = AddressSpaceInUse() + (2u << 20);
            limit.rlim_max = RLIM_INFINITY;
            setrlimit(RLIMIT_AS, &limit);
            MediaRef<MediaAsset> asset = LoadTestAsset(url);
            std::string reason;
            const bool failed = asset->StatusOfValueForKey("tracks", &reason) == kMediaKeyValueStatusFailed;
            std::fprintf(stderr, "%s\n", reason.c_str());
            _exit(failed ? 0 : 3);
        },
        testing::ExitedWithCode(0), "the loading thread could not be started");
}
