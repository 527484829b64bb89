// The Avatar asset: its accessors, its stored form (binary and tolerant,
// against the running tree), a truncated one, and the Animators it tells
// when it changes or goes.
#include <gtest/gtest.h>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "tests/Modules/Animation/AnimationTestObjects.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace
{
// A described avatar is written, read back through two readers and compared field by field; the
// other tests give avatars a constant and watch what depends on it. The description is stored,
// while the constant is built afterwards by the avatar builder and handed to SetAvatarConstant.
// The tests allocate each constant from the avatar's own allocator. An Animator borrows that
// constant when it builds its evaluation data, so the avatar has to reach the Animator before the
// constant goes away.
class AvatarTest : public ObjectModelTest
{
protected:
    // The fields get distinct values, so that one which is skipped, swapped or read at the wrong
    // offset shows up in the comparison. ExpectSameDescription repeats these literals; a value
    // changed here must be changed there too.
    static Avatar* NewDescribedAvatar()
    {
        Avatar* avatar = NewRegisteredObject<Avatar>();
        avatar->SetName("Operator");
        avatar->SetHumanoidRig(true);
        HumanDescription& description = avatar->GetHumanDescriptionForEditing();
        HumanBone hips;
        hips.m_TransformName = "Pelvis";
        hips.m_BodyPartName = "Hips";
        hips.m_UseLimits = true;
        hips.m_LimitMin = Vector3f(-10.0f, -20.0f, -30.0f);
        hips.m_LimitAxisLength = 0.25f;
        description.m_HumanBones = {hips};
        SkeletonBone root;
        root.m_TransformName = "Pelvis";
        root.m_ParentTransformName = "Rig";
        root.m_Position = Vector3f(0.0f, 1.0f, 0.0f);
        root.m_Rotation = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
        description.m_SkeletonBones = {root};
        description.m_HumanTuning[6] = 0.125f;
        description.m_ExtraScale = 2.0f;
        description.m_RootMotionBone = "Pelvis";
        description.m_TranslationFlag = true;
        description.m_SkeletonHasParents = false;
        return avatar;
    }
    // The fatal size checks come before the indexing and leave just this helper when they fail,
    // which keeps an empty list from being indexed.
    static void ExpectSameDescription(const Avatar& read)
    {
        EXPECT_STREQ(read.GetName(), "Operator");
        EXPECT_TRUE(read.IsHumanoidRig());
        const HumanDescription& d = read.GetHumanDescription();
        ASSERT_EQ(d.m_HumanBones.size(), 1u);
        EXPECT_STREQ(d.m_HumanBones[0].m_TransformName.c_str(), "Pelvis");
        EXPECT_STREQ(d.m_HumanBones[0].m_BodyPartName.c_str(), "Hips");
        EXPECT_TRUE(d.m_HumanBones[0].m_UseLimits);
        EXPECT_EQ(d.m_HumanBones[0].m_LimitMin, Vector3f(-10.0f, -20.0f, -30.0f));
        EXPECT_FLOAT_EQ(d.m_HumanBones[0].m_LimitAxisLength, 0.25f);
        ASSERT_EQ(d.m_SkeletonBones.size(), 1u);
        EXPECT_STREQ(d.m_SkeletonBones[0].m_ParentTransformName.c_str(), "Rig");
        EXPECT_EQ(d.m_SkeletonBones[0].m_Position, Vector3f(0.0f, 1.0f, 0.0f));
        EXPECT_FLOAT_EQ(d.m_SkeletonBones[0].m_Rotation.y, 0.70710677f);
        // Slot 0 was not set by the writer and must come back as the default 0.5. Together with
        // slot 6 it shows that the array was not shifted.
        EXPECT_FLOAT_EQ(d.m_HumanTuning[0], 0.5f);
        EXPECT_FLOAT_EQ(d.m_HumanTuning[6], 0.125f);
        EXPECT_FLOAT_EQ(d.m_ExtraScale, 2.0f);
        EXPECT_STREQ(d.m_RootMotionBone.c_str(), "Pelvis");
        EXPECT_TRUE(d.m_TranslationFlag);
        EXPECT_FALSE(d.m_SkeletonHasParents);
        EXPECT_FALSE(read.IsValid()) << "the constant is built, not stored";
    }
};
} // namespace

TEST_F(AvatarTest, TheDescriptionRoundTripsThroughTheBinaryAndTheTolerantReader)
{
    Avatar* avatar = NewDescribedAvatar();
    const dynamic_array<uint8_t> bytes = WriteStoredObject(*avatar);
    // Each reader fills a new object, so the expected values can have come from the bytes alone.
    Avatar* binary = NewRegisteredObject<Avatar>();
    ReadStoredObject(*binary, bytes);
    ExpectSameDescription(*binary);

    // The tree is built from the same avatar's transfer and so describes the layout of the bytes
    // just written. The tolerant reader gets it along with them.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    avatar->VirtualTransfer(builder);
    Avatar* tolerant = NewRegisteredObject<Avatar>();
    ReadStoredObjectTolerant(*tolerant, tree, bytes);
    ExpectSameDescription(*tolerant);
}

