// The Animator's evaluation set-up: bindings from the controller's motion
// set or from the motions of every bound output, their tear-down, the
// default values they write back and the rebinds engine notices cause.
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorBindings.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "tests/Modules/Animation/Director/AnimatorControllerPlayableFixture.h"
#include "tests/Modules/Animation/NamedControllerFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The helpers fix one layout: an object "Valve" whose first child is "Body". Tests reach "Body"
// through that position or through its path hash, so both its name and its place as child 0
// matter.
class AnimatorSetupTest : public ControllerPlayableTest
{
protected:
    // An active object with a child "Body" that the controller's clips move.
    Animator* NewAnimator(RuntimeAnimatorController* controller)
    {
        // The object is active when the Animator joins it, so with a controller that plays motions
        // the Animator is already bound when this returns. A test that needs other settings at the
        // first bind has to apply them before AddComponentInternal or call RebuildBindings
        // afterwards.
        GameObject* object = MakeGameObject();
        object->SetName("Valve");
        // The name has to match the path in BodyPositionHandle. With another name, the hash looked
        // up in the skeleton would find no node.
        MakeGameObject(object->GetTransformPtr())->SetName("Body");
        Animator* animator = NewRegisteredObject<Animator>();
        // The controller is set before the component is added, so that the Animator has it when it
        // wakes and binds.
        animator->SetController(controller);
        object->AddComponentInternal(animator);
        return animator;
    }
    // Reads child 0, so further objects belong below "Body" or behind it. The humanoid test hangs
    // its rig under "Body" for example.
    static Transform& Body(Animator& animator) { return *animator.GetGameObjectPtr()->GetTransformPtr()->GetChild(0); }
    // A generic avatar whose skeleton is the hierarchy under the object.
    Avatar* NewAvatarOf(GameObject& object)
    {
        // The constant comes from the avatar's own allocator, since it is handed to that same
        // avatar. Tests later compare this pointer with the one the Animator uses, to tell a
        // borrowed constant from one it built.
        Avatar* avatar = NewRegisteredObject<Avatar>();
        avatar->SetAvatarConstant(AvatarBuilder::BuildAvatar(nullptr, object, avatar->GetAllocator()));
        return avatar;
    }
    // The position of "Body", which the controller's clips animate.
    static AnimationStreamHandle BodyPositionHandle()
    {
        // Describes what to animate and leaves m_SkeletonIndex and m_BindingIndex alone. The bind
        // has to fill in those two, and ExpectResolvedAgainstBindings checks them.
        AnimationStreamHandle handle;
        handle.m_Path = "Body";
        // Must be the hash of the same text as m_Path, because the skeleton node is searched by
        // hash.
        handle.m_PathHash = uint32_t(Animator::StringToHash("Body"));
        handle.m_Attribute = kStreamTransformPosition;
        handle.m_ClassID = Transform::GetClassType()->GetPersistentTypeID();
        handle.m_PropertyName = "m_LocalPosition";
        return handle;
    }
    // Bound again with the avatar and a handle on the position of "Body".
    static bool BindWithBodyHandle(Animator& animator, Avatar* avatar)
    {
        // The avatar and the handle have to be in place before RebuildBindings, which is where the
        // skeleton is chosen and the handle is resolved. A handle added after it would keep its
        // unresolved indices.
        animator.SetAvatar(avatar);
        AddStreamHandle(animator.GetStreamHandles(), BodyPositionHandle());
        animator.RebuildBindings(false);
        return animator.IsBindingsReady();
    }
    // The handle's skeleton node and value index match what the bind built.
    static void ExpectResolvedAgainstBindings(const Animator& animator, const AnimationStreamHandle& handle)
    {
        // A failed ASSERT leaves this helper but not the test that called it. The checks are
        // ordered so that a pointer or an index is tested before the line that reads through it.
        const AnimatorEvaluationData& data = *animator.GetEvaluationData();
        ASSERT_NE(data.m_AvatarConstant->m_AvatarSkeleton, nullptr);
        const int32_t node = kinora::FindSkeletonNode(*data.m_AvatarConstant->m_AvatarSkeleton, handle.m_PathHash);
        ASSERT_GE(node, 0) << "the skeleton has the handle's transform";
        EXPECT_EQ(handle.m_SkeletonIndex, node);
        // Guards the read of m_SkeletonIndices[node] below, which is indexed by skeleton node.
        ASSERT_LT(uint32_t(node), data.m_GenericBindings->m_SkeletonIndexCount);
        EXPECT_NE(handle.m_BindingIndex, -1);
        // The lookup takes two steps: the path hash gives a node, and the node's entry gives the
        // index of its position value. Were the hash found at node 1, the handle would need
        // m_SkeletonIndices[1].position.
        EXPECT_EQ(handle.m_BindingIndex, data.m_GenericBindings->m_SkeletonIndices[node].position);
        // The constant points at the Animator's own list and not at a copy, so it sees a list that
        // is changed in place.
        EXPECT_EQ(data.m_Constant.m_StreamHandles, &animator.GetStreamHandles());
    }
};

