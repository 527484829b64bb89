// The mixer runtime over a recorded kit: the graph is built in its fixed
// order and the first update pushes every parameter; snapshot transitions,
// exposed overrides and the bypass rule reach the kit; a muted group answers
// with the mute group; a silent master suspends until a voice plays; missing
// plug-ins, failing kit types and failing calls are reported as they should
// be; release frees every kit object and block.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioMixerParameters.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Modules/Audio/Public/mixer/MixerEffects.h"
#include "Modules/Audio/Public/mixer/MixerMath.h"
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSound.h"
#include "tests/Modules/Audio/Public/mixer/MixerRuntimeTestSupport.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"
#include "tests/Support/LogCapture.h"

namespace AudioMixerRuntimeTests
{
using namespace audio::mixer;
using namespace MixerRuntimeTestSupport;

// Drives the mixer runtime against a recording kit and checks both the runtime's own state and the
// calls that reach the kit. A test describes a mixer, and Create writes it to a constant and
// builds a runtime that has already done its first update. Tests then change snapshots, exposed
// values or the constant itself, call Update to push the changes, and read the result from the
// recorder, the kit objects or a mixed block. Releasing a runtime needs its constant and the kit
// system, so teardown goes from runtime to constant to banks and ends with the base fixture.
class AudioMixerRuntimeTest : public MixerKitTest
{
protected:
    void TearDown() override
    {
        Release();
        audio::mixer::ReleaseAudioMixerConstant(m_Constant, m_Allocator);
        for (KitSound* bank : m_Banks)
            bank->Release();
        MixerKitTest::TearDown();
    }
    AudioMixerRuntime& Create(const MixerConstantDescription& description, int32_t startSnapshot = 0, bool suspend = false)
    {
        Release();
        // The old runtime has to be gone by now, because its release reads this constant. The
        // pointer is null at the first Create, and in TearDown for a test that never calls Create,
        // so this call has to accept null.
        audio::mixer::ReleaseAudioMixerConstant(m_Constant, m_Allocator);
        m_Constant = WriteMixerConstant(description, m_Allocator);
        m_Runtime = AudioMixerRuntime::Create(*m_Constant, m_System, m_Allocator, startSnapshot, suspend);
        EXPECT_NE(m_Runtime, nullptr);
        return *m_Runtime;
    }
    void Release()
    {
        if (m_Runtime)
            AudioMixerRuntime::Release(m_Runtime, *m_Constant, m_System, m_Allocator);
        m_Runtime = nullptr;
    }
    // With the defaults no time passes, which still completes a transition of zero duration. A
    // threshold of 0 never suspends the master by level, since the level has to be below it.
    void Update(float deltaTime = 0.0f, float threshold = 0.0f) { AudioMixerRuntime::Update(*m_Constant, *m_Runtime, m_System, deltaTime, threshold); }
    const float* Current() const { return m_Runtime->parameters->currentValues; }
    bool Bypassed(uint32_t effect) const
    {
        // Asks the kit's DSP rather than the runtime, so a bypass that was decided but never sent
        // would show up.
        bool bypass = false;
        m_Runtime->effectInstances[effect].dsp->GetBypass(&bypass);
        return bypass;
    }
    bool HeadActive() const
    {
        // Group 0 is the master, and suspending a mixer means making the head DSP of that group
        // inactive.
        KitDSP* head = nullptr;
        m_Runtime->groupChannelGroups[0]->GetDSPHead(&head);
        bool active = false;
        head->GetActive(&active);
        return active;
    }
    // A looping mono voice of a constant level, paused until asked, in the group.
    KitChannel* PlayInto(KitChannelGroup* group, float level, bool paused = false)
    {
        // Four blocks of one channel, so the sample count is also the frame count handed to the
        // bank entry.
        std::vector<float> samples(kBlockFrames * 4, level);
        std::vector<uint8_t> payload(samples.size() * sizeof(float));
        std::memcpy(payload.data(), samples.data(), payload.size());
        std::vector<KitBankEntry> entries{{KitBankCodec::Float, 1, static_cast<uint32_t>(kRate), samples.size(), 0, 0}};
        // The kit is given a pointer into these bytes. When m_Bytes grows, the inner vectors are
        // moved and keep their heap storage, so the addresses of earlier banks stay valid.
        m_Bytes.push_back(KitWriteBank(entries, {payload}));
        KitCreateSoundInfo info;
        info.length = static_cast<uint32_t>(m_Bytes.back().size());
        KitSound* bank = nullptr;
        EXPECT_EQ(KitSound::Create(m_System, reinterpret_cast<const char*>(m_Bytes.back().data()), kKitModeOpenMemory | kKitModeLoopNormal, &info,
                                   &bank),
                  kKitOK);
        // Only the bank is kept for release; the sub-sound and the channel are not released by the
        // fixture.
        m_Banks.push_back(bank);
        KitSound* sound = nullptr;
        EXPECT_EQ(bank->GetSubSound(0, &sound), kKitOK);
        KitChannel* channel = nullptr;
        EXPECT_EQ(m_System->PlaySound(sound, group, paused, &channel), kKitOK);
        return channel;
    }

