// The Animators' batched update: work items from the bound outputs, the
// prepare and evaluate passes, and script callbacks that destroy the
// Animator on the way.
#include <algorithm>
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Modules/Animation/AnimatorUpdateFixture.h"

namespace
{
using AnimatorUpdateTests::gMoves;
using AnimatorUpdateTests::gOnMove;

// Update's two flags select the prepare and the evaluate pass. Running them one at a time shows
// which of them writes the body.
TEST_P(AnimatorUpdateTest, TheEvaluatePassWritesTheControllersPoseToTheBoundTransforms)
{
    Animator* animator = NewAnimator(NewController(1));
    ASSERT_NE(OwnOutput(*animator), nullptr);
    // A height that the clip never produces, so an untouched transform can be told from a written
    // one.
    m_Body->SetLocalPosition(Vector3f(0, 7, 0));
    Update(*animator, true, false);
    EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, 7.0f) << "the prepare pass writes only the root";
    Update(*animator, false, true);
    EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, 1.0f) << "state A plays the clip at height 1";
}

TEST_P(AnimatorUpdateTest, ABlendTreeStateWritesItsClipsBlendedByTheLeafWeights)
{
    // The fixture constant's default state plays a 1D tree of clips 0 and 1
    // (thresholds 0 and 1) on the speed parameter. Only its base layer is
    // kept, without its skeleton mask: that mask selects no transform here,
    // and the additive layer names the same motion set of the same state
    // machine, so it would take over the state's mixer.
    const struct
    {
        // Between thresholds 0 and 1 the weights are 1 - speed and speed, and the heights are 1
        // and 2. Speed 0.25 gives 0.75 * 1 + 0.25 * 2 = 1.25, and 0.5 gives 1.5.
        float speed;
        float y;
    } cases[] = {{0.5f, 1.5f}, {0.25f, 1.25f}};
    for (const auto& c : cases)
    {
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        controller->SetName("Plant");
        // Built with the controller's own allocator, as the controller takes the constant over a
        // few lines below.
        kinora::ControllerConstant* constant = ControllerFixture::MakeConstant(controller->GetAllocator());
        // Lowers the count only; the layer array keeps its later entries, which are then not
        // looked at.
        constant->m_LayerCount = 1;
        constant->m_LayerArray[0]->m_SkeletonMask.Set(nullptr);
        controller->SetControllerConstant(constant, 0);
        // The order matters: the tree names its clips by index, so height 1 must be clip 0 and
        // height 2 clip 1.
        for (const float y : {1.0f, 2.0f})
            controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(BuiltClip(y)));
        // Comes after the constant and the clips are in place, and before an Animator is made from
        // the controller.
        controller->AwakeFromLoad(0);
        Animator* animator = NewAnimator(controller);
        ASSERT_NE(OwnOutput(*animator), nullptr);
        // Set before the first frame, so the one frame that runs already blends with this speed.
        ASSERT_EQ(animator->SetFloatID(int32_t(ControllerFixture::kSpeedID), c.speed), kAnimatorParameterSuccess);
        m_Body->SetLocalPosition(Vector3f(0, 7, 0));
        Frame(*animator, 0.1);
        EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, c.y) << "speed " << c.speed << " between the clips at heights 1 and 2";
    }
}

TEST_P(AnimatorUpdateTest, TwoOutputsOfTwoGraphsMakeOneWorkItemWithTheOwnSourceFirst)
{
    Animator* animator = NewAnimator(NewController(1));
    // This output belongs to the fixture's graph, while the Animator's own output belongs to the
    // Animator's graph. Sharing a target is what joins them in one work item.
    AnimationPlayableOutput* other = (*m_Graph)->CreateOutput<AnimationPlayableOutput>();
    AnimatorControllerPlayable* otherSource = NewPlayable(NewController(1));
    other->SetSourcePlayable(otherSource);
    other->SetTarget(animator);
    other->SetWeight(0.25f);
    // The foreign output is listed first, so finding the own source at index 0 below shows that
    // the builder reorders them and does not just keep the input order.
    PlayableOutput* outputs[] = {other, OwnOutput(*animator)};
    std::vector<AnimatorWorkItem> items;
    BuildAnimatorWorkItems(outputs, 2, true, false, items);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].m_Job.m_Outputs.size(), 2u);
    EXPECT_EQ(items[0].m_Job.m_Outputs[0].m_Handle.GetTarget(), animator->GetOwnControllerPlayable());
    EXPECT_EQ(items[0].m_Job.m_Outputs[1].m_Handle.GetTarget(), otherSource);
    // The weight has to travel with its output through the reordering.
    EXPECT_FLOAT_EQ(items[0].m_Job.m_Outputs[1].m_Weight, 0.25f);
}

