// A mixer under the window output: the kit's mixer thread runs its faders,
// send, receive, ducking and filter on SDL's dummy driver while the main
// thread moves its snapshots and exposed values and updates it (the
// ThreadSanitizer build checks what the two threads share).
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <thread>
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixerParameters.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/mixer/AudioMixerAssetTestSupport.h"
#include "tests/Modules/Audio/Public/mixer/MixerRuntimeTestSupport.h"

namespace AudioMixerWindowOutputTests
{
using namespace audio::mixer;
using MixerRuntimeTestSupport::AddParameter;
using MixerRuntimeTestSupport::TwoGroupMixer;

class AudioMixerWindowOutputTest : public AudioMixerAssetTest
{
protected:
    AudioMixerWindowOutputTest() : AudioMixerAssetTest("quarn-mixer-window") {}
    void SetUp() override
    {
        // Comes before the base SetUp because SDL reads the variable when its audio starts. The
        // dummy driver needs no sound device, and the 1 replaces any value already set.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioMixerAssetTest::SetUp();
        SetKitAutomaticOutput(true, nullptr);
        // The system is built anew after automatic output is turned on, so that it starts with an
        // output that pulls the mix.
        Manager().ReinitializeAudioSystem();
    }
    void TearDown() override
    {
        // Turned off before the base teardown, so the setting does not outlast this test.
        SetKitAutomaticOutput(false, nullptr);
        AudioMixerAssetTest::TearDown();
    }
};

TEST_F(AudioMixerWindowOutputTest, TheMixerThreadRunsTheMixerWhileTheMainThreadMovesItsParameters)
{
    MixerConstantDescription description = TwoGroupMixer();
    // Each call returns the next parameter index, from 4 to 7, after the four of the two-group
    // mixer.
    const uint32_t sendLevel = AddParameter(description, 0.0f);
    const uint32_t lowpassWet = AddParameter(description, -3.0f);
    const uint32_t cutoff = AddParameter(description, 2000.0f);
    const uint32_t threshold = AddParameter(description, -30.0f);
    // Needs a value for each of the eight parameters: the first four for the groups, then send
    // level -6, filter wet level -12, cutoff 500 and threshold -10.
    description.snapshots.push_back({"Quiet", {-10.0f, 1.0f, -20.0f, 1.0f, -6.0f, -12.0f, 500.0f, -10.0f}, {{cutoff, 1}}, GUID(4, 0, 0, 0)});
    // The send on Music targets effect 2, the ducking on Master, so the signal of one group drives
    // the gain of the other.
    description.effects = {{kMixerEffectSend, 1, 2, sendLevel, false, {}, GUID(10, 0, 0, 0)},
                           {2, 1, kNoIndex, lowpassWet, false, {cutoff}, GUID(11, 0, 0, 0)},
                           {kMixerEffectDuckVolume, 0, kNoIndex, kNoIndex, false, {threshold}, GUID(12, 0, 0, 0)},
                           {kMixerEffectEmbeddedFader, 0, kNoIndex, kNoIndex, false, {}, GUID(13, 0, 0, 0)}};
    description.exposed = {{"MusicVolume", 2}};
    MixerAssets assets = MakeMixer(description);
    AudioMixer& mixer = *assets.mixer;

    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    AudioSource* source = NewRegisteredObject<AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetAudioClip(ToneClip()->GetInstanceID());
    // Looped so that the source keeps feeding the mixer for as long as the rounds below last.
    source->SetLoop(true);
    source->SetOutputAudioMixerGroup(assets.groups[1]);
    gameObject->AddComponentInternal(source);
    gameObject->Activate();
    source->Play(0.0);
    // Playing into the mixer's group has started its runtime; nothing here asks for it directly.
    ASSERT_NE(mixer.GetRuntime(), nullptr);

    // Until the mixer thread has mixed a few blocks of it.
    const uint64_t start = Manager().GetDSPClock();
    // If the driver never pulls a block, the loop ends here and the check after it fails, instead
    // of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int32_t round = 0;
    while (Manager().GetDSPClock() < start + 8 * 1024 && std::chrono::steady_clock::now() < deadline)
    {
        // Runs from 0 down to -39 and starts over, so the fader has a new target in every round.
        mixer.SetExposedParameter("MusicVolume", -static_cast<float>(round % 40));
        // The snapshot changes every seventh round: 0 picks the first, 7 picks Quiet, 14 the first
        // again.
        if (round % 7 == 0)
            mixer.SetCurrentSnapshot(assets.snapshots[round % 14 == 0 ? 0 : 1]);
        Manager().Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++round;
    }
    EXPECT_GE(Manager().GetDSPClock(), start + 8 * 1024) << "the dummy driver pulled the mix";

    mixer.ClearExposedParameter("MusicVolume");
    mixer.SetCurrentSnapshot(assets.snapshots[1]);
    Manager().Update();
    // With the exposed value cleared, the parameter follows Quiet again: -20, whatever the last
    // round had set.
    EXPECT_EQ(mixer.GetRuntime()->parameters->currentValues[2], -20.0f);
    EXPECT_EQ(mixer.GetRuntime()->parameters->currentValues[cutoff], 500.0f);
    DestroySingleObject(gameObject);
}
} // namespace AudioMixerWindowOutputTests
