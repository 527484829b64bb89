// The fader's ramp, skip and countdown, the send's ramped contribution, the
// receive's sum with the host clearing its buffer, and the definitions.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/mixer/MixerEffects.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

namespace MixerEffectsTests
{
using namespace audio::mixer;

// The data pointer is untyped, so it must be what the Process under test expects: a
// MixerFaderState for the fader, a MixerEffectInstance for send and receive.
AudioEffectState StateFor(void* data, float* sideChain = nullptr)
{
    AudioEffectState state{};
    state.effectData = data;
    state.sideChainBuffer = sideChain;
    state.sampleRate = 48000;
    return state;
}

std::vector<float> RunFader(MixerFaderState& fader, std::vector<float> in, int32_t channels)
{
    AudioEffectState state = StateFor(&fader);
    // Filled with -9, a value no test expects, so a sample that Process fails to write shows up.
    std::vector<float> out(in.size(), -9.0f);
    // The vector counts samples and Process wants frames: 8 samples in 2 channels are 4 frames.
    MixerFader::Process(&state, in.data(), out.data(), static_cast<uint32_t>(in.size() / channels), channels, channels);
    return out;
}

TEST(MixerFader, RampsToItsTargetOverOneBlock)
{
    MixerFaderState fader;
    fader.flags = kFaderApplyGain;
    fader.currentGain = 1.0f;
    fader.targetGain = 0.5f;
    // The gain falls by 0.5 / 4 = 0.125 a frame and both channels of a frame share it. The last
    // frame gets 0.625; the target 0.5 is stored for the next block to begin from.
    EXPECT_EQ(RunFader(fader, std::vector<float>(8, 1.0f), 2), (std::vector<float>{1, 1, 0.875f, 0.875f, 0.75f, 0.75f, 0.625f, 0.625f}));
    EXPECT_EQ(fader.currentGain.load(), 0.5f);
}

TEST(MixerFader, ATargetWithinAThousandthOfOnePassesTheBlockAndThenRampsFromOne)
{
    MixerFaderState fader;
    fader.flags = kFaderApplyGain;
    fader.currentGain = 0.3f;
    // 0.0005 away from one counts as one: the block passes unscaled, although the current gain of
    // 0.3 would otherwise call for a ramp.
    fader.targetGain = 1.0005f;
    const std::vector<float> in = {0.25f, -0.5f, 0.75f, 1.0f};
    EXPECT_EQ(RunFader(fader, in, 1), in);
    EXPECT_EQ(fader.currentGain.load(), 1.0f);
    fader.targetGain = 0.5f;
    // Starts at exactly 1, the gain stored by the block before, not at 1.0005 or 0.3.
    EXPECT_EQ(RunFader(fader, std::vector<float>(4, 1.0f), 1), (std::vector<float>{1.0f, 0.875f, 0.75f, 0.625f}));
    EXPECT_EQ(fader.currentGain.load(), 0.5f);
}

TEST(MixerFader, WithoutApplyGainPassesTheBlockWhateverItsTarget)
{
    MixerFaderState fader;
    fader.currentGain = 0.1f;
    fader.targetGain = 0.2f;
    const std::vector<float> in = {0.25f, -0.5f, 0.75f, 1.0f};
    EXPECT_EQ(RunFader(fader, in, 2), in);
    // The current gain does not move towards the target either, as no ramp has run.
    EXPECT_EQ(fader.currentGain.load(), 0.1f);
}

TEST(MixerFader, TheCountdownRunsDownOnlyWhileArmedAndTheLevelFollowsThePeaks)
{
    const struct
    {
        int32_t before;
        // A block of 512 frames takes 1000 down to 488 and stops 100 at 0 instead of going below.
        // The -1 means not armed and stays.
        int32_t after;
    } cases[] = {{-1, -1}, {0, 0}, {100, 0}, {1000, 488}};
    for (const auto& c : cases)
    {
        MixerFaderState fader;
        fader.flags = kFaderSuspendLevel;
        fader.levelCoefficient = 1.0f;
        fader.suspendCountdown = c.before;
        std::vector<float> in(512 * 2, 0.0f);
        // The second channel of the last frame, and negative: the level must look at every channel
        // and ignore the sign, giving 0.5 squared, 0.25.
        in[511 * 2 + 1] = -0.5f;
        RunFader(fader, in, 2);
        EXPECT_EQ(fader.suspendCountdown.load(), c.after) << c.before;
        // With coefficient 1 the level is the last frame's squared peak.
        EXPECT_NEAR(fader.suspendLevel.load(), 0.25f, 1e-6f);
    }
}

TEST(MixerFader, TheLevelDetectorCoversItsStepInThreeTenthsOfASecond)
{
    MixerFaderState fader;
    fader.InitLevelDetector(48000.0f);
    // Three tenths of a second at 48000 Hz are 14400 frames. Closing this fraction of the gap at
    // each of them covers about 98.7 percent of a step.
    EXPECT_NEAR(fader.levelCoefficient, 0.00030388925f, 1e-7f);
}

TEST(MixerSend, RampsItsContributionFromWetOneToZeroOverOneBlockAndPassesItsInput)
{
    MixerEffectInstance instance;
    instance.sendGain = 1.0f;
    instance.wetGain = 0.0f;
    std::vector<float> sideChain(4, 0.5f);
    AudioEffectState state = StateFor(&instance, sideChain.data());
    std::vector<float> in = {1.0f, 1.0f, 2.0f, 2.0f};
    std::vector<float> out(4, 0.0f);
    MixerSend::Process(&state, in.data(), out.data(), 2, 2, 2);
    EXPECT_EQ(out, in);
    // The gain steps per sample and not per frame: 1, 0.75, 0.5, 0.25. Added to the 0.5 already
    // there, the inputs 1, 1, 2, 2 give 1.5, 1.25, 1.5 and 1.
    EXPECT_EQ(sideChain, (std::vector<float>{1.5f, 1.25f, 1.5f, 1.0f}));
    EXPECT_EQ(instance.sendGain.load(), 0.0f);
    // The send gain has reached 0, so a second block adds nothing, while the input still passes
    // through.
    MixerSend::Process(&state, in.data(), out.data(), 2, 2, 2);
    EXPECT_EQ(sideChain, (std::vector<float>{1.5f, 1.25f, 1.5f, 1.0f}));
    EXPECT_EQ(out, in);
}

TEST(MixerReceive, AddsItsSideChainBuffer)
{
    std::vector<float> sideChain = {0.5f, -1.0f};
    MixerEffectInstance instance;
    AudioEffectState state = StateFor(&instance, sideChain.data());
    std::vector<float> in = {1.0f, 1.0f};
    std::vector<float> out(2, 0.0f);
    MixerReceive::Process(&state, in.data(), out.data(), 1, 2, 2);
    // 1 + 0.5 and 1 - 1. Clearing the buffer afterwards is left to the host, as the last test
    // shows.
    EXPECT_EQ(out, (std::vector<float>{1.5f, 0.0f}));
}

TEST(MixerEffectDefinitions, NameTheirProcessAndOnlyTheReceiveReadsASideChain)
{
    const struct
    {
        const AudioEffectDefinition& definition;
        const char* name;
        uint32_t flags;
        AudioEffectProcessCallback process;
    } cases[] = {
        {GetVUFaderDefinition(), "VUFader", 0, MixerFader::Process},
        {GetEmbeddedFaderDefinition(), "EmbeddedFader", 0, MixerFader::Process},
        {GetSendDefinition(), "Send", 0, MixerSend::Process},
        {GetReceiveDefinition(), "Receive", kAudioEffectFlagSideChainTarget, MixerReceive::Process},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.definition.name, c.name);
        // Pins the sizes of both structures, so that a change to their layout does not go
        // unnoticed.
        EXPECT_EQ(c.definition.structSize, 136u);
        EXPECT_EQ(c.definition.paramStructSize, 64u);
        EXPECT_EQ(c.definition.numParameters, 0u);
        EXPECT_EQ(c.definition.flags, c.flags) << c.name;
        EXPECT_EQ(c.definition.process, c.process) << c.name;
    }
}

class MixerReceiveHostTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        Awake();
        // A fatal failure in SetUp makes gtest skip the test body, which uses the system without
        // checking it.
        ASSERT_NE(Manager().GetKitSystem(), nullptr);
    }
};

TEST_F(MixerReceiveHostTest, TheHostClearsTheReceiveBufferAfterItsBlock)
{
    AudioEffectInternal effect(GetReceiveDefinition());
    MixerEffectInstance instance;
    // As long as the output block, so the buffer has room for whatever length the system mixes.
    std::vector<float> sideChain(8192 * 2, 0.0f);
    KitSystem* system = Manager().GetKitSystem();
    KitDSP* dsp = effect.CreateDSP(system, &instance, sideChain.data(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    ASSERT_EQ(Manager().GetChannelGroup_FX_UseVolume()->AddDSP(dsp, nullptr), kKitOK);
    std::vector<float> block(8192 * 2);
    system->MixBlock(block.data());
    // Written between two blocks, so the zero found afterwards can only come from the second one.
    sideChain[0] = 3.0f;
    system->MixBlock(block.data());
    EXPECT_EQ(sideChain[0], 0.0f);
    // Released while the effect, the instance and the buffer it was made with are still alive.
    dsp->Release();
}
} // namespace MixerEffectsTests
