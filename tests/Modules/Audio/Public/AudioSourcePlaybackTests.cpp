// The audio source over a started kit: its groups in the mix tree, Play in
// its cases, scheduled starts, the listener pause, one-shots, pitch on
// stored and streamed clips, play-on-awake and disabling.
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"
#include "tests/Modules/Audio/Public/LiveAudioSource.h"
#include "tests/Support/LogCapture.h"

namespace AudioSourcePlaybackTests
{
// Plays tone clips through live sources and then looks at the kit objects behind them: channels,
// groups, delays and modes. Play only prepares a voice; the manager's Update lets it sound, so
// many tests check the state on both sides of that call.
class AudioSourcePlaybackTest : public AudioToneClipTest
{
protected:
    AudioSourcePlaybackTest() : AudioToneClipTest("quarn-sources") {}
    void TearDown() override
    {
        // The playing flag is global state that outlives the fixture, so a test that changes it
        // must not pass it on to the next.
        SetIsWorldPlaying(m_WasPlaying);
        AudioToneClipTest::TearDown();
    }
    // Gives null for an invalid channel. Paused dereferences the result, so its callers need a
    // channel that has a voice.
    static KitChannel* KitOf(const SoundChannel& channel) { return channel.IsValid() ? channel->GetKitChannel() : nullptr; }
    static bool Paused(const SoundChannel& channel)
    {
        bool paused = false;
        KitOf(channel)->GetPaused(&paused);
        return paused;
    }
    static KitChannelGroup* ParentOf(KitChannelGroup* group)
    {
        KitChannelGroup* parent = nullptr;
        group->GetParentGroup(&parent);
        return parent;
    }

