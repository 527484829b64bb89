// The inherit-velocity module: nothing in local simulation, the current
// emitter velocity in each step, the birth velocity once or scaled over the
// lifetime from its stored channel, and the stored mode.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleSystemChannels.h"
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace InheritVelocityModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

// The offset added to the particle's seed for its share of the emitter velocity; the expected
// values need the same one as the module.
constexpr uint32_t kInheritSeed = 3401255u;

// Emit gives birth to particles at one emitter velocity, and Step then runs the module passes at
// another. The tests tell apart the lasting velocity, which keeps what was given at birth, and the
// animated part, which is worked out anew in each step.
class InheritVelocityModuleTest : public ParticleRecordsTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the changes below are made on top of it.
        ParticleRecordsTest::SetUp();
        settings.moveWithTransform = kParticleSimulationWorld;
        modules.shape.SetEnabled(false); // born moving along +z at the start speed
        // With no start speed, a particle's velocity holds only what it inherits.
        modules.initial.startSpeed.Reset(kMinMaxCurveScalar, 0.0f);
        Inherit().SetEnabled(true);
    }
    InheritVelocityModule& Inherit() { return modules.inheritVelocity; }

    // `count` particles born in one emission with the emitter at `velocity`.
    void Emit(size_t count, const Vector3f& velocity)
    {
        state.emitterVelocity = velocity;
        // Channels are gathered from the module's current settings and made before the emission,
        // so the birth velocity has a place to go. A test must therefore set mode and curve before
        // it calls Emit.
        EnsureParticleChannels(particles, state, GatherParticleChannelNeeds(modules, 0));
        ParticleStepContext context = Context();
        EmitParticles(context, 0, count, 0.1f, 0.0f, 0.0f);
    }
    // One full step of the module passes (the initial module clears the step's part first).
    void Step(const Vector3f& emitterVelocity)
    {
        // Set before the context is built, so the passes see this step's velocity.
        state.emitterVelocity = emitterVelocity;
        ParticleStepContext context = Context();
        RunParticlePreSimulationPass(context, 0, size_t(particles.count), 0.1f, true);
    }
    Vector3f Velocity(size_t i) const { return Vector3f(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]); }
    // The part of the velocity that belongs to the current step only.
    Vector3f Animated(size_t i) const
    {
        return Vector3f(particles.animatedVelocity[0][i], particles.animatedVelocity[1][i], particles.animatedVelocity[2][i]);
    }
};

TEST_F(InheritVelocityModuleTest, LocalSimulationInheritsNothing)
{
    settings.moveWithTransform = kParticleSimulationLocal;
    for (const int32_t mode : {kInheritVelocityInitial, kInheritVelocityCurrent})
    {
        SCOPED_TRACE(mode);
        Inherit().m_Mode = mode;
        // A full share of 1 would pass on the whole 3, so anything inherited would be plain to
        // see.
        Inherit().m_Curve.Reset(kMinMaxCurveScalar, 1.0f);
        particles.Resize(0);
        Emit(2, Vector3f(0.0f, 3.0f, 0.0f));
        Step(Vector3f(0.0f, 3.0f, 0.0f));
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Velocity(i), Vector3f(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(Animated(i), Vector3f(0.0f, 0.0f, 0.0f));
        }
    }
}

TEST_F(InheritVelocityModuleTest, TheCurrentModeFollowsTheEmitterWhileItMoves)
{
    Inherit().m_Mode = kInheritVelocityCurrent;
    Inherit().m_Curve.Reset(kMinMaxCurveScalar, 0.5f);
    Emit(5, Vector3f(2.0f, 0.0f, 0.0f));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Velocity(i), Vector3f(0.0f, 0.0f, 0.0f)) << "nothing at birth";
    // Two equal steps both expect 2 * 0.5 = 1; a part that piled up would be 2 after the second.
    for (int s = 0; s < 2; ++s)
    {
        Step(Vector3f(2.0f, 0.0f, 0.0f));
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(Animated(i), Vector3f(1.0f, 0.0f, 0.0f)) << "step " << s;
    }
    Step(Vector3f(0.0f, 0.0f, 0.0f));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Animated(i), Vector3f(0.0f, 0.0f, 0.0f)) << "the emitter stopped";
    // A custom space moves with the emitter as the world does.
    settings.moveWithTransform = kParticleSimulationCustom;
    Step(Vector3f(0.0f, -2.0f, 0.0f));
    // Half of -2. Index 4 is the particle past the first group of four.
    EXPECT_EQ(Animated(4), Vector3f(0.0f, -1.0f, 0.0f));
    settings.moveWithTransform = kParticleSimulationWorld;

    // Two constants (0, 1): each particle its own factor, the same each step.
    Inherit().m_Curve.Reset(kMinMaxCurveTwoScalars, 1.0f);
    // With the range 0 to 1 the share is the random factor itself, so the expected value is 4
    // times that factor.
    Inherit().m_Curve.SetMinScalar(0.0f);
    for (int s = 0; s < 2; ++s)
    {
        Step(Vector3f(0.0f, 0.0f, 4.0f));
        for (size_t i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(particles.animatedVelocity[2][i], 4.0f * RandomFromSeed(particles.randomSeed[i], kInheritSeed));
    }
}

