/*
 * Plays a generated movie with two audio tracks and checks which samples reach an audio tap and
 * the direct sink. MakeRecordingTap and RecordingSink store what the decoding delivers, and
 * MixWithTap ties a tap to one track of an item. Play attaches the item and moves the clock; Stop
 * has to come before a test reads the records without their lock. The expected values come from
 * the same Sample function that generated the stereo track.
 */
#include <gtest/gtest.h>
#include <mutex>
#include "Platform/Media/MediaAudioMix.h"
#include "Platform/Media/MediaComposition.h"
#include "tests/Platform/Media/MediaTestSupport.h"

namespace
{
// What a tap heard, gathered from the decoding thread.
struct TapRecord
{
    // Held by prepare and process while they write, and by a test that changes the record during
    // playback.
    std::mutex lock;
    uint32_t preparedMaxFrames = 0;
    MediaAudioFormat preparedFormat;
    // Interleaved samples of every slice, and the slices without frames.
    std::vector<float> samples;
    // Slices that brought no frames and whose range had no valid start, which is how a tap is told
    // of a seek.
    int discontinuities = 0;
    int finalized = 0;
};

// The record has to outlive the tap, because finalize still writes to it when the last reference
// goes.
MediaRef<MediaAudioTap> MakeRecordingTap(TapRecord& record)
{
    MediaAudioTapCallbacks callbacks;
    callbacks.clientInfo = &record;
    // The other callbacks receive the tap but not clientInfo, so the record is put in the tap's
    // storage for them to find.
    callbacks.init = [](MediaAudioTap*, void* clientInfo, void** storage) { *storage = clientInfo; };
    callbacks.finalize = [](MediaAudioTap* tap) { ++static_cast<TapRecord*>(tap->GetStorage())->finalized; };
    callbacks.prepare = [](MediaAudioTap* tap, uint32_t maxFrames, const MediaAudioFormat& format) {
        TapRecord& record = *static_cast<TapRecord*>(tap->GetStorage());
        std::lock_guard<std::mutex> lock(record.lock);
        record.preparedMaxFrames = maxFrames;
        record.preparedFormat = format;
    };
    // Pulls the track's sound, notes it and leaves framesOut at 0, so the tap hands no frames on.
    callbacks.process = [](MediaAudioTap* tap, uint32_t frames, uint32_t, MediaAudioBufferList* list, uint32_t* framesOut, uint32_t*) {
        TapRecord& record = *static_cast<TapRecord*>(tap->GetStorage());
        MediaTimeRange range;
        uint32_t got = 0;
        *framesOut = 0;
        if (tap->GetSourceAudio(frames, list, nullptr, &range, &got) != 0)
            return;
        std::lock_guard<std::mutex> lock(record.lock);
        // A slice without frames but with a valid start is not counted; it falls through to the
        // loop, which then adds nothing.
        if (got == 0 && !MediaTimeIsValid(range.start))
        {
            ++record.discontinuities;
            return;
        }
        // Each buffer holds one channel. Frame j of channel c lands at j times the buffer count
        // plus c, so with two buffers frame 3 fills indices 6 and 7.
        for (uint32_t j = 0; j < got; ++j)
            for (uint32_t c = 0; c < list->numberBuffers; ++c)
                record.samples.push_back(list->buffers[c].data[j]);
    };
    MediaAudioTap* tap = nullptr;
    EXPECT_EQ(MediaAudioTap::Create(callbacks, kMediaAudioTapCreationFlagPostEffects, &tap), 0);
    return MediaRef<MediaAudioTap>::Adopt(tap);
}

class RecordingSink : public MediaDirectAudioSink
{
public:
    void PlayDirectAudio(int32_t trackIndex, const float* interleaved, uint32_t frames, uint16_t channels, uint32_t) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        tracks.push_back(trackIndex);
        // The cast widens the product before the multiplication, so large slices do not wrap at 32
        // bits.
        samples.insert(samples.end(), interleaved, interleaved + size_t(frames) * channels);
    }
    void DirectAudioDiscontinuity() override { ++discontinuities; }

    std::mutex m_Lock;
    std::vector<int32_t> tracks;
    std::vector<float> samples;
    // Atomic because the discontinuity callback counts without taking m_Lock.
    std::atomic<int> discontinuities{0};
};

// A left channel of 0.25 and a right one that ramps by frame.
float Sample(uint32_t frame, uint16_t channel)
{
    // The ramp climbs from 0 to 0.4995 and starts again every 1000 frames: frames 250 and 1250
    // both give 0.125.
    return channel == 0 ? 0.25f : static_cast<float>(frame % 1000) / 2000.0f;
}

class MediaAudioTapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestMovie movie;
        // The tests address the stereo track as 1 and the mono track as 2. The mono track is a
        // constant -0.5, so any mix-up with the stereo one shows in the values.
        movie.audio.resize(2);
        movie.audio[0].sample = &Sample;
        movie.audio[1].channels = 1;
        movie.audio[1].sample = [](uint32_t, uint16_t) { return -0.5f; };
        std::string error;
        ASSERT_TRUE(WriteTestMovie(m_Folder.File("movie.mov"), movie, error)) << error;
        m_Asset = LoadTestAsset(MediaURL::FileURLWithPath(m_Folder.File("movie.mov")));
    }
    void Play(MediaPlayerItem* item, double seconds, MediaDirectAudioSink* sink = nullptr)
    {
        // Created without an item so that the sink is in place before any decoding can begin. The
        // clock starts only once the decoding has caught up.
        m_Player = MediaRef<MediaPlayer>::Adopt(MediaPlayer::CreateWithPlayerItem(nullptr));
        m_Player->SetDirectAudioSink(sink);
        m_Player->ReplaceCurrentItemWithPlayerItem(item);
        ASSERT_TRUE(m_Player->WaitUntilCaughtUp(10.0));
        m_Player->Play();
        PlayFor(*m_Player, seconds);
    }

    // The decoding ends: what the taps and the sink heard can be read.
    void Stop() { m_Player->ReplaceCurrentItemWithPlayerItem(nullptr); }

    TestMediaFolder m_Folder;
    MediaRef<MediaAsset> m_Asset;
    MediaRef<MediaPlayer> m_Player;
};

std::shared_ptr<MediaAudioMix> MixWithTap(int32_t track, const MediaRef<MediaAudioTap>& tap)
{
    auto mix = std::make_shared<MediaAudioMix>();
    MediaAudioMixInputParameters parameters;
    parameters.trackIndex = track;
    // The parameters keep a reference of their own, so the tap lives on after the caller's handle
    // is gone.
    parameters.tap = tap;
    mix->inputParameters.push_back(parameters);
    return mix;
}
} // namespace

TEST_F(MediaAudioTapTest, ATapIsPreparedAndHearsItsTracksSamplesInOrder)
{
    TapRecord record;
    {
        // The inner scope ends the item's life before the last check, while the record outside it
        // remains for finalize to write to.
        MediaRef<MediaPlayerItem> item = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithAsset(m_Asset.Get()));
        item->SetTrackEnabled(2, false);
        item->SetAudioMix(MixWithTap(1, MakeRecordingTap(record)));
        Play(item.Get(), 0.5);
        Stop();
        EXPECT_EQ(record.preparedMaxFrames, 4096u);
        EXPECT_EQ(record.preparedFormat.sampleRate, 48000.0);
        EXPECT_EQ(record.preparedFormat.channelsPerFrame, 2u);
        // Half a second, and up to a quarter second ahead of the clock.
        const size_t frames = record.samples.size() / 2;
        // At 48000 frames a second, 0.5 seconds is 24000 frames and 0.75 seconds is 36000.
        EXPECT_GE(frames, 24000u);
        EXPECT_LE(frames, 36000u);
        // The index doubles as the frame number in the movie, so this also proves that no slice
        // was lost or repeated: one frame of shift changes the right channel by 0.0005, more than
        // the tolerance.
        for (size_t i = 0; i < frames; ++i)
        {
            ASSERT_NEAR(record.samples[2 * i], 0.25f, 1e-4f) << i;
            ASSERT_NEAR(record.samples[2 * i + 1], Sample(static_cast<uint32_t>(i), 1), 1e-4f) << i;
        }
        EXPECT_EQ(record.finalized, 0) << "the test's item still holds the mix";
    }
    EXPECT_EQ(record.finalized, 1) << "the item held the last reference";
}

TEST_F(MediaAudioTapTest, ASeekTellsTheTapsAndTheSinkAndTheSoundRestartsAtTheTarget)
{
    TapRecord record;
    RecordingSink sink;
    MediaRef<MediaPlayerItem> item = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithAsset(m_Asset.Get()));
    item->SetAudioMix(MixWithTap(1, MakeRecordingTap(record)));
    Play(item.Get(), 0.2, &sink);
    // The decoding thread may still be adding samples, so the clearing needs the lock.
    record.lock.lock();
    record.samples.clear();
    record.lock.unlock();
    m_Player->SeekToTime(MediaTimeMakeWithSeconds(0.5, 48000));
    ASSERT_TRUE(m_Player->WaitUntilCaughtUp(10.0));
    PlayFor(*m_Player, 0.05);
    Stop();
    // Exactly one, so the start of playback must not be reported as a discontinuity.
    EXPECT_EQ(record.discontinuities, 1);
    EXPECT_EQ(sink.discontinuities.load(), 1);
    // Index 1 is the right channel of the first frame after the seek. 0.5 seconds is frame 24000,
    // where the ramp has just started again, so the value expected is 0.
    ASSERT_GE(record.samples.size(), 2u);
    EXPECT_NEAR(record.samples[1], Sample(24000, 1), 1e-4f) << "the first frame after the seek is the target's";
}