TEST_F(AnimatorSetupTest, AnAnimatorWithOnlyItsOwnOutputBorrowsTheControllersMotionSet)
{
    AnimatorController* controller = NewController(1);
    Animator* animator = NewAnimator(controller);
    EXPECT_TRUE(animator->IsBindingsReady()) << "bound when it woke";
    // The Animator bound as it woke, so this call must find nothing to do. A second bind would
    // advance the version to 4.
    ASSERT_TRUE(animator->EnsureBound());
    EXPECT_EQ(animator->GetBindingsVersion(), 3) << "advanced once from 2";
    const AnimatorEvaluationData& data = *animator->GetEvaluationData();
    // The same pointer and a cleared owned flag belong together: the set is the controller's, and
    // tearing down the Animator's bindings must leave it alone.
    EXPECT_EQ(data.m_MotionSetBindings, controller->GetAnimationSetBinding());
    EXPECT_FALSE(data.m_MotionSetBindingsOwned);
    ASSERT_NE(data.m_GenericBindings, nullptr);
    EXPECT_EQ(data.m_Constant.m_ValueConstant, data.m_GenericBindings->m_ValueConstant);
    EXPECT_EQ(data.m_Constant.m_ClipTable, controller->GetAnimationSetBinding()->animationSet);
    EXPECT_EQ(data.m_Constant.m_Animator, animator);
    EXPECT_EQ(data.m_Motions.size(), 2u);
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    EXPECT_EQ(animator->GetOwnControllerPlayable()->GetParameterCurveMap().size(), 5u) << "bound: one entry per parameter";
}

TEST_F(AnimatorSetupTest, ASecondGraphsOutputMakesTheAnimatorBuildItsOwnMotionSet)
{
    AnimatorController* controller = NewController(1);
    Animator* animator = NewAnimator(controller);
    AnimationPlayableOutput* other = (*m_Graph)->CreateOutput<AnimationPlayableOutput>();
    // The source is connected before the target is set, so once the output reaches the Animator
    // there are motions behind it for the next bind to collect.
    other->SetSourcePlayable(NewPlayable(NewController(1)));
    other->SetTarget(animator);
    EXPECT_FALSE(animator->IsBindingsReady()) << "a new output clears the bindings";
    ASSERT_TRUE(animator->EnsureBound());
    const AnimatorEvaluationData& data = *animator->GetEvaluationData();
    // With two sources no single controller's set covers all motions, so the Animator holds one of
    // its own and has to free it.
    EXPECT_TRUE(data.m_MotionSetBindingsOwned);
    ASSERT_NE(data.m_MotionSetBindings, nullptr);
    EXPECT_NE(data.m_MotionSetBindings, controller->GetAnimationSetBinding());
    // Two motions from each of two separate controllers give 2 + 2 = 4. The test above finds 2 for
    // one such controller.
    EXPECT_EQ(data.m_MotionSetBindings->animationSet->m_ClipCount, 4u) << "the motions of both sources";
}