// Builds the items of both passes without running them, so the culling decision is checked apart
// from its effects.
TEST_P(AnimatorUpdateTest, CullingDecidesWhichPassesTakeAnInvisibleAnimator)
{
    struct Case
    {
        int32_t cullingMode;
        bool firstEvaluation;
        bool disabled;
        // With a single output in the input each count is 0 or 1. They differ for an invisible
        // Animator that culls transforms only: it is prepared but not evaluated.
        size_t prepareItems, evaluateItems;
    };
    const Case cases[] = {
        {kAnimatorCullUpdateTransforms, false, false, 1, 0},
        {kAnimatorCullCompletely, false, false, 0, 0},
        {kAnimatorCullCompletely, true, false, 1, 0},
        {kAnimatorAlwaysAnimate, false, false, 1, 1},
        {kAnimatorAlwaysAnimate, false, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        Animator* animator = NewAnimator(NewController(1));
        animator->SetCullingMode(c.cullingMode);
        ASSERT_TRUE(animator->EnsureBound());
        // Sets the first-frame flag by hand, as no pass has run here. It lets even a completely
        // culled Animator be prepared once, though still not evaluated. The memory exists only
        // after the bind above.
        const_cast<AnimatorEvaluationData*>(animator->GetEvaluationData())->m_AvatarMemory->m_FirstFrame = c.firstEvaluation;
        if (c.disabled)
            animator->SetEnabled(false);
        PlayableOutput* output = OwnOutput(*animator);
        // The disabled Animator still has an output, so its zero items come from the builder's
        // filter and not from empty input.
        ASSERT_NE(output, nullptr);
        std::vector<AnimatorWorkItem> prepare, evaluate;
        BuildAnimatorWorkItems(&output, 1, true, false, prepare);
        BuildAnimatorWorkItems(&output, 1, false, false, evaluate);
        EXPECT_EQ(prepare.size(), c.prepareItems) << "culling mode " << c.cullingMode << ", first " << c.firstEvaluation;
        EXPECT_EQ(evaluate.size(), c.evaluateItems) << "culling mode " << c.cullingMode << ", first " << c.firstEvaluation;
    }
}

TEST_P(AnimatorUpdateTest, AScriptHandlingOnAnimatorMoveIsCalledOncePerPrepare)
{
    Animator* animator = NewAnimator(NewController(1));
    animator->GetGameObjectPtr()->AddComponentInternal(NewRegisteredObject<AnimatorUpdateTests::Mover>());
    ASSERT_TRUE(animator->SupportsOnAnimatorMove());
    Update(*animator, true, false);
    // An absolute count: the test relies on gMoves being 0 when it starts.
    EXPECT_EQ(gMoves, 1);
    Update(*animator, false, true);
    EXPECT_EQ(gMoves, 1) << "the evaluate pass sends no move";
    EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, 1.0f);
}

