// The runtime's parameter values over the sample mixer: snapshot
// transitions and their curves, the first push of every parameter, exposed
// overrides and their clearing, and only changes marked for the kit.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioMixerParameters.h"
#include "tests/Modules/Audio/Public/mixer/MixerConstantTestSupport.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace AudioMixerParametersTests
{
using namespace audio::mixer;
using namespace MixerConstantTestSupport;

// Checks the mixer's parameter state on its own, with no kit behind it. The fixture reads the
// sample mixer into a constant, and a test creates a state over it, picks a snapshot or an exposed
// value, calls Advance to evaluate and reads the values and dirty flags. Marking the flags as
// applied between two steps isolates what the second step changed. The state comes from the
// holder's allocator, so it is released in TearDown, while the holder still lives.
class MixerParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Read(m_Holder, SampleMixerBytes().bytes);
        ASSERT_NE(m_Holder.constant, nullptr);
    }
    void TearDown() override { ReleaseMixerParameters(m_Parameters, m_Holder.allocator); }
    // The returned reference is dead after the next Create, which releases the state first. At the
    // first call the pointer is still null, so the release has to accept null.
    MixerParameterState& Create(int32_t startSnapshot)
    {
        ReleaseMixerParameters(m_Parameters, m_Holder.allocator);
        m_Parameters = CreateMixerParameters(*m_Holder.constant, m_Holder.allocator, startSnapshot);
        return *m_Parameters;
    }
    void Advance(float deltaTime) { AdvanceMixerParameters(*m_Holder.constant, *m_Parameters, deltaTime); }
    std::vector<float> Current() const { return std::vector<float>(m_Parameters->currentValues, m_Parameters->currentValues + m_Parameters->parameterCount); }
    std::vector<uint8_t> Dirty() const { return std::vector<uint8_t>(m_Parameters->dirty, m_Parameters->dirty + m_Parameters->parameterCount); }
    AudioMixerConstant& Constant() { return *m_Holder.constant; }

    ConstantHolder m_Holder;
    MixerParameterState* m_Parameters = nullptr;
};

