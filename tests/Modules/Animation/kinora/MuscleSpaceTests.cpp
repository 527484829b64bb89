// Muscle space: the limit and wrap rules of the conversions, their round
// trips, the joint frames InitHuman sets up, the folding of absent bones'
// muscles, retargeting, translation channels and the twist step.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/MuscleSpace.h"
#include "tests/Modules/Animation/kinora/HumanSkeletonFixture.h"

namespace
{
using namespace kinora_test;

constexpr float kDegrees = 0.017453292f;

Axes TwistSwing(int32_t type, float limitDegrees)
{
    Axes axes;
    axes.m_Type = type;
    axes.m_Min = float3{-limitDegrees * kDegrees, -limitDegrees * kDegrees, -limitDegrees * kDegrees, 0.0f};
    axes.m_Max = float3{limitDegrees * kDegrees, limitDegrees * kDegrees, limitDegrees * kDegrees, 0.0f};
    return axes;
}

// The rotation angle about z of a quaternion without x and y.
float AngleAboutZ(const float4& q)
{
    // The formula below holds only for a turn purely about z, so x and y are checked first. q and
    // -q give angles a full turn apart, which makes the sign of the result matter here.
    EXPECT_NEAR(0.0f, q.x, 1e-5f);
    EXPECT_NEAR(0.0f, q.y, 1e-5f);
    return 2.0f * std::atan2(q.z, q.w);
}

TEST(MuscleSpace, LimitsScaleMusclesAndOnlyTheHalfAngleIsClamped)
{
    struct Case
    {
        float min, max, muscle, degrees;
    };
    // A muscle is scaled by the limit on its own side: -0.5 × 40° = -20°, and a limit of 0 on that
    // side gives no movement. A minimum above the maximum means no limit, and the muscle is then
    // an angle in radians: 0.3 is 17.19°. Angles past a half turn wrap: 3 × 90° = 270° becomes
    // -90°.
    const Case cases[] = {
        {-40.0f, 40.0f, -0.5f, -20.0f},
        {0.0f, 40.0f, -0.5f, 0.0f},
        {-40.0f, 0.0f, 0.5f, 0.0f},
        {-40.0f, 90.0f, 1.5f, 135.0f},   // beyond 1: not clamped
        {57.29578f, -57.29578f, 0.3f, 17.188734f}, // no limit: the muscle is the angle
        {-90.0f, 90.0f, 3.0f, -90.0f},   // 270° wraps to -90°
    };
    for (const Case& c : cases)
    {
        Axes axes;
        axes.m_Type = 1;
        axes.m_Min.z = c.min * kDegrees;
        axes.m_Max.z = c.max * kDegrees;
        const float4 q = AxesMusclesToQuaternion(axes, float4{0.0f, 0.0f, c.muscle, 0.0f});
        EXPECT_NEAR(c.degrees * kDegrees, AngleAboutZ(q), 1e-4f) << c.min << " " << c.muscle;
    }
    // A 180° turn halves to the clamp (±1.5707954): finite, almost a half turn.
    Axes axes = TwistSwing(1, 90.0f);
    // 2 × 90° = 180°, whose half is π / 2, where the tangent has no finite value. The clamp stays
    // about 9e-7 below it, so w is tiny but not a NaN.
    const float4 q = AxesMusclesToQuaternion(axes, float4{0.0f, 0.0f, 2.0f, 0.0f});
    EXPECT_TRUE(std::isfinite(q.w));
    EXPECT_NEAR(1.0f, std::fabs(q.z), 1e-5f);
    EXPECT_LT(std::fabs(q.w), 1e-5f);
}

TEST(MuscleSpace, MusclesRoundTripThroughRotationsForEveryAxesType)
{
    // One record for each of the types 3, 1, 2 and 0, with signs and frames varied between them.
    // The pre rotation set below is 45° about y, the post rotation 30° about x.
    Axes types[4] = {Axes(), TwistSwing(1, 60.0f), TwistSwing(2, 45.0f), TwistSwing(0, 50.0f)};
    types[1].m_Sgn = float4{-1.0f, 1.0f, -1.0f, 1.0f};
    types[2].m_PreQ = float4{0.0f, 0.38268343f, 0.0f, 0.9238795f};
    types[2].m_PostQ = float4{0.2588190f, 0.0f, 0.0f, 0.9659258f};
    types[3].m_Sgn = float4{1.0f, -1.0f, 1.0f, 1.0f};
    // The values stay within ±1, so the largest limited angle is 0.9 × 60° = 54°. Wrapped or
    // clamped angles could not be read back as the same muscle.
    const float4 triples[] = {{0.3f, -0.2f, 0.1f, 0.0f}, {-0.9f, 0.5f, 0.7f, 0.0f}, {0.0f, 0.0f, -0.6f, 0.0f}, {0.8f, -0.8f, 0.8f, 0.0f}};
    for (const Axes& axes : types)
        for (const float4& m : triples)
        {
            const float4 back = AxesQuaternionToMuscles(axes, AxesMusclesToQuaternion(axes, m));
            EXPECT_NEAR(m.x, back.x, 1e-4f) << "type " << axes.m_Type;
            EXPECT_NEAR(m.y, back.y, 1e-4f) << "type " << axes.m_Type;
            EXPECT_NEAR(m.z, back.z, 1e-4f) << "type " << axes.m_Type;
        }
    // The default record (type 3, no limit) passes Euler angles through: a
    // muscle on x alone is that turn about x.
    const float4 q = AxesMusclesToQuaternion(Axes(), float4{0.4f, 0.0f, 0.0f, 0.0f});
    // The muscle 0.4 is an angle of 0.4 radians, so the quaternion holds the half angle 0.2.
    EXPECT_NEAR(std::sin(0.2f), q.x, 1e-5f);
    EXPECT_NEAR(std::cos(0.2f), q.w, 1e-5f);
}

TEST(MuscleSpace, AbsentBonesGiveTheirMusclesToTheirNeighbours)
{
    struct Case
    {
        std::initializer_list<int32_t> absent;
        int32_t muscle;
        // The neck gives its muscle whole: 1.12 + 1.09 = 2.21. The upper chest gives half: 1.03 +
        // 0.53 = 1.56. With the chest absent too, that sum moves on to muscle 0: 1.00 + 1.56 =
        // 2.56, so the upper chest must be folded before the chest. A shoulder gives 0.15 or
        // 0.28125 of its muscles: 1.39 + 0.15 × 1.37 = 1.5955.
        float expected;
    };
    // Muscle m holds 1 + m / 100 before folding.
    const Case cases[] = {
        {{kNeck}, 12, 1.12f + 1.09f}, {{kNeck}, 9, 0.0f},
        {{kUpperChest}, 3, 1.03f + 0.5f * 1.06f}, {{kUpperChest}, 6, 0.0f},
        {{kUpperChest, kChest}, 0, 1.00f + 1.03f + 0.5f * 1.06f}, {{kUpperChest, kChest}, 3, 0.0f},
        {{kLeftShoulder}, 39, 1.39f + 0.15f * 1.37f}, {{kLeftShoulder}, 40, 1.40f + 0.28125f * 1.38f},
        {{kRightShoulder}, 48, 1.48f + 0.15f * 1.46f}, {{kRightShoulder}, 47, 0.0f},
        {{}, 9, 1.09f},
    };
    for (const Case& c : cases)
    {
        HumanSkeleton rig(c.absent);
        HumanPose pose;
        // Distinct values let the result show which muscle was added and with what share.
        for (uint32_t m = 0; m < HumanPose::kDoFCount; ++m)
            pose.m_DoFArray[m] = 1.0f + float(m) / 100.0f;
        // Folding works in place and zeroes the muscles it gives away, so a second call would find
        // nothing left in them.
        HumanFoldMissingBoneMuscles(*rig.human, pose);
        EXPECT_NEAR(c.expected, pose.m_DoFArray[c.muscle], 1e-5f) << c.muscle;
    }
}

TEST(MuscleSpace, InitHumanFramesMakeZeroMusclesTheReferencePose)
{
    HumanSkeleton rig;
    // The bone axis of each frame points at the child.
    const float4 q = HumanJointFrameRotation(*rig.human, HumanSkeleton::Node(kLeftUpperArm), rig.reference->m_X[HumanSkeleton::Node(kLeftUpperArm)].q);
    const float3 x = QuaternionRotate(q, float3{1.0f, 0.0f, 0.0f, 0.0f});
    // From (-0.2, 1.5) to (-0.435, 1.415) is (-0.235, -0.085), which divided by its length of 0.25
    // gives these two values.
    EXPECT_NEAR(-0.9403f, x.x, 1e-3f);
    EXPECT_NEAR(-0.3401f, x.y, 1e-3f);
    EXPECT_NEAR(0.235f * 0.235f + 0.085f * 0.085f, rig.AxesOf(kLeftUpperArm).m_Length * rig.AxesOf(kLeftUpperArm).m_Length, 1e-4f);
    EXPECT_NEAR(0.1f, rig.AxesOf(kLeftFoot).m_Length, 1e-6f) << "a foot's length is its height";

    // Zero muscles retarget onto the reference local pose, the hips placed
    // against the centre of mass and body rotation.
    HumanPose pose, scratch;
    // The new pose has zero muscles, and the identity transform puts the body at the origin. The
    // local pose is overwritten with the result.
    HumanPoseToSkeletonPose(*rig.human, pose, nullptr, xform(), scratch, *rig.local, *rig.global);
    // Bone 0, the hips, is left out because it is placed from the centre of mass; it is checked on
    // its own below.
    for (int32_t bone = 1; bone < kAvatarBodyPartCount; ++bone)
    {
        const int32_t node = HumanSkeleton::Node(bone);
        EXPECT_LT(RotationDifference(rig.defaultPose->m_X[node].q, rig.local->m_X[node].q), 1e-3f) << bone;
        // The inverse direction: the default pose itself has to read as zero muscles, which ties
        // the zero of the frames to the reference pose.
        const float4 muscles = AxesRotationToMuscles(*rig.skeleton, *rig.defaultPose, node);
        EXPECT_NEAR(0.0f, std::fabs(muscles.x) + std::fabs(muscles.y) + std::fabs(muscles.z), 1e-4f) << bone;
    }
    const float3& hips = rig.local->m_X[HumanSkeleton::Node(kHips)].t;
    const float3& center = rig.human->m_RootX.t;
    // The hips stand at (0, 1, 0) in the reference. With the body centre at the origin they end up
    // at that place minus the centre of mass.
    EXPECT_NEAR(0.0f - center.x, hips.x, 1e-4f);
    EXPECT_NEAR(1.0f - center.y, hips.y, 1e-4f);

    // A muscle moves its bone, and reads back.
    pose.m_DoFArray[39] = 0.5f; // left arm down-up: the arm's z axis
    HumanPoseToSkeletonPose(*rig.human, pose, nullptr, xform(), scratch, *rig.local, *rig.global);
    // Read from the local pose, which the conversion has just written. x stays at zero, so the
    // muscle did not leak into the twist.
    const float4 back = AxesRotationToMuscles(*rig.skeleton, *rig.local, HumanSkeleton::Node(kLeftUpperArm));
    EXPECT_NEAR(0.5f, back.z, 1e-4f);
    EXPECT_NEAR(0.0f, back.x, 1e-4f);
}

TEST(MuscleSpace, TranslationChannelsAndHintsFollowTheParentFrame)
{
    HumanSkeleton rig;
    // Replaces the scale InitHuman computed, so that its effect shows in round numbers: 0.05 × 2 =
    // 0.1.
    rig.human->m_Scale = 2.0f;
    HumanPose pose;
    pose.m_TDoFArray[0] = float3{0.0f, 0.0f, 0.05f, 0.0f}; // the spine, under the hips
    // Position returns a copy of the global pose's value, so this stays valid after the refresh
    // below.
    const float3 before = rig.Position(kSpine);
    HumanApplyTranslationChannels(*rig.human, pose, *rig.defaultPose, *rig.local, *rig.scratch);
    // The channels change the local pose; without this step the global positions would still be
    // the old ones.
    rig.Refresh();
    const float3 after = rig.Position(kSpine);
    // The hips' joint frame turns the channel; its length is channel × scale.
    EXPECT_NEAR(0.1f, Distance(before, after), 1e-5f);
    // The spine's channel is expressed in the frame of its parent, the hips. The hips are not
    // turned in the fixture, so the identity is passed as their rotation.
    const float3 expected = QuaternionRotate(HumanJointFrameRotation(*rig.human, HumanSkeleton::Node(kHips), float4{0, 0, 0, 1}),
                                             float3{0.0f, 0.0f, 0.1f, 0.0f});
    EXPECT_NEAR(before.x + expected.x, after.x, 1e-5f);
    EXPECT_NEAR(before.y + expected.y, after.y, 1e-5f);
    EXPECT_NEAR(before.z + expected.z, after.z, 1e-5f);

    // Hint 3 is the right elbow joint itself, while hint 0 lies off the left knee: 0.25 × 2 = 0.5.
    EXPECT_NEAR(0.0f, Distance(rig.Position(kRightLowerArm), HumanComputeHintPosition(*rig.human, *rig.global, 3)), 1e-6f);
    const float3 knee = HumanComputeHintPosition(*rig.human, *rig.global, 0);
    EXPECT_NEAR(0.5f, Distance(rig.Position(kLeftLowerLeg), knee), 1e-4f) << "0.25 × scale from the knee";
}

TEST(MuscleSpace, TwistMovesIntoTheChildWhichKeepsItsOrientation)
{
    HumanSkeleton rig;
    const int32_t forearm = HumanSkeleton::Node(kLeftLowerArm);
    const int32_t hand = HumanSkeleton::Node(kLeftHand);
    // Sets 0.6 of twist on x and a bend of 0.3 on z, so the fix has a twist to move and a bend it
    // must leave in place.
    AxesMusclesToRotation(*rig.skeleton, *rig.local, float4{0.6f, 0.0f, 0.3f, 0.0f}, forearm);
    rig.Refresh();
    const float4 handBefore = rig.global->m_X[hand].q;
    // Holds the hand's position. A twist about the forearm's own axis cannot move it, so a change
    // would mean that the bend was altered.
    const float3 direction = rig.Position(kLeftHand);
    // Works on the local pose alone, so the global pose is refreshed again before the hand is
    // compared.
    HumanFixTwist(*rig.human, *rig.local, *rig.scratch);
    rig.Refresh();
    const float4 muscles = AxesRotationToMuscles(*rig.skeleton, *rig.local, forearm);
    // The tuning value is the share of the twist the forearm keeps. The hand takes over the rest
    // in its local rotation, which is why its global one is unchanged.
    EXPECT_NEAR(0.6f * rig.human->m_Tuning[1], muscles.x, 2e-3f);
    EXPECT_LT(RotationDifference(handBefore, rig.global->m_X[hand].q), 1e-3f);
    EXPECT_LT(Distance(direction, rig.Position(kLeftHand)), 1e-4f) << "the forearm keeps its bone axis";
}

TEST(MuscleSpace, SubtreeMassesSumTheChildLists)
{
    float out[kAvatarBodyPartCount] = {};
    // These are raw masses, not shares. The call returns the total for the hips and also fills the
    // array with the sum below each bone; the toes, at the end of their chain, hold just their own
    // 0.2.
    EXPECT_NEAR(82.5f, HumanSubtreeMass(kHips, out), 1e-4f);
    EXPECT_NEAR(26.0f, out[kUpperChest], 1e-5f);
    EXPECT_NEAR(4.0f, out[kLeftUpperArm], 1e-6f);
    EXPECT_NEAR(0.2f, out[kRightToes], 1e-6f);
}
} // namespace