TEST_P(AnimatorUpdateTest, DestroyingTheAnimatorOrItsObjectInOnAnimatorMoveSkipsTheRestOfTheUpdate)
{
    for (const bool wholeObject : {false, true})
    {
        Animator* animator = NewAnimator(NewController(1));
        GameObject* object = animator->GetGameObjectPtr();
        object->AddComponentInternal(NewRegisteredObject<AnimatorUpdateTests::Mover>());
        // Fetched before the callback is armed, and used for just one pass, since it is gone after
        // that.
        PlayableOutput* output = OwnOutput(*animator);
        bool destroyed = false;
        gOnMove = [&] {
            if (destroyed)
                return;
            // Marked first, so that a second move message cannot destroy again.
            destroyed = true;
            if (wholeObject)
                DestroyObjectChecked(object, true);
            else
                DestroySingleObject(animator);
        };
        // gMoves runs on through both cases, so the check is on the difference.
        const int movesBefore = gMoves;
        // The destroyed Animator's own graph goes with it, so no later pass gets its output.
        Animator::UpdateAnimators(&output, 1, true, false, false);
        EXPECT_EQ(gMoves, movesBefore + 1) << (wholeObject ? "object" : "animator");
        // The lambda holds references to this turn's locals and must not outlive them.
        gOnMove = nullptr;
    }
}
TEST_P(AnimatorUpdateTest, ACompletelyCulledAnimatorBecomingVisibleIsUpdatedAtOnceUnlessTheFrameDeltaIsZero)
{
    for (const bool moving : {false, true})
    {
        Animator* animator = NewAnimator(NewController(1));
        animator->SetCullingMode(kAnimatorCullCompletely);
        ASSERT_FALSE(animator->IsVisible()) << "no renderer sees it";
        m_Body->SetLocalPosition(Vector3f(0, 7, 0));
        // The fixed step's delta is not 0; the frame's is 0 before any frame ran.
        GetTimeManager().SetInFixedStep(moving);
        // Guards the setup: the moving case needs a delta other than 0 and the still case needs
        // exactly 0, or the heights below would prove nothing.
        ASSERT_EQ(GetTimeManager().GetDeltaTime() != 0.0f, moving);
        // No Update or Frame is called in this test, so a changed height can only come from this
        // call.
        animator->SetVisible(true);
        // Restored before the check, so the next case starts outside the fixed step.
        GetTimeManager().SetInFixedStep(false);
        EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, moving ? 1.0f : 7.0f) << (moving ? "moving" : "still");
    }
}
} // namespace

