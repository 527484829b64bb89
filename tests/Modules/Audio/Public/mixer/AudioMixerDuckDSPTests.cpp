// The ducking compressor: its gain curve below, inside and above the knee,
// the detector's attack and release, the parameter and buffer callbacks and
// its seven parameter records.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioMixerDuckDSP.h"
#include <cstring>
#include "Modules/Audio/Public/AudioEffectInternal.h"

namespace AudioMixerDuckDSPTests
{
using namespace audio::mixer;

// Starts each test from settings that are easy to calculate with: threshold 0 dB, so a level of 1
// sits right on it, ratio 2, no attack or release time, no make-up gain, a hard knee, and
// detection from the side chain alone.
class DuckVolumeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before Create, so the sample rate is known when the instance and its parameters are
        // set up.
        m_State.sampleRate = 48000;
        ASSERT_EQ(DuckVolume::Create(&m_State), 0);
        ASSERT_NE(m_State.effectData, nullptr);
        // threshold, ratio, attack, release, make-up, knee, side-chain mix
        const float parameters[kDuckVolumeParameterCount] = {0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        for (int32_t i = 0; i < kDuckVolumeParameterCount; ++i)
            DuckVolume::SetFloatParameter(&m_State, i, parameters[i]);
    }
    void TearDown() override
    {
        DuckVolume::Release(&m_State);
        EXPECT_EQ(m_State.effectData, nullptr);
    }
    // The reference is good until the instance is released; after a Release and SetUp it has to be
    // fetched again.
    DuckVolumeState& Duck() { return *static_cast<DuckVolumeState*>(m_State.effectData); }
    // Runs frames of one channel whose input and side chain hold constant values; answers the output.
    std::vector<float> Run(uint32_t frames, float input, float sideChain)
    {
        std::vector<float> in(frames, input);
        std::vector<float> chain(frames, sideChain);
        std::vector<float> out(frames, 0.0f);
        m_State.sideChainBuffer = chain.data();
        DuckVolume::Process(&m_State, in.data(), out.data(), frames, 1, 1);
        // The chain vector dies with this call, so the state must not keep a pointer to it. The
        // envelope and gain do carry over from one Run to the next.
        m_State.sideChainBuffer = nullptr;
        return out;
    }
    AudioEffectState m_State{};
};

// The make-up gain of 6 dB is a factor of 10^0.3, about 1.995. Frame 0 has an eighth of it, about
// 0.249, and frame 7 has all of it, so the gain climbs from zero over eight frames.
TEST_F(DuckVolumeTest, ASilentSideChainSettlesAtTheMakeUpFactorWithinEightFrames)
{
    DuckVolume::SetFloatParameter(&m_State, 4, 6.0f);
    const float makeUp = std::pow(10.0f, 6.0f * 0.05f);
    const std::vector<float> out = Run(16, 1.0f, 0.0f);
    // Silence leaves the envelope at a tiny value instead of zero, which keeps its logarithm
    // finite.
    EXPECT_NEAR(Duck().envelope, 1e-11f, 1e-12f);
    EXPECT_NEAR(out[0], makeUp * 0.125f, 1e-6f);
    EXPECT_NEAR(out[7], makeUp, 1e-5f);
    EXPECT_NEAR(out[15], makeUp, 1e-5f);
}

// The level r is the square of the side-chain value, so 2 gives r = 4. With ratio 2 the gain is
// 4^-0.25, about 0.707: a signal 6 dB over the threshold comes out 3 dB over it. Inside the knee
// the exponent is -0.000625 * 100 = -0.0625, a gain of about 0.866.
TEST_F(DuckVolumeTest, TheGainCurveAboveAtAndInsideTheKnee)
{
    const struct
    {
        const char* what;
        float ratio;
        float knee;
        float sideChain;
        float expectedGain;
    } cases[] = {
        // Ratio 1: p = 0, so the make-up factor whatever the level.
        {"ratio 1 above the knee", 1.0f, 0.0f, 0.5f, 1.0f},
        // Knee 0 switches at the threshold: r = level below 1 is under it ...
        {"knee 0 below the threshold", 2.0f, 0.0f, 0.5f, 1.0f},
        // ... and r = 4 above it gives r^p = 4^-0.25.
        {"knee 0 above the threshold", 2.0f, 0.0f, 2.0f, std::pow(4.0f, -0.25f)},
        // Knee 10 dB, r = 1: y = 10, q = -0.25 * 0.025 / 10, gain 10^(q y^2).
        {"inside the knee", 2.0f, 10.0f, 1.0f, std::pow(10.0f, -0.25f * 0.025f / 10.0f * 100.0f)},
    };
    for (const auto& c : cases)
    {
        // A fresh instance for each case.
        DuckVolume::Release(&m_State);
        // Puts back all seven parameters, so a case changes only its own ratio and knee. The
        // instance is released first because Create puts a new one in effectData.
        SetUp();
        DuckVolume::SetFloatParameter(&m_State, 1, c.ratio);
        DuckVolume::SetFloatParameter(&m_State, 5, c.knee);
        // 32 frames are well past the eight that the gain needs to settle, so the last frame shows
        // the final gain.
        const std::vector<float> out = Run(32, 1.0f, c.sideChain);
        EXPECT_NEAR(out.back(), c.expectedGain, 1e-4f) << c.what;
    }
}

