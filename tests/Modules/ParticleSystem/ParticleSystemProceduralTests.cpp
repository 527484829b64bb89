// Procedural mode: which systems are procedural and when that is decided,
// the emission records of a procedural step, and prewarmed particles built
// in closed form.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemProcedural.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemProceduralTests
{
using namespace ParticleSystemTestSupport;

// A clock whose fixed step the test chooses.
class SteppedClock : public FakeParticleClock
{
public:
    // A plain public field, so a test can change the step between systems while the manager keeps
    // pointing to the same clock.
    float fixedStep = 0.02f;
    float FixedDeltaTime() const override { return fixedStep; }
};

// Fixture whose systems qualify for procedural mode as built. The tests then change one thing at a
// time to show what takes a system out of that mode, or compare its particles with formulas.
class ParticleProceduralTest : public ParticleWorldTest
{
protected:
    // A looping cone in local space with a constant gravity.
    ParticleSystem* LoopingCone()
    {
        ParticleSystem* system = NewSystem();
        ParticleSystemReadOnlyState& settings = system->GetReadOnlyState();
        settings.looping = true;
        settings.lengthInSec = 5.0f;
        system->GetModules().shape.type = kShapeCone;
        // A single constant is used on purpose: gravity given as two constants takes the system
        // out of procedural mode.
        system->GetModules().initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
        return system;
    }
    // Prewarmed from the origin along +Z at 3 units/s, 20 a second living 2 s.
    ParticleSystem* PrewarmedCone()
    {
        ParticleSystem* system = LoopingCone();
        system->GetReadOnlyState().prewarm = true;
        // Without a shape all particles start at one point in one direction, so a position depends
        // on age alone.
        system->GetModules().shape.SetEnabled(false);
        system->GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
        system->GetModules().initial.startSpeed.Reset(kMinMaxCurveScalar, 3.0f);
        // At 20 a second and a life of 2 s about 40 particles are alive once the window has run.
        system->GetModules().emission.GetEmissionData().rateOverTime.Reset(kMinMaxCurveScalar, 20.0f);
        return system;
    }
};

// The decision is stored in the state when the system restarts, not worked out at each use. The
// first half follows the stored flags through changes, stops and emission; the second half asks
// the deciding function directly.
TEST_F(ParticleProceduralTest, ALocalLoopingConeIsProceduralUntilItsSettingsSayOtherwise)
{
    ParticleSystem* system = LoopingCone();
    system->Play(true);
    EXPECT_TRUE(system->GetState().supportsProcedural);
    EXPECT_FALSE(system->GetState().invalidateProcedural);

    // Changing the setting leaves the stored flag alone. Particles that already exist were built
    // under the old decision, so it has to hold until they are cleared.
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
    EXPECT_TRUE(system->GetState().supportsProcedural) << "a settings change counts from the next restart";
    // Stopping with a clear removes the particles and decides anew, which is when the world space
    // setting starts to count.
    system->Stop(kParticleStopEmittingAndClear);
    EXPECT_FALSE(system->GetState().supportsProcedural);
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationLocal;
    system->Play(true);
    EXPECT_TRUE(system->GetState().supportsProcedural);

    // Particles from a script have no place in the emission schedule, so they cannot be rebuilt
    // from it. The system still supports the mode by its settings, but its current run is marked
    // as invalid.
    system->Emit(3);
    EXPECT_TRUE(system->GetState().invalidateProcedural) << "script emission";
    system->Stop(kParticleStopEmittingAndClear);
    system->Play(true);
    EXPECT_FALSE(system->GetState().invalidateProcedural) << "until the next restart";

    struct Case
    {
        const char* name;
        // Each change is applied to an otherwise valid cone, so a refusal can be put down to that
        // change alone.
        void (*change)(ParticleSystem&);
    };
    const Case notProcedural[] = {
        {"a gravity of two constants", [](ParticleSystem& s) { s.GetModules().initial.gravityModifier.Reset(kMinMaxCurveTwoScalars, 1.0f); }},
        {"an endless lifetime", [](ParticleSystem& s) { s.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, INFINITY); }},
        {"a looping arc", [](ParticleSystem& s) { s.GetModules().shape.arc.mode = kShapeModeLoop; }},
        {"trails per particle", [](ParticleSystem& s) { s.GetModules().trails.SetEnabled(true); }},
        {"a stop action", [](ParticleSystem& s) { s.GetReadOnlyState().stopAction = kParticleStopActionDisable; }},
        {"a speed modifier over the lifetime", [](ParticleSystem& s) {
             s.GetModules().velocity.SetEnabled(true);
             s.GetModules().velocity.speedModifier.Reset(kMinMaxCurveCurve, 1.0f);
         }},
        {"a constant speed modifier of 2", [](ParticleSystem& s) {
             s.GetModules().velocity.SetEnabled(true);
             s.GetModules().velocity.speedModifier.Reset(kMinMaxCurveScalar, 2.0f);
         }},
    };
    for (const Case& c : notProcedural)
    {
        SCOPED_TRACE(c.name);
        // A new cone for each case keeps the changes from adding up, which would hide a case that
        // is wrongly accepted.
        ParticleSystem* other = LoopingCone();
        c.change(*other);
        EXPECT_FALSE(SupportsProcedural(other->GetReadOnlyState(), other->GetModules()));
    }
    // Counterpart to the two speed modifier cases: enabling the velocity module by itself does not
    // rule the mode out, so it was the modifier that did.
    ParticleSystem* unmodified = LoopingCone();
    unmodified->GetModules().velocity.SetEnabled(true);
    EXPECT_TRUE(SupportsProcedural(unmodified->GetReadOnlyState(), unmodified->GetModules())) << "the velocity module's own speed";
}