    audio::memory::HeapAllocator m_Allocator{kMemAudioData};
    AudioMixerConstant* m_Constant = nullptr;
    AudioMixerRuntime* m_Runtime = nullptr;
    std::vector<std::vector<uint8_t>> m_Bytes;
    std::vector<KitSound*> m_Banks;
};

// A send on Music into a receive on Master, and a lowpass with a wet level and its cutoff on Music.
MixerConstantDescription SendLowpassReceiveMixer()
{
    MixerConstantDescription mixer = TwoGroupMixer();
    // The two groups already take parameters 0 to 3, a volume and a pitch each, so these three
    // become 4, 5 and 6.
    const uint32_t sendLevel = AddParameter(mixer, 0.0f);
    const uint32_t lowpassWet = AddParameter(mixer, 0.0f);
    const uint32_t cutoff = AddParameter(mixer, 500.0f);
    // The third field is the index of the effect a send feeds: the send at 0 points to the receive
    // at 2, which sits in another group and comes later in the list. The fourth field is the wet
    // level's parameter, or kNoIndex for none.
    mixer.effects = {{kMixerEffectSend, 1, 2, sendLevel, false, {}, GUID(10, 0, 0, 0)},
                     {2, 1, kNoIndex, lowpassWet, false, {cutoff}, GUID(11, 0, 0, 0)},
                     {kMixerEffectReceive, 0, kNoIndex, kNoIndex, false, {}, GUID(12, 0, 0, 0)}};
    return mixer;
}

TEST_F(AudioMixerRuntimeTest, CreationBuildsTheGraphInItsOrderAndTheFirstUpdatePushesEveryParameter)
{
    // Recording has to start before Create, because building the graph and the first update both
    // happen inside it.
    Record();
    AudioMixerRuntime& runtime = Create(SendLowpassReceiveMixer(), 0, true);
    // The recorder writes numbers as text, so the expected gain goes through the same formatting.
    const std::string musicGain = KitCallNumber(DecibelToGain(-6.0f));
    const std::vector<std::string> expected = {
        "System.CreateChannelGroup MuteGroup", "ChannelGroup.SetMute MuteGroup 1", "System.GetSoftwareFormat",
        "System.CreateChannelGroup Master", "System.CreateChannelGroup Music",
        "ChannelGroup.AddGroup MuteGroup Master", "ChannelGroup.AddGroup Master Music",
        // The effects in order, each made bypassed and added to its group.
        "System.CreateDSP Send", "DSP.SetBypass Send 1", "ChannelGroup.AddDSP Music Send",
        "System.CreateDSPByType 2", "DSP.SetBypass Lowpass 1", "ChannelGroup.AddDSP Music Lowpass",
        "System.CreateDSP Receive", "DSP.SetBypass Receive 1", "ChannelGroup.AddDSP Master Receive",
        // The head faders after them.
        "System.CreateDSP VUFader", "DSP.SetBypass VUFader 1", "ChannelGroup.AddDSP Master VUFader",
        "System.CreateDSP VUFader", "DSP.SetBypass VUFader 1", "ChannelGroup.AddDSP Music VUFader",
        // The lowpass's dry path from its input (the send) to its output (Music's fader).
        "DSP.AddInput VUFader Send",
        "DSP.SetBypass Send 0", "DSP.SetBypass Lowpass 0", "DSP.SetBypass Receive 0", "DSP.SetBypass VUFader 0", "DSP.SetBypass VUFader 0",
        // The first update: every parameter, then the silent master suspends.
        "ChannelGroup.SetAudibilityFactor Master 1", "ChannelGroup.SetPitch Master 1",
        "ChannelGroup.SetAudibilityFactor Music " + musicGain, "ChannelGroup.SetPitch Music 1",
        "DSPConnection.SetMix Lowpass VUFader 1", "DSPConnection.SetMix Send VUFader 0", "DSP.SetParameter Lowpass 0 500",
        "DSP.SetActive VUFader 0",
    };
    // The whole list is compared, so order counts as well as content. Effects and faders are made
    // bypassed and are switched on only after the dry path is connected. The wet level of 0 dB is
    // a gain of 1, which leaves 0 for the dry mix from the send to the fader.
    EXPECT_EQ(m_Recorder.calls, expected);

    bool muted = false;
    runtime.muteGroup->GetMute(&muted);
    EXPECT_TRUE(muted);
    KitChannelGroup* parent = nullptr;
    runtime.groupChannelGroups[0]->GetParentGroup(&parent);
    EXPECT_EQ(parent, runtime.muteGroup) << "silent until routed";
    EXPECT_EQ(runtime.effectInstances[0].sideChainBuffer, runtime.effectInstances[2].sideChainBuffer) << "the send writes the receive's buffer";
    EXPECT_NE(runtime.effectInstances[2].sideChainBuffer, nullptr);
    EXPECT_FLOAT_EQ(runtime.headFaderStates[1].targetGain.load(), DecibelToGain(-6.0f));
    // The master is already suspended by the first update, and -1 is the countdown's value while
    // it is not armed.
    EXPECT_EQ(runtime.headFaderStates[0].suspendCountdown.load(), -1);
}

TEST_F(AudioMixerRuntimeTest, AGroupWithAnEmbeddedFaderAppliesItsVolumeThereAndHasNoHeadFader)
{
    MixerConstantDescription mixer = TwoGroupMixer();
    // The embedded fader sits in group 1, Music, whose volume parameter is at -6 dB.
    mixer.effects = {{kMixerEffectEmbeddedFader, 1, kNoIndex, kNoIndex, false, {}, GUID(10, 0, 0, 0)}};
    AudioMixerRuntime& runtime = Create(mixer);
    EXPECT_NE(runtime.headFaderDSPs[0], nullptr) << "the master has its head fader in any case";
    EXPECT_EQ(runtime.headFaderDSPs[1], nullptr);
    EXPECT_FLOAT_EQ(runtime.embeddedFaderStates[1].targetGain.load(), DecibelToGain(-6.0f));
    // The head state of the group still exists without a head fader DSP, but it must not carry the
    // apply flag, or the -6 dB could be applied in two places.
    EXPECT_EQ(runtime.headFaderStates[1].flags.load() & kFaderApplyGain, 0u);
}

TEST_F(AudioMixerRuntimeTest, TransitionsReachTheirTargetsAndExposedValuesOverrideUntilCleared)
{
    MixerConstantDescription mixer = TwoGroupMixer();
    const uint32_t stepped = AddParameter(mixer, 1.0f);
    const uint32_t unknownType = AddParameter(mixer, 2.0f);
    const uint32_t unchanged = AddParameter(mixer, 3.0f);
    // The seven values belong to parameters 0 to 6: four for the groups and the three just added.
    // The pairs choose a curve by parameter, here 5 for the step at the end and 9 for a type that
    // names no curve. The cutoff is added afterwards and takes index 7.
    mixer.snapshots.push_back({"Quiet", {-10.0f, 1.0f, -20.0f, 1.0f, 5.0f, 7.0f, 3.0f}, {{stepped, 5}, {unknownType, 9}, {unchanged, 9}}, GUID(4, 0, 0, 0)});
    // An exposed name maps to a parameter index; parameter 2 is the Music group's volume in
    // decibels.
    mixer.exposed = {{"MusicVolume", 2}};
    const uint32_t cutoff = AddParameter(mixer, 800.0f);
    mixer.effects = {{2, 1, kNoIndex, kNoIndex, false, {cutoff}, GUID(10, 0, 0, 0)}};
    AudioMixerRuntime& runtime = Create(mixer);

    // The transition only sets the target. Nothing is evaluated or pushed until the Update after
    // it.
    AudioMixerRuntime::TransitionToSnapshot(runtime, AudioMixerRuntime::FindSnapshot(*m_Constant, "Quiet"), 0.0f);
    Update();
    EXPECT_EQ(Current()[0], -10.0f);
    EXPECT_EQ(Current()[2], -20.0f);
    EXPECT_EQ(Current()[stepped], 5.0f) << "a step at the end is at its target at progress 1";
    EXPECT_EQ(Current()[unknownType], 0.0f) << "a type above 5 where start and target differ";
    EXPECT_EQ(Current()[unchanged], 3.0f) << "equal start and target keep the target whatever the type";

    // An exposed value wins after the transition; cleared, the evaluated value returns; both reach the kit.
    const int32_t exposed = AudioMixerRuntime::FindExposedParameter(*m_Constant, "MusicVolume");
    ASSERT_EQ(exposed, 0);
    // Names are matched with their case, and a name that is not found gives -1, so the result has
    // to be checked before it is cast to an unsigned index.
    EXPECT_EQ(AudioMixerRuntime::FindExposedParameter(*m_Constant, "musicvolume"), -1);
    // Started after the move to Quiet, so the log holds only what the override and its clearing
    // send.
    Record();
    // The exposed value is in the parameter's own unit: 0 dB here, which reaches the fader as a
    // gain of 1.
    AudioMixerRuntime::SetExposedValue(runtime, static_cast<uint32_t>(exposed), 0.0f);
    Update();
    EXPECT_EQ(Current()[2], 0.0f);
    EXPECT_EQ(runtime.headFaderStates[1].targetGain.load(), 1.0f);
    AudioMixerRuntime::ClearExposedValue(runtime, static_cast<uint32_t>(exposed));
    Update();
    EXPECT_EQ(Current()[2], -20.0f);
    EXPECT_FLOAT_EQ(runtime.headFaderStates[1].targetGain.load(), DecibelToGain(-20.0f));
    EXPECT_EQ(m_Recorder.Matching("ChannelGroup.SetAudibilityFactor Music"),
              (std::vector<std::string>{"ChannelGroup.SetAudibilityFactor Music 1",
                                        "ChannelGroup.SetAudibilityFactor Music " + KitCallNumber(DecibelToGain(-20.0f))}));
    EXPECT_EQ(m_Recorder.Count("DSP.SetParameter"), 0u) << "only what changed is pushed";

    // Half way through a linear transition back; a call for the current snapshot changes only the duration.
    AudioMixerRuntime::TransitionToSnapshot(runtime, 0, 2.0f);
    Update(1.0f);
    EXPECT_FLOAT_EQ(Current()[0], -5.0f);
    AudioMixerRuntime::TransitionToSnapshot(runtime, 0, 4.0f);
    // The start of -10 is kept as well as the progress: -10 + 10 * 0.75 = -2.5. Starting again
    // from the current -5 with a quarter of the way done would give -3.75.
    Update(1.0f);
    EXPECT_FLOAT_EQ(Current()[0], -2.5f) << "progress 0.5 + 1/4";
    AudioMixerRuntime::TransitionToSnapshot(runtime, 7, 0.0f);
    Update(1.0f);
    EXPECT_EQ(Current()[0], 0.0f) << "an unknown snapshot keeps the target and only ends the transition";
}

TEST_F(AudioMixerRuntimeTest, TheBypassRuleBypassesSilentKitEffectsAndSendsButNeverTheMixersOwnEffects)
{
    struct Case
    {
        const char* name;
        int32_t type;
        float wetDecibels;
        bool ownBypass;
        bool groupBypass;
        bool bypassed;
    };
    // Taken together, the cases give three rules. A kit effect is bypassed by a silent wet level,
    // by its own flag or by its group's flag. A send looks only at its wet level and ignores its
    // own flag. The mixer's other effects tried here stay on whatever the level and flags say.
    const Case cases[] = {
        {"a kit effect at -80 dB", 2, -80.0f, false, false, true},
        {"a kit effect at 0 dB", 2, 0.0f, false, false, false},
        {"a kit effect of its own bypass", 2, 0.0f, true, false, true},
        {"a kit effect in a bypassed group", 2, 0.0f, false, true, true},
        {"a send at 0 gain", kMixerEffectSend, -80.0f, false, false, true},
        {"a bypassed send at full level", kMixerEffectSend, 0.0f, true, false, false},
        {"a duck volume at -80 dB and bypassed", kMixerEffectDuckVolume, -80.0f, true, false, false},
        {"a receive bypassed", kMixerEffectReceive, -80.0f, true, true, false},
        {"an embedded fader bypassed", kMixerEffectEmbeddedFader, -80.0f, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MixerConstantDescription mixer = TwoGroupMixer();
        mixer.groups[1].bypassEffects = c.groupBypass;
        const uint32_t wet = AddParameter(mixer, c.wetDecibels);
        // The receive at index 0 gives the send case a valid target, and without one the send
        // would not be built at all. The effect under test is therefore at index 1 in every case.
        mixer.effects = {{kMixerEffectReceive, 0, kNoIndex, kNoIndex, false, {}, GUID(9, 0, 0, 0)},
                         {c.type, 1, c.type == kMixerEffectSend ? 0u : kNoIndex, wet, c.ownBypass, {}, GUID(10, 0, 0, 0)}};
        AudioMixerRuntime& runtime = Create(mixer);
        ASSERT_NE(runtime.effectInstances[1].dsp, nullptr);
        // No Update is needed before this, since the first update inside Create has already
        // applied the rule.
        EXPECT_EQ(Bypassed(1), c.bypassed);
        // Applies the rule again without evaluating parameters, so it has to rely on the wet gain
        // remembered from the last push.
        AudioMixerRuntime::ApplyEffectBypass(*m_Constant, runtime);
        EXPECT_EQ(Bypassed(1), c.bypassed) << "the same rule with the stored wet gain";
    }
}

TEST_F(AudioMixerRuntimeTest, DryPathsTakeTheRestOfTheWetLevelScaledByThePreviousEffectsWetGainInDecibels)
{
    MixerConstantDescription mixer = TwoGroupMixer();
    const uint32_t firstWet = AddParameter(mixer, -6.0f);
    const uint32_t secondWet = AddParameter(mixer, -12.0f);
    // The effects run in list order within the group, so effect 0 is the previous effect of effect
    // 1.
    mixer.effects = {{1, 1, kNoIndex, firstWet, false, {}, GUID(10, 0, 0, 0)}, {2, 1, kNoIndex, secondWet, false, {}, GUID(11, 0, 0, 0)}};
    AudioMixerRuntime& runtime = Create(mixer);
    const float first = DecibelToGain(-6.0f), second = DecibelToGain(-12.0f);
    float mix = 0.0f;
    runtime.effectInstances[0].wetConnection->GetMix(&mix);
    EXPECT_FLOAT_EQ(mix, first);
    runtime.effectInstances[0].dryConnection->GetMix(&mix);
    EXPECT_FLOAT_EQ(mix, 1.0f - first);
    runtime.effectInstances[1].wetConnection->GetMix(&mix);
    EXPECT_FLOAT_EQ(mix, second);
    runtime.effectInstances[1].dryConnection->GetMix(&mix);
    // In numbers: the first gain is about 0.501 and the second about 0.251. Reading 0.501 as
    // decibels gives a factor of about 1.059, so the dry mix is about 0.749 * 1.059 = 0.793.
    EXPECT_FLOAT_EQ(mix, (1.0f - second) * DecibelToGain(first)) << "the first's linear gain read as decibels";

    // Through the kit: a constant level on Music passes the mixer (effect 0 at -6 dB wet, 1 - that dry; effect 1 likewise).
    KitChannelGroup* master = nullptr;
    m_System->GetMasterChannelGroup(&master);
    // Until this call the mixer hangs below its own mute group, and the block read further down
    // would be silent.
    AudioMixerRuntime::ConnectOutput(runtime, master);
    PlayInto(runtime.groupChannelGroups[1], 0.25f);
    // This block is thrown away because the Music fader is still ramping during it; the next one
    // holds a steady level.
    Mix();
    const std::vector<float> block = Mix();
    // Both effects are taken to pass a constant level unchanged, so wet and dry of the first add
    // up to the full 0.25.
    const float afterFirst = 0.25f * (first + (1.0f - first));
    // About 0.501 * 0.25 * (0.251 + 0.793) = 0.131. The sum in brackets is above 1 because of the
    // factor on the second dry path.
    const float expected = DecibelToGain(-6.0f) * (afterFirst * second + afterFirst * (1.0f - second) * DecibelToGain(first));
    EXPECT_NEAR(block[0], expected, 1e-5f) << "the second block, after the Music fader's ramp to -6 dB";
}

TEST_F(AudioMixerRuntimeTest, AMutedGroupAnswersWithTheMuteGroupAndAnUnknownGUIDWithNull)
{
    AudioMixerRuntime& runtime = Create(TwoGroupMixer());
    // GUID 1 belongs to the master and GUID 2 to Music, at indices 0 and 1.
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(*m_Constant, runtime, GUID(2, 0, 0, 0)), runtime.groupChannelGroups[1]);
    // Muting changes which group a lookup hands out, so a voice started afterwards would be routed
    // to the mute group. The master's own answer stays as it was.
    AudioMixerRuntime::SetMuteState(*m_Constant, runtime, 1, true);
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(*m_Constant, runtime, GUID(2, 0, 0, 0)), runtime.muteGroup);
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(*m_Constant, runtime, GUID(1, 0, 0, 0)), runtime.groupChannelGroups[0]);
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(*m_Constant, runtime, GUID(9, 9, 9, 9)), nullptr);
    EXPECT_EQ(AudioMixerRuntime::FindGroupIndex(*m_Constant, GUID(2, 0, 0, 0)), 1);
}