TEST_F(InheritVelocityModuleTest, TheInitialModeWithAConstantGivesTheBirthVelocityOnce)
{
    for (const bool twoConstants : {false, true})
    {
        SCOPED_TRACE(twoConstants ? "two constants (0, 1)" : "constant 1");
        Inherit().m_Mode = kInheritVelocityInitial;
        Inherit().m_Curve.Reset(twoConstants ? kMinMaxCurveTwoScalars : kMinMaxCurveScalar, 1.0f);
        // The lower constant is 0 for the random case and equals the upper one otherwise.
        Inherit().m_Curve.SetMinScalar(twoConstants ? 0.0f : 1.0f);
        particles.Resize(0);
        Emit(3, Vector3f(0.0f, 3.0f, 0.0f));
        for (int s = 0; s < 2; ++s)
        {
            // Differs from the birth velocity on every axis, so any use of the current velocity
            // would show. The second step finds the same 3 * share as the first, which means the
            // share was added once and not per step.
            Step(Vector3f(5.0f, -7.0f, 1.0f));
            for (size_t i = 0; i < 3; ++i)
            {
                const float share = twoConstants ? RandomFromSeed(particles.randomSeed[i], kInheritSeed) : 1.0f;
                EXPECT_NEAR(particles.velocity[1][i], 3.0f * share, 1e-6f) << i;
                EXPECT_EQ(particles.velocity[0][i], 0.0f);
                EXPECT_EQ(Animated(i), Vector3f(0.0f, 0.0f, 0.0f)) << "later motion adds nothing";
            }
        }
    }
}

TEST_F(InheritVelocityModuleTest, TheInitialModeWithACurveScalesTheStoredBirthVelocityEachStep)
{
    // A line from 1 at birth to 0 at the end of life.
    Inherit().m_Mode = kInheritVelocityInitial;
    Inherit().m_Curve.Reset(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
    // The slope of -1 matches the fall from 1 to 0 and makes the line straight, so the value at
    // age a is 1 - a.
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = -1.0f;
    Inherit().m_Curve.GetMaxCurve().curve.Assign(keys, keys + 2);
    Inherit().m_Curve.Rebuild();
    ASSERT_TRUE(Inherit().m_Curve.IsOptimized());
    Emit(2, Vector3f(4.0f, 0.0f, 0.0f));
    // Asserted because the next line reads the channel, which exists only if the settings asked
    // for it.
    ASSERT_TRUE(particles.usesEmitterVelocity);
    EXPECT_EQ(particles.emitterVelocity[0][1], 4.0f);
    EXPECT_EQ(Velocity(1), Vector3f(0.0f, 0.0f, 0.0f)) << "nothing into the velocity at birth";
    // Ages are set by hand after the birth: at 25 percent the curve gives 0.75 and the particle 4
    // * 0.75 = 3, and at 100 percent it gives 0.
    particles.agePercent[0] = 25.0f;
    particles.agePercent[1] = 100.0f;
    // Points the other way from the birth velocity, so a step that used it instead of the stored
    // one would give a negative result.
    Step(Vector3f(-9.0f, 0.0f, 0.0f));
    EXPECT_NEAR(particles.animatedVelocity[0][0], 4.0f * 0.75f, 1e-5f);
    EXPECT_NEAR(particles.animatedVelocity[0][1], 0.0f, 1e-5f);

    // The channel stays once made, whatever the settings say later.
    Inherit().m_Curve.Reset(kMinMaxCurveScalar, 1.0f);
    EnsureParticleChannels(particles, state, GatherParticleChannelNeeds(modules, 0));
    EXPECT_TRUE(particles.usesEmitterVelocity);
}

// Values outside the two modes go to the nearest one over a write and a read: 5 becomes the
// current mode and -3 the initial mode, while 0 and 1 come back unchanged.
TEST_F(InheritVelocityModuleTest, TheStoredModeIsInitialOrCurrent)
{
    struct Case
    {
        int32_t stored, read;
    } cases[] = {{5, kInheritVelocityCurrent}, {-3, kInheritVelocityInitial}, {1, kInheritVelocityCurrent}, {0, kInheritVelocityInitial}};
    for (const Case& c : cases)
    {
        InheritVelocityModule source(kMemTempAlloc);
        source.m_Mode = c.stored;
        const dynamic_array<uint8_t> bytes = WriteBinary(source, "InheritVelocityModule");
        // A new module for each row, so a mode read earlier cannot stand in for the result.
        InheritVelocityModule read(kMemTempAlloc);
        ReadBinary(read, bytes, "InheritVelocityModule");
        EXPECT_EQ(read.m_Mode, c.read) << c.stored;
    }
    // A newly built module is disabled and has a constant share of 0, so turning it on without
    // setting the curve inherits nothing.
    InheritVelocityModule defaults(kMemTempAlloc);
    EXPECT_FALSE(defaults.GetEnabled());
    EXPECT_EQ(defaults.m_Mode, kInheritVelocityInitial);
    EXPECT_EQ(defaults.m_Curve.GetState(), kMinMaxCurveScalar);
    EXPECT_EQ(defaults.m_Curve.GetScalar(), 0.0f);
}
} // namespace InheritVelocityModuleTests
