// The animation module's interface object and its start-up: bone matching
// against an animator's skeleton, the lifecycle of the object and its
// hooks, bindings registered whichever starts first, the skinned-mesh seam
// and the override clip pair.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Animation/AnimationModuleRecords.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/HumanTrait.h"
#include "Modules/Animation/KinoraAnimation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Kavex/KavexBehaviourAnimationBinding.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationTestObjects.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Each test may start the module or leave it stopped, since shutting down a module that never
// started has no effect.
class KinoraAnimationTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        // The module goes first, while the object model that its bindings and animators belong to
        // is still up.
        AnimationModuleShutdown();
        ObjectModelTest::TearDown();
    }
    static GameObject* MakeGameObject(Transform* parent = nullptr) { return NewActiveGameObject(parent); }
    // Makes an animator without a transform hierarchy, the state in which bones are matched by
    // hash. A hash's place in the given list is its skeleton index, so in {5, 6, 7} the hash 6 has
    // index 1.
    static Animator* Optimized(const char* avatar, std::initializer_list<uint32_t> skeleton)
    {
        Animator* animator = NewRegisteredObject<Animator>();
        MakeGameObject()->AddComponentInternal(animator);
        animator->SetHasTransformHierarchy(false);
        const std::vector<uint32_t> hashes(skeleton);
        animator->SetAvatarSkeleton(core::string(avatar), hashes.data(), hashes.size());
        return animator;
    }
};

// The whole message is compared for equality, so the wording and the line break have to agree
// exactly with what the module logs.
constexpr const char kMismatch[] =
    "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in optimized mode, or if the "
    "Avatar is valid for the attached SkinnedMeshRenderer.";
} // namespace

TEST_F(KinoraAnimationTest, MatchingBonesReportsTheFirstMissingOneAndLeavesNoEntryUnwritten)
{
    KinoraAnimation module;
    // One row gives the animator's state and the bones asked for, then the expected answer, the
    // expected output array and the avatar name in the log message, where null means that nothing
    // is logged.
    struct Case
    {
        const char* name;
        bool hierarchy;
        const char* avatar; // null: no skeleton
        std::vector<uint32_t> bones;
        bool matched;
        std::vector<int16_t> out;
        const char* logged;
    };
    // The skeleton is {11, 22, 33}, so asking for {33, 11} gives {2, 0}: the output follows the
    // order of the request. With {11, 44, 33}, 11 gives 0 and 44 is missing. 33 then stays at -1
    // although the skeleton has it, because nothing after the first miss is resolved.
    const Case cases[] = {
        {"a transform hierarchy answers false silently", true, "Rig", {11, 22}, false, {-1, -1}, nullptr},
        {"no skeleton answers false silently", false, nullptr, {11}, false, {-1}, nullptr},
        {"all found", false, "Rig", {33, 11}, true, {2, 0}, nullptr},
        {"no bones", false, "Rig", {}, true, {}, nullptr},
        {"the second of three missing", false, "Rig", {11, 44, 33}, false, {0, -1, -1}, "Rig"},
        {"an avatar that does not resolve", false, "", {44}, false, {-1}, "NULL"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animator* animator = NewRegisteredObject<Animator>();
        MakeGameObject()->AddComponentInternal(animator);
        animator->SetHasTransformHierarchy(c.hierarchy);
        if (c.avatar)
        {
            const uint32_t skeleton[] = {11, 22, 33};
            animator->SetAvatarSkeleton(core::string(c.avatar), skeleton, 3);
        }
        // 77 is neither a valid index here nor the -1 of a miss, so an entry the call leaves
        // unwritten shows up in the comparison.
        std::vector<int16_t> out(c.bones.size(), int16_t(77));
        // Capturing starts after the animator is set up, so the counts cover the matching call
        // alone.
        ScopedLogCapture log;
        EXPECT_EQ(module.MatchSkeletonBones(*animator, c.bones.data(), c.bones.size(), out.data()), c.matched);
        EXPECT_EQ(out, c.out);
        if (!c.logged)
        {
            EXPECT_EQ(log.Count(), 0u);
            continue;
        }
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, Format(kMismatch, c.logged).c_str());
        // The message carries the animator's instance ID, which ties it to the object whose avatar
        // failed to match.
        EXPECT_EQ(log.Entry(0).instanceID, animator->GetInstanceID());
    }
    Animator* animator = Optimized("Rig", {});
    // The addresses are compared: the module hands out the animator's own fence, not a copy that
    // could go stale.
    EXPECT_EQ(module.GetAnimatorJobFence(*animator), &animator->GetPendingJobFence());
}

