// The initial module: its defaults, stored limits and old layouts, the
// gravity it asks of the physics module (or falls back to with one warning
// per process), and its step: gravity into the velocities, the per-step
// velocities cleared.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"
#include "tests/Support/LogCapture.h"

namespace InitialModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

// A piece of the full message, double space included. The jobs test searches for it, so it has to
// match the logged text letter for letter.
constexpr const char* kStandardGravityWarning = "the Physics Module is stripped, so using a default value  of 9.81m/sec/sec";

// A physics module that answers only its gravity.
class GravityPhysics : public IPhysics
{
public:
    int32_t CreatePhysicsScene() override { return 0; }
    void DestroyPhysicsScene(int32_t) override {}
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }
    Vector3f GetGravity() override { return gravity; }
    // Neither the axis nor the size matches the standard (0, -9.81, 0), so a result can't be
    // mistaken for the fallback. Tests may change it between steps.
    Vector3f gravity{0.0f, 0.0f, -5.0f};
};

// The physics module as the test sets it (none by default), the warning
// not yet given.
class ScopedParticlePhysics
{
public:
    // The initializer list saves the current module before the body replaces it. The warning is
    // kept for the whole process, so without the reset a warning from an earlier test would
    // suppress the one expected here.
    explicit ScopedParticlePhysics(IPhysics* physics) : m_Saved(GetIPhysics())
    {
        SetIPhysics(physics);
        ResetParticleGravityWarningForTests();
    }
    // Only the pointer is put back; whether the warning was given stays as the test left it.
    ~ScopedParticlePhysics() { SetIPhysics(m_Saved); }

private:
    // Borrowed, not owned.
    IPhysics* m_Saved;
};

TEST(InitialModule, ResetGivesTheDefaultsAndReadingHoldsTheLimits)
{
    InitialModule source(kMemTempAlloc);
    EXPECT_TRUE(source.GetEnabled());
    EXPECT_EQ(source.startLifetime.GetScalar(), 5.0f);
    EXPECT_EQ(source.startSpeed.GetScalar(), 5.0f);
    EXPECT_EQ(source.startSize.GetScalar(), 1.0f);
    EXPECT_EQ(source.startRotation.GetScalar(), 0.0f);
    EXPECT_EQ(source.gravityModifier.GetScalar(), 0.0f);
    EXPECT_EQ(source.maxNumParticles, 1000);

    // Everything from here to the write is out of range or switched off, so each value read back
    // shows one limit at work.
    source.SetEnabled(false);
    source.startLifetime.Reset(kMinMaxCurveScalar, 0.0f);
    source.startSize.Reset(kMinMaxCurveScalar, -2.0f);
    source.startRotation.Reset(kMinMaxCurveScalar, 5000.0f);
    source.randomizeRotationDirection = 1.5f;
    source.maxNumParticles = -4;
    const dynamic_array<uint8_t> bytes = WriteBinary(source, "InitialModule");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 1) << "always stored as enabled";
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0) << "then padded to four bytes";

    InitialModule read(kMemTempAlloc);
    ReadBinary(read, bytes, "InitialModule");
    // The limits on reading: lifetime 0 rises to 0.0001, size -2 to 0, and the particle count -4
    // to 0. The rotation of 5000 radians falls to 1745.3292, which is 100000 degrees.
    EXPECT_EQ(read.startLifetime.GetScalar(), 0.0001f);
    EXPECT_EQ(read.startSize.GetScalar(), 0.0f);
    EXPECT_FLOAT_EQ(read.startRotation.GetScalar(), 1745.3292f);
    EXPECT_EQ(read.randomizeRotationDirection, 1.0f);
    EXPECT_EQ(read.maxNumParticles, 0);
}

// Version 2 kept the gravity modifier as a plain factor.
struct OldInitialModule
{
    static const char* GetTypeString() { return "InitialModule"; }
    // When false, the stored data has no modifier field at all, which is a different case from a
    // stored 0.
    bool storesModifier = true;
    float gravityModifier = 0.5f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (storesModifier)
            transfer.Transfer(gravityModifier, "gravityModifier");
    }
};

