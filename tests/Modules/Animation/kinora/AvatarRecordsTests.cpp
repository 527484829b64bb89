// The avatar records: the constant's maps and their release, the empty
// constant of an animator without avatar, the per-animator records, the hand
// axes and the finger names.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/Serialize/TransferNameConversions.h"

using namespace kinora;

namespace
{
// Counts what is still allocated.
class LiveCountingAllocator final : public RuntimeBaseAllocator
{
public:
    // Each block adds one and each release of a non-null pointer takes one away, so a count of
    // zero at the end of a test means that everything was given back, including the parts a record
    // owns.
    void* Allocate(size_t size, size_t alignment) override
    {
        ++m_Live;
        return m_Heap.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override
    {
        // Releasing null is allowed and must not be counted, or it would hide a leaked block.
        if (pointer)
            --m_Live;
        m_Heap.Deallocate(pointer);
    }
    int m_Live = 0;

private:
    RuntimeHeapAllocator m_Heap{kMemAnimation};
};

// Builds a skeleton in which each node is the child of the one before it. With three ids and two
// axes the parents are -1, 0, 1 and the axes indices 0, 1, -1.
Skeleton* Chain(std::initializer_list<uint32_t> ids, uint32_t axesCount, RuntimeBaseAllocator& allocator)
{
    Skeleton* skeleton = NewSkeleton(uint32_t(ids.size()), axesCount, allocator);
    int32_t i = 0;
    for (uint32_t id : ids)
    {
        skeleton->m_ID[i] = id;
        skeleton->m_Node[i] = SkeletonNode{i - 1, i < int32_t(axesCount) ? i : -1};
        ++i;
    }
    return skeleton;
}
} // namespace

TEST(AvatarRecordsTest, AnAnimatorWithoutAvatarGetsAnEmptyConstantAndWorkspace)
{
    LiveCountingAllocator allocator;
    // All parts are null and the root motion bone is -1, so every map has to come out empty.
    AvatarConstant* constant = NewAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->m_AvatarSkeleton, nullptr);
    EXPECT_EQ(constant->m_Human, nullptr);
    EXPECT_EQ(constant->m_RootMotionBoneIndex, -1);
    // The rotation is the identity and not all zeros, so it can be used even without a root motion
    // bone.
    EXPECT_EQ(constant->m_RootMotionBoneX.q.w, 1.0f);
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount, 0u);
    EXPECT_FALSE(AvatarIsHuman(*constant));
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*constant, allocator);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->m_HumanLocalPose, nullptr);
    DestroyAvatarWorkspace(workspace, allocator);
    // The flag must make no difference here: without a skeleton there is no pose to leave out.
    for (bool skeletonOnly : {false, true})
    {
        AvatarOutput* output = CreateAvatarOutput(*constant, skeletonOnly, allocator);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->m_SkeletonPose, nullptr);
        EXPECT_EQ(output->m_SkeletonPoseAffine, nullptr);
        EXPECT_EQ(output->m_HumanPose, nullptr);
        DestroyAvatarOutput(output, allocator);
    }
    DestroyAvatarConstant(constant, allocator);
    EXPECT_EQ(allocator.m_Live, 0);
}

