// Emission by scripts and by a parent particle's trigger, and what one
// update of a playing system simulates.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include "Modules/ParticleSystem/ParticleSystemScriptEmission.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemScriptEmissionTests
{
using namespace ParticleSystemTestSupport;
using Stage = ParticleModuleStage;

// Checks how particles are born outside a system's own emission rate, through script calls and a
// parent particle's trigger, and how a frame is cut into simulation steps. The fixture installs a
// recorder as the module kernels, so a test reads results from the particle arrays and the kind,
// order and step length of the kernel calls from the recorder. Time moves through Frame, which
// sets the clock's delta before the update begins and then ends the frame. Tests that need no
// passing time call the emission functions directly.
class ParticleScriptEmissionTest : public ParticleWorldTest
{
protected:
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        SetParticleModuleKernels(&kernels);
    }
    void TearDown() override
    {
        // The kernels were set to the address of a member of this fixture, so the pointer has to
        // be cleared before that member is destroyed.
        SetParticleModuleKernels(nullptr);
        ParticleWorldTest::TearDown();
    }
    void Frame(float dt)
    {
        clock.deltaTime = dt;
        Manager().BeginUpdateAll();
        EndFrame();
    }
    // Keeps the order of the calls, so index 0 is the first pass of that stage. The size alone
    // serves as a call count where the step length does not matter.
    std::vector<float> StepsOf(Stage stage) const
    {
        std::vector<float> steps;
        for (const auto& call : kernels.calls)
            if (call.stage == stage)
                steps.push_back(call.step);
        return steps;
    }
    // The largest size component is 3, on y, which is what a maximum size must pick up. Remaining
    // and start lifetime are equal, so the record describes a particle of age 0.
    static ParticleScriptRecord Record(float x, float lifetime)
    {
        ParticleScriptRecord record{};
        record.position = Vector3f(x, 0.0f, 0.0f);
        record.startSize = Vector3f(1.0f, 3.0f, 2.0f);
        record.startLifetime = lifetime;
        record.remainingLifetime = lifetime;
        record.meshIndex = -1;
        return record;
    }
    RecordingParticleKernels kernels;
};

TEST_F(ParticleScriptEmissionTest, WithoutTimeOrSpeedNothingIsSimulatedButTheShapeReleasesItsEmission)
{
    // Either factor alone brings the simulated time to zero: first 0 s at speed 1, then 0.1 s at
    // speed 0.
    for (const float speed : {1.0f, 0.0f})
    {
        ParticleSystem* system = NewSystem();
        system->GetModules().shape.SetEnabled(true);
        system->SetSimulationSpeed(speed);
        system->Play(true);
        // Drops whatever Play recorded, since the comparison below is with the exact list of this
        // frame's calls.
        kernels.calls.clear();
        Frame(speed == 0.0f ? 0.1f : 0.0f);
        EXPECT_EQ(kernels.Stages(), std::vector<Stage>{Stage::ShapeFinishEmission}) << speed;
        EXPECT_EQ(system->GetParticleCount(), 0);
        // A system left playing would take part in the next pass's Frame and add its own calls to
        // the same recorder.
        system->Stop(kParticleStopEmittingAndClear);
        EndFrame();
    }
}

TEST_F(ParticleScriptEmissionTest, AFrameLongerThanTheLongestStepTakesEqualSteps)
{
    ParticleSystem* system = NewSystem();
    system->GetModules().shape.SetEnabled(true);
    system->Play(true);
    Frame(0.1f);
    const std::vector<float> steps = StepsOf(Stage::ShapeLoopPositions);
    // Checked first because the loop below would pass on an empty list. The 0.1 s is split evenly,
    // 0.1 / 4 = 0.025, with no full steps followed by a short remainder.
    ASSERT_EQ(steps.size(), 4u);
    for (const float step : steps)
        EXPECT_FLOAT_EQ(step, 0.025f);
    EXPECT_EQ(system->GetParticleCount(), 1) << "10 a second for 0.1 s";
}

TEST_F(ParticleScriptEmissionTest, EmitOnAStoppedSystemLeavesItNotEmittingWhileItsParticlesLiveOn)
{
    ParticleSystem* system = NewSystem();
    system->Emit(3);
    EXPECT_EQ(system->GetState().playState, 1u);
    EXPECT_EQ(system->GetState().stopEmitting, 1);
    // Were it emitting, 10 a second would add five particles in this half second. The age is a
    // percentage of the lifetime: 0.5 s of 5 s is 10.
    Frame(0.5f);
    EXPECT_EQ(system->GetParticleCount(), 3) << "nothing emitted on its own, nothing died";
    EXPECT_NEAR(system->GetParticles().agePercent[0], 10.0f, 1e-4f);
}

TEST_F(ParticleScriptEmissionTest, EmitParticleTakesTheNextSlotOrOnlyRaisesTheMaxSize)
{
    ParticleSystem* system = NewSystem();
    system->Emit(5);
    system->EmitParticle(Record(9.0f, 0.0f));
    EXPECT_EQ(system->GetParticleCount(), 5) << "no lifetime: nothing emitted";
    // The size of the rejected record still counts: 3 is the largest component of its (1, 3, 2).
    EXPECT_EQ(system->GetState().maxSize, 3.0f);
    system->EmitParticle(Record(9.0f, 2.0f));
    ASSERT_EQ(system->GetParticleCount(), 6) << "no slot of the alignment gap stays live";
    // The first index is the axis, the second the particle. The first five particles hold slots 0
    // to 4, so the new one must be in slot 5.
    EXPECT_EQ(system->GetParticles().position[0][5], 9.0f);
    EXPECT_EQ(system->GetParticles().agePercent[5], 0.0f);
}