    // Read while the fixture is constructed, before a test body can change the flag.
    const bool m_WasPlaying = IsWorldPlaying();
};

// In the plain case a voice runs through the dry group, the wet group and then the output.
// Bypassing effects hangs the dry group directly under the output, while the wet group keeps its
// place. Bypassing listener effects changes which output group is used, and the two switches work
// independently.
TEST_F(AudioSourcePlaybackTest, VoicesPlayIntoTheDryGroupBelowTheWetGroupAndTheChosenOutputGroup)
{
    struct Case
    {
        bool bypassEffects, bypassListenerEffects;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        SCOPED_TRACE(testing::Message() << c.bypassEffects << c.bypassListenerEffects);
        AudioSource* source = NewLiveAudioSource(ToneClip());
        source->SetBypassEffects(c.bypassEffects);
        // Both switches are set before Play, and the tree is examined only after it.
        source->SetBypassListenerEffects(c.bypassListenerEffects);
        source->Play(0.0);
        KitChannelGroup* output =
            c.bypassListenerEffects ? Manager().GetChannelGroup_NoFX_UseVolume() : Manager().GetChannelGroup_FX_UseVolume();
        char name[32] = {};
        source->GetDryGroup()->GetName(name, sizeof(name));
        EXPECT_EQ(std::string(name), "ASrcDryGroup");
        source->GetWetGroup()->GetName(name, sizeof(name));
        EXPECT_EQ(std::string(name), "ASrcWetGroup");
        EXPECT_EQ(ParentOf(source->GetDryGroup()), c.bypassEffects ? output : source->GetWetGroup());
        EXPECT_EQ(ParentOf(source->GetWetGroup()), output);
        KitChannelGroup* voiceGroup = nullptr;
        KitOf(source->GetMainChannel())->GetChannelGroup(&voiceGroup);
        EXPECT_EQ(voiceGroup, source->GetDryGroup());
        // Stopped with its one-shots, so that no voice is left over for the next combination.
        source->Stop(true);
    }
}

TEST_F(AudioSourcePlaybackTest, PlayInItsCases)
{
    struct Case
    {
        const char* name;
        bool audioDisabled, enabled, withClip, ambisonic, spatialize;
        // Parts of the expected messages, in the order in which they must be logged.
        std::vector<const char*> warnings;
        bool playing;
    };
    const char* const noDecoder = "an ambisonic decoder could not be created successfully";
    // Disabled audio and a missing clip stay silent in the log, while a disabled source warns. A
    // missing ambisonic decoder only warns and the clip still plays; with spatialization added, a
    // second warning comes before that one.
    const Case cases[] = {
        {"audio disabled", true, true, true, false, false, {}, false},
        {"disabled source", false, false, true, false, false, {"Can not play a disabled audio source"}, false},
        {"ambisonic on spatialized", false, true, true, true, true, {"may not work as expected", noDecoder}, true},
        {"ambisonic without a decoder", false, true, true, true, false, {noDecoder}, true},
        {"no clip, no filter", false, true, false, false, false, {}, false},
        {"a clip", false, true, true, false, false, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioClip* clip = c.withClip ? ToneClip() : nullptr;
        if (clip)
            clip->m_Ambisonic = c.ambisonic;
        AudioSource* source = NewLiveAudioSource(clip);
        source->SetSpatialize(c.spatialize);
        source->SetEnabled(c.enabled);
        // Audio is disabled only around Play and enabled again before the checks, because a
        // failing ASSERT leaves the test at once.
        Manager().SetDisableAudio(c.audioDisabled);
        ScopedLogCapture capture;
        source->Play(0.0);
        Manager().SetDisableAudio(false);
        // The counts must match before the loop, which reads one log entry per expected warning.
        ASSERT_EQ(capture.Count(), c.warnings.size());
        for (size_t i = 0; i < c.warnings.size(); ++i)
        {
            EXPECT_NE(capture.Entry(i).message.find(c.warnings[i]), std::string::npos) << capture.Entry(i).message;
            EXPECT_EQ(capture.Entry(i).instanceID, source->GetInstanceID());
        }
        EXPECT_EQ(source->IsPlaying(), c.playing);
        source->Stop(true);
    }
}

// A voice that was prepared but has not yet started is reused by a second Play, and the manager's
// waiting list takes the source only once.
TEST_F(AudioSourcePlaybackTest, PlayTwiceInAFrameKeepsTheWaitingVoiceAndQueuesTheSourceOnce)
{
    AudioSource* source = NewLiveAudioSource(ToneClip());
    source->Play(0.0);
    KitChannel* first = KitOf(source->GetMainChannel());
    source->Play(0.0);
    EXPECT_EQ(KitOf(source->GetMainChannel()), first);
    EXPECT_EQ(Manager().GetScheduledSources().Size(), 1u);
    // The update starts the waiting voice, and the source is then found in the manager's list of
    // playing sources.
    Manager().Update();
    EXPECT_FALSE(Paused(source->GetMainChannel()));
    EXPECT_EQ(Manager().GetSources().Size(), 1u);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSourcePlaybackTest, AScheduledStartBecomesTheVoicesStartDelayAndAPauseShiftsIt)
{
    const int32_t rate = Manager().GetOutputSampleRate();
    AudioSource* source = NewLiveAudioSource(ToneClip());
    const uint64_t clock = Manager().GetDSPClock();
    // A negative argument is a delay from now in seconds. At 48000 Hz, -0.5 puts the start 24000
    // ticks after the clock value read just before.
    source->Play(-0.5);
    Manager().Update();
    uint32_t high = 0, low = 0;
    // The kit hands out the 64-bit start tick as two 32-bit halves, which are joined again below.
    KitOf(source->GetMainChannel())->GetDelay(kKitDelayTypeDSPClockStart, &high, &low);
    const uint64_t start = (uint64_t{high} << 32) | low;
    EXPECT_EQ(start, clock + static_cast<uint64_t>(0.5 * rate));

    // Held by the listener pause, then released: the start moves by the paused ticks.
    Manager().SetPause(true);
    EXPECT_TRUE(Paused(source->GetMainChannel()));
    const uint64_t pausedAt = Manager().GetDSPClock();
    // Only the kit is updated, so its clock can run on while the voice is held and the manager
    // does nothing.
    Manager().GetKitSystem()->Update();
    Manager().GetKitSystem()->Update();
    const uint64_t resumedAt = Manager().GetDSPClock();
    Manager().SetPause(false);
    EXPECT_FALSE(Paused(source->GetMainChannel()));
    KitOf(source->GetMainChannel())->GetDelay(kKitDelayTypeDSPClockStart, &high, &low);
    // The start moves by exactly the ticks that passed during the pause, so the wait that was left
    // at the pause is still left afterwards.
    EXPECT_EQ((uint64_t{high} << 32) | low, start + (resumedAt - pausedAt));
}

TEST_F(AudioSourcePlaybackTest, APlayUnderTheListenerPauseWaitsForItsEnd)
{
    AudioSource* source = NewLiveAudioSource(ToneClip());
    Manager().SetPause(true);
    source->Play(0.0);
    // This update would normally start the voice; under the listener pause it must leave it held.
    Manager().Update();
    // An ASSERT, because Paused below would dereference a missing voice.
    ASSERT_NE(KitOf(source->GetMainChannel()), nullptr);
    EXPECT_TRUE(Paused(source->GetMainChannel()));
    Manager().SetPause(false);
    EXPECT_FALSE(Paused(source->GetMainChannel()));
}

TEST_F(AudioSourcePlaybackTest, OneShotsScaleTheVolumeNeverLoopAndOutliveStop)
{
    AudioClip* clip = ToneClip();
    AudioSource* source = NewLiveAudioSource(clip);
    source->SetVolume(0.8f);
    source->PlayOneShot(*clip, 0.5f);
    ASSERT_EQ(source->GetOneShotCount(), 1);
    KitChannel* oneShot = KitOf(source->GetOneShotChannels()[0]);
    float volume = 0.0f;
    oneShot->GetVolume(&volume);
    // The one-shot's own scale multiplies the source's volume: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(volume, 0.4f);
    EXPECT_FALSE(Paused(source->GetOneShotChannels()[0])) << "a one-shot starts at once";
    // Looping is switched on while the one-shot already sounds, and the setting must not reach its
    // mode bits.
    source->SetLoop(true);
    uint32_t mode = 0;
    oneShot->GetMode(&mode);
    EXPECT_EQ(mode & kKitModeLoopNormal, 0u);

    // Stop keeping one-shots, and the same clip set again, leave the one-shot playing.
    source->Play(0.0);
    // Passing false stops the main voice only. The source still counts as playing afterwards
    // because of its one-shot.
    source->Stop(false);
    source->SetAudioClip(clip->GetInstanceID());
    EXPECT_EQ(source->GetOneShotCount(), 1);
    EXPECT_TRUE(source->IsPlaying());
    // Passing true ends the one-shot as well. With no voice left, the source takes itself off the
    // manager's list.
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Manager().GetSources().Size(), 0u) << "an idle source leaves the manager's list";
}

TEST_F(AudioSourcePlaybackTest, ANegativePitchIsRefusedOnAStreamedCompressedClipAndStoredOnPlainSamples)
{
    struct Case
    {
        int32_t compression, loadType;
        bool refused;
    };
    // Refusal needs both conditions, compressed data and streaming. Plain samples can be streamed
    // backwards, and a clip decompressed on load is plain samples by the time it plays.
    for (const Case c : {Case{1, kStreaming, true}, Case{0, kStreaming, false}, Case{1, kDecompressOnLoad, false}})
    {
        SCOPED_TRACE(testing::Message() << c.compression << " " << c.loadType);
        AudioClip* clip = ToneClip();
        clip->m_CompressionFormat = c.compression;
        clip->m_LoadType = c.loadType;
        AudioSource* source = NewLiveAudioSource(clip);
        ScopedLogCapture capture;
        source->SetPitch(-1.0f);
        // A refused pitch leaves the earlier value of 1 in place; it is not clamped to 0.
        EXPECT_EQ(source->GetPitch(), c.refused ? 1.0f : -1.0f);
        EXPECT_EQ(capture.Count(), c.refused ? 1u : 0u);
        if (c.refused)
        {
            EXPECT_NE(capture.Entry(0).message.find("negative value"), std::string::npos);
        }
    }
}

TEST_F(AudioSourcePlaybackTest, AMovieFedClipKeepsThePitchBetweenZeroAndThree)
{
    AudioClip* clip = ToneClip();
    // The address of any local variable will do, since the test only needs the clip to have a
    // movie set.
    int movie = 0;
    clip->SetMovie(&movie);
    AudioSource* source = NewLiveAudioSource(clip);
    // Pairs of requested and kept pitch. Out-of-range values are clamped here, not refused: 5
    // becomes 3 and -1 becomes 0.
    const float pitches[][2] = {{5.0f, 3.0f}, {-1.0f, 0.0f}, {2.5f, 2.5f}};
    for (const auto& pitch : pitches)
    {
        source->SetPitch(pitch[0]);
        EXPECT_EQ(source->GetPitch(), pitch[1]) << pitch[0];
    }
}

TEST_F(AudioSourcePlaybackTest, PlayOnAwakeWithoutAListenerStartsAtTheNextAudioUpdate)
{
    // Set before the source is made, because play-on-awake takes effect while the source is being
    // enabled.
    SetIsWorldPlaying(true);
    AudioSource* source = NewLiveAudioSource(ToneClip(), true);
    EXPECT_FALSE(source->GetMainChannel().IsValid()) << "not started while enabled";
    EXPECT_TRUE(source->IsPlaying()) << "pending";
    // The first update gives the pending source its voice. The pause is checked only after a
    // second one.
    Manager().Update();
    ASSERT_TRUE(source->GetMainChannel().IsValid());
    Manager().Update();
    EXPECT_FALSE(Paused(source->GetMainChannel()));
}

TEST_F(AudioSourcePlaybackTest, DisablingStopsAndReleasesTheGroupsAndReenablingDoesNotResume)
{
    AudioClip* clip = ToneClip();
    AudioSource* source = NewLiveAudioSource(clip);
    source->Play(0.0);
    source->PlayOneShot(*clip, 1.0f);
    Manager().Update();
    // Disabling ends the main voice and the one-shot alike and gives up both groups, so no kit
    // object of the source is left behind.
    source->SetEnabled(false);
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_EQ(source->GetWetGroup(), nullptr);
    EXPECT_FALSE(source->IsPlaying());
    // Enabling again does not bring the earlier Play back; a new call would be needed.
    source->SetEnabled(true);
    Manager().Update();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourcePlaybackTest, WithEveryVoiceTakenByMoreImportantSoundsANewOneIsNotPlayedAndSaysSo)
{
    Manager().SetVirtualVoiceCount(1);
    // The voice count takes effect when the system starts again, so this comes before the clip and
    // the sources are made.
    Manager().ReinitializeAudioSystem();
    AudioClip* clip = ToneClip();
    AudioSource* important = NewLiveAudioSource(clip);
    // Lower numbers matter more, and 0 is the top. The second source sets no priority, so it
    // cannot take the only voice away.
    important->SetPriority(0);
    important->Play(0.0);
    AudioSource* refused = NewLiveAudioSource(clip);
    ScopedLogCapture capture;
    refused->Play(0.0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Ran out of virtual channels. Sound will not be played.");
    // The message is attached to the clip that could not be played, not to the source.
    EXPECT_EQ(capture.Entry(0).instanceID, clip->GetInstanceID());
    EXPECT_FALSE(refused->IsPlaying());
    EXPECT_TRUE(important->IsPlaying());
}

TEST_F(AudioSourcePlaybackTest, ClosingTheAudioSystemReleasesEverySourcesGroups)
{
    AudioSource* source = NewLiveAudioSource(ToneClip());
    source->Play(0.0);
    // The kit's groups end here while the source lives on, so its group pointers must be cleared
    // or they would dangle.
    Manager().CloseKit();
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_FALSE(source->IsPlaying());
}
// The mix of a source written by the WAV sink.
class AudioSourceMixTest : public AudioSourcePlaybackTest
{
protected:
    void SetUp() override
    {
        AudioSourcePlaybackTest::SetUp();
        m_Wav = m_Folder / "mix.wav";
        SetKitAutomaticOutput(false, m_Wav.c_str());
        // The base SetUp has already started the kit, so it has to be started again before the new
        // sink path is used.
        Manager().ReinitializeAudioSystem();
    }
    // Mixes the blocks, closes the sink and reads the mix back (stereo floats).
    std::vector<float> Mix(int32_t blocks)
    {
        // Goes forward one block at a time and updates the whole manager, not just the kit,
        // because it is the manager's update that starts a waiting source.
        for (int32_t i = 0; i < blocks; ++i)
        {
            ShellClockAdvance(Manager().GetDSPBufferLength() / static_cast<double>(Manager().GetOutputSampleRate()));
            Manager().Update();
        }
        return ReadWavSinkMix(Manager(), m_Wav, blocks);
    }

    std::filesystem::path m_Wav;
};

TEST_F(AudioSourceMixTest, A2DSourcePannedLeftKeepsItsLeftChannelAndLowersItsRightByThePanLaw)
{
    // The pan law: left gain min(1, 1 - pan), right gain min(1, 1 + pan).
    constexpr float kPan = -0.6f, kTone = 0.25f;
    AudioSource* source = NewLiveAudioSource(ToneClip());
    // A blend of 0 makes the source purely two-dimensional, so the stereo pan alone sets the two
    // levels.
    source->SetSpatialBlend(0.0f);
    source->SetPan2D(kPan);
    // Looping keeps the tone sounding however short the clip is compared with the four blocks.
    source->SetLoop(true);
    source->Play(0.0);
    const std::vector<float> mix = Mix(4);
    ASSERT_EQ(mix.size(), size_t(4) * Manager().GetDSPBufferLength() * 2);
    size_t heard = 0;
    for (size_t frame = 0; frame < mix.size() / 2; ++frame)
    {
        const float left = mix[frame * 2], right = mix[frame * 2 + 1];
        // Silent frames before the start are passed over. The count of heard frames below keeps an
        // entirely silent mix from passing.
        if (left == 0.0f && right == 0.0f)
            continue;
        ++heard;
        EXPECT_NEAR(left, kTone, 1e-6f) << frame;
        // With pan -0.6 the left gain is min(1, 1.6) = 1 and keeps 0.25, while the right gain is
        // 0.4 and gives 0.1.
        EXPECT_NEAR(right, kTone * (1.0f + kPan), 1e-6f) << frame;
    }
    EXPECT_GE(heard, size_t(2) * Manager().GetDSPBufferLength()) << "the source sounds from its start on";
}
} // namespace AudioSourcePlaybackTests