TEST_F(AnimatorSetupTest, AnAnimatorThatPlaysNoMotionStaysUnbound)
{
    // Without a controller there is no motion to bind, so EnsureBound reports failure and leaves
    // no graph behind.
    Animator* animator = NewAnimator(nullptr);
    EXPECT_FALSE(animator->EnsureBound());
    EXPECT_FALSE(animator->GetGraphHandle().IsValid());
}

TEST_F(AnimatorSetupTest, AnOptimizedHierarchyWithoutAvatarBindsNothing)
{
    // Put together by hand and not with NewAnimator, because the hierarchy flag has to be cleared
    // before the component joins an active object and tries to bind.
    Animator* animator = NewRegisteredObject<Animator>();
    animator->SetController(NewController(1));
    animator->SetHasTransformHierarchy(false);
    MakeGameObject()->AddComponentInternal(animator);
    EXPECT_FALSE(animator->EnsureBound());
    const AnimatorEvaluationData* data = animator->GetEvaluationData();
    // Either outcome counts as unbound: no evaluation data at all, or data without generic
    // bindings. The null test comes first, so the second half reads only data that exists.
    EXPECT_TRUE(!data || !data->m_GenericBindings);
}

// The hierarchy is Valve/Body/Rig/Hips/Spine, while the avatar is built from "Rig". The Animator
// has to find the transform that the avatar's paths start from, two levels below itself, and bind
// the bones from there.
TEST_F(AnimatorSetupTest, AHumanoidAvatarOfARigBelowTheAnimatorBindsItsBonesUnderTheRig)
{
    Animator* animator = NewAnimator(NewController(1));
    GameObject* rig = MakeGameObject(&Body(*animator));
    rig->SetName("Rig");
    GameObject* hips = MakeGameObject(rig->GetTransformPtr());
    hips->SetName("Hips");
    GameObject* spine = MakeGameObject(hips->GetTransformPtr());
    spine->SetName("Spine");
    Avatar* avatar = NewRegisteredObject<Avatar>();
    avatar->SetName("Operator");
    avatar->SetHumanoidRig(true);
    HumanBone bones[2];
    bones[0].m_TransformName = bones[0].m_BodyPartName = "Hips";
    bones[1].m_TransformName = bones[1].m_BodyPartName = "Spine";
    avatar->GetHumanDescriptionForEditing().m_HumanBones = {bones[0], bones[1]};
    // The builder reads the description of an avatar that was compiled once.
    AvatarData imported = avatar->GetData();
    imported.m_Constant = reinterpret_cast<kinora::AvatarConstant*>(&imported);
    // Building from the rig and not from the Animator's object makes the skeleton's paths start
    // below "Rig".
    avatar->SetAvatarConstant(AvatarBuilder::BuildAvatar(&imported, *rig, avatar->GetAllocator()));
    animator->SetAvatar(avatar);
    ASSERT_TRUE(animator->EnsureBound());

    EXPECT_EQ(animator->GetAvatarRoot(), rig->GetTransformPtr());
    const AnimatorEvaluationData& data = *animator->GetEvaluationData();
    ASSERT_NE(data.m_AvatarBindings, nullptr);
    EXPECT_EQ(data.m_AvatarBindings->m_RootGameObjectID, rig->GetInstanceID());
    const kinora::Skeleton& skeleton = *data.m_AvatarConstant->m_AvatarSkeleton;
    // Relative to the rig, hence "Hips/Spine" and not "Body/Rig/Hips/Spine". Entry i of paths
    // belongs to entry i of expected.
    const uint32_t paths[2] = {uint32_t(Animator::StringToHash("Hips")), uint32_t(Animator::StringToHash("Hips/Spine"))};
    const Transform* expected[2] = {hips->GetTransformPtr(), spine->GetTransformPtr()};
    for (int i = 0; i < 2; ++i)
    {
        // The node is looked up and not assumed to be i, since the skeleton also holds nodes other
        // than the listed bones and fixes its own order.
        const int32_t node = kinora::FindSkeletonNode(skeleton, paths[i]);
        ASSERT_GE(node, 0) << i;
        EXPECT_EQ(data.m_AvatarBindings->m_Transforms[node], expected[i]) << "the bone's transform below the rig";
    }
}

