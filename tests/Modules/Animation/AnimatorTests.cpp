// The Animator component: its stored settings, the bindings version, its own
// graph with the controller playable, the bound outputs and the lifecycle.
#include <climits>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "tests/Modules/Animation/Director/AnimatorControllerPlayableFixture.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace
{
// The Animator's stored form before version 3: the update mode came from a flag.
struct OldAnimator
{
    // The defaults describe version 2 data with the flag stored as false. The test's cases fill
    // these four fields by position, so their order must match those brace lists.
    int32_t version = 2;
    int32_t updateMode = 0;
    // False leaves the flag out of the data altogether. That is not the same as storing it as
    // false: a missing flag keeps the stored update mode, a false one replaces it.
    bool storesPhysicsFlag = true;
    bool animatePhysics = false;

    static const char* GetTypeString() { return "Animator"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // The culling mode and root motion are the same in all cases. The test reads them back as
        // kAnimatorCullCompletely and true, which shows that the fields around the update mode
        // arrive whatever the version and the flag are.
        int32_t culling = 2;
        transfer.Transfer(culling, "m_CullingMode");
        transfer.Transfer(updateMode, "m_UpdateMode");
        bool rootMotion = true;
        transfer.Transfer(rootMotion, "m_ApplyRootMotion");
        if (storesPhysicsFlag)
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        transfer.Align();
    }
};

class AnimatorTest : public ControllerPlayableTest
{
protected:
    void TearDown() override
    {
        // Reset here and not at the end of a test, so a failed assertion that leaves a test early
        // can't carry the playing state into the next one.
        SetIsWorldPlaying(false);
        ControllerPlayableTest::TearDown();
    }
    // An active object named "Pump" with an Animator.
    Animator* NewAnimator(RuntimeAnimatorController* controller = nullptr, int32_t updateMode = kAnimatorNormalUpdate)
    {
        GameObject* object = MakeGameObject();
        object->SetName("Pump");
        Animator* animator = NewRegisteredObject<Animator>();
        animator->SetController(controller);
        animator->SetUpdateMode(updateMode);
        // Added last, so the Animator becomes part of the active object with its name, controller
        // and update mode already in place. The tests check the graph's name, phase and clock
        // against them.
        object->AddComponentInternal(animator);
        return animator;
    }
};

TEST_F(AnimatorTest, ResetRestoresItsColumnAndLeavesTheOthers)
{
    // On no object and without a controller, so the values checked first are those a new Animator
    // starts with.
    Animator* animator = NewRegisteredObject<Animator>();
    EXPECT_EQ(animator->GetCullingMode(), kAnimatorAlwaysAnimate);
    EXPECT_EQ(animator->GetUpdateMode(), kAnimatorNormalUpdate);
    EXPECT_FALSE(animator->GetApplyRootMotion());
    EXPECT_FALSE(animator->GetLinearVelocityBlending());
    EXPECT_TRUE(animator->HasTransformHierarchy());
    EXPECT_TRUE(animator->GetAllowConstantClipSamplingOptimization());
    EXPECT_FALSE(animator->GetKeepAnimatorControllerStateOnDisable());
    EXPECT_FLOAT_EQ(animator->GetSpeed(), 1.0f);
    // A new Animator starts at 2, the lowest positive version, because 0 and 1 are never handed
    // out. Having a version does not mean that the bindings are ready.
    EXPECT_EQ(animator->GetBindingsVersion(), 2);
    EXPECT_FALSE(animator->IsBindingsReady());

    // All seven settings are moved off their start values, so each check after Reset can tell a
    // restored value from an untouched one. Five come back; linear velocity blending and constant
    // clip sampling keep what was set here.
    animator->SetCullingMode(kAnimatorCullCompletely);
    animator->SetUpdateMode(kAnimatorAnimatePhysics);
    animator->SetApplyRootMotion(true);
    animator->SetLinearVelocityBlending(true);
    animator->SetHasTransformHierarchy(false);
    animator->SetAllowConstantClipSamplingOptimization(false);
    animator->SetKeepAnimatorControllerStateOnDisable(true);
    animator->Reset();
    EXPECT_EQ(animator->GetCullingMode(), kAnimatorAlwaysAnimate);
    EXPECT_EQ(animator->GetUpdateMode(), kAnimatorNormalUpdate);
    EXPECT_FALSE(animator->GetApplyRootMotion());
    EXPECT_TRUE(animator->HasTransformHierarchy());
    EXPECT_FALSE(animator->GetKeepAnimatorControllerStateOnDisable());
    EXPECT_TRUE(animator->GetLinearVelocityBlending()) << "unchanged by a reset";
    EXPECT_FALSE(animator->GetAllowConstantClipSamplingOptimization()) << "unchanged by a reset";
}

TEST_F(AnimatorTest, TheStoredFormRoundTripsAndOlderDataTakesItsUpdateModeFromThePhysicsFlag)
{
    AnimatorController* controller = NewController(1);
    Animator* animator = NewRegisteredObject<Animator>();
    animator->SetController(controller);
    // These values differ from the defaults, so a field lost on the way would show up in the copy
    // as its default. Constant clip sampling is left at its default of true.
    animator->SetCullingMode(kAnimatorCullUpdateTransforms);
    animator->SetUpdateMode(kAnimatorUnscaledTimeUpdate);
    animator->SetApplyRootMotion(true);
    animator->SetHasTransformHierarchy(false);
    animator->SetKeepAnimatorControllerStateOnDisable(true);
    Animator* copy = NewRegisteredObject<Animator>();
    ReadStoredObject(*copy, WriteStoredObject(*animator));
    EXPECT_EQ(copy->GetController(), controller);
    EXPECT_EQ(copy->GetCullingMode(), kAnimatorCullUpdateTransforms);
    EXPECT_EQ(copy->GetUpdateMode(), kAnimatorUnscaledTimeUpdate);
    EXPECT_TRUE(copy->GetApplyRootMotion());
    EXPECT_FALSE(copy->HasTransformHierarchy());
    EXPECT_TRUE(copy->GetAllowConstantClipSamplingOptimization());
    EXPECT_TRUE(copy->GetKeepAnimatorControllerStateOnDisable());

    struct Case
    {
        const char* name;
        OldAnimator stored;
        int32_t updateMode;
    };
    // In the first two rows the flag contradicts the stored mode, so the result shows which one
    // won: true turns a stored 0 into AnimatePhysics, and false turns a stored 1 into Normal. The
    // third row reads the stored 1 as it is, and the last row keeps 0 although the flag is true.
    const Case cases[] = {
        {"version 2 with the flag over a stored 0", {2, 0, true, true}, kAnimatorAnimatePhysics},
        {"version 2 without the flag over a stored 1", {2, 1, true, false}, kAnimatorNormalUpdate},
        {"version 2 missing the flag keeps the stored mode", {2, 1, false, false}, kAnimatorAnimatePhysics},
        {"version 3 ignores the flag", {3, 0, true, true}, kAnimatorNormalUpdate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animator* read = NewRegisteredObject<Animator>();
        // The case is const but Transfer is not a const method, so the layout is read from a copy.
        OldAnimator stored = c.stored;
        ReadStoredLayout(*read, stored, "Animator");
        EXPECT_EQ(read->GetUpdateMode(), c.updateMode);
        EXPECT_EQ(read->GetCullingMode(), kAnimatorCullCompletely);
        EXPECT_TRUE(read->GetApplyRootMotion());
    }
}

TEST_F(AnimatorTest, TheBindingsVersionCountsThroughTheNegativesAndNeverTakesZeroOrOne)
{
    // Each pair is a version and its successor. After INT_MAX the count goes on at INT_MIN and
    // climbs through the negatives up to -1, whose successor would be 0; it skips to 2 instead. A
    // start at 0 or 1 leads to 2 as well.
    const int32_t steps[][2] = {{2, 3}, {0x7FFFFFFE, INT_MAX}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MIN + 1}, {-2, -1}, {-1, 2}, {0, 2}, {1, 2}};
    for (const auto& step : steps)
        EXPECT_EQ(Animator::NextBindingsVersion(step[0]), step[1]) << step[0];
    Animator* animator = NewRegisteredObject<Animator>();
    animator->SetBindingsVersion(0x7FFFFFFE);
    // Unlike the static NextBindingsVersion, this call stores the new version: the second one goes
    // on from INT_MAX.
    EXPECT_EQ(animator->AdvanceBindingsVersion(), INT_MAX);
    EXPECT_EQ(animator->AdvanceBindingsVersion(), INT_MIN);
}

TEST_F(AnimatorTest, AControllerAndEnablingMakeOneGraphWhoseOutputTheControllerPlayableFeeds)
{
    Animator* bare = NewAnimator();
    EXPECT_FALSE(bare->GetGraphHandle().IsValid()) << "no controller, no graph";
    EXPECT_FALSE(bare->HasBoundPlayables());

    // Two layers, so that the layer count checked below can be told from that of a one-layer
    // controller.
    Animator* animator = NewAnimator(NewController(2));
    ASSERT_TRUE(animator->IsAddedToManager());
    PlayableGraph* graph = animator->GetOwnGraph();
    ASSERT_NE(graph, nullptr);
    // The name is made of the object's name and the component's type, which is why the helper
    // names the object before it adds the Animator.
    EXPECT_EQ(graph->GetName(), "Pump.Animator");
    ASSERT_EQ(graph->GetOutputCount(), 1u);
    AnimationPlayableOutput* output = animator->GetOwnOutput();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(graph->GetOutput(0), output);
    EXPECT_EQ(output->GetName(), "AnimatorOuput");
    EXPECT_EQ(output->GetTarget(), animator);
    AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable();
    ASSERT_NE(playable, nullptr);
    EXPECT_EQ(output->GetSourcePlayable(), playable);
    EXPECT_TRUE(playable->IsValid());
    EXPECT_TRUE(animator->HasControllerPlayable());
    ASSERT_EQ(animator->GetBoundPlayables().size(), 1u);
    // The binding, the output's source and the collected list have to agree on the same output and
    // playable, since the parameter operations reach the playables through what is collected here.
    EXPECT_EQ(animator->GetBoundPlayables()[0].m_OutputObject, output);
    ASSERT_EQ(animator->GetControllerPlayables().size(), 1u);
    EXPECT_EQ(animator->GetControllerPlayables()[0], playable);
    EXPECT_EQ(animator->GetMaxLayerCount(), 2);
    EXPECT_TRUE(animator->HasBoundPlayables());
    EXPECT_EQ(graph->GetPhase(), 3u);
    EXPECT_EQ(graph->GetTimeUpdateMode(), 1u);
}

TEST_F(AnimatorTest, TheUpdateModeChoosesThePhaseAndTheClock)
{
    struct Case
    {
        int32_t mode;
        uint32_t phase;
        uint32_t timeUpdateMode;
    };
    // Each of the other modes changes one value only: physics moves the phase from 3 to 0 and
    // keeps clock 1, while unscaled time keeps phase 3 and moves the clock from 1 to 2.
    const Case cases[] = {{kAnimatorNormalUpdate, 3, 1}, {kAnimatorAnimatePhysics, 0, 1}, {kAnimatorUnscaledTimeUpdate, 3, 2}};
    for (const Case& c : cases)
    {
        Animator* animator = NewAnimator(NewController(1), c.mode);
        ASSERT_NE(animator->GetOwnGraph(), nullptr) << c.mode;
        EXPECT_EQ(animator->GetOwnGraph()->GetPhase(), c.phase) << c.mode;
        EXPECT_EQ(animator->GetOwnGraph()->GetTimeUpdateMode(), c.timeUpdateMode) << c.mode;
    }
}

TEST_F(AnimatorTest, AnotherGraphsOutputIsBoundAfterTheOwnOneAndItsControllersAreCollected)
{
    Animator* animator = NewAnimator(NewController(1));
    AnimationPlayableOutput* other = (*m_Graph)->CreateOutput<AnimationPlayableOutput>();
    AnimatorControllerPlayable* playable = NewPlayable(NewController(2));
    other->SetSourcePlayable(playable);
    other->SetTarget(animator);
    // The Animator's own output was bound first and keeps index 0. The controller playables follow
    // the same order, and this order decides which of them answers the parameter getters.
    ASSERT_EQ(animator->GetBoundPlayables().size(), 2u);
    EXPECT_EQ(animator->GetBoundPlayables()[0].m_OutputObject, animator->GetOwnOutput());
    EXPECT_EQ(animator->GetBoundPlayables()[1].m_OutputObject, other);
    ASSERT_EQ(animator->GetControllerPlayables().size(), 2u);
    EXPECT_EQ(animator->GetControllerPlayables()[1], playable);
    // The own controller has one layer and the other has two, so the larger count wins.
    EXPECT_EQ(animator->GetMaxLayerCount(), 2);

    other->SetTarget(nullptr);
    EXPECT_EQ(animator->GetBoundPlayables().size(), 1u);
    EXPECT_EQ(animator->GetMaxLayerCount(), 2) << "the largest layer count only grows";
}

TEST_F(AnimatorTest, RemovingItsOwnOutputForgetsItsControllerPlayable)
{
    Animator* animator = NewAnimator(NewController(1));
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    // The change is made on the output, not on the Animator. The Animator has to notice that the
    // output it lost is its own and forget the playable that fed it, or it would go on handing out
    // a playable that no longer drives it.
    animator->GetOwnOutput()->SetTarget(nullptr);
    EXPECT_EQ(animator->GetOwnControllerPlayable(), nullptr);
    EXPECT_FALSE(animator->HasBoundPlayables());
    EXPECT_TRUE(animator->GetControllerPlayables().empty());
}

TEST_F(AnimatorTest, DeactivatingResetsTheStateMachinesUnlessTheStateIsKept)
{
    for (const bool keep : {false, true})
    {
        Animator* animator = NewAnimator(NewController(1));
        animator->SetKeepAnimatorControllerStateOnDisable(keep);
        AnimatorControllerPlayable* before = animator->GetOwnControllerPlayable();
        ASSERT_NE(before, nullptr);
        // 7.0 differs from the parameter's default of 2.5, so the value read after reactivation
        // tells a kept state from a new one.
        ASSERT_EQ(before->SetFloat(kF, 7.0f), kAnimatorParameterSuccess);
        animator->GetGameObjectPtr()->Deactivate(0);
        EXPECT_FALSE(animator->IsAddedToManager());
        // The playable is already gone while the object is inactive, unless the state is kept.
        EXPECT_EQ(animator->GetOwnControllerPlayable() != nullptr, keep) << keep;
        animator->GetGameObjectPtr()->Activate();
        // Fetched again, because the pointer taken before the deactivation must not be used when
        // the state was not kept.
        AnimatorControllerPlayable* after = animator->GetOwnControllerPlayable();
        ASSERT_NE(after, nullptr) << keep;
        float f = 0.0f;
        EXPECT_EQ(after->GetFloat(kF, f), kAnimatorParameterSuccess);
        EXPECT_FLOAT_EQ(f, keep ? 7.0f : 2.5f) << keep;
    }
}

TEST_F(AnimatorTest, CullingModeZeroIsVisibleWithoutRenderers)
{
    Animator* animator = NewAnimator();
    animator->SetCullingMode(kAnimatorCullCompletely);
    // With no renderers nothing can report the Animator as visible, so a culling mode answers
    // false. AlwaysAnimate does not depend on renderers.
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_TRUE(animator->GetCullingRenderers().empty());
    animator->SetCullingMode(kAnimatorAlwaysAnimate);
    EXPECT_TRUE(animator->IsVisible());
}

TEST_F(AnimatorTest, TheRenderersBelowDecideVisibilityAndACompletelyCulledAnimatorPausesItsSources)
{
    SetIsWorldPlaying(true);
    Animator* animator = NewAnimator(NewController(1));
    MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
    // The renderer sits on a child object, so the Animator has to look below its own object to
    // find it.
    MakeGameObject(animator->GetGameObjectPtr()->GetTransformPtr())->AddComponentInternal(renderer);
    animator->SetCullingMode(kAnimatorCullCompletely);
    ASSERT_EQ(animator->GetCullingRenderers().size(), 1u);
    // The list holds instance IDs and not pointers.
    EXPECT_EQ(animator->GetCullingRenderers()[0], renderer->GetInstanceID());
    EXPECT_FALSE(animator->IsVisible());
    Playable* source = animator->GetOwnControllerPlayable();

    renderer->BecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_EQ(source->GetEffectivePlayState(), kPlayablePlaying);
    renderer->BecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(source->GetEffectivePlayState(), kPlayablePaused);
    // Made visible again before it is destroyed, so the false answer below comes from the loss of
    // the renderer and not from the earlier BecameInvisible.
    renderer->BecameVisible();
    DestroySingleObject(renderer);
    EXPECT_TRUE(animator->GetCullingRenderers().empty()) << "a destroyed renderer leaves the list";
    EXPECT_FALSE(animator->IsVisible());

    // The mode changes the answer of IsVisible at once, but the source stays paused since the
    // renderer was destroyed. Only the SetVisible call below starts it again.
    animator->SetCullingMode(kAnimatorAlwaysAnimate);
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_EQ(source->GetEffectivePlayState(), kPlayablePaused) << "play states follow at the next change of visibility";
    animator->SetVisible(true);
    EXPECT_EQ(source->GetEffectivePlayState(), kPlayablePlaying);
}

TEST_F(AnimatorTest, DestroyingTheAnimatorDestroysItsGraphAndReleasesOtherOutputs)
{
    Animator* animator = NewAnimator(NewController(1));
    // A handle and not a pointer to the graph, since it can still be asked whether it is valid
    // once the graph is gone.
    const HPlayableGraph graph = animator->GetGraphHandle();
    AnimationPlayableOutput* other = (*m_Graph)->CreateOutput<AnimationPlayableOutput>();
    other->SetTarget(animator);
    DestroySingleObject(animator);
    // Runs the commands queued at the director manager before the graph's handle is checked.
    GetDirectorManager().DrainCommands();
    EXPECT_FALSE(graph.IsValid());
    // This output belongs to the test's graph and outlives the Animator, so its target has to be
    // cleared or it would point to a destroyed object.
    EXPECT_EQ(other->GetTarget(), nullptr);
}
} // namespace

