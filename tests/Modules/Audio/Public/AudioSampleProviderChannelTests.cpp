// Voices that play sample providers, heard in the WAV sink, and routed
// through an audio source or into the listener-volume output group.
#include <cstdio>
#include <filesystem>
#include <vector>
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/VideoAudioBridge.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Modules/VideoAudioInterface.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

namespace AudioSampleProviderChannelTests
{
// Voices play in real kit output here, but into a WAV file instead of a device, and time moves
// only when Mix advances the shell clock. A test queues material, mixes a fixed number of blocks
// and compares the samples read back.
class AudioSampleProviderChannelTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        // A file of its own per test: the sink keeps a path's file open across
        // audio restarts, so a name an earlier test removed would stay unlinked.
        static int sTest = 0;
        // The process id keeps test processes that run side by side apart, which the counter alone
        // cannot do.
        m_Wav = std::filesystem::temp_directory_path() /
                ("quarn-provider-channel-" + std::to_string(getpid()) + "-" + std::to_string(++sTest) + ".wav");
        // The sink's path is set before InitKit, so that the kit started on the next line is the
        // one that writes to it.
        SetKitAutomaticOutput(false, m_Wav.c_str());
        ASSERT_TRUE(Manager().InitKit(0));
        // The module's start-up installs it in the player.
        InstallVideoAudioBridge();
    }
    void TearDown() override
    {
        // The manager goes before the file it wrote is removed. The pointer is then cleared, so
        // that the base TearDown, which runs last, does not find a dangling manager.
        if (m_Manager)
            DestroySingleObject(m_Manager);
        m_Manager = nullptr;
        std::filesystem::remove(m_Wav);
        RemoveVideoAudioBridge();
        AudioManagerTest::TearDown();
    }
    // Mixes the blocks, closes the sink and reads the mix back (stereo floats).
    std::vector<float> Mix(int32_t blocks)
    {
        // The cast turns this into a floating-point division; in integers a mix shorter than a
        // second would advance the clock by 0. With a 1024-frame buffer at 48000 Hz, 4 blocks come
        // to about 0.085 s.
        ShellClockAdvance(blocks * Manager().GetDSPBufferLength() / static_cast<double>(Manager().GetOutputSampleRate()));
        Manager().GetKitSystem()->Update();
        return ReadWavSinkMix(Manager(), m_Wav, blocks);
    }

    std::filesystem::path m_Wav;
};

TEST_F(AudioSampleProviderChannelTest, AVoiceInTheOutputGroupPlaysTheQueuedFramesAndThenSilence)
{
    IVideoAudio* audio = GetVideoAudioInterface();
    ASSERT_NE(audio, nullptr);
    const uint32_t rate = static_cast<uint32_t>(Manager().GetOutputSampleRate());
    const uint32_t id = audio->CreateSampleProvider(2, rate);
    AudioSampleProviderChannel* channel = audio->CreateSampleProviderChannel(id);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(audio->PlayThroughOutputGroup(channel));
    AudioSampleProvider* provider = nullptr;
    ASSERT_TRUE(audio->AcquireSampleProvider(id, &provider));
    // Two blocks are queued and four are mixed, so the provider runs dry inside the recording and
    // the last sample has to be silent.
    const uint32_t frames = 2 * Manager().GetDSPBufferLength();
    std::vector<float> samples(size_t(frames) * 2, 0.5f);
    EXPECT_EQ(audio->QueueSampleFrames(provider, samples.data(), frames), frames);
    const std::vector<float> mix = Mix(4);
    ASSERT_EQ(mix.size(), size_t(4) * Manager().GetDSPBufferLength() * 2);
    // Faded in after the start's silence, then the level itself until the frames run out.
    const size_t middle = Manager().GetDSPBufferLength();
    // One block in lies past the silent start and the fade, yet before the two queued blocks end.
    // The mix is interleaved: index 2 * middle is the left sample of that frame and the next one
    // its right.
    EXPECT_NEAR(mix[2 * middle], 0.5f, 1e-4f);
    EXPECT_NEAR(mix[2 * middle + 1], 0.5f, 1e-4f);
    EXPECT_EQ(mix.back(), 0.0f) << "silence once the provider runs dry";
    // The acquired reference is given back first, then the voice goes, then the id. Remove
    // returning true shows that the id stayed registered until then.
    audio->ReleaseSampleProvider(provider);
    audio->DestroySampleProviderChannel(channel);
    EXPECT_TRUE(audio->RemoveSampleProvider(id));
}

TEST_F(AudioSampleProviderChannelTest, ARoutedVoiceKeepsTheSourcePlayingUntilItsCleanUpMutesIt)
{
    IVideoAudio* audio = GetVideoAudioInterface();
    EXPECT_EQ(audio->CreateSampleProviderChannel(12345), nullptr) << "no such provider";
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    AudioSource* source = NewRegisteredObject<AudioSource>();
    // Without play-on-awake and without a clip, only the routed voice can make IsPlaying true
    // below.
    source->SetPlayOnAwake(false);
    gameObject->AddComponentInternal(source);
    gameObject->Activate();
    EXPECT_FALSE(audio->PlayThroughAudioSource(nullptr, source));
    EXPECT_FALSE(audio->PlayThroughAudioSource(nullptr, gameObject));

    const uint32_t id = audio->CreateSampleProvider(1, 48000);
    AudioSampleProviderChannel* channel = audio->CreateSampleProviderChannel(id);
    ASSERT_NE(channel, nullptr);
    // The target arrives as a general object and its type is checked. The refusal leaves the
    // channel usable, as the next call routes the same one.
    EXPECT_FALSE(audio->PlayThroughAudioSource(channel, gameObject)) << "not an audio source";
    ASSERT_TRUE(audio->PlayThroughAudioSource(channel, source));
    EXPECT_TRUE(source->IsPlaying());
    KitChannelGroup* group = nullptr;
    channel->GetSoundChannel()->GetKitChannel()->GetChannelGroup(&group);
    // The routed voice hangs in the source's dry group, so it passes through the same groups as
    // the source's own voices.
    EXPECT_EQ(group, source->GetDryGroup());
    // Cleanup mutes the external voice but neither stops nor forgets it, because the voice belongs
    // to whoever created the channel.
    source->Cleanup();
    bool muted = false;
    channel->GetSoundChannel()->GetKitChannel()->GetMute(&muted);
    EXPECT_TRUE(muted);
    EXPECT_EQ(source->GetExternalChannels().size(), 1u) << "the source keeps it, muted";
    // Destroying the channel stops its voice, which ends the source's playing state without any
    // call on the source itself.
    audio->DestroySampleProviderChannel(channel);
    EXPECT_FALSE(source->IsPlaying()) << "a stopped voice no longer counts";
    audio->RemoveSampleProvider(id);
}
} // namespace AudioSampleProviderChannelTests