TEST_F(AnimatorSetupTest, DeactivatingClearsTheBindingsAndReactivatingBindsAgain)
{
    Animator* animator = NewAnimator(NewController(1));
    ASSERT_TRUE(animator->EnsureBound());
    animator->GetGameObjectPtr()->Deactivate(0);
    EXPECT_FALSE(animator->IsBindingsReady());
    // The evaluation data itself outlives the tear-down, with its pointers reset to null. Code
    // that keeps the data therefore has to test these pointers before using them.
    EXPECT_EQ(animator->GetEvaluationData()->m_GenericBindings, nullptr);
    EXPECT_EQ(animator->GetEvaluationData()->m_AvatarConstant, nullptr);
    animator->GetGameObjectPtr()->Activate();
    EXPECT_TRUE(animator->EnsureBound());
}

TEST_F(AnimatorSetupTest, AChangedControllerDropsTheControllerPlayableUntilTheNextBind)
{
    AnimatorController* controller = NewController(1);
    Animator* animator = NewAnimator(controller);
    ASSERT_TRUE(animator->IsBindingsReady());
    AnimatorControllerPlayable* before = animator->GetOwnControllerPlayable();
    ASSERT_NE(before, nullptr);
    // 7 differs from the controller's default of 2.5, so the value read at the end tells a new
    // playable from the old one.
    ASSERT_EQ(before->SetFloat(kF, 7.0f), kAnimatorParameterSuccess);
    // The Animator lets go of its controller playable here, so the pointer in "before" is not used
    // past this call.
    controller->NotifyUsers(kOnDidModifyAnimatorController);
    EXPECT_FALSE(animator->IsBindingsReady());
    EXPECT_EQ(animator->GetOwnControllerPlayable(), nullptr);
    EXPECT_TRUE(animator->GetGraphHandle().IsValid()) << "the graph stays while the controller is set";
    // The notice has only torn down. The new controller playable appears with this bind.
    ASSERT_TRUE(animator->EnsureBound());
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    float f = 0.0f;
    EXPECT_EQ(animator->GetOwnControllerPlayable()->GetFloat(kF, f), kAnimatorParameterSuccess);
    EXPECT_FLOAT_EQ(f, 2.5f) << "a new controller playable starts from the defaults";
}

TEST_F(AnimatorSetupTest, AChangedMotionClearsTheBindingsAndARendererAddedToTheObjectJoinsTheCulling)
{
    Animator* animator = NewAnimator(NewController(1));
    ASSERT_TRUE(animator->IsBindingsReady());
    EXPECT_EQ(animator->GetMotionLinks().GetSize(), 2u) << "linked with both motions";
    // The rename reaches the Animator through its link with the motion. The links are dropped
    // together with the bindings, which is why their count is 0 afterwards.
    animator->GetEvaluationData()->m_Motions[0]->SetName("Renamed");
    EXPECT_FALSE(animator->IsBindingsReady());
    EXPECT_EQ(animator->GetMotionLinks().GetSize(), 0u);

    // Set while the object has no renderer, so the list starts empty and the one entry found later
    // must come from the message.
    animator->SetCullingMode(kAnimatorCullUpdateTransforms);
    EXPECT_TRUE(animator->GetCullingRenderers().empty());
    MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
    animator->GetGameObjectPtr()->AddComponentInternal(renderer);
    // What adding a component through the scripting layer tells the object.
    MessageData added = MessageData::FromPointer(Component::GetClassType(), renderer);
    animator->GetGameObjectPtr()->SendMessageAny(kOnDidAddComponent, added);
    ASSERT_EQ(animator->GetCullingRenderers().size(), 1u);
    // The list holds instance IDs, not pointers.
    EXPECT_EQ(animator->GetCullingRenderers()[0], renderer->GetInstanceID());
}