// The envelope holds the squared level: 0.5 gives 0.25 and 0.1 gives 0.01. With both times at zero
// a single frame is enough to get there, upwards as well as downwards.
TEST_F(DuckVolumeTest, AttackAndReleaseOfZeroFollowTheLevelEachFrame)
{
    Run(1, 0.0f, 0.5f);
    EXPECT_NEAR(Duck().envelope, 0.25f, 1e-7f);
    Run(1, 0.0f, 0.1f);
    EXPECT_NEAR(Duck().envelope, 0.01f, 1e-7f);
}

TEST_F(DuckVolumeTest, ASideChainMixOfZeroDetectsTheGroupsOwnInput)
{
    DuckVolume::SetFloatParameter(&m_State, 6, 0.0f);
    // The input of 0.5 squared is 0.25. Had the side chain been used, the envelope would be 4.
    Run(1, 0.5f, 2.0f);
    EXPECT_NEAR(Duck().envelope, 0.25f, 1e-7f);
}

TEST_F(DuckVolumeTest, ParameterSevenIsIgnoredAndTheBufferGivesLevelAndGainInDecibels)
{
    // A copy of the whole state, so the byte comparison below would show a write to a wrong field
    // too. 7 and -1 are the nearest indices outside the valid 0 to 6.
    const DuckVolumeState before = Duck();
    DuckVolume::SetFloatParameter(&m_State, 7, 5.0f);
    DuckVolume::SetFloatParameter(&m_State, -1, 5.0f);
    EXPECT_EQ(std::memcmp(&before, &Duck(), sizeof(before)), 0);
    Duck().envelope = 0.01f;
    Duck().gain = 0.5f;
    // The third element is a guard: two values are written, although the length passed is 1, and
    // nothing beyond them.
    float buffer[3] = {0.0f, 0.0f, 99.0f};
    EXPECT_EQ(DuckVolume::GetFloatBuffer(&m_State, "anything", buffer, 1), 0);
    // The two values convert differently. The envelope is a squared level, so 10 * log10(0.01) is
    // -20, while the gain is a plain factor, so 20 * log10(0.5) is about -6.02.
    EXPECT_NEAR(buffer[0], -20.0f, 1e-5f);
    EXPECT_NEAR(buffer[1], -6.0206f, 1e-4f);
    EXPECT_EQ(buffer[2], 99.0f);
}

// The order of the records is part of the contract, since a parameter is set by its index: the
// tests above rely on 1 being the ratio, 4 the make-up gain, 5 the knee and 6 the side-chain mix.
TEST(DuckVolumeDefinition, HasItsSevenParameterRecordsAndReadsASideChain)
{
    const AudioEffectDefinition& definition = GetDuckVolumeDefinition();
    EXPECT_STREQ(definition.name, "Duck Volume");
    // Compared for equality, so a further flag would fail the test as well.
    EXPECT_EQ(definition.flags, kAudioEffectFlagSideChainTarget);
    ASSERT_EQ(definition.numParameters, 7u);
    const struct
    {
        const char* name;
        const char* unit;
        float min, max, defaultValue, displayScale, displayExponent;
    } expected[] = {
        {"Threshold", "dB", -80, 0, -10, 1, 1},   {"Ratio", "%", 0.2f, 10, 2, 1, 1},      {"Attack Time", "s", 0, 10, 0.1f, 1, 3},
        {"Release Time", "s", 0, 10, 0.3f, 1, 3}, {"Make-up Gain", "dB", -80, 40, 0, 1, 1}, {"Knee", "dB", 0, 50, 10, 1, 1},
        {"Sidechain Mix", "%", 0, 1, 1, 100, 1},
    };
    // The mix is stored from 0 to 1 and has a display scale of 100, so its full value of 1 reads
    // as 100%.
    for (int i = 0; i < 7; ++i)
    {
        const AudioEffectParameterDefinition& p = definition.paramDefs[i];
        EXPECT_STREQ(p.name, expected[i].name);
        EXPECT_STREQ(p.unit, expected[i].unit);
        EXPECT_EQ(p.min, expected[i].min) << p.name;
        EXPECT_EQ(p.max, expected[i].max) << p.name;
        EXPECT_EQ(p.defaultValue, expected[i].defaultValue) << p.name;
        EXPECT_EQ(p.displayScale, expected[i].displayScale) << p.name;
        EXPECT_EQ(p.displayExponent, expected[i].displayExponent) << p.name;
    }
    EXPECT_STREQ(definition.paramDefs[6].description,
                 "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.");
}
} // namespace AudioMixerDuckDSPTests