TEST_F(AudioMixerRuntimeTest, ASilentMasterSuspendsAVoiceResumesItAndTheCountdownReArmsOnlyWhileActive)
{
    AudioMixerRuntime& runtime = Create(TwoGroupMixer(), 0, true);
    EXPECT_FALSE(HeadActive()) << "suspended by the first update";
    // The voice goes into Music, not the master, so the update has to notice activity in a group
    // below the head.
    KitChannel* voice = PlayInto(runtime.groupChannelGroups[1], 0.5f);
    Update();
    EXPECT_TRUE(HeadActive()) << "a voice below the master";
    EXPECT_EQ(runtime.headFaderStates[0].suspendCountdown.load(), -1) << "the head was inactive: not re-armed";
    // It takes two updates to get here: the first finds the head inactive and only wakes it, the
    // second finds it active and arms the countdown.
    Update();
    EXPECT_EQ(runtime.headFaderStates[0].suspendCountdown.load(), kRate) << "re-armed to a second of samples";
    voice->Stop();
    // The threshold is far above any level the mix has, so only the running countdown can keep the
    // master awake in this update.
    Update(0.0f, 1e9f);
    EXPECT_TRUE(HeadActive()) << "the countdown runs first";
    // The countdown reaches 0 after a second of blocks; the next update suspends below the threshold.
    for (uint32_t mixed = 0; mixed < static_cast<uint32_t>(kRate); mixed += kBlockFrames)
        Mix();
    // The loop mixes whole blocks until at least kRate samples have passed, and the countdown ends
    // at 0, which is distinct from the -1 of a suspended master.
    EXPECT_EQ(runtime.headFaderStates[0].suspendCountdown.load(), 0);
    // The comparison is strict: even silence is not below a threshold of 0, so a finished
    // countdown alone does not suspend.
    Update(0.0f, 0.0f);
    EXPECT_TRUE(HeadActive()) << "the level is not below a threshold of 0";
    Update(0.0f, 1e9f);
    EXPECT_FALSE(HeadActive());
    EXPECT_EQ(runtime.headFaderStates[0].suspendCountdown.load(), -1);

    // Without suspend the master stays active.
    Create(TwoGroupMixer(), 0, false);
    EXPECT_TRUE(HeadActive());
}