TEST_F(AnimatorSetupTest, WritingDefaultValuesPutsBackWhatTheBindingsFound)
{
    Animator* animator = NewAnimator(NewController(1));
    // The Animator woke with "Body" at y = 0, so its first bind found 0. Moving the child and
    // binding again makes 0.25 the default, a value that neither the start position nor the later
    // 5 could produce by chance.
    Body(*animator).SetLocalPosition(Vector3f(0, 0.25f, 0));
    // With false the old defaults are not written first. With true "Body" would go back to 0
    // before the new bind looked at it.
    animator->RebuildBindings(false);
    ASSERT_TRUE(animator->IsBindingsReady());
    Body(*animator).SetLocalPosition(Vector3f(0, 5, 0));
    animator->WriteDefaultValues();
    EXPECT_FLOAT_EQ(Body(*animator).GetLocalPosition().y, 0.25f);

    Animator* unbound = NewAnimator(nullptr);
    Body(*unbound).SetLocalPosition(Vector3f(0, 5, 0));
    unbound->WriteDefaultValues();
    EXPECT_FLOAT_EQ(Body(*unbound).GetLocalPosition().y, 5.0f) << "no bindings, nothing written";
}

// Both cases bind at y = 0 and move "Body" to 5 while the object is inactive. Without keeping, the
// bind on reactivation takes 5 as the default, so writing leaves 5. With keeping, the values saved
// by the first bind win and writing brings back 0.
TEST_F(AnimatorSetupTest, AKeptStateKeepsTheDefaultsOfItsFirstBindOverDeactivation)
{
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep);
        Animator* animator = NewAnimator(NewController(1));
        animator->SetKeepAnimatorControllerStateOnDisable(keep);
        // The Animator had already bound when the keep flag was set. This bind is the one that
        // saves the defaults if the flag is on.
        animator->RebuildBindings(false);
        ASSERT_TRUE(animator->IsBindingsReady());
        EXPECT_EQ(animator->GetEvaluationData()->m_SavedDefaultValues != nullptr, keep);
        animator->GetGameObjectPtr()->Deactivate(0);
        // Moved between tear-down and bind, so that the saved value and the value found on the
        // scene differ.
        Body(*animator).SetLocalPosition(Vector3f(0, 5, 0));
        animator->GetGameObjectPtr()->Activate();
        ASSERT_TRUE(animator->EnsureBound());
        animator->WriteDefaultValues();
        EXPECT_FLOAT_EQ(Body(*animator).GetLocalPosition().y, keep ? 0.0f : 5.0f);
    }
}

// Saved defaults outlive a deactivation, as the test above shows, but not a change to what they
// were taken for. Both kinds of change are tried, each on a fresh Animator.
TEST_F(AnimatorSetupTest, AChangedControllerOrMotionFreesTheSavedDefaults)
{
    for (const bool motion : {false, true})
    {
        SCOPED_TRACE(motion ? "motion" : "controller");
        AnimatorController* controller = NewController(1);
        Animator* animator = NewAnimator(controller);
        animator->SetKeepAnimatorControllerStateOnDisable(true);
        animator->RebuildBindings(false);
        // Confirms that there is something to free. Without it the final check would also pass if
        // nothing had been saved.
        ASSERT_NE(animator->GetEvaluationData()->m_SavedDefaultValues, nullptr);
        // Renaming a motion is a change its users hear of.
        if (motion)
            animator->GetEvaluationData()->m_Motions[0]->SetName("Renamed");
        else
            controller->NotifyUsers(kOnDidModifyAnimatorController);
        EXPECT_EQ(animator->GetEvaluationData()->m_SavedDefaultValues, nullptr);
    }
}

