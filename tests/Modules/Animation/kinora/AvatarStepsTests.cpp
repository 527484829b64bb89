// The avatar steps: the feet pivot, root motion accumulation, foot
// stabilisation, the IK pass without goals, the moves between values and
// skeleton poses and the generic root step.
#include <gtest/gtest.h>
#include "Modules/Animation/kinora/AvatarSteps.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "tests/Modules/Animation/kinora/HumanSkeletonFixture.h"

using namespace kinora;

namespace
{
// The T-pose humanoid as an avatar whose skeleton is the human skeleton,
// with its per-animator records. Everything is in the fixture's chained
// allocator, which frees it all at once.
struct HumanAvatar : kinora_test::HumanSkeleton
{
    // Member order matters here: the base HumanSkeleton is built first and supplies the skeleton,
    // poses, human and allocator, and the workspace and output below are created from *constant,
    // so constant has to stay above them.
    AvatarConstant* constant = NewAvatarConstant(skeleton, reference, defaultPose, human, nullptr, -1, xform(), allocator);
    AvatarInput* input = CreateAvatarInput(allocator);
    AvatarMemory* memory = CreateAvatarMemory(allocator);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*constant, allocator);
    AvatarOutput* output = CreateAvatarOutput(*constant, false, allocator);
    // Held by value while the output keeps a bare pointer to it, so a copied HumanAvatar would
    // still point at the sample of the one it was copied from.
    MotionSample sample;

    // Ties the output to the local sample: what a test writes into sample is what the steps read,
    // and a correction such as the one FeetPivot makes to m_DeltaX shows up there.
    HumanAvatar() { output->m_MotionSample = &sample; }
    HumanPose& IK() { return *output->m_HumanPoseIK; }
};

float3 P(float x, float y, float z)
{
    return float3{x, y, z, 0.0f};
}
} // namespace

TEST(AvatarStepsTest, UpdateFirstFrameStaysSetOnlyWhileNoTimePassed)
{
    AvatarMemory memory;
    UpdateFirstFrame(memory, 0.0f);
    EXPECT_TRUE(memory.m_FirstFrame);
    UpdateFirstFrame(memory, 0.02f);
    EXPECT_FALSE(memory.m_FirstFrame);
    // A zero step after a real one must not set the flag again, otherwise a paused animator would
    // count as freshly started.
    UpdateFirstFrame(memory, 0.0f);
    EXPECT_FALSE(memory.m_FirstFrame);
}

TEST(AvatarStepsTest, TheFeetPivotCorrectsAfterTheFirstFrameAndFeetAtRestGiveWeightHalf)
{
    HumanAvatar avatar;
    avatar.sample.m_DeltaX.t = P(0, 0, 0.1f);
    avatar.sample.m_DeltaTime = 0.1f;
    avatar.sample.m_HorizontalWeight = 1.0f;
    // The feet lie symmetrically about x 0, so a pivot of weight 0.5 falls at -0.1 × 0.5 + 0.1 ×
    // 0.5 = 0.
    avatar.sample.m_LeftFootX.t = P(-0.1f, 0, 0);
    avatar.sample.m_RightFootX.t = P(0.1f, 0, 0);
    avatar.memory->m_Pivot = P(0, 0, 0.5f);
    // Starts away from 0.5, so the later check shows that the weight was really recomputed.
    avatar.memory->m_PivotWeight = 0.2f;
    FeetPivot(*avatar.constant, *avatar.input, *avatar.memory, *avatar.workspace, *avatar.output);
    // An exact comparison, because the delta must be left untouched although the remembered pivot
    // at z 0.5 is far from the feet.
    EXPECT_EQ(avatar.sample.m_DeltaX.t.z, 0.1f) << "the first frame is not corrected";
    EXPECT_EQ(avatar.memory->m_PivotWeight, 0.5f) << "both feet at rest";
    EXPECT_NEAR(avatar.memory->m_Pivot.x, 0.0f, 1e-7f);
    EXPECT_NEAR(avatar.workspace->m_PredictedAvatarX.t.z, 0.1f * avatar.human->m_Scale, 1e-6f) << "in the human's scale";

    // Cleared by hand, since FeetPivot is called here without UpdateFirstFrame; with the flag
    // still set the second call would make no correction.
    avatar.memory->m_FirstFrame = false;
    // Set again so that the expected correction does not depend on what the first call stored.
    avatar.memory->m_Pivot = P(0, 0, 0.5f);
    FeetPivot(*avatar.constant, *avatar.input, *avatar.memory, *avatar.workspace, *avatar.output);
    // The previous pivot (feet moved back by the delta) sits at z 0.1: the
    // delta is pulled by 0.5 - 0.1.
    EXPECT_NEAR(avatar.sample.m_DeltaX.t.z, 0.1f + 0.4f, 1e-6f);

    // Has to follow the second FeetPivot, as it adds the corrected delta of 0.5 and not the
    // original 0.1. The avatar ends at one step times the scale, so neither FeetPivot call moved
    // it.
    AccumulateRootMotion(*avatar.constant, *avatar.input, *avatar.output, *avatar.memory);
    EXPECT_NEAR(avatar.memory->m_AvatarX.t.z, 0.5f * avatar.human->m_Scale, 1e-6f);
}