TEST(AvatarRecordsTest, AHumanBoneTheAvatarLacksMapsToMinusOneAndEverythingIsReleased)
{
    LiveCountingAllocator allocator;
    // The human skeleton shares ids 1 and 3 with the avatar, and 9 is the odd one out. Nodes are
    // matched by id, not by position.
    Skeleton* avatarSkeleton = Chain({1, 2, 3, 4}, 0, allocator);
    Skeleton* humanSkeleton = Chain({1, 3, 9}, 3, allocator);
    Human* human = NewHuman(humanSkeleton, NewSkeletonPose(*humanSkeleton, allocator), allocator);
    human->m_LeftHand = NewHand(allocator);
    // The skeletons, poses and human go into the constant, which releases them: only the constant
    // is destroyed at the end and the count still returns to zero.
    AvatarConstant* constant = NewAvatarConstant(avatarSkeleton, NewSkeletonPose(*avatarSkeleton, allocator), NewSkeletonPose(*avatarSkeleton, allocator),
                                                 human, nullptr, -1, xform(), allocator);
    ASSERT_NE(constant, nullptr);
    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, 3u);
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray[0], 0);
    // Id 3 is node 1 of the human skeleton and node 2 of the avatar's, so the map holds 2 at index
    // 1.
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray[1], 2);
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray[2], -1) << "the avatar has no node with id 9";
    ASSERT_EQ(constant->m_HumanSkeletonReverseIndexCount, 4u);
    // The same map seen from the avatar: nodes 0 and 2, with ids 1 and 3, lead back to human nodes
    // 0 and 1, while ids 2 and 4 have no human bone.
    const int32_t reverse[] = {0, -1, 1, -1};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(constant->m_HumanSkeletonReverseIndexArray[i], reverse[i]) << i;
    EXPECT_TRUE(AvatarIsHuman(*constant));
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*constant, allocator);
    ASSERT_NE(workspace->m_HumanScratchPose, nullptr);
    // The workspace pose is sized by the human skeleton with its three nodes, not by the avatar's
    // four.
    EXPECT_EQ(workspace->m_HumanLocalPose->m_Count, 3u);
    DestroyAvatarWorkspace(workspace, allocator);

    // A humanoid's output: the skeleton pose (only it with the skeleton-only
    // flag) and three human poses; a clone copies every part.
    AvatarOutput* skeletonOnly = CreateAvatarOutput(*constant, true, allocator);
    ASSERT_NE(skeletonOnly->m_SkeletonPose, nullptr);
    // The flag drops the affine pose only; the human poses are still made, as the next check
    // shows.
    EXPECT_EQ(skeletonOnly->m_SkeletonPoseAffine, nullptr);
    ASSERT_NE(skeletonOnly->m_HumanPoseIK, nullptr);
    DestroyAvatarOutput(skeletonOnly, allocator);
    AvatarOutput* output = CreateAvatarOutput(*constant, false, allocator);
    ASSERT_NE(output->m_SkeletonPoseAffine, nullptr);
    ValueArrayConstant* layout = CreateUniformValueArrayConstant(kFloatType, 2, allocator);
    // The values and their mask are added in a separate step, because their size comes from the
    // layout and not from the avatar.
    ASSERT_TRUE(CreateAvatarOutputValues(*output, *layout, allocator));
    // One field in each part gets a value of its own, so a part that the clone skips or leaves at
    // its default fails one of the checks below.
    output->m_Values->m_FloatValues[1] = 3.0f;
    output->m_ValuesMask->m_FloatValues[1] = 1;
    output->m_SkeletonPose->m_X[3].t.y = 2.0f;
    output->m_HumanPose->m_DoFArray[4] = 0.5f;
    output->m_MotionSample->m_DeltaTime = 0.25f;
    AvatarOutput* copy = CloneAvatarOutput(*output, allocator);
    ASSERT_NE(copy, nullptr);
    // Different addresses show a deep copy. With a shared array, destroying both outputs would
    // release it twice.
    EXPECT_NE(copy->m_Values, output->m_Values);
    EXPECT_EQ(copy->m_Values->m_FloatValues[1], 3.0f);
    EXPECT_EQ(copy->m_ValuesMask->m_FloatValues[1], 1);
    EXPECT_EQ(copy->m_SkeletonPose->m_X[3].t.y, 2.0f);
    EXPECT_EQ(copy->m_HumanPose->m_DoFArray[4], 0.5f);
    EXPECT_EQ(copy->m_MotionSample->m_DeltaTime, 0.25f);
    ASSERT_NE(copy->m_SkeletonPoseAffine, nullptr);
    DestroyAvatarOutput(copy, allocator);
    DestroyAvatarOutput(output, allocator);
    // The outputs do not own the layout they were sized by, so it is released separately.
    DestroyValueArrayConstant(layout, allocator);
    DestroyAvatarConstant(constant, allocator);
    EXPECT_EQ(allocator.m_Live, 0);
}