// Unlike a modified controller, a modified override clip leaves the state machines alone. Only the
// bindings and the saved defaults are made anew, and the parameters keep their values.
TEST_F(AnimatorSetupTest, AModifiedOverrideClipRebindsTheMotionsAndKeepsTheControllerPlayable)
{
    AnimatorController* controller = NewController(1);
    Animator* animator = NewAnimator(controller);
    animator->SetKeepAnimatorControllerStateOnDisable(true);
    animator->RebuildBindings(false);
    AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable();
    ASSERT_EQ(playable->SetFloat(kF, 7.0f), kAnimatorParameterSuccess);
    const int32_t version = animator->GetBindingsVersion();
    const kinora::ValueArray* saved = animator->GetEvaluationData()->m_SavedDefaultValues;
    ASSERT_NE(saved, nullptr);
    // The saved defaults hold y = 0 at this point, so 5 separates them from what a new bind finds.
    Body(*animator).SetLocalPosition(Vector3f(0, 5, 0));

    controller->NotifyUsers(kOnDidModifyOverrideClip);
    // No EnsureBound comes before this check: the notice itself has to bind again, and the version
    // may advance by one step only.
    EXPECT_TRUE(animator->IsBindingsReady());
    EXPECT_EQ(animator->GetBindingsVersion(), version + 1);
    EXPECT_EQ(animator->GetOwnControllerPlayable(), playable);
    float f = 0.0f;
    EXPECT_EQ(playable->GetFloat(kF, f), kAnimatorParameterSuccess);
    EXPECT_FLOAT_EQ(f, 7.0f) << "the state machines go on";
    animator->WriteDefaultValues();
    // Had the saved defaults been kept, this write would have moved "Body" from 5 back to 0.
    EXPECT_FLOAT_EQ(Body(*animator).GetLocalPosition().y, 5.0f) << "the saved defaults went: the new bind saved what it found";
}

TEST_F(AnimatorSetupTest, RebuildingWithDefaultValuesWritesThemAndStartsANewControllerPlayable)
{
    Animator* animator = NewAnimator(NewController(1));
    ASSERT_TRUE(animator->IsBindingsReady());
    ASSERT_EQ(animator->GetOwnControllerPlayable()->SetFloat(kF, 7.0f), kAnimatorParameterSuccess);
    Body(*animator).SetLocalPosition(Vector3f(0, 5, 0));
    // The default of 0 is known only to the bindings made on waking, so it has to be written
    // before they are replaced. Otherwise the new bind would find 5 and take that as the default.
    animator->RebuildBindings(true);
    EXPECT_FLOAT_EQ(Body(*animator).GetLocalPosition().y, 0.0f);
    ASSERT_TRUE(animator->IsBindingsReady());
    float f = 0.0f;
    // Read through the Animator and not through a pointer taken earlier, since the rebuild
    // replaced the controller playable. 2.5 in place of 7 shows that the parameters started over.
    EXPECT_EQ(animator->GetFloatID(int32_t(kF), f), kAnimatorParameterSuccess);
    EXPECT_FLOAT_EQ(f, 2.5f);
}

TEST_F(AnimatorSetupTest, LoadedScriptAssembliesRebindEveryActiveAnimator)
{
    Animator* active = NewAnimator(NewController(1));
    Animator* inactive = NewAnimator(NewController(1));
    inactive->GetGameObjectPtr()->Deactivate(0);
    // Taken after the deactivation, so that only what the callback does is counted.
    const int32_t activeVersion = active->GetBindingsVersion();
    const int32_t inactiveVersion = inactive->GetBindingsVersion();
    GlobalCallbacks::Get().scriptAssembliesLoaded.Invoke();
    EXPECT_TRUE(active->IsBindingsReady());
    EXPECT_EQ(active->GetBindingsVersion(), activeVersion + 1);
    EXPECT_EQ(inactive->GetBindingsVersion(), inactiveVersion);
}

// Three values keep the sources apart: the curve holds 4, the slot is set to 9 and the
// controller's default is 0.5. For a parameter driven by a curve, writing the defaults must store
// 0.5 in the slot.
TEST_F(AnimatorSetupTest, WrittenDefaultsOfACurveDrivenParameterAreTheControllersDefault)
{
    // A clip whose float curve drives the Animator's "Speed".
    AnimationClip* clip = AnimationTests::NewClip();
    clip->AddFloatCurve(AnimationTests::MakeCurve<float>({{0, 4.0f}, {1, 4.0f}}), core::string(), Animator::GetClassType(), core::string("Speed"),
                        PPtr<KavexScript>());
    // Builds the clip's data from its curves, so the curve has to be added first.
    clip->BuildMuscleClip();
    AnimatorController* controller = NewRegisteredObject<AnimatorController>();
    controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(clip));
    NamedControllerFixture::Fill(*controller, {{"Speed", kAnimatorParameterFloat, 0.5f}}, {"Idle"}, nullptr);
    Animator* animator = NewAnimator(controller);
    ASSERT_TRUE(animator->IsBindingsReady());
    const AnimatorEvaluationData& data = *animator->GetEvaluationData();
    // With exactly one float binding, slot 0 can only be that of "Speed".
    ASSERT_EQ(data.m_Constant.m_FloatBindingCount, 1u);
    ASSERT_GE(data.m_GenericBindings->m_DefaultValues->m_FloatCount, 1u);
    // A reference into the default values that is read again after the write, so
    // WriteDefaultValues has to update this array in place.
    float& slot = data.m_GenericBindings->m_DefaultValues->m_FloatValues[0];
    slot = 9.0f;
    animator->WriteDefaultValues();
    EXPECT_FLOAT_EQ(slot, 0.5f);
}