// Drives the recording function directly. Its first number is the continuous particles and its
// second the total, so 6 and 10 mean 4 pulse particles and 6 spread over the step.
TEST_F(ParticleProceduralTest, AStepRecordsItsPulsesAndItsSpreadParticlesWithinTheLimit)
{
    ParticleSystem* system = LoopingCone();
    ParticleStepContext context{system->GetReadOnlyState(), system->GetState(), system->GetModules(), system->GetParticles()};
    // A reference to the state's own list, so it shows the records of all later calls.
    auto& batches = system->GetState().emissionBatches;
    // The second value is the spacing as a fraction of the step; the recorded spacing is 0.1 *
    // 0.02 = 0.002 s.
    system->GetState().emissionState.timing = EmissionTiming{0.25f, 0.1f, 0.0f};
    RecordEmissionBatch(context, 6, 10, 1.5f, 0.02f);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].count, 4u) << "the pulses";
    EXPECT_EQ(batches[0].spacedCount, 0u);
    EXPECT_EQ(batches[0].age, 0.0f) << "born at the step's end";
    EXPECT_EQ(batches[1].count, 6u) << "the continuous particles";
    EXPECT_EQ(batches[1].spacedCount, 6u);
    EXPECT_EQ(batches[1].age, 0.0f);
    EXPECT_EQ(batches[1].emitTime, 1.5f);
    EXPECT_FLOAT_EQ(batches[1].spacing, 0.1f * 0.02f);

    // All 3 particles are continuous here, so the pulse record would have a count of 0. Just one
    // record is added, which brings the total to 4 + 6 + 3 = 13.
    RecordEmissionBatch(context, 3, 3, 1.6f, 0.02f);
    EXPECT_EQ(batches.size(), 3u) << "an empty record is dropped";
    // Ageing moves all records on by the time step, so a pulse recorded at age 0 is now 0.5 s old.
    AgeEmissionBatches(system->GetState(), 0.5f);
    EXPECT_FLOAT_EQ(batches[0].age, 0.5f);

    // Without a ring buffer the records never hold more than the limit.
    system->GetModules().initial.maxNumParticles = 20;
    // The call asks for 12 more on top of 13, but the limit is 20, so 7 are taken and 5 are lost.
    RecordEmissionBatch(context, 8, 12, 1.7f, 0.02f);
    uint64_t total = 0;
    for (const ParticleEmissionBatch& batch : batches)
    {
        total += batch.count;
        EXPECT_GT(batch.count, 0u);
        // Cutting a record short must cut its spaced particles too, or it would describe more
        // spread particles than it holds.
        EXPECT_LE(batch.spacedCount, batch.count);
    }
    EXPECT_EQ(total, 20u);
    // With 20 of 20 recorded even one more particle is refused, and no empty record is left
    // behind.
    RecordEmissionBatch(context, 1, 1, 1.8f, 0.02f);
    EXPECT_EQ(batches.size(), 5u) << "nothing more is recorded once the limit is reached";
}