TEST(InitialModule, VersionTwoReadsItsFactorAsAConstantModifierAndNoneAsZero)
{
    for (const bool stored : {true, false})
    {
        SCOPED_TRACE(stored);
        OldInitialModule old;
        old.storesModifier = stored;
        InitialModule read(kMemTempAlloc);
        // Preset to another mode and value, so a constant 0.5 or 0 afterwards can only come from
        // reading. A missing field must not leave the 3 in place.
        read.gravityModifier.Reset(kMinMaxCurveTwoScalars, 3.0f);
        ReadTolerant(old, 2, read, "InitialModule");
        EXPECT_EQ(read.gravityModifier.GetState(), kMinMaxCurveScalar);
        EXPECT_EQ(read.gravityModifier.GetScalar(), stored ? 0.5f : 0.0f);
        EXPECT_TRUE(read.GetEnabled());
    }
}

TEST(InitialModule, GravityIsZeroWithoutAModifierThePhysicsGravityOrTheStandardOneWithOneWarning)
{
    ScopedLogCapture capture;
    InitialModule initial(kMemTempAlloc);
    {
        // The inner block ends this guard before the next one is made, so each saves and restores
        // the right module.
        ScopedParticlePhysics none(nullptr);
        // The scalar also scales the curve, so 0 means no gravity in this mode too, and the
        // missing physics module is never asked for or warned about.
        initial.gravityModifier.Reset(kMinMaxCurveCurve, 0.0f);
        EXPECT_EQ(initial.GetGravity(), Vector3f(0.0f, 0.0f, 0.0f)) << "a zero scalar asks nothing, also in curve mode";
        EXPECT_EQ(capture.Count(), 0u);

        initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
        EXPECT_EQ(initial.GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
        EXPECT_EQ(initial.GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
        ASSERT_EQ(capture.Count(), 1u) << "once per process";
        const CapturedLogEntry entry = capture.Entry(0);
        EXPECT_EQ(entry.message, "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of "
                                 "9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.");
        EXPECT_EQ(entry.mode, kLogModeWarningWithFileLine);
        EXPECT_EQ(entry.file, "Modules/ParticleSystem/Modules/InitialModule.cpp");
    }
    // Declared before the guard, and so destroyed after it: the installed pointer is taken back
    // while this object still exists.
    GravityPhysics physics;
    ScopedParticlePhysics installed(&physics);
    EXPECT_EQ(initial.GetGravity(), Vector3f(0.0f, 0.0f, -5.0f));
    // The new guard has cleared the warning, so a second one could be logged. The count staying at
    // 1 shows that real gravity gives none.
    EXPECT_EQ(capture.Count(), 1u);
}

class InitialModuleStepTest : public ParticleRecordsTest
{
protected:
    // Runs just the initial stage over all particles, with a context made anew, so changes to
    // settings and state between two steps take effect.
    void Step(float dt)
    {
        ParticleStepContext context = Context();
        GetParticleModuleKernels().Run(ParticleModuleStage::Initial, context, 0, size_t(particles.count), dt, false);
    }
    GravityPhysics physics;
};

TEST_F(InitialModuleStepTest, ThePhysicsGravityPullsInTheSimulationSpace)
{
    ScopedParticlePhysics installed(&physics);
    modules.initial.gravityModifier.Reset(kMinMaxCurveScalar, 2.0f);
    // Five particles reach one past a group of four, and the checks read index 4, so the
    // incomplete last group is tested as well.
    AddParticles(5, 0.0f);
    settings.moveWithTransform = kParticleSimulationWorld;
    Step(0.5f);
    EXPECT_EQ(particles.velocity[2][4], -5.0f) << "along -z: 5 * 2 * 0.5";
    EXPECT_EQ(particles.velocity[1][4], 0.0f);

    // A local system whose emitter is turned +90 degrees about x: the world's
    // down is its local +z.
    physics.gravity = Vector3f(0.0f, -9.81f, 0.0f);
    // The velocities aren't cleared, so this step adds to the -5 along z from the first one.
    settings.moveWithTransform = kParticleSimulationLocal;
    Matrix4x4f localToWorld;
    localToWorld.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f)), Vector3f(1.0f, 1.0f, 1.0f));
    // The step turns gravity through worldToLocal, so the inverse has to be set before it runs.
    ASSERT_TRUE(InvertAffineMatrix(localToWorld, state.worldToLocal));
    Step(0.5f);
    // World gravity gives 9.81 * 2 * 0.5 = 9.81, which the emitter's turn brings to local +z: -5 +
    // 9.81 = 4.81.
    EXPECT_NEAR(particles.velocity[2][4], -5.0f + 9.81f, 1e-4f);
    EXPECT_NEAR(particles.velocity[1][4], 0.0f, 1e-4f);
}

