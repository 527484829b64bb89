// A video's audio tracks: taps into the owner's sample providers for tracks
// with a target, the platform's own playback with volume and mute for
// enabled tracks without one, heard in the kit's WAV sink.
#include <gtest/gtest.h>
#include <cstdio>
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Modules/VideoAudioInterface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Video/Public/Media/AVFoundation/MediaLoaderTestSupport.h"

namespace AVFoundationMediaLoaderAudioTests
{
// Sound is checked by its result: a test writes a movie, plays it through the loader and either
// reads one sample of the recorded mix or looks at the taps and sample providers. The owner's
// track table is filled before the open, because readiness is when taps and direct outputs are
// found set up. Playing queues decoded sound, and only then is the shell clock moved so that the
// audio system mixes it into the WAV file. Reading the mix closes the sink, so each test does it
// at most once and as its last step.
class MediaLoaderAudioTest : public MediaLoaderTest
{
protected:
    // Set in the constructor, which GoogleTest runs before SetUp, so the path is known before any
    // set-up step.
    MediaLoaderAudioTest() { m_Wav = m_Folder.File("mix.wav"); }

    // Builds an active object with a Transform and an audio source. Callers keep only the instance
    // ID, which is what the track table stores.
    AudioSource* SceneSource()
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        AudioSource* source = NewRegisteredObject<AudioSource>();
        // Cleared before Activate, so the activation already finds the flag off.
        source->SetPlayOnAwake(false);
        gameObject->AddComponentInternal(source);
        gameObject->Activate();
        return source;
    }
    // Track i of the owner's table: enabled, aimed at the source (0: none).
    void AimTrack(uint16_t index, int32_t target, bool enabled = true)
    {
        // The table only grows: index 2 on an empty table makes three entries, while a lower index
        // later leaves the others as they are.
        if (m_Playback->GetAudioTrackCount() <= index)
            m_Playback->SetAudioTrackCount(index + 1);
        MediaComponent::AudioTrack& track = *m_Playback->GetAudioTrack(index);
        track.targetAudioSourceInstanceID = target;
        // Kept in step with the target: an ID of 0 means direct output, any other ID means output
        // to that source.
        track.outputToAudioSource = target != 0;
        m_Playback->SetTrackEnabled(index, enabled);
    }
    // A movie whose tracks hold constant levels, one per track.
    std::string MovieWithLevels(const std::vector<float>& levels)
    {
        TestMovie movie;
        movie.frames = 20;
        for (float level : levels)
        {
            TestMovieAudioTrack track;
            // The level is captured by value, since the generator is called after this loop
            // variable is gone.
            track.sample = [level](uint32_t, uint16_t) { return level; };
            movie.audio.push_back(track);
        }
        return Movie(movie, "movie.mov");
    }
    // Mixes the blocks, closes the sink and reads the mix back (stereo floats).
    std::vector<float> Mix(int32_t blocks)
    {
        // Converts blocks to seconds: 4 blocks of 1024 frames at 48000 Hz would be 4096 / 48000,
        // about 0.085 s. The update below then has that much time to mix.
        ShellClockAdvance(blocks * Manager().GetDSPBufferLength() / static_cast<double>(Manager().GetOutputSampleRate()));
        Manager().GetKitSystem()->Update();
        // The sink has to be closed before the file is opened below, or the samples read could be
        // incomplete.
        SetKitAutomaticOutput(false, nullptr);
        Manager().ReinitializeAudioSystem();
        std::vector<float> mix(static_cast<size_t>(blocks) * Manager().GetDSPBufferLength() * 2);
        std::FILE* file = std::fopen(m_Wav.c_str(), "rb");
        if (!file)
            return {};
        // The samples start after the 44-byte WAV header.
        std::fseek(file, 44, SEEK_SET);
        // Shrinks the vector to the floats really read, so a short file gives a short mix and not
        // trailing zeros that would pass for silence.
        mix.resize(std::fread(mix.data(), sizeof(float), mix.size(), file));
        std::fclose(file);
        return mix;
    }
    // Returns the left sample of the second block's first frame, which leaves out the start of the
    // sound. With 1024-frame blocks that is index 2048. A missing or short file gives -1, a value
    // that no test expects, so even the silence test fails without a recording.
    float MiddleOfMix(int32_t blocks)
    {
        const std::vector<float> mix = Mix(blocks);
        const size_t middle = 2 * static_cast<size_t>(Manager().GetDSPBufferLength());
        return mix.size() > middle ? mix[middle] : -1.0f;
    }
};

