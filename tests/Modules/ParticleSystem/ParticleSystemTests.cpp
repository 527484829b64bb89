// The particle system component: a new system's state, its play states on a
// fake clock, the walks over children and sub-emitters, and culling.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemTests
{
using namespace ParticleSystemTestSupport;

// Drives whole particle system components on game objects and checks their play state, settings,
// hierarchy walks and culling. Time stands still unless a test sets clock.now, and EndFrame plays
// the part of the frame's end, where a system that has stopped emitting is checked for remaining
// particles. A live index of -1 marks a system that is not among the live ones, which holds for
// stopped and for culled systems. Systems made by NewSystem have playOnAwake off, so they start
// just when a test plays them.
class ParticleSystemTest : public ParticleWorldTest
{
};

TEST_F(ParticleSystemTest, NewSystemIsStoppedAndRestartsOnItsFirstPlay)
{
    ParticleSystem* system = NewSystem();
    EXPECT_EQ(system->GetState().playState, 0u);
    EXPECT_EQ(system->GetState().needRestart, 1);
    EXPECT_EQ(system->GetLiveIndex(), -1);
    EXPECT_EQ(system->GetParticles().refCount.load(), 1);
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_FALSE(system->IsUpdatePending());
}

TEST_F(ParticleSystemTest, ResetAddsTheRendererSeedsAndResetsEveryModule)
{
    ParticleSystem* system = NewSystem();
    system->GetModules().collision.SetEnabled(true);
    system->GetReadOnlyState().lengthInSec = 9.0f;
    // Kept before the reset, which draws a new seed and restores the default length of 5 s.
    const uint32_t seed = system->GetReadOnlyState().randomSeed;
    system->AfterReset();
    EXPECT_NE(system->GetGameObject().QueryComponentByType(ParticleSystemRenderer::GetClassType()), nullptr);
    EXPECT_NE(system->GetReadOnlyState().randomSeed, seed);
    EXPECT_EQ(system->GetReadOnlyState().lengthInSec, 5.0f);
    EXPECT_FALSE(system->GetModules().collision.GetEnabled());
    EXPECT_TRUE(system->GetModules().emission.GetEnabled());
    // Counted after the first reset, when the renderer is already there, so the second reset must
    // leave the count unchanged.
    const int32_t components = system->GetGameObject().GetComponentCount();
    system->AfterReset();
    EXPECT_EQ(system->GetGameObject().GetComponentCount(), components) << "one renderer is enough";
}

TEST_F(ParticleSystemTest, PlayStates)
{
    // Playing twice restarts the cycle with new seeds and delay; the particles stay.
    ParticleSystem* replayed = NewSystem();
    // The curve picks between 0 and 10, so the delay is 10 times the random value of the seed. A
    // new seed on replay thus shows up as a new delay, which is checked exactly below.
    replayed->GetStartDelayCurve().Reset(kMinMaxCurveTwoScalars, 0.0f);
    replayed->GetStartDelayCurve().SetScalar(10.0f);
    replayed->Play(true);
    EXPECT_TRUE(replayed->IsPlaying());
    EXPECT_GE(replayed->GetLiveIndex(), 0);
    replayed->Emit(10);
    replayed->GetState().t = 3.0f;
    const uint32_t seed = replayed->GetReadOnlyState().randomSeed;
    const float delay = replayed->GetState().startDelayLeft;
    replayed->Play(true);
    EXPECT_EQ(replayed->GetState().t, 0.0f);
    EXPECT_NE(replayed->GetReadOnlyState().randomSeed, seed);
    EXPECT_NE(replayed->GetState().startDelayLeft, delay);
    EXPECT_EQ(replayed->GetState().startDelayLeft, 10.0f * RandomFromSeed(replayed->GetReadOnlyState().randomSeed));
    EXPECT_EQ(replayed->GetParticleCount(), 10);
    // A reference to the live state, taken after the second play. The expected y is computed in
    // unsigned 32-bit arithmetic and wraps around.
    const Rand& emission = replayed->GetState().emissionState.random;
    EXPECT_EQ(emission.x, replayed->GetReadOnlyState().randomSeed);
    EXPECT_EQ(emission.y, 1812433253u * emission.x + 1u) << "the emission generator is reseeded";

    // Stop emitting with live particles: playing until the frame's end finds none.
    replayed->Stop(kParticleStopEmitting);
    EXPECT_TRUE(replayed->IsPlaying());
    EXPECT_EQ(replayed->GetState().stopEmitting, 1);
    EndFrame();
    EXPECT_TRUE(replayed->IsPlaying()) << "particles are left";
    // The count is cleared by hand in place of letting the particles age out. The next frame's end
    // then finds a system that no longer emits and holds nothing, stops it and takes it off the
    // live list.
    replayed->GetParticles().count = 0;
    EndFrame();
    EXPECT_FALSE(replayed->IsPlaying());
    EXPECT_EQ(replayed->GetLiveIndex(), -1);

    // Three ways of stopping that must take effect without waiting for a frame's end. Stopping
    // emission belongs here just because there are no particles to wait for; the other two discard
    // the five that were emitted.
    struct Case
    {
        const char* name;
        int32_t particles;
        void (*stop)(ParticleSystem&);
    } cases[] = {
        {"stop emitting without particles", 0, [](ParticleSystem& s) { s.Stop(kParticleStopEmitting); }},
        {"stop and clear", 5, [](ParticleSystem& s) { s.Stop(kParticleStopEmittingAndClear); }},
        {"deactivation", 5, [](ParticleSystem& s) { s.GetGameObject().SetSelfActive(false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = NewSystem();
        system->Play(true);
        system->Emit(c.particles);
        c.stop(*system);
        EXPECT_FALSE(system->IsPlaying()) << "stopped at once";
        EXPECT_EQ(system->GetParticleCount(), 0);
        EXPECT_EQ(system->GetState().needRestart, 1);
    }

    // Playing a system whose game object was never activated has no effect, and it does not join
    // the live systems.
    ParticleSystem* inactive = NewSystem(nullptr, false);
    inactive->Play(true);
    EXPECT_FALSE(inactive->IsPlaying());
    EXPECT_EQ(inactive->GetLiveIndex(), -1);
}

TEST_F(ParticleSystemTest, PrewarmFillsOnlyALoopingCycle)
{
    struct Case
    {
        bool looping;
        int32_t simulations;
        // A looping system that prewarms runs one simulation and skips its start delay. Without
        // looping, prewarm is ignored and the delay of 2 s applies.
        float delayLeft;
    } cases[] = {{false, 0, 2.0f}, {true, 1, 0.0f}};
    for (const Case& c : cases)
    {
        ParticleSystem* system = NewSystem();
        system->GetReadOnlyState().prewarm = true;
        system->SetLooping(c.looping);
        system->GetStartDelayCurve().Reset(kMinMaxCurveScalar, 2.0f);
        // Set to zero first, so that the 2 s seen in the non-looping case must have been written
        // by Play.
        system->GetState().startDelayLeft = 0.0f;
        system->Play(true);
        EXPECT_EQ(system->GetSimulateCount(), c.simulations);
        EXPECT_EQ(system->GetState().startDelayLeft, c.delayLeft);
    }
}

TEST_F(ParticleSystemTest, SettingsAccessorsClampAndReachDescendants)
{
    ParticleSystem* system = NewSystem();
    // Pairs of the speed set and the speed read back: 250 is cut to 100, -1 is raised to 0, and 3
    // passes unchanged.
    const float speeds[][2] = {{250.0f, 100.0f}, {-1.0f, 0.0f}, {3.0f, 3.0f}};
    for (const auto& speed : speeds)
    {
        system->SetSimulationSpeed(speed[0]);
        EXPECT_EQ(system->GetSimulationSpeed(), speed[1]);
    }
    system->Emit(12);
    system->Emit(-3);
    system->Emit(7);
    EXPECT_EQ(system->GetParticleCount(), 19) << "a negative count emits nothing";
    system->SetStartDelayMultiplier(0.25f);
    EXPECT_EQ(system->GetStartDelayMultiplier(), 0.25f);
    // Changing the multiplier also updates the delay still to run, without another Play.
    EXPECT_EQ(system->GetState().startDelayLeft, 0.25f);

    ParticleSystem* child = NewSystem(system->GetTransformPtr());
    ParticleSystem* grandchild = NewSystem(child->GetTransformPtr());
    system->SetPlayOnAwakeRecursively(true);
    EXPECT_TRUE(child->GetReadOnlyState().playOnAwake);
    EXPECT_TRUE(grandchild->GetReadOnlyState().playOnAwake);
    int32_t x = 0, y = 0;
    // Set while the module is still disabled, so the first query shows that the stored value is
    // ignored until it is enabled.
    system->GetModules().uv.tilesX = 4;
    system->GetTextureSheetTiles(x, y);
    EXPECT_EQ(x, 1) << "a disabled texture sheet has one tile";
    system->GetModules().uv.SetEnabled(true);
    system->GetTextureSheetTiles(x, y);
    EXPECT_EQ(x, 4);
}

TEST_F(ParticleSystemTest, APlayingSystemHandsItsPlayOnAwakeToChildrenThatJoinIt)
{
    ParticleSystem* root = NewSystem();
    root->GetReadOnlyState().playOnAwake = true;
    ParticleSystem* idle = NewSystem();
    idle->GetReadOnlyState().playOnAwake = true;
    // The root has to be playing before the child is attached, since the hand-over happens when
    // the hierarchy changes. The idle system has the same setting but was never played, so its new
    // child keeps playOnAwake off.
    root->Play(true);
    ParticleSystem* child = NewSystem();
    child->GetTransformPtr()->SetParent(root->GetTransformPtr());
    EXPECT_TRUE(child->GetReadOnlyState().playOnAwake) << "the playing parent listens to its hierarchy";
    ParticleSystem* other = NewSystem();
    other->GetTransformPtr()->SetParent(idle->GetTransformPtr());
    EXPECT_FALSE(other->GetReadOnlyState().playOnAwake) << "a stopped system does not listen";
}

TEST_F(ParticleSystemTest, WalksOverChildrenLeaveSubEmittersToTheirParent)
{
    ParticleSystem* root = NewSystem();
    ParticleSystem* child = NewSystem(root->GetTransformPtr());
    ParticleSystem* grandchild = NewSystem(child->GetTransformPtr());
    // The child is now both a descendant and a sub-emitter of the root, while the grandchild is
    // just a descendant.
    AddSubEmitter(*root, *child);

    root->PlayWithChildren(false);
    EXPECT_TRUE(root->IsPlaying());
    EXPECT_FALSE(grandchild->IsPlaying()) << "without children the walk ends at the root";

    root->PlayWithChildren(true);
    EXPECT_FALSE(child->IsPlaying()) << "a sub-emitter of a played system is not played by the walk";
    // The walk does visit the sub-emitter, marking its transform for refresh, and goes on through
    // it to the grandchild, which it plays.
    EXPECT_EQ(child->GetState().refreshTransform, 1);
    EXPECT_TRUE(grandchild->IsPlaying());

    // Stopping and clearing reaches sub-emitters outside the hierarchy at once.
    ParticleSystem* outside = NewSystem();
    AddSubEmitter(*root, *outside);
    outside->Play(true);
    outside->Emit(3);
    root->Emit(3);
    root->StopWithChildren(true, kParticleStopEmittingAndClear);
    EXPECT_FALSE(outside->IsPlaying());
    EXPECT_EQ(outside->GetParticleCount(), 0);
    EXPECT_FALSE(root->IsPlaying());
    EXPECT_FALSE(grandchild->IsPlaying());

    // Stopping emission only leaves the outside sub-emitter alone.
    outside->Play(true);
    root->PlayWithChildren(true);
    root->Emit(3);
    root->StopWithChildren(true, kParticleStopEmitting);
    EXPECT_TRUE(outside->IsPlaying());
    EXPECT_TRUE(root->IsPlaying()) << "its particles are left";
}

TEST_F(ParticleSystemTest, EffectiveCullingMode)
{
    ParticleSystem* system = NewSystem();
    struct Case
    {
        int32_t mode;
        bool looping;
        uint8_t supportsProcedural;
        uint8_t invalidateProcedural;
        int32_t effective;
    } cases[] = {
        {kParticleCullingPauseAndCatchup, false, 0, 1, kParticleCullingPauseAndCatchup},
        {kParticleCullingAutomatic, false, 1, 0, kParticleCullingAlwaysSimulate},
        {kParticleCullingAutomatic, true, 0, 0, kParticleCullingAlwaysSimulate},
        {kParticleCullingAutomatic, true, 1, 1, kParticleCullingAlwaysSimulate},
        {kParticleCullingAutomatic, true, 1, 0, kParticleCullingPause},
    };
    for (const Case& c : cases)
    {
        system->GetReadOnlyState().cullingMode = c.mode;
        system->SetLooping(c.looping);
        system->GetState().supportsProcedural = c.supportsProcedural;
        system->GetState().invalidateProcedural = c.invalidateProcedural;
        EXPECT_EQ(system->GetEffectiveCullingMode(), c.effective);
    }
}

TEST_F(ParticleSystemTest, UncullingCatchesUpOrStopsWhatHasRunOut)
{
    // Looping, pause and catch up, 12.5 s culled with a 5 s cycle: 2.5 s are simulated.
    ParticleSystem* looping = NewSystem();
    looping->GetReadOnlyState().cullingMode = kParticleCullingPauseAndCatchup;
    looping->Play(true);
    // The time at which culling begins; 22.5 - 10 = 12.5 s pass before the system is unculled. Two
    // whole cycles of 5 s drop out and 2.5 s remain to be simulated.
    clock.now = 10.0;
    looping->Cull();
    // A culled system leaves the live list but still counts as playing, and Uncull puts it back.
    EXPECT_EQ(looping->GetLiveIndex(), -1);
    EXPECT_TRUE(looping->IsPlaying());
    clock.now = 22.5;
    looping->Uncull();
    EXPECT_EQ(looping->GetSimulateCount(), 1);
    // Many fixed steps add up with rounding, hence the tolerance.
    EXPECT_NEAR(looping->GetState().t, 2.5f, 1e-4f) << "stepped in fixed steps";
    EXPECT_TRUE(looping->IsPlaying());
    EXPECT_GE(looping->GetLiveIndex(), 0);
    EXPECT_EQ(looping->GetState().culled, 0);

    // Not looping, culled past its cycle and the particles' lifetime: stopped and cleared.
    ParticleSystem* once = NewSystem();
    once->SetLooping(false);
    once->Play(true);
    once->Emit(4);
    clock.now = 30.0;
    once->Cull();
    // One cycle of 5 s, a particle lifetime of 5 s and half a second more, so nothing emitted
    // before the culling could still be alive.
    clock.now = 30.0 + 5.0 + 5.0 + 0.5;
    // Asked before Uncull, so the answer comes from the time passed since culling. Uncull then
    // clears the four particles and resets the play state without simulating anything.
    EXPECT_FALSE(once->IsPlaying()) << "a culled system past its relevance reads stopped";
    once->Uncull();
    EXPECT_EQ(once->GetParticleCount(), 0);
    EXPECT_EQ(once->GetState().playState, 0u);
    EXPECT_EQ(once->GetSimulateCount(), 0);

    // Culling happens only in a playing world.
    ParticleSystem* editing = NewSystem();
    clock.playing = false;
    editing->Cull();
    EXPECT_EQ(editing->GetState().culled, 0);
}
} // namespace ParticleSystemTests
