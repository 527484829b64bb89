// One simulation step: the module passes in their order, ageing and killing
// under the ring modes, gravity, and the emitter velocity.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemStepTests
{
using namespace ParticleSystemTestSupport;
using Stage = ParticleModuleStage;

// Steps bare particle records, with no component or scheduler, and compares the results with
// values worked out by hand. The base fixture installs kernels that record the stages run and
// supplies the settings, state, modules and particles that Context ties together. Particles from
// AddParticles live 1 s, so a step of 0.1 s ages them by 10 percent. The last test needs a state
// alone and uses no fixture.
class ParticleStepTest : public ParticleRecordsTest
{
};

TEST_F(ParticleStepTest, BothPassesRunTheEnabledModulesInOrderWithSizesPerStepOnlyWhenNeeded)
{
    struct Case
    {
        const char* name;
        bool trigger; // a module that needs sizes in each step
        std::vector<Stage> expected;
    } cases[] = {
        {"sizes after the steps", false,
         {Stage::ShapeLoopPositions, Stage::Initial, Stage::Rotation, Stage::Noise, Stage::ClampVelocity, Stage::CustomData, Stage::Lights,
          Stage::SubEmitters}},
        {"sizes in each step", true,
         {Stage::ShapeLoopPositions, Stage::Initial, Stage::Rotation, Stage::Noise, Stage::ClampVelocity, Stage::CustomData, Stage::Trigger,
          Stage::Lights, Stage::Size, Stage::NoiseSize, Stage::SubEmitters}},
    };
    for (const Case& c : cases)
    {
        // Both the recorded calls and the modules outlive a case, so without these resets the
        // second case would see stages from the first.
        kernels.calls.clear();
        modules.Reset();
        // Size and noise are enabled in both cases, yet Size and NoiseSize are expected just when
        // the trigger module is on. The difference between the lists therefore comes from the
        // trigger alone.
        for (ParticleSystemModule* m : std::initializer_list<ParticleSystemModule*>{&modules.shape, &modules.rotation, &modules.noise,
                                                                                   &modules.clampVelocity, &modules.customData, &modules.lights,
                                                                                   &modules.size, &modules.sub})
            m->SetEnabled(true);
        modules.trigger.SetEnabled(c.trigger);
        // Lights scaled by size would read the sizes in each step too.
        modules.lights.sizeAffectsRange = false;
        particles.Resize(0);
        AddParticles(4, 0.0f);
        ParticleStepContext context = Context();
        UpdateParticleModules(context, 0, 4, nullptr, 0.02f);
        EXPECT_EQ(kernels.Stages(), c.expected) << c.name;
    }
}

TEST_F(ParticleStepTest, RingModesDecideWhoAgesOutAndWhoDies)
{
    modules.initial.maxNumParticles = 4;
    // As age percentages the loop runs from 25 to 75, so passing its end takes 50 off: 70 + 10 =
    // 80 becomes 30, and 99 + 10 = 109 becomes 59.
    settings.ringBufferLoopRange = Vector2f(0.25f, 0.75f);
    struct Case
    {
        const char* name;
        int32_t mode;
        // In the last case two of four particles are stepped. Slot 0 reaches 105 and dies, and the
        // dead ones from the end (101 and 101) that take its place die in turn. The particle at 60
        // is then the last one left and moves into slot 0.
        std::vector<float> ages; // before a step of 0.1 s at lifetime 1 s
        size_t range;            // the particles stepped
        std::vector<float> expected;
    } cases[] = {
        {"pause: a full buffer holds its last age", kParticleRingBufferPauseUntilReplaced, {95.0f, 50.0f, 99.0f, 10.0f}, 4,
         {99.99999f, 60.0f, 99.99999f, 20.0f}},
        {"loop: ages wrap inside the range below the limit", kParticleRingBufferLoopUntilReplaced, {70.0f, 20.0f, 66.0f, 99.0f}, 4,
         {30.0f, 30.0f, 26.0f, 59.0f}},
        {"off: every dead particle of the group dies, also those moved in", kParticleRingBufferOff, {95.0f, 50.0f, 101.0f, 101.0f}, 2,
         {60.0f}},
    };
    for (const Case& c : cases)
    {
        settings.ringBufferMode = c.mode;
        particles.Resize(0);
        AddParticles(c.ages.size(), 0.0f);
        for (size_t i = 0; i < c.ages.size(); ++i)
            particles.agePercent[i] = c.ages[i];
        ParticleStepContext context = Context();
        // SimulateParticles takes the end of the range by reference and lowers it when particles
        // die, so it is checked against the number of expected survivors.
        size_t to = c.range;
        SimulateParticles(context, 0, to, 0.1f, nullptr);
        ASSERT_EQ(to, c.expected.size()) << c.name;
        for (size_t i = 0; i < to; ++i)
            EXPECT_NEAR(particles.agePercent[i], c.expected[i], 0.0001f) << c.name << " particle " << i;
    }
    // This reads what the last case left behind, so the ring-off case has to stay last.
    // AddParticles sets x to the slot number, so x = 1 identifies the particle that began in slot
    // 1.
    EXPECT_EQ(particles.position[0][0], 1.0f) << "the survivor moved into slot 0";
}

TEST_F(ParticleStepTest, AKillLowersTheGivenCounterAndTheLoopRingKillsOnlyPastTheLimit)
{
    settings.ringBufferMode = kParticleRingBufferLoopUntilReplaced;
    modules.initial.maxNumParticles = 2;
    AddParticles(4, 99.95f);
    ParticleStepContext context = Context();
    // The counter starts at 5 to show that kills are subtracted from it. Four particles against a
    // maximum of two leave two to kill, hence 5 - 2 = 3.
    int64_t kills = 5;
    size_t to = 4;
    SimulateParticles(context, 0, to, 0.1f, &kills);
    EXPECT_EQ(to, 2u);
    EXPECT_EQ(kills, 3);
}

TEST_F(ParticleStepTest, GravityPullsBySimulationSpaceAndTheModifier)
{
    modules.initial.gravityModifier.Reset(kMinMaxCurveScalar, 2.0f);
    settings.moveWithTransform = kParticleSimulationWorld;
    AddParticles(2, 0.0f);
    ParticleStepContext context = Context();
    size_t to = 2;
    // This pass changes the velocity and SimulateParticles then moves the particles by it, so the
    // order matters. The velocity is -9.81 * 2 * 0.5 = -9.81, and the position -9.81 * 0.5 =
    // -4.905.
    RunParticlePreSimulationPass(context, 0, to, 0.5f, true);
    EXPECT_FLOAT_EQ(particles.velocity[1][1], -9.81f);
    SimulateParticles(context, 0, to, 0.5f, nullptr);
    EXPECT_FLOAT_EQ(particles.position[1][1], -4.905f);
    EXPECT_FLOAT_EQ(particles.agePercent[0], 50.0f);
}

TEST(ParticleEmitterVelocity, FollowsTheEmitterOrTheRigidbodyAndHoldsAtTinySteps)
{
    ParticleSystemState state(kMemTempAlloc);
    state.emitterToSimulation.SetIdentity();
    // Element 12 is the x translation, so the emitter stands at x = 3. The 0.5 s step then gives
    // (3 - 1) / 0.5 = 4, replacing the old velocity instead of blending with it.
    state.emitterToSimulation.m_Data[12] = 3.0f;
    state.previousEmitterPosition = Vector3f(1.0f, 0.0f, 0.0f);
    state.emitterVelocity = Vector3f(7.0f, 7.0f, 7.0f);
    UpdateParticleEmitterVelocity(state, 0.0001f);
    EXPECT_EQ(state.emitterVelocity, Vector3f(7.0f, 7.0f, 7.0f)) << "dt at most 0.0001 keeps it";
    UpdateParticleEmitterVelocity(state, 0.5f);
    EXPECT_EQ(state.emitterVelocity, Vector3f(4.0f, 0.0f, 0.0f));

    // ((position - previous) - (rb - rbPrevious)) / dt + rbVelocity: the
    // emitter stood still while its body moved 3 along x,
    // = ((3, 0, 0) - (3, 0, 0) - ((5, 0, 0) - (2, 0, 0))) / 0.5 + (0, 1, 0) = (-6, 1, 0)
    state.hasRigidbodyVelocity = 1;
    // Equal to the current position, so the emitter's own movement is zero and just the body's
    // terms remain.
    state.previousEmitterPosition = Vector3f(3.0f, 0.0f, 0.0f);
    state.rigidbodyPosition = Vector3f(5.0f, 0.0f, 0.0f);
    state.rigidbodyPreviousPosition = Vector3f(2.0f, 0.0f, 0.0f);
    state.rigidbodyVelocity = Vector3f(0.0f, 1.0f, 0.0f);
    UpdateParticleEmitterVelocity(state, 0.5f);
    EXPECT_EQ(state.emitterVelocity, Vector3f(-6.0f, 1.0f, 0.0f));
}
} // namespace ParticleSystemStepTests