TEST_F(MediaLoaderAudioTest, WithoutAudioTracksTheLoaderIsReadyWithNone)
{
    ASSERT_TRUE(OpenReady(Movie(TestMovie())));
    EXPECT_EQ(m_Loader->GetAudioTrackCount(), 0u);
    EXPECT_TRUE(m_Loader->ConfigureAudioOutput());
    EXPECT_EQ(m_Loader->GetAudioTrackCount(), 0u);
}

// Covers the three kinds of track in one movie: track 0 is targeted, track 1 is direct and track 2
// has a target but is disabled. The track count includes all three, yet only track 0 gets a tap
// and a provider.
TEST_F(MediaLoaderAudioTest, TargetedTracksGetTapsDirectOnesVolumesAndDisabledOnesNothing)
{
    AimTrack(0, SceneSource()->GetInstanceID());
    AimTrack(1, 0);
    AimTrack(2, SceneSource()->GetInstanceID(), false);
    ASSERT_TRUE(m_Loader->OpenWithURL(MovieWithLevels({0.5f, 0.25f, 0.1f}).c_str(), MediaURLOrigin::kCode));
    m_Loader->Play();
    ASSERT_TRUE(FlushUntil([this] { return m_Loader->IsReady(); }));
    EXPECT_GE(m_Playback->plays, 1) << "the waiting play starts once the tap is set up";
    EXPECT_TRUE(m_Loader->IsPlaying());
    ASSERT_EQ(m_Loader->GetAudioTrackCount(), 3u);
    EXPECT_NE(m_Loader->GetAudioTap(0), nullptr);
    EXPECT_EQ(m_Loader->GetAudioTap(1), nullptr);
    EXPECT_EQ(m_Loader->GetAudioTap(2), nullptr);
    EXPECT_TRUE(m_Loader->HasEnabledAudioSource(0));
    EXPECT_FALSE(m_Loader->HasEnabledAudioSource(1));
    EXPECT_FALSE(m_Loader->HasEnabledAudioSource(2));
    EXPECT_EQ(m_Loader->GetPendingAudioTaps(), 0);
    EXPECT_EQ(m_Loader->GetAudioChannelCount(0), 2u);
    EXPECT_EQ(m_Loader->GetAudioSampleRate(0), 48000u);
    EXPECT_EQ(m_Loader->GetAudioChannelCount(1), 2u) << "from the format";
    AudioSampleProvider* provider = m_Loader->GetSampleProvider(0);
    EXPECT_NE(provider, nullptr);
    // The check above does not end the test on null, hence this guard. A provider that was handed
    // out is given back through the interface.
    if (provider)
        GetVideoAudioInterface()->ReleaseSampleProvider(provider);
    EXPECT_EQ(m_Loader->GetSampleProvider(1), nullptr);

    EXPECT_EQ(m_Loader->GetDirectAudioVolume(1), 1.0f);
    EXPECT_FALSE(m_Loader->GetDirectAudioMute(1));
    // The movie has tracks 0 to 2, so 3 is the first index outside; it reads as volume 0 instead
    // of the default 1.
    EXPECT_EQ(m_Loader->GetDirectAudioVolume(3), 0.0f) << "out of range";
    m_Loader->SetDirectAudioMute(true, 1);
    m_Loader->SetDirectAudioVolume(0.5f, 1);
    EXPECT_TRUE(m_Loader->GetDirectAudioMute(1));
    EXPECT_EQ(m_Loader->GetDirectAudioVolume(1), 0.5f);
    // Must be fatal: with a null tap, the search below could match the parameters of a track that
    // has none and pass wrongly.
    ASSERT_NE(m_Loader->GetAudioTap(0), nullptr);
    // Muting replaces no tap of the mix.
    bool tapKept = false;
    // Without a current item the flag stays false and the expectation below fails.
    if (MediaPlayerItem* item = m_Loader->GetPlayer()->GetCurrentItem())
        for (const MediaAudioMixInputParameters& parameters : item->GetAudioMix()->inputParameters)
            tapKept = tapKept || parameters.tap.Get() == m_Loader->GetAudioTap(0);
    EXPECT_TRUE(tapKept);
}

TEST_F(MediaLoaderAudioTest, ATargetedTrackIsHeardThroughItsSource)
{
    AimTrack(0, SceneSource()->GetInstanceID());
    ASSERT_TRUE(m_Loader->OpenWithURL(MovieWithLevels({0.5f}).c_str(), MediaURLOrigin::kCode));
    m_Loader->Play();
    ASSERT_TRUE(FlushUntil([this] { return m_Loader->IsReady(); }));
    PlayFor(0.5);
    EXPECT_NEAR(MiddleOfMix(4), 0.5f, 0.02f);
}