TEST(AvatarRecordsTest, AGenericRootMotionChainMapsToTheAvatarSkeleton)
{
    LiveCountingAllocator allocator;
    Skeleton* avatarSkeleton = Chain({1, 2, 3}, 0, allocator);
    Skeleton* chain = Chain({1, 3}, 0, allocator);
    // No human is given, only the chain and the bone index 2. The chain belongs to the constant
    // from here on.
    AvatarConstant* constant = NewAvatarConstant(avatarSkeleton, nullptr, nullptr, nullptr, chain, 2, xform(), allocator);
    ASSERT_EQ(constant->m_RootMotionSkeletonIndexCount, 2u);
    EXPECT_EQ(constant->m_RootMotionSkeletonIndexArray[0], 0);
    // Id 3 is node 1 of the chain and node 2 of the avatar skeleton; node 1 of the avatar, with id
    // 2, is not in the chain.
    EXPECT_EQ(constant->m_RootMotionSkeletonIndexArray[1], 2);
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray, nullptr);
    DestroyAvatarConstant(constant, allocator);
    EXPECT_EQ(allocator.m_Live, 0);
}

TEST(AvatarRecordsTest, PerAnimatorRecordsStartAtTheirDefaultsAndACopiedMemoryRestoresEveryField)
{
    LiveCountingAllocator allocator;
    AvatarInput* input = CreateAvatarInput(allocator);
    EXPECT_EQ(input->m_DeltaTime, 0.0f);
    EXPECT_EQ(input->m_TargetIndex, -1);
    // Weights start at full and the target at none, so an input that nobody has filled in asks for
    // no target.
    EXPECT_EQ(input->m_Weight, 1.0f);
    EXPECT_EQ(input->m_FeetPivotWeight, 1.0f);
    EXPECT_FALSE(input->m_BlendFeet || input->m_DirectWrite || input->m_IKRequested || input->m_StabilizeFeet || input->m_Reserved1);

    AvatarMemory* memory = CreateAvatarMemory(allocator);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    // The first-frame flag starts set and the transforms-written flag clear.
    EXPECT_TRUE(memory->m_FirstFrame);
    EXPECT_FALSE(memory->m_TransformsWritten);
    memory->m_AvatarX.t = float3{1, 2, 3, 0};
    memory->m_LeftFootX.q = float4{0, 1, 0, 0};
    memory->m_RightFootX.s = float3{2, 2, 2, 0};
    memory->m_Pivot = float3{0.5f, 0, -1, 0};
    // The weight and both flags are moved off their starting values, so a clone that was merely
    // created afresh would not match.
    memory->m_PivotWeight = 0.25f;
    memory->m_FirstFrame = false;
    memory->m_TransformsWritten = true;
    AvatarMemory* copy = CloneAvatarMemory(*memory, allocator);
    ASSERT_NE(copy, nullptr);
    // Compares whole records byte by byte, so a field that the clone forgets shows up without
    // being named here.
    EXPECT_EQ(std::memcmp(copy, memory, sizeof(AvatarMemory)), 0);
    DestroyAvatarMemory(copy, allocator);
    DestroyAvatarMemory(memory, allocator);
    DestroyAvatarInput(input, allocator);
    EXPECT_EQ(allocator.m_Live, 0);
}