TEST(MixerTransition, EachCurveAtAQuarterAndEveryKnownCurveReachesItsTarget)
{
    // From 1 to 5 the result is 1 + 4 * f(0.25): linear gives 1 + 1 = 2, squared 1 + 4 * 0.0625 =
    // 1.25, square root 1 + 4 * 0.5 = 3 and smoothstep 1 + 4 * 0.15625 = 1.625. Types 6 and 1000
    // name no curve and give 0, not the start value.
    const struct
    {
        uint32_t type;
        float atQuarter;
    } cases[] = {
        {kTransitionLinear, 2.0f}, {kTransitionSmoothstep, 1.0f + 4.0f * (3.0f / 16.0f - 2.0f / 64.0f)}, {kTransitionSquared, 1.25f},
        {kTransitionSquareRoot, 3.0f}, {kTransitionStepAtStart, 5.0f}, {kTransitionStepAtEnd, 1.0f}, {6, 0.0f}, {1000, 0.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(EvaluateTransition(c.type, 1.0f, 5.0f, 0.25f), c.atQuarter) << c.type;
        EXPECT_EQ(EvaluateTransition(c.type, 1.0f, 5.0f, 1.0f), c.type <= kTransitionStepAtEnd ? 5.0f : 0.0f) << c.type;
        // Equal start and target are decided before the type, so even 6 and 1000 return 2 here.
        EXPECT_EQ(EvaluateTransition(c.type, 2.0f, 2.0f, 0.5f), 2.0f) << c.type;
    }
    EXPECT_EQ(EvaluateTransition(kTransitionStepAtStart, 1.0f, 5.0f, 0.0f), 1.0f);
}

TEST_F(MixerParametersTest, TheFirstUpdatePushesEveryParameterAndLaterOnlyChanges)
{
    MixerParameterState& parameters = Create(0);
    Advance(0.0f);
    EXPECT_EQ(Current(), (std::vector<float>{0.0f, 1.0f, -6.0f, -80.0f}));
    EXPECT_EQ(Dirty(), (std::vector<uint8_t>{1, 1, 1, 1}));
    MarkMixerParametersApplied(parameters);
    Advance(0.1f);
    EXPECT_EQ(Dirty(), (std::vector<uint8_t>{0, 0, 0, 0}));
    TransitionMixerParameters(parameters, 1, 0.0f);
    Advance(0.0f);
    EXPECT_EQ(Current(), (std::vector<float>{-10.0f, 1.0f, -20.0f, 0.0f}));
    // Parameter 1 is 1 in both snapshots, so its flag stays 0 while the other three are marked.
    EXPECT_EQ(Dirty(), (std::vector<uint8_t>{1, 0, 1, 1}));
}

TEST_F(MixerParametersTest, ATransitionMovesOverItsDurationAndARepeatedSnapshotOnlyChangesTheDuration)
{
    MixerParameterState& parameters = Create(0);
    Advance(0.0f);
    TransitionMixerParameters(parameters, 1, 2.0f);
    Advance(0.5f);
    EXPECT_FLOAT_EQ(parameters.progress, 0.25f);
    EXPECT_FLOAT_EQ(Current()[0], -2.5f);
    // Progress is kept and only the rate changes: 0.5 of 2 seconds made 0.25, and 0.25 of 1 second
    // adds another 0.25.
    TransitionMixerParameters(parameters, 1, 1.0f);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(parameters.progress, 0.5f);
    TransitionMixerParameters(parameters, 7, 0.0f);
    Advance(0.0f);
    EXPECT_EQ(parameters.currentSnapshot, 1);
    EXPECT_EQ(Current(), (std::vector<float>{-10.0f, 1.0f, -20.0f, 0.0f}));
}

TEST_F(MixerParametersTest, AnUnknownListedCurveGivesZeroUnlessStartAndTargetAreEqual)
{
    Constant().snapshots[0].transitionTypes[0] = 9;
    // The state starts from snapshot 1, where parameter 2 is -20. A target of -6 differs from
    // that, so type 9 gives 0; a target of -20 equals it and is kept.
    for (const float target : {-6.0f, -20.0f})
    {
        Constant().snapshots[0].values[2] = target;
        MixerParameterState& parameters = Create(1);
        Advance(0.0f);
        TransitionMixerParameters(parameters, 0, 0.0f);
        Advance(0.0f);
        EXPECT_EQ(Current()[2], target == -20.0f ? -20.0f : 0.0f) << target;
        EXPECT_EQ(Current()[0], 0.0f);
    }
}

TEST_F(MixerParametersTest, TheStartSnapshotIsClampedAndStartsFromSnapshotZero)
{
    EXPECT_EQ(Create(-3).currentSnapshot, 0);
    EXPECT_EQ(Create(7).currentSnapshot, 1);
    Advance(0.0f);
    EXPECT_EQ(Current(), (std::vector<float>{-10.0f, 1.0f, -20.0f, 0.0f}));
}

TEST_F(MixerParametersTest, AnExposedValueOverridesAfterTheTransitionAndClearingRestoresTheEvaluatedOne)
{
    MixerParameterState& parameters = Create(0);
    Advance(0.0f);
    MarkMixerParametersApplied(parameters);
    SetMixerExposedValue(parameters, 0, 3.5f);
    // Exposed index 1 reaches no parameter: the flags below show only parameter 2, which index 0
    // overrides.
    SetMixerExposedValue(parameters, 1, 9.0f);
    Advance(0.0f);
    EXPECT_EQ(Current()[2], 3.5f);
    EXPECT_EQ(Dirty(), (std::vector<uint8_t>{0, 0, 1, 0}));
    MarkMixerParametersApplied(parameters);
    ClearMixerExposedValue(parameters, 0);
    Advance(0.0f);
    EXPECT_EQ(Current()[2], -6.0f);
    EXPECT_EQ(Dirty()[2], 1);
    SetMixerExposedValue(parameters, 0, 1.0f);
    ClearMixerExposedValues(parameters);
    Advance(0.0f);
    EXPECT_EQ(Current()[2], -6.0f);
}

TEST_F(MixerParametersTest, ReleaseFreesEveryBlock)
{
    LabelAllocationWatch watch(kMemAudio);
    ReleaseMixerParameters(CreateMixerParameters(Constant(), m_Holder.allocator, 0), m_Holder.allocator);
    EXPECT_EQ(watch.Blocks(), 0);
}
} // namespace AudioMixerParametersTests