TEST_F(AudioMixerRuntimeTest, MissingPluginsFailingKitTypesAndFailingCallsAreReportedAndTheRestIsBuilt)
{
    MixerConstantDescription mixer = TwoGroupMixer();
    // The plugin effect type is kMixerEffectPluginBase plus an index into this list, so the base
    // itself means Shimmer.
    mixer.plugins = {"Shimmer"};
    // Four different outcomes in one mixer: a plugin that cannot be found, a kit type the kit
    // refuses, a send with no target and an unlisted negative type. The first two are reported,
    // the third is skipped without a message and the last is built.
    mixer.effects = {{kMixerEffectPluginBase, 1, kNoIndex, kNoIndex, false, {}, GUID(10, 0, 0, 0)},
                     {500, 1, kNoIndex, kNoIndex, false, {}, GUID(11, 0, 0, 0)},
                     {kMixerEffectSend, 1, kNoIndex, kNoIndex, false, {}, GUID(12, 0, 0, 0)},
                     {-9, 0, kNoIndex, kNoIndex, false, {}, GUID(13, 0, 0, 0)}};
    ScopedLogCapture log;
    ScopedConsoleCapture console;
    AudioMixerRuntime& runtime = Create(mixer);
    // An assert, because the entries are read by index below. The three messages come from the
    // first two effects only.
    ASSERT_EQ(log.Count(), 3u);
    EXPECT_EQ(log.Entry(0).message,
              "Audio effect Shimmer could not be found. Check that the project contains the correct native audio plugin libraries and that the "
              "importer settings are set up correctly.");
    EXPECT_EQ(log.Entry(1).message, "Could not initialise internal audio effect");
    EXPECT_EQ(log.Entry(2).message, "AudioMixer: Instantiation of DSP effect of type 500 failed. The target platform does not seem to support it.\n");
    // The text is searched up to the word line, so the test does not depend on where in the source
    // the call stands.
    EXPECT_NE(console.Text().find("Kit error in Modules/Audio/Public/mixer/audiomixerruntime line "), std::string::npos) << console.Text();
    EXPECT_NE(console.Text().find(": code=The operation is not supported. (80)\n"), std::string::npos) << console.Text();
    EXPECT_EQ(runtime.effectInstances[2].dsp, nullptr) << "a send without a target is left out silently";
    ASSERT_NE(runtime.effectInstances[3].dsp, nullptr) << "another negative type is the kit's type 1";
    char name[32] = {};
    runtime.effectInstances[3].dsp->GetInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "Mixer");
    EXPECT_NE(runtime.headFaderDSPs[1], nullptr) << "the rest of the mixer is built";
}