TEST(AvatarRecordsTest, SetupHandSetsTheAxesOfEveryPresentPhalanxFromTheFingerTable)
{
    LiveCountingAllocator allocator;
    // Root, then the index finger's three phalanxes along +x; the thumb is
    // absent.
    Skeleton* skeleton = Chain({1, 2, 3, 4}, 4, allocator);
    // The positions along x are 0.03, 0.06 and 0.09, so neighbouring phalanxes lie 0.03 apart.
    SkeletonPose* global = NewSkeletonPose(*skeleton, allocator);
    for (int32_t i = 1; i < 4; ++i)
        global->m_X[i].t = float3{0.03f * float(i), 0, 0, 0};
    Hand* hand = NewHand(allocator);
    // Each finger takes three slots, so slots 3 to 5 belong to finger 1. They lead to nodes 1 to
    // 3, whose axes have the same indices because Chain gave every node its own axes.
    for (int32_t phalanx = 0; phalanx < 3; ++phalanx)
        hand->m_HandBoneIndex[3 + phalanx] = 1 + phalanx;
    const float toRadians = 3.14159265f / 180.0f;
    // The second pass runs over axes already filled by the first, so the sign of x must be set
    // again and not merely multiplied.
    for (int32_t flag : {1, 0})
    {
        SetupHand(*hand, *skeleton, *global, flag);
        const Axes& proximal = skeleton->m_AxesArray[1];
        // The limits are written in degrees here and stored in radians.
        EXPECT_NEAR(proximal.m_Min.y, -20.0f * toRadians, 1e-6f);
        EXPECT_NEAR(proximal.m_Min.z, -50.0f * toRadians, 1e-6f);
        EXPECT_NEAR(proximal.m_Max.z, 50.0f * toRadians, 1e-6f);
        EXPECT_EQ(proximal.m_Sgn.x, flag ? -1.0f : 1.0f) << "flag 0 mirrors x";
        EXPECT_EQ(proximal.m_Sgn.y, -1.0f);
        EXPECT_NEAR(proximal.m_Length, 0.03f, 1e-6f) << "towards the next phalanx";
        const Axes& distal = skeleton->m_AxesArray[3];
        EXPECT_EQ(distal.m_Min.y, 0.0f);
        EXPECT_NEAR(distal.m_Max.z, 45.0f * toRadians, 1e-6f);
        EXPECT_EQ(distal.m_Sgn.y, 1.0f);
        // The last phalanx has no next one to measure to, so its length is derived from the 0.03
        // before it: 0.03 * 0.5625 = 0.016875.
        EXPECT_NEAR(distal.m_Length, 0.03f * 0.75f * 0.75f, 1e-6f) << "away from the previous phalanx";
        EXPECT_EQ(skeleton->m_AxesArray[0].m_Type, 3) << "the root is no phalanx";
    }
    // The hand, the pose and the skeleton were never put into a constant, so each is released on
    // its own.
    DeleteHand(hand, allocator);
    DeleteSkeletonPose(global, allocator);
    DeleteSkeleton(skeleton, allocator);
    EXPECT_EQ(allocator.m_Live, 0);
}

// The tables have five fingers and four degrees of freedom per finger. An index just outside, on
// either side, gives null instead of a neighbouring string.
TEST(AvatarRecordsTest, FingerNamesFollowTheAttributeNaming)
{
    EXPECT_STREQ(FingerName(0), "Thumb");
    EXPECT_STREQ(FingerName(4), "Little");
    EXPECT_STREQ(PhalanxName(1), "Intermediate");
    EXPECT_STREQ(FingerDoFName(0), "1 Stretched");
    EXPECT_STREQ(FingerDoFName(1), "Spread");
    EXPECT_STREQ(FingerDoFName(3), "3 Stretched");
    EXPECT_EQ(FingerName(5), nullptr);
    EXPECT_EQ(PhalanxName(-1), nullptr);
    EXPECT_EQ(FingerDoFName(4), nullptr);
}

