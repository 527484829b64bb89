/*
 * Checks how a media component turns its audio tracks into sample providers and, for tracks aimed
 * at a scene source, into voices on that source. Each test sets up tracks through the fixture,
 * calls PrepareAudioTrack and then inspects the track's provider, channel and ready flag. The
 * audio manager and the video bridge must be up before a track is prepared, and the playback goes
 * away before either of them.
 */
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/VideoAudioBridge.h"
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace MediaComponentTests
{
class TestPlayback : public MediaComponent
{
public:
    // This fixed answer is all the subclass adds; the rest of the behaviour under test is
    // MediaComponent's own.
    bool GetPadSampleProvidersAtStart() const override { return false; }
};

class MediaComponentTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(Manager().InitKit(0));
        InstallVideoAudioBridge();
    }
    void TearDown() override
    {
        // The playback goes first because its tracks may still hold providers and voices that
        // belong to the bridge and manager. The reset does nothing when a test has already dropped
        // the playback.
        m_Playback.reset();
        RemoveVideoAudioBridge();
        AudioManagerTest::TearDown();
    }
    AudioSource* SceneSource()
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        AudioSource* source = NewRegisteredObject<AudioSource>();
        // Set before Activate, so that activation doesn't start the source by itself and add
        // playback the tests didn't ask for.
        source->SetPlayOnAwake(false);
        gameObject->AddComponentInternal(source);
        gameObject->Activate();
        return source;
    }
    MediaComponent::AudioTrack& Track(uint16_t index, int32_t target, bool toSource, bool apiOnly)
    {
        // The count only ever grows: index 1 with one track present raises it to 2, and a lower
        // index leaves it alone.
        if (m_Playback->GetAudioTrackCount() <= index)
            m_Playback->SetAudioTrackCount(index + 1);
        // The track is looked up after any growth. Tests finish with one track's reference before
        // they add another.
        MediaComponent::AudioTrack& track = *m_Playback->GetAudioTrack(index);
        track.targetAudioSourceInstanceID = target;
        track.outputToAudioSource = toSource;
        track.apiOnly = apiOnly;
        m_Playback->SetTrackEnabled(index, true);
        return track;
    }

    std::unique_ptr<TestPlayback> m_Playback = std::make_unique<TestPlayback>();
};
} // namespace MediaComponentTests
using namespace MediaComponentTests;

TEST_F(MediaComponentTest, ATrackForASceneSourceGetsAProviderAndAVoiceThroughTheSource)
{
    AudioSource* source = SceneSource();
    const MediaComponent::AudioTrack& track = Track(0, source->GetInstanceID(), true, false);
    EXPECT_TRUE(m_Playback->HasAudioTarget(0));
    // A target alone is not enough: the handle stays null until PrepareAudioTrack has made the
    // provider.
    EXPECT_EQ(m_Playback->GetSampleProviderHandle(0), nullptr) << "not ready yet";
    ASSERT_TRUE(m_Playback->PrepareAudioTrack(0, 2, 48000));
    EXPECT_TRUE(track.providerReady);
    ASSERT_NE(track.provider, nullptr);
    EXPECT_EQ(track.provider->GetChannelCount(), 2);
    EXPECT_EQ(track.provider->GetSampleRate(), 48000u);
    EXPECT_NE(track.channel, nullptr);
    EXPECT_EQ(source->GetExternalChannels().size(), 1u);
    EXPECT_EQ(m_Playback->GetSampleProviderHandle(0), track.provider);
    EXPECT_EQ(m_Playback->GetSampleProviderId(0), track.provider->GetId());
    // The id is copied out because the track and its provider go with the playback on the next
    // line.
    const uint32_t id = track.provider->GetId();
    m_Playback.reset();
    EXPECT_FALSE(AudioSampleProvider::Exists(id)) << "the playback removes its providers";
}

TEST_F(MediaComponentTest, APrefabsSourceIsRefusedWithAWarning)
{
    AudioSource* prefab = SceneSource();
    // The persistent flag is the only difference from the accepted source in the previous test, so
    // it alone causes the refusal.
    prefab->SetIsPersistent(true);
    const MediaComponent::AudioTrack& track = Track(0, prefab->GetInstanceID(), true, false);
    // Capture starts after the track is set up, so the single entry counted below comes from
    // PrepareAudioTrack.
    ScopedLogCapture log;
    EXPECT_FALSE(m_Playback->PrepareAudioTrack(0, 2, 48000));
    EXPECT_FALSE(track.providerReady);
    EXPECT_EQ(track.channel, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Invalid AudioSource for VideoPlayback. Use an instance of an AudioSource in the scene.");
    EXPECT_EQ(log.Entry(0).file, "Modules/Video/Public/Base/MediaComponent");
    EXPECT_EQ(prefab->GetExternalChannels().size(), 0u);
    prefab->SetIsPersistent(false);
}

TEST_F(MediaComponentTest, ScriptOnlyTracksSilentFormatsAndDisabledTracks)
{
    // With apiOnly set, a track needs no source: it counts as having a target and gets a provider,
    // but no voice.
    const MediaComponent::AudioTrack& scripts = Track(0, 0, false, true);
    EXPECT_TRUE(m_Playback->HasAudioTarget(0));
    ASSERT_TRUE(m_Playback->PrepareAudioTrack(0, 1, 44100));
    EXPECT_NE(scripts.provider, nullptr);
    EXPECT_EQ(scripts.channel, nullptr);

    const MediaComponent::AudioTrack& silent = Track(1, 0, false, false);
    EXPECT_FALSE(m_Playback->HasAudioTarget(1));
    // Zero channels or a zero rate counts as success with nothing to do, unlike the disabled track
    // below, which returns false.
    EXPECT_TRUE(m_Playback->PrepareAudioTrack(1, 0, 48000));
    EXPECT_TRUE(m_Playback->PrepareAudioTrack(1, 2, 0));
    EXPECT_EQ(silent.provider, nullptr) << "nothing is made for no channels or rate";

    m_Playback->SetTrackEnabled(1, false);
    EXPECT_FALSE(m_Playback->IsTrackEnabled(1));
    EXPECT_FALSE(m_Playback->PrepareAudioTrack(1, 2, 48000));
    // Index 7 is past the two tracks made here; queries answer false or null for it.
    EXPECT_FALSE(m_Playback->IsTrackEnabled(7));
    EXPECT_FALSE(m_Playback->HasAudioTarget(7));
    EXPECT_EQ(m_Playback->GetSampleProviderHandle(7), nullptr);
}

TEST_F(MediaComponentTest, ClearingSkipsWhatEveryProviderHasQueued)
{
    Track(0, 0, false, true);
    Track(1, 0, false, true);
    ASSERT_TRUE(m_Playback->PrepareAudioTrack(0, 1, 48000));
    ASSERT_TRUE(m_Playback->PrepareAudioTrack(1, 1, 48000));
    // One channel, so 480 frames are 480 floats.
    const std::vector<float> frames(480, 0.5f);
    for (uint16_t i = 0; i < 2; ++i)
        m_Playback->GetAudioTrack(i)->provider->QueueSampleFrames(frames.data(), 480);
    m_Playback->ClearSampleProviders();
    std::vector<float> out(480);
    // Consuming returns the number of frames delivered, so 0 shows that the queue was emptied, for
    // the second track as well as the first.
    for (uint16_t i = 0; i < 2; ++i)
        EXPECT_EQ(m_Playback->GetAudioTrack(i)->provider->ConsumeSampleFrames(out.data(), 480), 0u) << i;
}
