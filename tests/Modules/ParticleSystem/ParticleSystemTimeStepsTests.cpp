// How an update cuts owed time into steps: the step length, the backlog
// caps, the start delay and the cycle time each step moves on.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemTimeSteps.h"

namespace ParticleSystemTimeStepsTests
{
// Feeds owed time to the particle time stepper and checks how it is cut up. Each fixture run
// writes the owed seconds into a shared state and calls the update, which calls back into a target
// that logs simulated steps, emission intervals and end reports; the assertions then read those
// logs and the state. The state lives for the whole test, so cycle time carries over from one run
// to the next, while the owed time is overwritten. The step length is passed in by hand, and its
// own computation is tested separately against a fake clock.
class StepClock : public ParticleSystemTimeSource
{
public:
    bool playing = true;
    bool IsWorldPlaying() const override { return playing; }
    float FixedDeltaTime() const override { return 0.015f; }
    float MaximumParticleDeltaTime() const override { return 0.03f; }
};

struct Emission
{
    float from, to, e;
};

class RecordingTarget : public ParticleStepTarget
{
public:
    std::vector<float> steps;
    std::vector<Emission> emissions;
    // Sampled inside SimulateStep, so a value shows whether the cycle time had already moved on
    // when the step was simulated.
    std::vector<float> cycleTimes; // t after each step
    int32_t ends = 0;
    const ParticleSystemState* state = nullptr;