TEST_F(AvatarTest, TruncatedDataFailsTheReadWithoutReadingPastIt)
{
    const dynamic_array<uint8_t> bytes = WriteStoredObject(*NewDescribedAvatar());
    // Nothing at all, a cut near the start, one in the middle and one a single byte short. The
    // last case shows that even the final byte is needed, so a cut there does not pass as a
    // complete read.
    for (const uint64_t size : {uint64_t(0), uint64_t(10), bytes.size() / 2, bytes.size() - 1})
    {
        Avatar* read = NewRegisteredObject<Avatar>();
        // The reader gets the full buffer's address but the shortened size, so its failure flag is
        // what tells that it noticed the end.
        BinaryReadTransfer reader(0, bytes.data(), size);
        read->VirtualTransfer(reader);
        EXPECT_TRUE(reader.HasFailed()) << size;
    }
}

// Valid means that a constant is set; human means that this constant has a human part. The same
// avatar goes through all three states: no constant, a generic one, a human one.
TEST_F(AvatarTest, OnlyAConstantWithAHumanSkeletonMakesTheAvatarHuman)
{
    GameObject* root = NewActiveGameObject(nullptr);
    root->SetName("Rig");
    GameObject* hips = NewActiveGameObject(root->GetTransformPtr());
    hips->SetName("Hips");
    Avatar* avatar = NewRegisteredObject<Avatar>();
    EXPECT_FALSE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());

    avatar->SetAvatarConstant(AvatarBuilder::BuildAvatar(nullptr, *root, avatar->GetAllocator()));
    EXPECT_TRUE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman()) << "generic";

    HumanBone bone;
    bone.m_TransformName = "Hips";
    bone.m_BodyPartName = "Hips";
    AvatarData imported;
    // This flag steers the build and sits in the data passed to the builder, not in the avatar.
    // The avatar turns human through the constant it receives.
    imported.m_IsHuman = true;
    imported.m_HumanDescription.m_HumanBones = {bone};
    imported.m_Constant = reinterpret_cast<kinora::AvatarConstant*>(&imported);
    // The second constant replaces the generic one, and the answer of IsHuman follows the constant
    // now in place.
    avatar->SetAvatarConstant(AvatarBuilder::BuildAvatar(&imported, *root, avatar->GetAllocator()));
    EXPECT_TRUE(avatar->IsHuman());
}

TEST_F(AvatarTest, AnimatorsSetUpWithTheAvatarLetGoOfItsConstantWhenItChangesOrGoes)
{
    GameObject* object = NewActiveGameObject(nullptr);
    Avatar* avatar = NewRegisteredObject<Avatar>();
    avatar->SetAvatarConstant(AvatarBuilder::BuildAvatar(nullptr, *object, avatar->GetAllocator()));
    Animator* animator = NewRegisteredObject<Animator>();
    object->AddComponentInternal(animator);
    animator->SetAvatar(avatar);
    EXPECT_EQ(animator->GetAvatar(), avatar);
    animator->BuildEvaluation();
    ASSERT_NE(animator->GetEvaluationData(), nullptr);
    // The pointers are equal: the evaluation data refers to the avatar's constant and has no copy.
    // That is why the avatar keeps a list of dependents, here with one entry.
    EXPECT_EQ(animator->GetEvaluationData()->m_AvatarConstant, avatar->GetAvatarConstant());
    ASSERT_EQ(avatar->GetDependents().GetSize(), 1u);

    avatar->SetAvatarConstant(AvatarBuilder::BuildAvatar(nullptr, *object, avatar->GetAllocator()));
    // The evaluation data itself survives and just loses its pointer. The dependents list is
    // emptied as well, so the Animator has to build its evaluation again to use the new constant.
    EXPECT_EQ(animator->GetEvaluationData()->m_AvatarConstant, nullptr);
    EXPECT_EQ(avatar->GetDependents().GetSize(), 0u);

    // Without this second build the pointer would already be null, and the check after the
    // destruction would prove nothing.
    animator->BuildEvaluation();
    EXPECT_EQ(animator->GetEvaluationData()->m_AvatarConstant, avatar->GetAvatarConstant());
    DestroySingleObject(avatar);
    EXPECT_EQ(animator->GetEvaluationData()->m_AvatarConstant, nullptr) << "nothing borrowed from a destroyed avatar";
    // The Animator still had this avatar assigned, and asking for it after the destruction gives
    // null and not a stale pointer.
    EXPECT_EQ(animator->GetAvatar(), nullptr);
}