TEST_F(AudioMixerRuntimeTest, FailingCallsPrintTheKitErrorExceptThePitchTheMixesAndNonFiniteParameterValues)
{
    MixerConstantDescription mixer = TwoGroupMixer();
    const uint32_t wet = AddParameter(mixer, -6.0f);
    const uint32_t cutoff = AddParameter(mixer, 400.0f);
    mixer.effects = {{2, 1, kNoIndex, wet, false, {cutoff}, GUID(10, 0, 0, 0)}};
    // Exposed index 0 is the lowpass cutoff and index 1 is parameter 3, the pitch of Music.
    mixer.exposed = {{"Cutoff", cutoff}, {"Pitch", 3}};
    AudioMixerRuntime& runtime = Create(mixer);
    Record();
    // Recording began after Create, so the graph was built and first pushed without these forced
    // failures.
    m_Recorder.failures = {{"ChannelGroup.SetPitch", kKitErrInvalidParam}, {"DSPConnection.SetMix", kKitErrInvalidHandle}};
    // This failure is not forced by the recorder: the kit itself turns the value down, and the
    // runtime is expected to stay quiet about it.
    AudioMixerRuntime::SetExposedValue(runtime, 0, std::numeric_limits<float>::quiet_NaN());
    AudioMixerRuntime::SetExposedValue(runtime, 1, 2.0f);
    AudioMixerConstant& constant = *m_Constant;
    // The runtime reads snapshot values from the constant at each update, so editing the current
    // snapshot changes the wet level without a transition and causes the mixes to be set.
    constant.snapshots[0].values[wet] = -12.0f;
    {
        ScopedConsoleCapture console;
        Update();
        EXPECT_EQ(console.Text(), "") << "unchecked calls and a value the kit finds not finite";
    }
    // Shows that the call was really made and failed, since an empty console alone would also fit
    // a call that never happened.
    EXPECT_EQ(m_Recorder.Count("ChannelGroup.SetPitch Music 2"), 1u);
    EXPECT_EQ(m_Recorder.Count("DSP.SetParameter Lowpass 0 nan"), 1u);
    // Replaces the earlier list, so pitch and mixes work again and only the audibility call fails.
    m_Recorder.failures = {{"ChannelGroup.SetAudibilityFactor", kKitErrMemory}};
    AudioMixerRuntime::SetExposedValue(runtime, 1, 1.0f);
    // Moves the volume of Music from -6 to -3 dB, because an unchanged volume would not be pushed
    // and the failing call would never be made.
    constant.snapshots[0].values[2] = -3.0f;
    ScopedConsoleCapture console;
    Update();
    EXPECT_EQ(console.Text().find("Kit error in Modules/Audio/Public/mixer/audiomixerruntime line "), 0u) << console.Text();
    EXPECT_NE(console.Text().find(": code=Not enough memory. (43)\n"), std::string::npos) << console.Text();
}