    void SimulateStep(float s) override
    {
        steps.push_back(s);
        cycleTimes.push_back(state->t);
    }
    void EmitStep(float from, float to, float e, float) override { emissions.push_back({from, to, e}); }
    void ReachedEnd() override { ++ends; }
};

class ParticleTimeStepsTest : public ::testing::Test
{
protected:
    void Run(float owed, float step, uint32_t flags = 0)
    {
        // Set on each run because tests replace the target with a fresh RecordingTarget, whose
        // state pointer is null and would be dereferenced in SimulateStep.
        target.state = &state;
        state.accumulatedDt = owed;
        UpdateParticleTimeSteps(state, settings, flags, true, step, target);
    }
    ParticleSystemReadOnlyState settings{kMemTempAlloc};
    ParticleSystemState state{kMemTempAlloc};
    RecordingTarget target;
};

TEST(ParticleStepDelta, FixedOrCutIntoEqualStepsNoLongerThanTheMaximum)
{
    StepClock clock;
    EXPECT_EQ(ComputeParticleStepDelta(clock, true, 0.1f), 0.015f);
    clock.playing = false;
    EXPECT_EQ(ComputeParticleStepDelta(clock, true, 0.1f), 0.02f);
    // 0.1 / 0.03 is about 3.33, which rounds up to 4 steps of 0.025 s.
    EXPECT_FLOAT_EQ(ComputeParticleStepDelta(clock, false, 0.1f), 0.025f);
    EXPECT_EQ(ComputeParticleStepDelta(clock, false, 0.02f), 0.02f);
    EXPECT_EQ(ComputeParticleStepDelta(clock, false, 0.0f), 0.0f);
}

TEST_F(ParticleTimeStepsTest, ADeltaOfTwoAndAHalfMaximumsTakesFourEqualSteps)
{
    Run(0.1f, 0.1f / 4.0f);
    ASSERT_EQ(target.steps.size(), 4u);
    for (const float s : target.steps)
        EXPECT_FLOAT_EQ(s, 0.025f);
    EXPECT_NEAR(state.t, 0.1f, 1e-6f);
}

TEST_F(ParticleTimeStepsTest, NothingOwedSimulatesNothing)
{
    Run(0.0f, 0.03f);
    // A zero delta gives a zero step length, so this pair has to return without dividing by it or
    // looping on it.
    Run(0.0f, 0.0f);
    EXPECT_TRUE(target.steps.empty());
    EXPECT_TRUE(target.emissions.empty());
}

TEST_F(ParticleTimeStepsTest, ABacklogIsCaughtUpInCoarseStepsUnlessCapsAreOff)
{
    // 12 s owed on a looping 5 s system: 1 s steps until 5 s are left.
    Run(12.0f, 0.03f);
    size_t coarse = 0;
    while (coarse < target.steps.size() && target.steps[coarse] == 1.0f)
        ++coarse;
    // 12 - 7 x 1 = 5, so the seventh coarse step reaches the limit and fine steps take the rest.
    EXPECT_EQ(coarse, 7u);
    for (size_t i = coarse; i < target.steps.size(); ++i)
        EXPECT_LE(target.steps[i], 0.03f) << i;

    // 7 s owed: 0.2 s steps down to 5 s.
    target = RecordingTarget();
    Run(7.0f, 0.03f);
    coarse = 0;
    while (coarse < target.steps.size() && target.steps[coarse] == 0.2f)
        ++coarse;
    // (7 - 5) / 0.2 = 10 steps; an eleventh is accepted because 0.2 has no exact float form.
    EXPECT_GE(coarse, 10u);
    EXPECT_LE(coarse, 11u) << "float sums may leave 5 s a hair above";
    EXPECT_LE(target.steps[coarse], 0.03f);

    target = RecordingTarget();
    Run(7.0f, 0.03f, kParticleUpdateNoBacklogCaps);
    for (const float s : target.steps)
        EXPECT_LE(s, 0.03f);
}

TEST_F(ParticleTimeStepsTest, AStepOfAWholeCycleEmitsTheFullCycle)
{
    Run(5.0f, 5.0f, kParticleUpdateNoBacklogCaps);
    ASSERT_EQ(target.emissions.size(), 1u);
    // A 5 s step on a 5 s cycle brings the cycle time back to where it began, where plain from and
    // to values would coincide. The expected from therefore lies a hair above zero.
    EXPECT_EQ(target.emissions[0].from, 0.000001f);
    EXPECT_EQ(state.numLoops, 1u);
}

TEST_F(ParticleTimeStepsTest, AStartDelayHoldsTimeAndEmissionThenAOneShotEnds)
{
    settings.looping = false;
    settings.lengthInSec = 1.0f;
    state.startDelayLeft = 2.0f;
    Run(3.5f, 0.125f);
    // 3.5 / 0.125 = 28 steps: 16 use up the 2 s delay and 12 run the system. 0.125 is exact in
    // binary, which is what lets the times below be compared with EXPECT_EQ.
    ASSERT_EQ(target.steps.size(), 28u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(target.cycleTimes[i], 0.0f) << "step " << i << " is inside the delay";
    EXPECT_EQ(target.cycleTimes[16], 0.125f);
    ASSERT_EQ(target.emissions.size(), 12u) << "every step after the delay emits";
    EXPECT_EQ(target.emissions.front().from, 0.0f);
    EXPECT_EQ(target.emissions.front().to, 0.125f);
    for (const Emission& emission : target.emissions)
        EXPECT_LE(emission.to, 1.0f);
    EXPECT_EQ(target.emissions[7].to, 1.0f);
    EXPECT_EQ(state.t, 1.0f);
    // The eighth emitting step reaches 1 s (8 x 0.125), and steps 8 to 12 each report the end,
    // which makes five.
    EXPECT_EQ(target.ends, 5) << "the end is reported from the step that reaches it";
}

TEST_F(ParticleTimeStepsTest, OwedTimeTooLargeForItsStepIsDroppedInsteadOfSteppedForever)
{
    // Neighbouring floats near 1e9 are 64 apart, so subtracting 0.03 leaves the value unchanged
    // and a plain countdown would never finish. One step is taken and the rest of the debt is
    // cleared.
    Run(1.0e9f, 0.03f, kParticleUpdateNoBacklogCaps);
    EXPECT_EQ(state.accumulatedDt, 0.0f);
    EXPECT_EQ(target.steps.size(), 1u);
}
} // namespace ParticleSystemTimeStepsTests