TEST(AvatarStepsTest, StabilizeFootKeepsARememberedFootOfAStillAvatarAndTheAnimatedGoalWithoutTime)
{
    HumanAvatar avatar;
    avatar.input->m_BlendFeet = true;
    avatar.memory->m_FirstFrame = false;
    avatar.memory->m_LeftFootX.t = P(-0.1f, 0, 0);
    // The predicted position equals the current one, so the avatar counts as still and a planted
    // foot has no reason to move.
    avatar.workspace->m_PredictedAvatarX = avatar.memory->m_AvatarX;
    struct Case
    {
        const char* name;
        float dt;
        float expectedX;
    };
    for (const Case& c : {Case{"still avatar: the remembered foot", 0.1f, -0.1f}, Case{"no time: the animated goal", 0.0f, -0.12f}})
    {
        // StabilizeFoot writes its result into the goal itself, so each pass has to restore the
        // animated goal first.
        avatar.IK().m_GoalArray[0].m_X.t = P(-0.12f, 0, 0.01f);
        // A nearly unit quaternion turned slightly about y, so that it can be told apart from the
        // identity rotation that is remembered.
        avatar.IK().m_GoalArray[0].m_X.q = float4{0, 0.05f, 0, 0.99875f};
        avatar.input->m_DeltaTime = c.dt;
        StabilizeFoot(true, *avatar.constant, *avatar.input, *avatar.memory, *avatar.workspace, *avatar.output);
        const HumanGoal& goal = avatar.IK().m_GoalArray[0];
        EXPECT_NEAR(goal.m_X.t.x, c.expectedX, 1e-6f) << c.name;
        // Both weights become 1 even when no time has passed and the goal keeps its animated
        // position.
        EXPECT_EQ(goal.m_WeightT, 1.0f) << c.name;
        EXPECT_EQ(goal.m_WeightR, 1.0f) << c.name;
    }
    // The animated rotation has w 0.99875, which is 0.00125 away from 1 and far outside the
    // tolerance, so storing it by mistake would fail here.
    EXPECT_NEAR(avatar.memory->m_LeftFootX.q.w, 1.0f, 1e-6f) << "the remembered rotation was kept";

    // The seventh factor offsets the goal sideways along its own z.
    avatar.input->m_BlendFeet = false;
    // Starting from identity, with foot blending off, leaves the tuning offset as the only source
    // of z.
    avatar.IK().m_GoalArray[1].m_X = xform();
    avatar.human->m_Tuning[6] = 0.05f;
    StabilizeFoot(false, *avatar.constant, *avatar.input, *avatar.memory, *avatar.workspace, *avatar.output);
    EXPECT_NEAR(avatar.IK().m_GoalArray[1].m_X.t.z, 0.05f * avatar.human->m_Scale, 1e-6f);
    avatar.human->m_Tuning[6] = 0.0f;
    // Without this reset the offset from the previous call would still be in the goal and the zero
    // factor could not be checked.
    avatar.IK().m_GoalArray[1].m_X = xform();
    StabilizeFoot(false, *avatar.constant, *avatar.input, *avatar.memory, *avatar.workspace, *avatar.output);
    EXPECT_EQ(avatar.IK().m_GoalArray[1].m_X.t.z, 0.0f) << "factor 0: no offset";
}