TEST_F(ParticleScriptEmissionTest, EmitWithParamsKeepsWhatIsSetAndPlacesNoMoreThanFits)
{
    ParticleSystem* system = NewSystem();
    system->GetModules().shape.SetEnabled(true);
    ParticleEmitParams params{};
    params.particle = Record(4.0f, 1.0f);
    params.particle.velocity = Vector3f(0.0f, 2.0f, 0.0f);
    // These flags decide whether the record's value is kept or the modules supply one, so the
    // record's position and velocity count only while their flag is 1.
    params.positionSet = 1;
    params.velocitySet = 1;
    system->EmitWithParams(params, 0);
    system->EmitWithParams(params, -2);
    EXPECT_EQ(system->GetParticleCount(), 0) << "no count, nothing emitted";
    system->EmitWithParams(params, 2);
    ASSERT_EQ(system->GetParticleCount(), 2);
    const ParticleSystemParticles& p = system->GetParticles();
    EXPECT_EQ(p.position[0][1], 4.0f);
    EXPECT_EQ(p.velocity[1][1], 2.0f) << "no start speed over a set velocity";
    EXPECT_EQ(StepsOf(Stage::ShapeSample).size(), 0u) << "a set position skips the shape";
    params.positionSet = 0;
    system->EmitWithParams(params, 1);
    EXPECT_EQ(StepsOf(Stage::ShapeSample).size(), 1u);

    ParticleSystem* ring = NewSystem();
    ring->GetReadOnlyState().ringBufferMode = kParticleRingBufferPauseUntilReplaced;
    ring->GetModules().initial.maxNumParticles = 10;
    // The request is cut to the limit of 10 before or while placing; a ring buffer must not grow
    // past it either.
    ring->EmitWithParams(params, 1000000);
    EXPECT_EQ(ring->GetParticleCount(), 10);
}

TEST_F(ParticleScriptEmissionTest, CustomSpaceInheritsTheEmitterVelocityInTheStepsButNotInAScriptEmission)
{
    ParticleSystem* system = NewSystem();
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationCustom;
    system->GetModules().inheritVelocity.SetEnabled(true);
    system->GetModules().inheritVelocity.m_Curve.Reset(kMinMaxCurveScalar, 1.0f);
    // With no start speed, the inherited share is all that can show up in the velocity: 2 along x
    // times a curve of 1 gives 2.
    system->GetModules().initial.startSpeed.Reset(kMinMaxCurveScalar, 0.0f);
    system->GetState().emitterToSimulation.SetIdentity();
    system->GetState().emitterVelocity = Vector3f(2.0f, 0.0f, 0.0f);
    ParticleStepContext context{system->GetReadOnlyState(), system->GetState(), system->GetModules(), system->GetParticles()};
    // This particle takes slot 0 and the script's takes slot 1, which is how the two checks at the
    // end tell them apart.
    EmitParticles(context, 1, 1, 0.0f, 0.0f, 0.0f);
    ParticleEmitParams params{};
    params.particle = Record(0.0f, 1.0f);
    system->EmitWithParams(params, 1);
    ASSERT_EQ(system->GetParticleCount(), 2);
    EXPECT_EQ(system->GetParticles().velocity[0][0], 2.0f) << "the steps' emission";
    EXPECT_EQ(system->GetParticles().velocity[0][1], 0.0f) << "the script's emission";
}

TEST_F(ParticleScriptEmissionTest, AParentParticleAtRestEmitsForwardAndCatchesUpInCoarseSteps)
{
    clock.playing = false;
    ParticleSystem* system = NewSystem();
    // Long enough to outlive the 12 s of catching up; with the usual 5 s the particle would be
    // gone before the checks.
    system->GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 100.0f);
    system->GetModules().shape.SetEnabled(false); // along the emitter's forward axis
    ParticleEmissionState emission;
    emission.timing = EmissionTiming();
    SeedParticleRandom(emission.random, 3u);
    ParticleSubEmissionRequest request{};
    request.emissionState = &emission;
    request.position = Vector3f(1.0f, 2.0f, 3.0f);
    request.n = 1;
    request.parentAccumulatedDt = 12.0f;
    EmitFromParentParticle(*system, nullptr, request, Manager().GetTimeSource());
    ASSERT_EQ(system->GetParticleCount(), 1);
    const std::vector<float> steps = StepsOf(Stage::Initial);
    ASSERT_EQ(steps.size(), 13u) << "the birth's own pass, then twelve steps";
    // Starts at 1 because entry 0 is the pass made at birth. The twelve 1 s steps then move the
    // particle 5 * 12 = 60 along z from its start at 3.
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], 1.0f);
    const ParticleSystemParticles& p = system->GetParticles();
    EXPECT_EQ(p.velocity[0][0], 0.0f);
    EXPECT_FLOAT_EQ(p.velocity[2][0], 5.0f) << "the start speed along the identity's forward axis";
    EXPECT_NEAR(p.position[2][0], 3.0f + 60.0f, 1e-3f);

    clock.playing = true;
    request.parentAccumulatedDt = 5.0f; // the start lifetime
    // A new system, so its start lifetime is the usual 5 s and not the 100 s set above.
    ParticleSystem* late = NewSystem();
    EmitFromParentParticle(*late, nullptr, request, Manager().GetTimeSource());
    EXPECT_EQ(late->GetParticleCount(), 0) << "owed time as long as a life: nothing would be left";
}
} // namespace ParticleSystemScriptEmissionTests