TEST_F(KinoraAnimationTest, StartingTwiceMakesOneObjectAndShuttingDownTakesTheSlotsBack)
{
    AnimationModuleShutdown();
    EXPECT_EQ(GetKinoraAnimation(), nullptr) << "shutting down what never started does nothing";
    AnimationModuleStartup();
    IKinoraAnimation* first = GetKinoraAnimation();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(GetSkinnedMeshAnimation(), nullptr);
    // Start-up installs the animator's skinning function as the hook, and shutdown has to set it
    // back to null.
    EXPECT_EQ(GetSkinPoseHook(), &Animator::SkinningHook);
    ASSERT_NE(GetGenericAnimationBindingCache(), nullptr);
    EXPECT_EQ(HumanTrait::GetMuscleNames().size(), 95u);
    // A second start keeps the existing object, and the bone list stays at 55 instead of doubling.
    AnimationModuleStartup();
    EXPECT_EQ(GetKinoraAnimation(), first);
    EXPECT_EQ(HumanTrait::GetBoneNames().size(), 55u);
    // Starts are not counted: this single shutdown undoes both, emptying the name lists and
    // clearing each slot checked here.
    AnimationModuleShutdown();
    EXPECT_TRUE(HumanTrait::GetMuscleNames().empty());
    EXPECT_TRUE(HumanTrait::GetBoneNames().empty());
    EXPECT_EQ(GetKinoraAnimation(), nullptr);
    EXPECT_EQ(GetSkinnedMeshAnimation(), nullptr);
    EXPECT_EQ(GetSkinPoseHook(), nullptr);
    EXPECT_EQ(GetGenericAnimationBindingCache(), nullptr);
}

TEST_F(KinoraAnimationTest, EveryClassBindingReachesTheModuleWhicheverStartsFirst)
{
    // The classes started with the object model, before the module.
    AnimationModuleStartup();
    // None of these classes is registered again here, so start-up itself has to pick up the
    // bindings that were made before the module existed.
    for (int32_t kind : {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 37})
        EXPECT_NE(GetGenericAnimationBindingCache()->GetCustomBinding(kind), nullptr) << kind;

    // The module first, then the classes.
    AnimationModuleShutdown();
    // Both bindings are released while the module is down. Otherwise the next start would collect
    // them again, and the registrations further on would prove nothing.
    ReleaseKavexBehaviourAnimationBinding();
    ReleaseRectTransformAnimationBinding();
    AnimationModuleStartup();
    // The slot is empty after start-up, so the later non-null result can only come from
    // registering into a running module.
    EXPECT_EQ(GetGenericAnimationBindingCache()->GetCustomBinding(24), nullptr);
    RegisterKavexBehaviourAnimationBinding();
    RegisterRectTransformAnimationBinding();
    EXPECT_NE(GetGenericAnimationBindingCache()->GetCustomBinding(24), nullptr);
    EXPECT_NE(GetGenericAnimationBindingCache()->GetCustomBinding(28), nullptr);
}