TEST_F(AnimatorSetupTest, AStreamHandleResolvesThroughTheAnimatorsBindingsWhenItBinds)
{
    Animator* animator = NewAnimator(NewController(1));
    // Built from the Animator's object, so the skeleton contains "Body" and the Animator can use
    // the avatar's constant as it is.
    Avatar* avatar = NewAvatarOf(*animator->GetGameObjectPtr());
    // Starts before the bind, because that is when a handle that cannot be resolved would be
    // logged.
    ScopedLogCapture log;
    ASSERT_TRUE(BindWithBodyHandle(*animator, avatar));
    const AnimatorEvaluationData& data = *animator->GetEvaluationData();
    EXPECT_EQ(data.m_AvatarConstant, avatar->GetAvatarConstant()) << "the avatar's skeleton has the transform: borrowed";
    EXPECT_FALSE(data.m_AvatarConstantOwned);
    ExpectResolvedAgainstBindings(*animator, animator->GetStreamHandles().m_StreamHandles[0]);
    EXPECT_EQ(log.Count(), 0u);
}

// Neither case offers a skeleton with "Body": one has no avatar, the other an avatar of a lone
// "Rig" object outside the Animator's hierarchy. To resolve the handle the Animator has to build
// and own a constant that includes the transform.
TEST_F(AnimatorSetupTest, AStreamHandleOnATransformOutsideTheAvatarsSkeletonMakesTheAnimatorBuildItsOwn)
{
    for (const bool withAvatar : {false, true})
    {
        SCOPED_TRACE(withAvatar ? "an avatar of a rig without the transform" : "no avatar");
        Animator* animator = NewAnimator(NewController(1));
        GameObject* rig = MakeGameObject();
        rig->SetName("Rig");
        Avatar* avatar = withAvatar ? NewAvatarOf(*rig) : nullptr;
        ScopedLogCapture log;
        ASSERT_TRUE(BindWithBodyHandle(*animator, avatar));
        const AnimatorEvaluationData& data = *animator->GetEvaluationData();
        EXPECT_TRUE(data.m_AvatarConstantOwned);
        if (avatar)
        {
            EXPECT_NE(data.m_AvatarConstant, avatar->GetAvatarConstant());
        }
        EXPECT_EQ(animator->GetAvatarRoot(), animator->GetGameObjectPtr()->GetTransformPtr()) << "nothing below matches the avatar";
        ExpectResolvedAgainstBindings(*animator, animator->GetStreamHandles().m_StreamHandles[0]);
        EXPECT_EQ(log.Count(), 0u) << "no unresolved handle";

        // Without the handle the Animator goes back to what it had.
        animator->GetStreamHandles().m_StreamHandles.clear();
        animator->RebuildBindings(false);
        const AnimatorEvaluationData& after = *animator->GetEvaluationData();
        if (avatar)
        {
            EXPECT_EQ(after.m_AvatarConstant, avatar->GetAvatarConstant());
        }
        else
        {
            EXPECT_EQ(after.m_AvatarConstant->m_AvatarSkeleton, nullptr) << "the empty avatar";
        }
        // With an avatar its constant is borrowed again, so the flag is false. Without one the
        // flag stays true, although the constant no longer has a skeleton.
        EXPECT_EQ(after.m_AvatarConstantOwned, !avatar) << "only the empty avatar is owned";
    }
}
} // namespace