namespace
{
TEST_F(AnimatorTest, TheOwnGraphsPreparePassRunsTheStateMachines)
{
    Animator* animator = NewAnimator(NewController(1));
    AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable();
    ASSERT_NE(playable, nullptr);
    ASSERT_EQ(playable->SetTrigger(kT), kAnimatorParameterSuccess);
    PlayableGraph* graph = animator->GetOwnGraph();
    // The last argument is the time step. A step of 0.0 leaves the update stage at 0, yet the
    // state machines do run: the trigger set above already starts the transition.
    graph->PreparePass(0, 0, 0, false, 0.0);
    EXPECT_EQ(playable->GetMemory().m_ControllerMemory->m_UpdateStage, 0) << "no time passed";
    EXPECT_TRUE(playable->IsInTransition(0)) << "the transition needs no time";
    // The second pass stands for a new frame, so the frame ID moves on before it. Its step of 0.1
    // takes the update stage from 0 to 1.
    graph->AdvanceFrameID();
    graph->PreparePass(0, 0, 0, false, 0.1);
    EXPECT_EQ(playable->GetMemory().m_ControllerMemory->m_UpdateStage, 1);
    playable->AdvanceStage();
    EXPECT_EQ(playable->GetMemory().m_ControllerMemory->m_UpdateStage, 2);
    // Starts as true, so the read has to bring the false itself: the trigger that started the
    // transition has been used up by now.
    bool trigger = true;
    EXPECT_EQ(playable->GetBool(kT, trigger), kAnimatorParameterSuccess);
    EXPECT_FALSE(trigger);
}
} // namespace