TEST_F(KinoraAnimationTest, AClassFreeingItsBindingWhileTheModuleRunsLeavesNoSlotOrRegistrationBehind)
{
    AnimationModuleStartup();
    GenericAnimationBindingCache& cache = *GetGenericAnimationBindingCache();
    ASSERT_NE(cache.GetCustomBinding(28), nullptr);
    GenericBinding before;
    // The same request is made before and after the release. Here the registered binding claims
    // the curve and marks it with its kind, 28.
    cache.CreateGenericBinding("", RectTransform::GetClassType(), 0, "m_AnchoredPosition.x", false, before);
    ASSERT_EQ(before.customType, 28) << "the rect transform's binding takes its curves";
    // The release has to undo two things: the slot looked up by kind, and the registration
    // consulted when a generic binding is created. Clearing the slot alone would leave the cache
    // asking a freed object.
    ReleaseRectTransformAnimationBinding();
    EXPECT_EQ(cache.GetCustomBinding(28), nullptr);
    // A fresh binding is used so that the 28 written into the first one cannot carry over.
    GenericBinding after;
    cache.CreateGenericBinding("", RectTransform::GetClassType(), 0, "m_AnchoredPosition.x", false, after);
    EXPECT_NE(after.customType, 28) << "no registration asks the freed binding";
    EXPECT_NE(cache.GetCustomBinding(24), nullptr) << "the other classes' bindings stay";
    // The emptied slot can be filled again without restarting the module.
    RegisterRectTransformAnimationBinding();
    EXPECT_NE(cache.GetCustomBinding(28), nullptr);
}

TEST_F(KinoraAnimationTest, TheSkinnedMeshSeamFindsTheNearestAnimatorAndMatchesThroughTheModule)
{
    AnimationModuleStartup();
    Animator* animator = Optimized("Rig", {5, 6, 7});
    // The animator sits two levels above the object that is asked about, so the search has to
    // climb past a child that has none.
    GameObject* child = MakeGameObject(animator->GetGameObject().GetTransformPtr());
    GameObject* grandChild = MakeGameObject(child->GetTransformPtr());
    ISkinnedMeshAnimation& seam = *GetSkinnedMeshAnimation();
    EXPECT_EQ(seam.FindAnimator(*grandChild), animator);
    // An object with no parent and no animator ends the search with null.
    EXPECT_EQ(seam.FindAnimator(*MakeGameObject()), nullptr);
    // -5 is no possible answer, so the 1 read afterwards must have been written by the call.
    int32_t index = -5;
    EXPECT_TRUE(seam.GetSkeletonIndex(*animator, 6, index));
    EXPECT_EQ(index, 1);
    const uint32_t bones[] = {7, 5};
    int32_t indices[2] = {};
    // Hash 7 is at place 2 and 5 at place 0. The seam returns 32-bit indices, while the module's
    // own matching fills 16-bit ones.
    EXPECT_TRUE(seam.BindBoneHashes(*animator, bones, 2, indices));
    EXPECT_EQ(indices[0], 2);
    EXPECT_EQ(indices[1], 0);
}

TEST_F(KinoraAnimationTest, AnOverrideClipThatIsGoneGivesTheOriginalAndParametersStartEmpty)
{
    AnimationClip* original = AnimationTests::NewClip();
    AnimationClip* replacement = AnimationTests::NewClip();
    // The pair refers to its clips by instance ID, so it can outlive either of them.
    AnimationClipOverride pair{PPtr<AnimationClip>::FromInstanceID(original->GetInstanceID()),
                               PPtr<AnimationClip>::FromInstanceID(replacement->GetInstanceID())};
    EXPECT_EQ(pair.GetEffectiveClipID(), replacement->GetInstanceID());
    // Read before the clip is destroyed, because the pointer must not be used after that.
    const int32_t replacementID = replacement->GetInstanceID();
    DestroySingleObject(replacement);
    // The effective clip falls back to the original once the replacement no longer resolves, yet
    // the pair keeps the replacement's ID instead of clearing it.
    EXPECT_EQ(pair.GetEffectiveClipID(), original->GetInstanceID());
    EXPECT_EQ(pair.GetOverrideClipID(), replacementID);

    const AnimatorControllerParameter parameter;
    EXPECT_TRUE(parameter.m_Name.empty());
    EXPECT_EQ(parameter.m_Type, 1);
    EXPECT_EQ(parameter.m_DefaultInt, 0);
    EXPECT_EQ(parameter.m_NameHash, 0);
}