TEST_F(AudioMixerRuntimeTest, ReleaseGivesBackEveryKitObjectAndEveryBlock)
{
    KitChannelGroup* master = nullptr;
    m_System->GetMasterChannelGroup(&master);
    int32_t groupsBefore = 0;
    master->GetNumGroups(&groupsBefore);
    // Watches the label of the local allocator below, and starts before that allocator hands out
    // its first block.
    LabelAllocationWatch watch(kMemAudioData);
    {
        audio::memory::HeapAllocator allocator(kMemAudioData);
        AudioMixerConstant* constant = WriteMixerConstant(SendLowpassReceiveMixer(), allocator);
        // Start snapshot 5 is out of range on purpose; the mixer has one snapshot, so it becomes
        // 0.
        AudioMixerRuntime* runtime = AudioMixerRuntime::Create(*constant, m_System, allocator, 5, true);
        EXPECT_EQ(runtime->parameters->currentSnapshot, 0) << "the start snapshot is clamped to the snapshots there are";
        // Places the mixer below the kit's master group, so a group that was left behind could
        // show in the count taken at the end.
        AudioMixerRuntime::ConnectOutput(*runtime, master);
        Record();
        AudioMixerRuntime::Release(runtime, *constant, m_System, allocator);
        EXPECT_EQ(m_Recorder.Count("DSP.Release"), 5u) << "three effects and two head faders";
        EXPECT_EQ(m_Recorder.Count("ChannelGroup.Release"), 3u) << "two groups and the mute group";
        // The release has to finish with an update of the kit system, after the last object has
        // been given back.
        EXPECT_EQ(m_Recorder.calls.back(), "System.Update");
        // Comes after the runtime's release, which still reads the constant.
        ReleaseAudioMixerConstant(constant, allocator);
    }
    EXPECT_EQ(watch.Blocks(), 0);
    EXPECT_EQ(watch.Bytes(), 0);
    int32_t groupsAfter = 0;
    master->GetNumGroups(&groupsAfter);
    EXPECT_EQ(groupsAfter, groupsBefore);
}

TEST_F(AudioMixerRuntimeTest, AStoredBufferCountAboveTheEffectsThatReadOneMakesOnlyTheirBuffers)
{
    MixerConstantDescription mixer = TwoGroupMixer();
    mixer.effects = {{kMixerEffectReceive, 0, kNoIndex, kNoIndex, false, {}, GUID(10, 0, 0, 0)}};
    // The stored count is the largest signed 32-bit number. Reserving a buffer for each would be
    // hopeless, so the effects that use one decide how many are made, here a single receive.
    mixer.sideChainBuffers = 0x7FFFFFFF;
    // Create allocates the constant under the same label, so the limit below covers the constant
    // and the runtime together.
    LabelAllocationWatch watch(kMemAudioData);
    AudioMixerRuntime& runtime = Create(mixer);
    EXPECT_NE(runtime.effectInstances[0].sideChainBuffer, nullptr);
    // One buffer of a block on two channels, beside the runtime's other arrays.
    EXPECT_LT(watch.Bytes(), static_cast<int64_t>(64 * 1024));
}
} // namespace AudioMixerRuntimeTests
