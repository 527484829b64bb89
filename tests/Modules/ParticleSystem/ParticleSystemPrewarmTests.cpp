// Simulate, the prewarm window and the renewal of random seeds.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/ParticleSystem/ParticleSystemBounds.h"
#include "Modules/ParticleSystem/ParticleSystemPrewarm.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ParticleSystemPrewarmTests
{
using namespace ParticleSystemTestSupport;

// Fixture for the prewarm and Simulate tests. It adds one factory to the shared particle world, so
// a test states just the duration and lifetime it depends on and overrides the rest afterwards.
class ParticleSystemPrewarmTest : public ParticleWorldTest
{
protected:
    // Both times are in seconds. The returned system has prewarm switched on, so a test that wants
    // plain stepping must switch it off before it calls Play or Simulate.
    ParticleSystem* LoopingSystem(float duration, float lifetime)
    {
        ParticleSystem* system = NewSystem();
        system->GetReadOnlyState().lengthInSec = duration;
        system->GetReadOnlyState().looping = true;
        system->GetReadOnlyState().prewarm = true;
        // Reset turns the curve into a single constant, so all particles live equally long and the
        // window can be worked out by hand.
        system->GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, lifetime);
        return system;
    }
};

// Checks the window length and the cycle position it starts from without running a simulation. For
// a 5 s cycle and a 2 s lifetime the window is 2 s and starts at 5 - 2 = 3 s. The chain adds its
// lifetimes, 2 + 3 + 1 = 6 s, and going back 6 s from a cycle boundary wraps round to 4 s.
TEST_F(ParticleSystemPrewarmTest, TheWindowCoversTheLongestLifetimeChain)
{
    struct Case
    {
        const char* name;
        // A speed of 0 must still give a finite window: the expected 2000 s is the 2 s lifetime
        // times 1000. The start stays at 3 s, so speed stretches the window but does not move its
        // place in the cycle.
        float simulationSpeed;
        bool chain;
        float expectedWindow;
        float expectedT;
    };
    const Case cases[] = {
        {"one system", 1.0f, false, 2.0f, 3.0f},
        {"sub-emitter chain 2, 3, 1", 1.0f, true, 6.0f, 4.0f},
        {"stopped speed", 0.0f, false, 2000.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = LoopingSystem(5.0f, 2.0f);
        system->GetReadOnlyState().simulationSpeed = c.simulationSpeed;
        if (c.chain)
        {
            // The nested sub-emitter makes the chain three systems deep, so adding up just the
            // direct children would give 5 s instead of 6 s.
            ParticleSystem* sub = LoopingSystem(5.0f, 3.0f);
            ParticleSystem* subOfSub = LoopingSystem(5.0f, 1.0f);
            AddSubEmitter(*system, *sub);
            AddSubEmitter(*sub, *subOfSub);
        }
        float window = 0.0f;
        // The call returns the window through its last argument and also moves the system's own
        // state to the start of the window, which the last check of the loop reads.
        ASSERT_TRUE(ParticlePrewarmWindow(*system, 0.0f, 0.02f, window));
        EXPECT_NEAR(window, c.expectedWindow, 1e-3f);
        EXPECT_NEAR(system->GetState().t, c.expectedT, 1e-4f) << "the window ends at a cycle boundary";
    }
}

// Play alone has to run the whole window: from 3 s, 100 steps of 0.02 s lead to the end of the 5 s
// cycle.
TEST_F(ParticleSystemPrewarmTest, PlayingPrewarmsThenTheCycleStartsAtZero)
{
    ParticleSystem* system = LoopingSystem(5.0f, 2.0f);
    system->Play(true);
    // At the cycle boundary: fixed steps of 0.02 s from 3 s reach it within a
    // few float roundings.
    const float t = system->GetState().t;
    // Rounding can leave the time just below 5 or, after the wrap, just above 0. Taking the
    // smaller distance accepts both, for example 4.99995 and 0.00005.
    EXPECT_LT(std::min(t, 5.0f - t), 1e-4f);
    EXPECT_GT(system->GetParticleCount(), 0) << "two seconds of particles";
    EXPECT_TRUE(system->IsPlaying());
}

// Simulating a fresh system without a restart must still start it, emit particles and use up the
// pending restart. Afterwards it is in play state 2 with live index -1.
TEST_F(ParticleSystemPrewarmTest, SimulateWithoutRestartPlaysAndPauses)
{
    ParticleSystem* system = NewSystem();
    system->Simulate(1.0f, false, true);
    EXPECT_NEAR(system->GetState().t, 1.0f, 1e-4f);
    EXPECT_EQ(system->GetState().playState, 2u);
    EXPECT_EQ(system->GetState().needRestart, 0);
    EXPECT_EQ(system->GetLiveIndex(), -1);
    EXPECT_GT(system->GetParticleCount(), 0);
}

// Tells the stepping strategies apart by the calls the recording kernels receive, because the
// final time alone looks the same for coarse and fixed steps.
TEST_F(ParticleSystemPrewarmTest, AnExplicitTimeIsSimulatedWholeInFixedStepsEvenAfterARestart)
{
    RecordingParticleKernels kernels;
    // The kernels are installed by pointer and shared by all systems, so they must be taken out
    // again before the local recorder goes out of scope.
    SetParticleModuleKernels(&kernels);
    // The shape's loop positions advance once per step: their calls are the steps.
    auto steps = [&kernels](float shortest) {
        int count = 0;
        // The condition covers both tests: a call counts as 1 when it is the loop position stage
        // and its step is at least the given length. A limit of 0 therefore counts all steps, and
        // a limit of 0.5 counts the coarse ones.
        for (const RecordingParticleKernels::Call& call : kernels.calls)
            count += call.stage == ParticleModuleStage::ShapeLoopPositions && call.step >= shortest ? 1 : 0;
        return count;
    };
    struct Case
    {
        const char* name;
        float time;
        bool restart, explicitTime;
        // The step counts are time divided by 0.02: 12 s give 600, 3 s give 150, and a restart
        // that covers just the last 1 s lifetime gives 50. A value of -1 leaves the number of
        // steps unchecked. The coarse column says whether such steps occur, not how many.
        int expectedSteps, expectedCoarse;
    };
    const Case cases[] = {
        {"12 s owed are caught up in coarse steps", 12.0f, false, false, -1, 1},
        {"an explicit 12 s in steps of 0.02 s", 12.0f, false, true, 600, 0},
        {"a restart simulates the last lifetime", 3.0f, true, false, 50, 0},
        {"an explicit restart simulates the whole time from the start", 3.0f, true, true, 150, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recorder outlives the cases, so calls of the previous case must be dropped before
        // counting.
        kernels.calls.clear();
        ParticleSystem* system = LoopingSystem(20.0f, 1.0f);
        // The factory switches prewarm on. It is off here so that the counted steps belong to the
        // requested time alone.
        system->GetReadOnlyState().prewarm = false;
        // In world space the system is stepped, not built procedurally.
        system->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
        system->Simulate(c.time, c.restart, true, c.explicitTime);
        EXPECT_NEAR(system->GetState().t, c.time, 0.021f) << "within the fixed step the rounding leaves owed";
        EXPECT_EQ(system->GetState().playState, 2u);
        if (c.expectedSteps >= 0)
        {
            // One step of slack absorbs the rounding of repeated float additions of 0.02.
            EXPECT_NEAR(steps(0.0f), c.expectedSteps, 1);
        }
        // The limit of 0.5 s lies far above the fixed step of 0.02 s, so rounding cannot make a
        // fixed step count as a coarse one.
        EXPECT_EQ(steps(0.5f) > 0, c.expectedCoarse > 0);
    }
    // Puts the default kernels back. The checks in the loop are EXPECTs, which do not leave the
    // test early, so a failed case still reaches this line.
    SetParticleModuleKernels(nullptr);
}

// Just the child has a renderer, so the notice can come from nowhere but the parent's Simulate
// passing its work on to the sub-emitters.
TEST_F(ParticleSystemPrewarmTest, SimulatingBringsTheSubEmittersBoundsToTheirRenderers)
{
    ParticleSystem* system = LoopingSystem(5.0f, 1.0f);
    ParticleSystem* sub = LoopingSystem(5.0f, 1.0f);
    auto* renderer = NewRegisteredObject<ParticleSystemRenderer>();
    sub->GetGameObject().AddComponentInternal(renderer);
    AddSubEmitter(*system, *sub);
    // Adding the component and linking the systems may already have sent notices, so the count is
    // taken after the setup and compared as a difference.
    const int32_t notices = renderer->GetBoundsNotices();
    system->Simulate(0.5f, false, true);
    EXPECT_EQ(renderer->GetBoundsNotices(), notices + 1);
    EXPECT_EQ(renderer->GetTransformInfo().worldAABB.m_Center, ParticleSystemWorldBounds(*sub).m_Center);
}

// The sheet stores sprites as references, and the frames built from them start out empty. One
// Simulate has to build the frames and then hand their texture to the renderer.
TEST_F(ParticleSystemPrewarmTest, SimulatingBuildsTheSheetsSpriteFramesAndKeysTheRendererByTheirTexture)
{
    ParticleSystem* system = LoopingSystem(5.0f, 1.0f);
    auto* renderer = NewRegisteredObject<ParticleSystemRenderer>();
    system->GetGameObject().AddComponentInternal(renderer);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    Sprite* sprite = NewRegisteredObject<Sprite>();
    // The sprite needs its texture before the simulation, because the renderer's texture ID is
    // expected to come from it.
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
    UVModule& uv = system->GetModules().uv;
    uv.SetEnabled(true);
    uv.mode = 1;
    // The list is emptied first, so that exactly one frame is expected whatever the module starts
    // with.
    uv.spriteList.clear();
    uv.spriteList.push_back(SheetSpriteData{PPtr<Object>::FromInstanceID(sprite->GetInstanceID())});
    ASSERT_TRUE(uv.sprites.empty());
    system->Simulate(0.5f, false, true);
    EXPECT_EQ(uv.sprites.size(), 1u);
    EXPECT_EQ(renderer->GetDrawData().m_SpriteTexture, texture->GetTextureID());
}

// A sub-emitter fed at each birth of its parent's particles, whether the
// parent is simulated, prewarmed or restarted.
TEST_F(ParticleSystemPrewarmTest, SimulateAndPrewarmEmitIntoTheSubEmitters)
{
    struct Case
    {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*run)(ParticleSystem&);
    };
    const Case cases[] = {
        {"simulate", [](ParticleSystem& s) { s.Simulate(0.5f, false, true); }},
        {"simulate with a restart", [](ParticleSystem& s) { s.Simulate(0.5f, true, true); }},
        {"prewarm", [](ParticleSystem& s) { s.Play(true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = LoopingSystem(5.0f, 1.0f);
        ParticleSystem* sub = LoopingSystem(5.0f, 4.0f);
        // With its own prewarm off, the child has to get its particles through the parent in all
        // three cases.
        sub->GetReadOnlyState().prewarm = false;
        AddSubEmitter(*system, *sub);
        ASSERT_EQ(system->GetModules().sub.GetSubEmitterCount(), 1);
        c.run(*system);
        EXPECT_GT(system->GetParticleCount(), 0);
        EXPECT_GT(sub->GetParticleCount(), 0) << "the parent's births";
    }
}

// Not-a-number and infinity must be turned down before the restart takes effect. The restart flag
// is true here, so a later check would already have cleared the particles and the time.
TEST_F(ParticleSystemPrewarmTest, ATimeThatIsNotANumberIsRefused)
{
    ParticleSystem* system = NewSystem();
    system->Simulate(0.5f, false, true);
    const float t = system->GetState().t;
    const int32_t count = system->GetParticleCount();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        system->Simulate(bad, true, true);
        // Exact comparison is right for this float, since a refused call must not touch it at all.
        EXPECT_EQ(system->GetState().t, t);
        EXPECT_EQ(system->GetParticleCount(), count);
    }
}

// A system that does not loop has nothing left to show after 20 s: emission has ended and the last
// particles have died. Simulate must then leave it stopped and empty.
TEST_F(ParticleSystemPrewarmTest, PastItsDurationAndLifetimeAShotEndsStoppedAndCleared)
{
    ParticleSystem* system = NewSystem();
    system->SetLooping(false);
    system->Simulate(20.0f, true, true);
    EXPECT_EQ(system->GetParticleCount(), 0);
    EXPECT_FALSE(system->IsPlaying());
}

// Near 3e8 neighbouring floats are 32 apart, so adding a step of 0.02 s leaves the time unchanged.
// The simulation has to notice this, report it and give up instead of stepping without progress.
TEST_F(ParticleSystemPrewarmTest, AHugeDurationIsAPrecisionIssue)
{
    ParticleSystem* system = LoopingSystem(100000.0f, 100000.0f);
    system->GetReadOnlyState().lengthInSec = 1e9f; // beyond what a read allows
    // The capture must exist before Simulate, or the message would be missed.
    ScopedLogCapture capture;
    system->Simulate(3e8f, true, true);
    EXPECT_EQ(capture.CountContaining(
                  "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value."),
              1u);
    // The message has to carry the system's instance ID, so that it can be traced to the object
    // that caused it.
    EXPECT_EQ(capture.Entry(0).instanceID, system->GetInstanceID());
    EXPECT_EQ(system->GetParticleCount(), 0);
}

// Covers both sources of a seed: drawn from the manager when automatic, kept as set when not. In
// both cases the generators must be rebuilt from it.
TEST_F(ParticleSystemPrewarmTest, ResettingSeedsTakesTheNextSeedAndReseedsTheShape)
{
    ParticleSystem* system = NewSystem();
    system->GetReadOnlyState().autoRandomSeed = true;
    // This is a copy of the manager's generator. Drawing from it foretells the next seed without
    // using it up.
    Rand expected = Manager().GetSeedRandom();
    const uint32_t next = expected.Get();
    system->ResetRandomSeeds();
    EXPECT_EQ(system->GetReadOnlyState().randomSeed, next);
    // Element i of the shape's generator starts at the seed plus i * 367, in unsigned arithmetic
    // that may wrap.
    EXPECT_EQ(system->GetModules().shape.random.x[1], next + 367u);
    EXPECT_EQ(system->GetState().emissionState.random.x, next);

    system->GetReadOnlyState().autoRandomSeed = false;
    system->GetReadOnlyState().randomSeed = 5;
    system->ResetRandomSeeds();
    // For the fixed seed 5 the last element is 5 + 3 * 367 = 1106.
    EXPECT_EQ(system->GetModules().shape.random.x[3], 1106u);
}

// A restart could renew the seed in more than one place. Two values are foretold so that a second
// draw shows up as a shifted sequence.
TEST_F(ParticleSystemPrewarmTest, ARestartingSimulateDrawsOneAutomaticSeed)
{
    ParticleSystem* system = NewSystem();
    system->GetReadOnlyState().autoRandomSeed = true;
    // The copy is taken after the system is created and before Simulate, so that it stands exactly
    // where the restart will draw.
    Rand expected = Manager().GetSeedRandom();
    const uint32_t first = expected.Get();
    const uint32_t second = expected.Get();
    system->Simulate(0.5f, true, true);
    EXPECT_EQ(system->GetReadOnlyState().randomSeed, first);
    EXPECT_TRUE(system->GetReadOnlyState().autoRandomSeed);
    // This call draws from the manager itself. Getting the second foretold value proves that
    // Simulate took exactly one.
    EXPECT_EQ(Manager().NextRandomSeed(), second) << "no second seed was taken";
}
} // namespace ParticleSystemPrewarmTests