// One pulse at 0.05 s simulated 0.52 s in steps of 0.1 s, procedural and
// stepped (an empty sub-emitter module makes it so): its particles are as old
// in both.
TEST_F(ParticleProceduralTest, AProceduralPulseIsAsOldAsTheSteppedOne)
{
    // The clock lives on the stack and the manager holds a pointer to it, which is why the
    // fixture's clock is set again at the end.
    SteppedClock stepped;
    stepped.fixedStep = 0.1f;
    Manager().SetTimeSource(&stepped);
    // Indexed by the procedural flag: element 0 is the stepped age and element 1 the procedural
    // one.
    float ages[2] = {-1.0f, -1.0f};
    for (const bool procedural : {false, true})
    {
        SCOPED_TRACE(procedural ? "procedural" : "stepped");
        ParticleSystem* system = LoopingCone();
        ParticleSystemModules& modules = system->GetModules();
        modules.shape.SetEnabled(false);
        modules.initial.gravityModifier.Reset(kMinMaxCurveScalar, 0.0f);
        // A life of 5 s is far longer than the 0.52 s simulated, so no particle of the pulse dies
        // before it is measured.
        modules.initial.startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
        ParticleSystemEmissionData& emission = modules.emission.GetEmissionData();
        // With no continuous emission the 5 particles of the pulse are the only ones, which makes
        // the first particle a fair sample.
        emission.rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
        emission.burstCount = 1;
        // The pulse lies in the middle of a 0.1 s step, where the two modes could easily round its
        // birth to different times.
        emission.bursts[0].time = 0.05f;
        emission.bursts[0].countCurve.Reset(kMinMaxCurveScalar, 5.0f);
        modules.sub.SetEnabled(!procedural);
        system->Simulate(0.52f, true, true);
        const ParticleSystemParticles& p = system->GetParticles();
        // Confirms that the switch really chose the intended mode; otherwise the test could
        // compare a mode with itself.
        EXPECT_EQ(bool(system->GetState().supportsProcedural), procedural);
        ASSERT_EQ(p.count, 5);
        // Age in seconds is the share of life used divided by the inverse lifetime. At 8 percent
        // of a 5 s life this is 0.08 / 0.2 = 0.4 s.
        ages[procedural] = p.agePercent[0] / 100.0f / p.invStartLifetime[0];
    }
    EXPECT_NEAR(ages[1], ages[0], 1e-4f);
    Manager().SetTimeSource(&clock);
}

// Checks each particle against the exact flight formula for two step lengths. Adding up velocities
// in steps of 0.1 s would put a particle of age 2 s about 0.5 * 9.81 * 0.1 * 2 = 0.98 units off,
// far outside the tolerance.
TEST_F(ParticleProceduralTest, PrewarmedParticlesFlyTheirAgeInClosedFormForAnyStep)
{
    SteppedClock stepped;
    Manager().SetTimeSource(&stepped);
    for (const float step : {0.02f, 0.1f})
    {
        SCOPED_TRACE(step);
        stepped.fixedStep = step;
        ParticleSystem* system = PrewarmedCone();
        system->Play(true);
        const ParticleSystemParticles& p = system->GetParticles();
        // Makes sure that the loop below has enough particles to check, since with none it would
        // pass without testing anything.
        ASSERT_GT(p.count, 20);
        EXPECT_TRUE(system->GetState().supportsProcedural);
        for (int32_t i = 0; i < p.count; ++i)
        {
            const float age = p.agePercent[i] / 100.0f / p.invStartLifetime[i];
            // A particle past its lifetime must not remain in the result, so the percentage may
            // reach 100 but not exceed it.
            ASSERT_LE(p.agePercent[i], 100.0f);
            EXPECT_NEAR(p.position[0][i], 0.0f, 1e-4f) << i;
            // Worked for an age of 1 s: the height is -4.905, the distance along Z is 3 and the
            // vertical speed is -9.81.
            EXPECT_NEAR(p.position[1][i], -0.5f * 9.81f * age * age, 1e-4f) << i;
            EXPECT_NEAR(p.position[2][i], 3.0f * age, 1e-4f) << i;
            EXPECT_NEAR(p.velocity[1][i], -9.81f * age, 1e-4f) << i;
            EXPECT_NEAR(p.velocity[2][i], 3.0f, 1e-5f) << i;
        }
    }
    Manager().SetTimeSource(&clock);
}

// The module's force acts as a constant acceleration. A force of 2 gives a velocity of 2 * age and
// a distance of 0.5 * 2 * age * age, which is age squared.
TEST_F(ParticleProceduralTest, APrewarmedSystemTakesItsForceInClosedForm)
{
    SteppedClock stepped;
    stepped.fixedStep = 0.1f;
    Manager().SetTimeSource(&stepped);
    ParticleSystem* system = PrewarmedCone();
    // Gravity is switched off, so the force is the only acceleration left.
    system->GetModules().initial.gravityModifier.Reset(kMinMaxCurveScalar, 0.0f);
    ForceModule& force = system->GetModules().force;
    force.SetEnabled(true);
    force.m_X.Reset(kMinMaxCurveScalar, 2.0f);
    system->Play(true);
    const ParticleSystemParticles& p = system->GetParticles();
    ASSERT_GT(p.count, 20);
    EXPECT_TRUE(system->GetState().supportsProcedural);
    for (int32_t i = 0; i < p.count; ++i)
    {
        const float age = p.agePercent[i] / 100.0f / p.invStartLifetime[i];
        // At an age of 1.5 s the particle is at 2.25 along X with a velocity of 3, and at 4.5
        // along Z, where the force does not act.
        EXPECT_NEAR(p.position[0][i], age * age, 1e-4f) << i;
        EXPECT_NEAR(p.velocity[0][i], 2.0f * age, 1e-4f) << i;
        EXPECT_NEAR(p.position[2][i], 3.0f * age, 1e-4f) << i;
    }
    Manager().SetTimeSource(&clock);
}
} // namespace ParticleSystemProceduralTests