TEST(AvatarRecordsTest, TheAvatarConstantsOldFieldNamesRegisterWithTheControllers)
{
    // Registration comes before the lookup, since the registry fetched below is searched for these
    // entries. One call covers the avatar's and the controller's records.
    RegisterAnimatorNameConversions();
    const TransferNameConversions* registry = GetTransferNameConversions();
    EXPECT_TRUE(TransferNameConversions::Contains(TransferNameConversions::Find(registry, "AvatarConstant", "m_AvatarSkeleton"), "m_Skeleton"));
    EXPECT_TRUE(
        TransferNameConversions::Contains(TransferNameConversions::Find(registry, "AvatarConstant", "m_AvatarSkeletonPose"), "m_SkeletonPose"));
    EXPECT_TRUE(TransferNameConversions::Contains(TransferNameConversions::Find(registry, "StateConstant", "m_PathID"), "m_ID"));
}

TEST(AvatarRecordsTest, ANodeOutputHasTheHumanPosesAskedForAndCopiesUnderTheMask)
{
    LiveCountingAllocator allocator;
    ValueArrayConstant* layout = CreateUniformValueArrayConstant(kFloatType, 1, allocator);
    // The first flag asks for human poses, the second leaves out the second one. The three outputs
    // cover none, one and two poses.
    AnimationNodeOutput* generic = CreateAnimationNodeOutput(*layout, false, false, allocator);
    EXPECT_EQ(generic->m_HumanPose, nullptr);
    AnimationNodeOutput* single = CreateAnimationNodeOutput(*layout, true, true, allocator);
    ASSERT_NE(single->m_HumanPose, nullptr);
    EXPECT_EQ(single->m_SecondHumanPose, nullptr) << "excluded";
    AnimationNodeOutput* both = CreateAnimationNodeOutput(*layout, true, false, allocator);
    ASSERT_NE(both->m_SecondHumanPose, nullptr);
    both->m_Values->m_FloatValues[0] = 5.0f;
    both->m_HumanPose->m_DoFArray[0] = 0.5f;
    both->m_MotionSample.m_DeltaTime = 0.1f;
    both->m_HasMotion = true;
    // The source has a second human pose and the target has none, so the copy also has to cope
    // with a part that has nowhere to go.
    CopyAnimationNodeOutput(*single, *both, true, kFullHumanPoseMask, true);
    EXPECT_EQ(single->m_Values->m_FloatValues[0], 5.0f);
    EXPECT_EQ(single->m_HumanPose->m_DoFArray[0], 0.5f);
    // Resetting the motion clears both the sample and the flag, so a stale sample cannot pass for
    // a new one.
    ResetAnimationNodeMotion(*both);
    EXPECT_EQ(both->m_MotionSample.m_DeltaTime, 0.0f);
    EXPECT_FALSE(both->m_HasMotion);
    // The human poses have their own reset; the motion reset above does not stand in for it.
    ResetAnimationNodeHumanPoses(*both);
    EXPECT_EQ(both->m_HumanPose->m_DoFArray[0], 0.0f);
    HandPose hand;
    hand.m_DoFArray[3] = 1.0f;
    // A value outside the degrees of freedom, set only to show that the copy leaves it behind.
    hand.m_Grab = 2.0f;
    HandPose copy;
    CopyHandPoseDoF(copy, hand);
    EXPECT_EQ(copy.m_DoFArray[3], 1.0f);
    EXPECT_EQ(copy.m_Grab, 0.0f) << "degrees of freedom only";
    ResetHandPose(hand);
    EXPECT_EQ(hand.m_DoFArray[3], 0.0f);
    // A reset puts the grab rotation at the identity, whose w is 1, and not at zero.
    EXPECT_EQ(hand.m_GrabX.q.w, 1.0f);
    for (AnimationNodeOutput* output : {generic, single, both})
        DestroyAnimationNodeOutput(output, allocator);
    // All three outputs were made from this one layout, so it goes after them.
    DestroyValueArrayConstant(layout, allocator);
    EXPECT_EQ(allocator.m_Live, 0);
}
