// Audio sources routed into mixer groups: the tone as the WAV sink holds it,
// at the group's level once its fader has ramped over its first block; and
// a source that starts playing into a suspended mixer wakes it and the
// mixers its output leads into.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/MixerMath.h"
#include "Platform/Audio/KitDSP.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/mixer/AudioMixerAssetTestSupport.h"
#include "tests/Modules/Audio/Public/LiveAudioSource.h"
#include "tests/Modules/Audio/Public/mixer/MixerRuntimeTestSupport.h"

namespace AudioMixerSourceTests
{
using namespace audio::mixer;
using MixerRuntimeTestSupport::TwoGroupMixer;

constexpr size_t kWavHeaderBytes = 44;
constexpr size_t kOutputBlockFrames = 1024;
constexpr float kToneLevel = 0.25f;

class AudioMixerSourceTest : public AudioMixerAssetTest
{
protected:
    AudioMixerSourceTest() : AudioMixerAssetTest("quarn-mixer-sources") {}
    void TearDown() override
    {
        SetKitAutomaticOutput(false, nullptr);
        AudioMixerAssetTest::TearDown();
    }
    // The left side of the mix the WAV sink holds after frames at 30 a second.
    std::vector<float> PlayIntoWav(AudioSource& source, const std::string& path, int frames)
    {
        SetKitAutomaticOutput(false, path.c_str());
        Manager().ReinitializeAudioSystem();
        source.Play(0.0);
        for (int i = 0; i < frames; ++i)
        {
            ShellClockAdvance(1.0 / 30.0);
            Manager().Update();
        }
        Manager().CloseKit();
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<float> left;
        for (size_t at = kWavHeaderBytes; at + 2 * sizeof(float) <= bytes.size(); at += 2 * sizeof(float))
        {
            float sample = 0.0f;
            std::memcpy(&sample, bytes.data() + at, sizeof(sample));
            left.push_back(sample);
        }
        return left;
    }
    static bool HeadActive(const AudioMixer& mixer)
    {
        KitDSP* head = nullptr;
        mixer.GetRuntime()->groupChannelGroups[0]->GetDSPHead(&head);
        bool active = false;
        head->GetActive(&active);
        return active;
    }
};

TEST_F(AudioMixerSourceTest, ASourceInAGroupIsHeardAtTheGroupsLevelAfterTheFadersFirstBlock)
{
    struct Case
    {
        const char* name;
        bool routed;
        float groupDecibels;
        float gain;
    };
    const Case cases[] = {
        {"no mixer", false, 0.0f, 1.0f},
        {"a group at 0 dB", true, 0.0f, 1.0f},
        {"a group at -6.0206 dB", true, -6.0206f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MixerConstantDescription description = TwoGroupMixer();
        description.snapshots[0].values[2] = c.groupDecibels;
        MixerAssets assets = MakeMixer(description, c.name);
        AudioSource* source = NewLiveAudioSource(ToneClip());
        if (c.routed)
            source->SetOutputAudioMixerGroup(assets.groups[1]);
        // A file of its own: the sink goes on appending to a file across restarts.
        const std::vector<float> left = PlayIntoWav(*source, (m_Folder / (std::string(c.name) + ".wav")).string(), 6);
        size_t heard = 0;
        while (heard < left.size() && left[heard] == 0.0f)
            ++heard;
        ASSERT_LT(heard, left.size()) << "the tone is heard";
        // The fader ramps from 0 over the first block that mixes it; the next block holds the level.
        const size_t from = (heard / kOutputBlockFrames + 1) * kOutputBlockFrames;
        ASSERT_LE(from + kOutputBlockFrames, left.size());
        for (size_t i = from; i < from + kOutputBlockFrames; ++i)
            ASSERT_NEAR(left[i], kToneLevel * c.gain, kToneLevel * c.gain * 0.001f) << "frame " << i;
        DestroySingleObject(source->GetGameObjectPtr());
    }
}

TEST_F(AudioMixerSourceTest, ASourceStartingIntoASuspendedMixerWakesItAndTheMixerItOutputsInto)
{
    MixerAssets downstream = MakeMixer(TwoGroupMixer(), "Downstream");
    MixerAssets upstream = MakeMixer(TwoGroupMixer(), "Upstream");
    upstream.mixer->SetOutputGroup(downstream.groups[1]);
    ASSERT_TRUE(upstream.mixer->EnsureRuntime());
    ASSERT_NE(downstream.mixer->GetRuntime(), nullptr) << "built when the upstream mixer was routed into it";
    EXPECT_FALSE(HeadActive(*upstream.mixer)) << "silent mixers suspend in their first update";
    EXPECT_FALSE(HeadActive(*downstream.mixer));
    AudioSource* source = NewLiveAudioSource(ToneClip());
    source->SetOutputAudioMixerGroup(upstream.groups[1]);
    source->Play(0.0);
    EXPECT_TRUE(HeadActive(*upstream.mixer));
    EXPECT_TRUE(HeadActive(*downstream.mixer));
}
} // namespace AudioMixerSourceTests