namespace
{
TEST_P(AnimatorUpdateTest, TheUnscaledDeltaStepsOnlyUpdateMode2WhileTheWorldPlays)
{
    struct Case
    {
        int32_t updateMode;
        bool playing;
        float expected;
    };
    // The graph's delta is 0.25 and the unscaled one 0.5. Both are exact in binary, so the results
    // can be compared without a tolerance.
    const Case cases[] = {
        {kAnimatorUnscaledTimeUpdate, true, 0.5f},
        {kAnimatorUnscaledTimeUpdate, false, 0.25f},
        {kAnimatorNormalUpdate, true, 0.25f},
        {kAnimatorAnimatePhysics, true, 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnimatorStepDeltaTime(c.updateMode, c.playing, 0.25f, 0.5f), c.expected) << "mode " << c.updateMode << ", playing " << c.playing;

    // The world does not play in tests: the prepare pass steps mode 2 by the graph's delta.
    Animator* animator = NewAnimator(NewController(1));
    animator->SetUpdateMode(kAnimatorUnscaledTimeUpdate);
    Frame(*animator, 0.125);
    // Reads the step that the prepare pass stored for the evaluation: the frame's own 0.125
    // arrives unchanged.
    EXPECT_FLOAT_EQ(animator->GetEvaluationData()->m_AvatarInput->m_DeltaTime, 0.125f);
}

TEST_P(AnimatorUpdateTest, WritesOfAPhysicsDrivenAnimatorAlsoMarkTheSystemsThatFollowAnimationAndEveryWriteBackQueuesItsHierarchy)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // A probe system that listens for animation changes. The returned index is used as a bit
    // position below, so a negative result has to stop the test first.
    int32_t system = dispatch.RegisterSystem("AnimatorPhysicsProbe", 1u << kTransformChangeAnimation);
    ASSERT_GE(system, 0);
    const uint64_t bit = 1ull << system;
    for (const int32_t mode : {kAnimatorNormalUpdate, kAnimatorAnimatePhysics})
    {
        SCOPED_TRACE(mode);
        Animator* animator = NewAnimator(NewController(1));
        animator->SetUpdateMode(mode);
        PlayableOutput* output = OwnOutput(*animator);
        std::vector<AnimatorWorkItem> items;
        BuildAnimatorWorkItems(&output, 1, false, false, items);
        ASSERT_EQ(items.size(), 1u);
        // The builder decides this once per work item: in physics mode the item carries the bits
        // of the systems that follow animation, otherwise none of this probe's.
        EXPECT_EQ(items[0].m_ExtraChangeMask & bit, mode == kAnimatorAnimatePhysics ? bit : 0u);

        const TransformAccess body = m_Body->GetTransformAccess();
        // A transform is marked only for systems that declared interest in it, so without this
        // line the bit would stay clear in both modes.
        dispatch.SetSystemInterested(*body.hierarchy, body.index, system, true);
        dispatch.SetHasChangedMask(0);
        // Cleared so that a bit found after the update was set by this write and not by building
        // the hierarchy or by an earlier case.
        body.hierarchy->systemChanged[body.index] = 0;
        Update(*animator, false, true);
        ASSERT_FLOAT_EQ(m_Body->GetLocalPosition().y, 1.0f);
        EXPECT_EQ(body.hierarchy->systemChanged[body.index] & bit, mode == kAnimatorAnimatePhysics ? bit : 0u);
        // Checked in both modes: an index of 0 or more means that the hierarchy is in the dispatch
        // queue, even when the probe's bit was not set.
        EXPECT_GE(body.hierarchy->dispatchIndex, 0) << "the write-back queues the hierarchy";
    }
    // The slot is shared by the whole process, so it is given back for later tests.
    dispatch.UnregisterSystem(system);
}

TEST_P(AnimatorUpdateTest, MovingTheAnimatorByScriptOrRootMotionLeavesTheRootsAnimatedPositionUnwritten)
{
    struct Case
    {
        const char* name;
        bool mover;
        bool applyRootMotion;
        // Root height after one frame: 5 when the clip's value is written, 0 when a script or root
        // motion has charge of the root.
        float rootY;
    };
    const Case cases[] = {
        {"nothing moves it", false, false, 5.0f},
        {"OnAnimatorMove", true, false, 0.0f},
        {"built-in root motion", false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        Animator* animator = NewAnimator(NewRootMovingController(5.0f));
        // The Mover's handler counts and moves nothing. Its mere presence is enough to keep the
        // animated root position from being written.
        if (c.mover)
            animator->GetGameObjectPtr()->AddComponentInternal(NewRegisteredObject<AnimatorUpdateTests::Mover>());
        animator->SetApplyRootMotion(c.applyRootMotion);
        Frame(*animator, 0.1);
        EXPECT_FLOAT_EQ(animator->GetGameObjectPtr()->GetTransformPtr()->GetLocalPosition().y, c.rootY) << c.name;
        // The same in all three cases: only the root is held back, not the transforms below it.
        EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, 1.0f) << c.name;
    }
}

TEST_P(AnimatorUpdateTest, ADynamicBodyMovedByRootMotionFallsAsUnderGravityWhileTheClipCarriesItSideways)
{
    // This test needs a real physics scene and clock, so it installs both managers and takes them
    // out again at the end.
    SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    TimeManager* time = NewRegisteredObject<TimeManager>();
    SetManagerAtIndex(kManagerTimeManager, time);
    // Within the fixed step GetDeltaTime returns the fixed delta, and that one value drives both
    // the Animator and the simulation.
    time->SetInFixedStep(true);
    const float step = time->GetDeltaTime();
    ASSERT_GT(step, 0.0f);
    Animator* animator = NewAnimator(NewRootWalkingController());
    animator->SetApplyRootMotion(true);
    GameObject* object = animator->GetGameObjectPtr();
    Rigidbody* body = NewRegisteredObject<Rigidbody>();
    object->AddComponentInternal(body);
    ASSERT_TRUE(body->GetUseGravity());
    const Vector3f gravity = GetPhysicsManager().m_Gravity;
    ASSERT_LT(gravity.y, 0.0f);

    const int32_t steps = 25;
    for (int32_t i = 0; i < steps; ++i)
    {
        // The Animator goes first in each step: its root motion sets the body's motion, which the
        // simulation of the same length then carries out.
        Frame(*animator, step);
        SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), step);
    }
    // Gravity adds gravity.y * step to the speed in each step. With a step of 0.02 and a gravity
    // of -10, for example, 25 steps give -5. Root motion that overwrote the vertical speed would
    // hold it near 0.
    EXPECT_NEAR(body->GetVelocity().y, gravity.y * step * float(steps), 0.02f) << "the motion's gravity weight keeps gravity's speed";
    EXPECT_NEAR(body->GetVelocity().x, 1.0f, 0.02f) << "the clip's speed";
    const Vector3f position = object->GetTransformPtr()->GetPosition();
    // Both sides are negative, so this asks for a fall at least as deep as free fall over one step
    // less: 24 steps instead of 25 leave room for how the simulation adds up its steps.
    EXPECT_LT(position.y, 0.5f * gravity.y * (step * float(steps - 1)) * (step * float(steps - 1)));

    // The body goes while the physics manager is still installed; after that the pending physics
    // messages are dropped and the managers removed.
    DestroyObjectUnchecked(object, 0);
    ClearDeferredPhysicsMessages();
    SetManagerAtIndex(kManagerTimeManager, nullptr);
    SetManagerAtIndex(kManagerPhysicsManager, nullptr);
}