TEST_F(InitialModuleStepTest, TheStepClearsThePerStepVelocitiesAndTheSpinOnlyForTheRotationModules)
{
    AddParticles(6, 0.0f);
    particles.SetUsesRotationalSpeed();
    // Both arrays get values that only a clearing step would turn to 0.
    for (size_t i = 0; i < 6; ++i)
    {
        particles.animatedVelocity[0][i] = 4.0f;
        particles.rotationalSpeed[2][i] = 3.0f;
    }
    Step(0.1f);
    EXPECT_EQ(particles.animatedVelocity[0][5], 0.0f);
    EXPECT_EQ(particles.rotationalSpeed[2][5], 3.0f) << "no rotation module rebuilds the spin";
    EXPECT_EQ(particles.velocity[1][5], 0.0f) << "no modifier, no gravity";
    // With a rotation module on, the spin is built anew in each step, so it has to start from 0 or
    // it would grow from step to step. With none, clearing it would lose the particle's own spin.
    modules.rotationBySpeed.SetEnabled(true);
    Step(0.1f);
    EXPECT_EQ(particles.rotationalSpeed[2][5], 0.0f);
}

TEST_F(InitialModuleStepTest, TwoConstantsGiveEachParticleItsOwnFactorInEveryStep)
{
    ScopedParticlePhysics installed(&physics);
    settings.moveWithTransform = kParticleSimulationWorld;
    modules.initial.gravityModifier.Reset(kMinMaxCurveTwoScalars, 1.5f);
    modules.initial.gravityModifier.SetMinScalar(0.5f);
    AddParticles(8, 0.0f);
    Step(0.1f);
    // Copied, because the next step writes into the same array.
    std::vector<float> first(particles.velocity[2].begin(), particles.velocity[2].begin() + 8);
    Step(0.1f);
    bool differ = false;
    for (size_t i = 0; i < 8; ++i)
    {
        // Twice the first step's velocity means that the particle's factor was the same in both
        // steps. A factor drawn anew each time would break this.
        EXPECT_FLOAT_EQ(particles.velocity[2][i], 2.0f * first[i]) << "particle " << i;
        // Gravity -5 over 0.1 seconds gives -0.5 times the factor, so factors from 0.5 to 1.5 give
        // -0.25 to -0.75.
        EXPECT_LE(first[i], -0.25f);
        EXPECT_GE(first[i], -0.75f);
        differ = differ || first[i] != first[0];
    }
    EXPECT_TRUE(differ);
}

class InitialModuleJobsTest : public ParticleWorldTest
{
};

TEST_F(InitialModuleJobsTest, JobsOfEightSystemsFallingBackAtOnceWarnOnce)
{
    // A queue that already exists is used and left alone; only one made here is destroyed at the
    // end.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Particle worker", 4);
    ScopedParticlePhysics none(nullptr);
    ScopedLogCapture capture;
    Manager().SetScheduler(nullptr);
    clock.deltaTime = 0.1f;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 8; ++i)
    {
        ParticleSystem* system = NewSystem();
        system->GetModules().initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
        // 100 per second over steps of 0.1 gives about ten particles a frame, so each system has
        // velocities for gravity to act on.
        system->GetModules().emission.GetEmissionData().rateOverTime.Reset(kMinMaxCurveScalar, 100.0f);
        system->Play(true);
        systems.push_back(system);
    }
    // The second frame checks that the warning also stays single over time, not just among the
    // systems of one frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        Manager().BeginUpdateAll();
        EndFrame();
    }
    // Systems that never ran would give no extra warnings either, so the particle counts show that
    // the work was done.
    for (ParticleSystem* system : systems)
        EXPECT_GT(system->GetParticleCount(), 0);
    // Counts only this text, so other log entries don't disturb the result.
    EXPECT_EQ(capture.CountContaining(kStandardGravityWarning), 1u);
    // The fixture's scheduler goes back before the queue is destroyed, which leaves the manager as
    // the test found it.
    Manager().SetScheduler(&scheduler);
    if (ownQueue)
        DestroyJobQueue();
}
} // namespace InitialModuleTests
