// Emission into the buffers: the count and spread of a step's particles, the
// placement under the limits and ring modes, and the capacity estimate.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemEmissionTests
{
using namespace ParticleSystemTestSupport;

// Shared setup for the emission tests. They count a step's particles, emit them through a context
// built from the fixture's settings, modules and state, and then read the particle arrays
// directly.
class ParticleEmissionTest : public ParticleRecordsTest
{
protected:
    void SetUp() override
    {
        ParticleRecordsTest::SetUp();
        settings.lengthInSec = 1.0f;
        // Without a start speed, a particle's partial first step can't carry it away from where it
        // was emitted, so positions can be compared exactly.
        modules.initial.startSpeed.Reset(kMinMaxCurveScalar, 0.0f);
        // A fixed seed makes every run draw the same random numbers.
        SeedParticleRandom(state.emissionState.random, 1u);
    }
};

TEST_F(ParticleEmissionTest, AStepSpreadsItsContinuousParticlesOverItAndPulsesStartAtItsEnd)
{
    ParticleSystemEmissionData& data = modules.emission.GetEmissionData();
    data.rateOverTime.Reset(kMinMaxCurveScalar, 10.4f);
    data.burstCount = 1;
    data.bursts[0].countCurve.Reset(kMinMaxCurveScalar, 2.0f);
    data.bursts[0].time = 0.5f;
    state.emissionState.timing.fractionOffset = 0.3f;
    uint64_t c = 0;
    // The 0.3 carried over plus 10.4 per second for 1 s makes 10.7: ten whole particles, with 0.7
    // kept for the next step. c receives only these ten; the returned total adds the burst's two.
    const uint64_t n = modules.emission.CountOverTime(state.emissionState, c, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(c, 10u);
    EXPECT_EQ(n, 12u);
    EXPECT_NEAR(state.emissionState.timing.fractionOffset, 0.7f, 1e-5f);

    modules.initial.startLifetime.Reset(kMinMaxCurveScalar, 5.0f); // 20 percent per second
    ParticleStepContext context = Context();
    // CountOverTime has to run first, because the emission takes both counts and the timing it
    // left in the state.
    EmitParticles(context, c, n, 1.0f, 1.0f, 0.0f);
    ASSERT_EQ(particles.count, 12);
    // Index 0 is the youngest of the ten: the leftover 0.7 puts its birth 0.7 / 10.4 = 0.067 s
    // before the step's end. Each further particle is 1 / 10.4 s older, so index 9 has lived 0.933
    // s, about 18.7 percent of its life.
    EXPECT_NEAR(particles.agePercent[0], 20.0f * 0.7f / 10.4f, 1e-4f);
    EXPECT_NEAR(particles.agePercent[9], 20.0f * 9.7f / 10.4f, 1e-4f);
    // The expected age is 0.00002 percent and the tolerance is smaller still, so an age of exactly
    // 0 would fail here.
    EXPECT_NEAR(particles.agePercent[10], 20.0f * 0.000001f, 1e-6f) << "a pulse particle";
}

// Only the length of the velocity counts: (3, 4, 0) is 5 long, so the product is exactly 5 and
// leaves no fraction that could show up in the second call.
TEST_F(ParticleEmissionTest, DistanceEmitsByTheRateTimesTheWayTheEmitterWent)
{
    ParticleSystemEmissionData& data = modules.emission.GetEmissionData();
    data.rateOverDistance.Reset(kMinMaxCurveScalar, 2.0f);
    // 2 per unit, 5 units a second, for 0.5 s.
    EXPECT_EQ(modules.emission.CountOverDistance(state.emissionState, Vector3f(3.0f, 4.0f, 0.0f), 0.0f, 0.5f, 0.5f, 1.0f), 5u);
    data.rateOverDistance.Reset(kMinMaxCurveScalar, 0.0f);
    EXPECT_EQ(modules.emission.CountOverDistance(state.emissionState, Vector3f(3.0f, 4.0f, 0.0f), 0.0f, 0.5f, 0.5f, 1.0f), 0u);
}

TEST_F(ParticleEmissionTest, NewParticlesCloseTheAlignmentGap)
{
    // Five particles fill one group of four and a single lane of the next. The new ones must go to
    // indices 5 and 6, right behind the last live particle, and not to the next group's start at
    // 8.
    AddParticles(5, 10.0f);
    ParticleStepContext context = Context();
    EmitParticles(context, 0, 2, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(particles.count, 7);
    EXPECT_EQ(particles.position[0][4], 4.0f) << "the old ones stay";
    for (int i = 5; i < 7; ++i)
        EXPECT_EQ(particles.agePercent[i], 0.0f) << "new particle " << i;
}

TEST_F(ParticleEmissionTest, LimitsAndRingsDecideWhereNewParticlesGo)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        size_t before;
        // Wider than 32 bits, since one case asks for a million million particles.
        size_t emitted;
        int32_t count;
        // The slot the next particle would replace. Five particles into a ring of 3 end at 5 mod 3
        // = 2, and the capped 50000 also leave 50000 mod 3 = 2.
        int32_t ringIndex;
    } cases[] = {
        {"a full buffer drops the request", kParticleRingBufferOff, 3, 2, 3, 0},
        {"room for one", kParticleRingBufferOff, 2, 4, 3, 0},
        {"the pause ring wraps", kParticleRingBufferPauseUntilReplaced, 0, 5, 3, 2},
        {"a ring makes no more than 50000 of a huge request", kParticleRingBufferPauseUntilReplaced, 0, 1000000000000, 3, 2},
        {"the loop ring keeps the replaced ones", kParticleRingBufferLoopUntilReplaced, 3, 2, 5, 2},
    };
    modules.initial.maxNumParticles = 3;
    for (const Case& c : cases)
    {
        settings.ringBufferMode = c.mode;
        // The ring position outlives an emission, so each case starts it at 0 again; otherwise the
        // 2 left by one case would shift the next.
        state.ringBufferIndex = 0;
        particles.Resize(0);
        AddParticles(c.before, 10.0f);
        ParticleStepContext context = Context();
        EmitParticles(context, 0, c.emitted, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(particles.count, c.count) << c.name;
        EXPECT_EQ(state.ringBufferIndex, c.ringIndex) << c.name;
    }
    // These two checks read what the last case left behind, so the loop ring has to stay at the
    // table's end. Its two new particles take slots 0 and 1, and the old ones move to 3 and 4.
    EXPECT_EQ(particles.agePercent[0], 0.0f) << "a new particle took the loop ring's first slot";
    EXPECT_EQ(particles.position[0][3], 0.0f) << "the particle it replaced lives on behind the new ones";
}

TEST_F(ParticleEmissionTest, ParticlesDeadAfterTheirFirstPartialStepAreKilledAtOnce)
{
    modules.initial.startLifetime.Reset(kMinMaxCurveScalar, 0.01f);
    // The timing is set by hand instead of by CountOverTime. Particle i has lived (0.5 + i) * 0.25
    // of the step, which gives 0.0025, 0.0075, 0.0125 and 0.0175 s.
    state.emissionState.timing.fractionStep = 0.25f;
    state.emissionState.timing.fractionOffset = 0.5f;
    ParticleStepContext context = Context();
    // Lived 0.125, 0.375, 0.625 and 0.875 of 0.02 s: the last two outlive 0.01 s.
    EmitParticles(context, 4, 4, 1.0f, 0.02f, 0.0f);
    EXPECT_EQ(particles.count, 2);
}

TEST_F(ParticleEmissionTest, SettingsThatAreNotNumbersEmitNothingAndLifetimesBelowTheFloorLiveTheFloor)
{
    ParticleSystemEmissionData& data = modules.emission.GetEmissionData();
    data.rateOverTime.Reset(kMinMaxCurveScalar, std::nanf(""));
    data.burstCount = 1;
    data.bursts[0].countCurve.Reset(kMinMaxCurveScalar, std::nanf(""));
    data.bursts[0].time = 0.0f;
    // Starts away from 0 to show that the count is overwritten even when nothing is emitted.
    uint64_t c = 7;
    EXPECT_EQ(modules.emission.CountOverTime(state.emissionState, c, 0.0f, 1.0f, 1.0f), 0u);
    EXPECT_EQ(c, 0u);
    // A NaN stored here would be added into every later step's count, so the carried fraction must
    // stay a number.
    EXPECT_EQ(state.emissionState.timing.fractionOffset, 0.0f);
    EXPECT_EQ(EstimateParticleCapacity(modules, settings), 0u);

    // A lifetime below 0 or not a number is raised to 0.00001 s: never immortal.
    for (float lifetime : {-1.0f, std::nanf("")})
    {
        particles.Resize(0);
        modules.initial.startLifetime.Reset(kMinMaxCurveScalar, lifetime);
        ParticleStepContext context = Context();
        EmitParticles(context, 0, 3, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(particles.count, 3) << lifetime;
        EXPECT_FLOAT_EQ(particles.invStartLifetime[2], 100000.0f) << lifetime;
        // The step of 0.001 s is a hundred times the floor lifetime, so all three particles must
        // be gone after it.
        UpdateParticleModules(context, 0, 3, nullptr, 0.001f);
        EXPECT_EQ(particles.count, 0) << lifetime << ": dead after its first step";
    }
}

TEST_F(ParticleEmissionTest, AStoppedSimulationSpeedDoesNotMoveNewParticlesBack)
{
    modules.shape.SetEnabled(false); // new particles at the emitter's origin
    settings.simulationSpeed = 0.0f;
    settings.moveWithTransform = kParticleSimulationWorld;
    state.emitterToSimulation.SetIdentity();
    // World simulation with a moving emitter is the setup in which a particle born during the step
    // could be shifted along the emitter's way. At speed 0 its x must stay exactly 0; an infinite
    // or NaN shift would fail as well.
    state.emitterVelocity = Vector3f(1.0f, 0.0f, 0.0f);
    ParticleStepContext context = Context();
    EmitParticles(context, 1, 1, 1.0f, 0.5f, 2.0f);
    ASSERT_EQ(particles.count, 1);
    EXPECT_EQ(particles.position[0][0], 0.0f);
}

TEST_F(ParticleEmissionTest, TheCapacityEstimateIsCappedAndRoundedUpToThirtyTwo)
{
    struct Case
    {
        float rate;
        int32_t ring;
        int32_t maxParticles;
        // The wanted count is capped first and rounded up afterwards, so the result may exceed the
        // cap: 1000 becomes 32 * 32 = 1024. With a ring the 1000 doesn't apply; 5 s * 100000 is
        // cut to 50000, and 1563 * 32 = 50016.
        size_t expected;
    } cases[] = {
        {10.0f, kParticleRingBufferOff, 1000, 64},                      // 5 s * 10 = 50
        {100000.0f, kParticleRingBufferOff, 1000, 1024},                // the limit
        {100000.0f, kParticleRingBufferPauseUntilReplaced, 1000, 50016}, // 50000
    };
    for (const Case& c : cases)
    {
        modules.emission.GetEmissionData().rateOverTime.Reset(kMinMaxCurveScalar, c.rate);
        settings.ringBufferMode = c.ring;
        modules.initial.maxNumParticles = c.maxParticles;
        EXPECT_EQ(EstimateParticleCapacity(modules, settings), c.expected) << c.rate;
    }
}
} // namespace ParticleSystemEmissionTests