// Each case with no worker and with one.
// Without bone transforms the pose lives in the skeleton, which skinned
// meshes read through the skinning hook and match bones against by name.
TEST_P(AnimatorUpdateTest, AnOptimizedAnimatorKeepsTheControllersPoseInItsSkeletonForSkinning)
{
    Animator* animator = NewAnimator(NewController(1));
    // The Animator stands off the origin, so a matrix in world space can be told from one relative
    // to the Animator.
    animator->GetGameObjectPtr()->GetTransformPtr()->SetPosition(Vector3f(5, 0, 0));
    animator->SetHasTransformHierarchy(false);
    int32_t skeletonChanges = 0;
    // Receives every kind of event but adds 1 only for a skeleton change. The counter comes in as
    // user data because a plain function pointer cannot capture it.
    const Object::EventCallback count = [](void* changes, Object*, int32_t kind) { *static_cast<int32_t*>(changes) += kind == kAnimatorEventSkeletonChanged; };
    animator->AddEvent(count, &skeletonChanges);
    Avatar* avatar = NewRegisteredObject<Avatar>();
    avatar->SetName("Rig");
    // This avatar gives a name but no constant, so the bones have to be taken from the object's
    // hierarchy.
    animator->SetAvatar(avatar);
    ASSERT_EQ(avatar->GetAvatarConstant(), nullptr) << "an avatar that carries no constant";
    Update(*animator, true, false);
    Update(*animator, false, true);

    const dynamic_array<uint32_t>* names = animator->GetSkeletonNameHashes();
    ASSERT_NE(names, nullptr) << "the skeleton is built from the hierarchy";
    EXPECT_EQ(animator->GetAvatarName(), "Rig");
    // StringToHash returns a signed value and the name list is unsigned; the cast keeps the bits,
    // so the two compare equal.
    const uint32_t body = uint32_t(Animator::StringToHash("Body"));
    const auto found = std::find(names->begin(), names->end(), body);
    ASSERT_NE(found, names->end());
    // One notification in total: setting the avatar and running both passes did not report the
    // skeleton twice.
    EXPECT_EQ(skeletonChanges, 1);

    // A bone's position in the name list is its index in the skeleton, the way a skinned mesh
    // finds its bones.
    const int32_t bone = int32_t(found - names->begin());
    alignas(16) Matrix4x4f matrix;
    SkinPoseJobInput input;
    input.animator = animator;
    // The input holds pointers to locals and owns nothing, so bone and matrix must live as long as
    // it is used.
    input.skeletonIndices = &bone;
    input.boneCount = 1;
    input.outMatrices = &matrix;
    input.animatorTransform = animator->GetGameObjectPtr()->GetTransformPtr();
    // The result joins the Animator's place with the bone's pose: x 5 comes from the object and y
    // 1 from the clip.
    ASSERT_TRUE(Animator::SkinningHook(input));
    EXPECT_NEAR(matrix.GetPosition().x, 5.0f, 1e-5f) << "where the Animator stands";
    EXPECT_NEAR(matrix.GetPosition().y, 1.0f, 1e-5f) << "state A plays the clip at height 1";

    // A prepare pass without the evaluate pass (culled): the scene pose at the Animator.
    animator->GetGameObjectPtr()->GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
    // The same input is used again: it points at the transform, so the hook sees the new x of 3.
    // With no evaluate pass the body is back at height 0 and not left at the clip's 1.
    Update(*animator, true, false);
    ASSERT_TRUE(Animator::SkinningHook(input));
    EXPECT_NEAR(matrix.GetPosition().x, 3.0f, 1e-5f);
    EXPECT_NEAR(matrix.GetPosition().y, 0.0f, 1e-5f) << "the body rests at the Animator's height";

    animator->SetAvatar(nullptr);
    EXPECT_EQ(animator->GetSkeletonNameHashes(), nullptr) << "the names go with the skeleton";
    // Dropping the skeleton counts as a change too, the second after its creation.
    EXPECT_EQ(skeletonChanges, 2);
    // The counter is a local, so the callback has to be removed before it goes out of scope. The
    // same function and user data as in AddEvent identify it.
    animator->RemoveEvent(count, &skeletonChanges);
}

INSTANTIATE_TEST_SUITE_P(Workers, AnimatorUpdateTest, ::testing::Values(0, 1));
} // namespace