TEST(AvatarStepsTest, WithoutGoalsTheIKPassCopiesTheRootAndRefreshesTheFeet)
{
    HumanAvatar avatar;
    // Fills the workspace's local human pose, which the IK pass below then changes; it also leaves
    // the IK flag clear, as the first check relies on.
    HumanPass(*avatar.constant, *avatar.input, *avatar.output, *avatar.memory, *avatar.workspace, false);
    // A copy, not a reference: the pose is written again by the IK pass, and the elbow before and
    // after must be compared.
    const xform elbow = avatar.workspace->m_HumanLocalPose->m_X[kinora_test::HumanSkeleton::Node(kLeftLowerArm)];
    avatar.IK().m_RootX.t = P(1, 0, 0);
    avatar.IK().m_GoalArray[0].m_X.t = P(-0.1f, 0.05f, 0);
    avatar.IK().m_GoalArray[1].m_X.t = P(0.1f, 0.05f, 0);
    HumanIKPass(*avatar.constant, *avatar.input, *avatar.output, *avatar.memory, *avatar.workspace, false);
    // The goal already holds x -0.1, so a remembered foot still at 0 shows that the pass did
    // nothing.
    EXPECT_EQ(avatar.memory->m_LeftFootX.t.x, 0.0f) << "the IK flag is not set";
    avatar.workspace->m_IKEnabled = true;
    HumanIKPass(*avatar.constant, *avatar.input, *avatar.output, *avatar.memory, *avatar.workspace, false);
    EXPECT_EQ(avatar.workspace->m_HumanLocalPose->m_X[0].t.x, 1.0f);
    // With the flag set, the remembered feet take the goal positions exactly, even though no limb
    // is solved.
    EXPECT_EQ(avatar.memory->m_LeftFootX.t.x, -0.1f);
    EXPECT_EQ(avatar.memory->m_RightFootX.t.y, 0.05f);
    const xform& after = avatar.workspace->m_HumanLocalPose->m_X[kinora_test::HumanSkeleton::Node(kLeftLowerArm)];
    EXPECT_EQ(after.q.z, elbow.q.z) << "no solve";
}

TEST(AvatarStepsTest, ValuesAndSkeletonPosesMoveThroughTheBindingsAndTheGenericRootStepNeedsARootBone)
{
    memory::HeapAllocator heap{kMemAnimation};
    Skeleton* skeleton = NewSkeleton(3, 0, heap);
    for (int32_t i = 0; i < 3; ++i)
        skeleton->m_Node[i] = SkeletonNode{i - 1, -1};
    SkeletonPose* defaults = NewSkeletonPose(*skeleton, heap);
    SkeletonPose* pose = NewSkeletonPose(*skeleton, heap);
    // Gives node 2 a default that cannot be mistaken for an empty pose.
    defaults->m_X[2].t = P(0, 5, 0);
    ValueArrayConstant* layout = CreateUniformValueArrayConstant(kPositionType, 2, heap);
    ValueArray* values = CreateValueArray(*layout, heap);
    values->m_PositionValues[0] = P(1, 0, 0);
    values->m_PositionValues[1] = P(2, 0, 0);
    // One entry per node, with -1 for no value. Only node 1 is bound, to position 0; position 1
    // belongs to no node.
    const TransformIndices bindings[3] = {{-1, -1, -1}, {0, -1, -1}, {-1, -1, -1}};
    // Any entry other than -1 marks the node as a human bone, here node 1.
    const int32_t humanMap[3] = {-1, 4, -1};
    ValuesToSkeletonPose(*skeleton, *defaults, *values, bindings, *pose, humanMap, 0);
    EXPECT_EQ(pose->m_X[1].t.x, 0.0f) << "a human bone is skipped";
    EXPECT_EQ(pose->m_X[2].t.y, 5.0f) << "unbound: the default";
    // With no human map nothing is skipped, so node 1 now receives position 0.
    ValuesToSkeletonPose(*skeleton, *defaults, *values, bindings, *pose, nullptr, 0);
    EXPECT_EQ(pose->m_X[1].t.x, 1.0f);
    pose->m_X[1].t = P(7, 0, 0);
    // The opposite direction through the same bindings: node 1 writes its 7 into position 0, and a
    // value without a node keeps what it had.
    SkeletonPoseToValues(*skeleton, *pose, bindings, *values);
    EXPECT_EQ(values->m_PositionValues[0].x, 7.0f);
    EXPECT_EQ(values->m_PositionValues[1].x, 2.0f) << "bound to no node";

    AvatarConstant* generic = NewAvatarConstant(skeleton, defaults, pose, nullptr, nullptr, -1, xform(), heap);
    SkeletonPose* chain = NewSkeletonPose(3, heap);
    SkeletonPose* chainGlobal = NewSkeletonPose(3, heap);
    xform root;
    // A distinct root translation, which would have something to change in the values if a root
    // motion bone were present.
    root.t = P(0, 0, 9);
    ExtractGenericRootMotion(*generic, bindings, root, *values, *chain, *chainGlobal);
    EXPECT_EQ(values->m_PositionValues[0].x, 7.0f) << "no root motion bone: unchanged";
    DeleteSkeletonPose(chain, heap);
    DeleteSkeletonPose(chainGlobal, heap);
    DestroyAvatarConstant(generic, heap);
    DestroyValueArray(values, heap);
    DestroyValueArrayConstant(layout, heap);
}