// The track's level of 0.5 times the volume of 0.5 gives the expected 0.25; an ignored volume
// would give 0.5.
TEST_F(MediaLoaderAudioTest, ADirectTrackIsHeardAtItsVolume)
{
    AimTrack(0, 0);
    ASSERT_TRUE(m_Loader->OpenWithURL(MovieWithLevels({0.5f}).c_str(), MediaURLOrigin::kCode));
    m_Loader->Play();
    ASSERT_TRUE(FlushUntil([this] { return m_Loader->IsReady(); }));
    m_Loader->SetDirectAudioVolume(0.5f, 0);
    // What the decoding queued at readiness keeps the volume it was made
    // with; a seek drops it, so the mix holds only sound made after the change.
    int seeks = 0;
    m_Loader->SeekTo(kMediaTimeZero, true, [](void* target) { ++*static_cast<int*>(target); }, &seeks, kMediaTimeZero, kMediaTimeZero);
    // The callback shows that the seek is complete, so what plays from here was made at the new
    // volume.
    ASSERT_TRUE(FlushUntil([&seeks] { return seeks == 1; }));
    PlayFor(0.5);
    EXPECT_NEAR(MiddleOfMix(4), 0.25f, 0.02f);
}

// Exactly 0 is expected, so the sink must have recorded real silence: a missing file would read as
// -1.
TEST_F(MediaLoaderAudioTest, AfterStopOutputTheTapsQueueNothing)
{
    AimTrack(0, SceneSource()->GetInstanceID());
    ASSERT_TRUE(m_Loader->OpenWithURL(MovieWithLevels({0.5f}).c_str(), MediaURLOrigin::kCode));
    m_Loader->Play();
    ASSERT_TRUE(FlushUntil([this] { return m_Loader->IsReady(); }));
    m_Loader->StopOutput();
    PlayFor(0.5);
    EXPECT_EQ(MiddleOfMix(4), 0.0f);
}
} // namespace AVFoundationMediaLoaderAudioTests

namespace AVFoundationMediaLoaderAudioTests
{
TEST_F(MediaLoaderAudioTest, ASeekSkipsWhatTheProvidersQueued)
{
    AimTrack(0, SceneSource()->GetInstanceID());
    // Half level in the first second, a quarter after it.
    TestMovie movie;
    movie.frames = 20;
    TestMovieAudioTrack track;
    // At 48000 frames a second this is two seconds of sound, the same length as the 20 pictures.
    track.frames = 96000;
    track.sample = [](uint32_t frame, uint16_t) { return frame < 48000 ? 0.5f : 0.25f; };
    movie.audio.push_back(track);
    ASSERT_TRUE(m_Loader->OpenWithURL(Movie(movie, "movie.mov").c_str(), MediaURLOrigin::kCode));
    m_Loader->Play();
    ASSERT_TRUE(FlushUntil([this] { return m_Loader->IsReady(); }));
    PlayFor(0.5);
    // 1.5 s is frame 72000, well inside the quarter-level half. Leftover sound from the first
    // second would show up as 0.5.
    m_Loader->SeekTo(MediaTimeMakeWithSeconds(1.5, 600));
    // Waits for the decoding to reach the new position, so that the mix has sound to take.
    ASSERT_TRUE(m_Loader->GetPlayer()->WaitUntilCaughtUp(10.0));
    EXPECT_NEAR(MiddleOfMix(4), 0.25f, 0.02f) << "what was queued before the seek is not heard";
}
} // namespace AVFoundationMediaLoaderAudioTests

namespace AVFoundationMediaLoaderAudioTests
{
TEST_F(MediaLoaderAudioTest, AShortLastSliceQueuesExactlyTheFramesDelivered)
{
    AimTrack(0, SceneSource()->GetInstanceID());
    TestMovie movie;
    TestMovieAudioTrack track;
    // Not a whole number of the decoder's slices.
    track.frames = 12345;
    movie.audio.push_back(track);
    ASSERT_TRUE(m_Loader->OpenWithURL(Movie(movie, "movie.mov").c_str(), MediaURLOrigin::kCode));
    m_Loader->Play();
    ASSERT_TRUE(FlushUntil([this] { return m_Loader->IsReady(); }));
    // 12345 frames last about 0.26 s, so half a second of playing takes in the whole track, short
    // last slice included.
    PlayFor(0.5);
    AudioSampleProvider* provider = m_Loader->GetSampleProvider(0);
    ASSERT_NE(provider, nullptr);
    // A last slice counted at its full size would give more than 12345. Nothing has been mixed
    // yet, so the provider still holds every frame.
    EXPECT_EQ(provider->AvailableFrames(), 12345u);
    GetVideoAudioInterface()->ReleaseSampleProvider(provider);
}
} // namespace AVFoundationMediaLoaderAudioTests