TEST_F(MediaAudioTapTest, AnUntappedTrackPlaysThroughTheSinkAtItsMixVolume)
{
    RecordingSink sink;
    MediaRef<MediaPlayerItem> item = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithAsset(m_Asset.Get()));
    item->SetTrackEnabled(1, false);
    auto mix = std::make_shared<MediaAudioMix>();
    MediaAudioMixInputParameters parameters;
    parameters.trackIndex = 2;
    // Halves the track's constant -0.5, hence the -0.25 expected of every sample below.
    parameters.volume = 0.5f;
    mix->inputParameters.push_back(parameters);
    item->SetAudioMix(mix);
    Play(item.Get(), 0.3, &sink);
    Stop();
    ASSERT_FALSE(sink.samples.empty());
    for (int32_t track : sink.tracks)
        ASSERT_EQ(track, 2) << "the disabled track plays nowhere";
    for (float value : sink.samples)
        ASSERT_NEAR(value, -0.25f, 1e-4f);
}

TEST_F(MediaAudioTapTest, ASpedUpCompositionResamplesItsSound)
{
    TapRecord record;
    MediaRef<MediaComposition> composition = MediaRef<MediaComposition>::Adopt(new MediaComposition());
    ASSERT_TRUE(composition->InsertTimeRangeOfAsset(kMediaTimeZero, m_Asset->GetDuration(), m_Asset.Get(), kMediaTimeZero));
    // Squeezes the inserted second of movie into half a second, which gives the speed of 2.0 and
    // the item duration of 0.5.
    composition->ScaleTimeRangeToDuration(kMediaTimeZero, composition->GetDuration(), MediaTimeMultiplyByFloat64(m_Asset->GetDuration(), 0.5));
    EXPECT_DOUBLE_EQ(composition->GetSpeedUp(), 2.0);
    MediaRef<MediaPlayerItem> item = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithComposition(composition.Get()));
    EXPECT_NEAR(MediaTimeGetSeconds(item->GetDuration()), 0.5, 1e-4);
    item->SetTrackEnabled(2, false);
    item->SetAudioMix(MixWithTap(1, MakeRecordingTap(record)));
    Play(item.Get(), 0.2);
    Stop();
    const size_t frames = record.samples.size() / 2;
    // 0.2 seconds of output at 48000 frames a second. The loop stops at 400 output frames because
    // they reach source frame 798, still short of the ramp's first restart at 1000.
    ASSERT_GE(frames, 9600u);
    // Every output frame steps two source frames along the ramp.
    for (size_t i = 0; i < std::min<size_t>(frames, 400); ++i)
        ASSERT_NEAR(record.samples[2 * i + 1], Sample(static_cast<uint32_t>(2 * i), 1), 1e-4f) << i;
}

TEST(MediaAudioTapCreateTest, ATapWithoutAProcessCallbackOrAKnownFlagIsRefused)
{
    // Starts as a non-null dummy, so the null check below proves that a refused Create overwrites
    // the pointer.
    MediaAudioTap* tap = reinterpret_cast<MediaAudioTap*>(1);
    EXPECT_NE(MediaAudioTap::Create(MediaAudioTapCallbacks(), kMediaAudioTapCreationFlagPostEffects, &tap), 0);
    EXPECT_EQ(tap, nullptr);
    MediaAudioTapCallbacks callbacks;
    // The process callback alone is enough; the others may stay unset, as the successful Create
    // below shows.
    callbacks.process = [](MediaAudioTap*, uint32_t, uint32_t, MediaAudioBufferList*, uint32_t*, uint32_t*) {};
    EXPECT_NE(MediaAudioTap::Create(callbacks, 7, &tap), 0);
    ASSERT_EQ(MediaAudioTap::Create(callbacks, kMediaAudioTapCreationFlagPreEffects, &tap), 0);
    uint32_t frames = 0;
    EXPECT_NE(tap->GetSourceAudio(10, nullptr, nullptr, nullptr, &frames), 0) << "outside process";
    // Create handed over a reference that no MediaRef adopted here, so it is released by hand.
    tap->Release();
}
