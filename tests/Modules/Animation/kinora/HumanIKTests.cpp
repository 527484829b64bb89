// Human IK on the T-pose humanoid: the look-at, limb goals out of and within
// reach, end rotations and the hint's dead zone near a straight limb.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Modules/Animation/kinora/HumanIK.h"
#include "Modules/Animation/kinora/MuscleSpace.h"
#include "tests/Modules/Animation/kinora/HumanSkeletonFixture.h"

namespace
{
using namespace kinora_test;

// Solves goals on a fresh skeleton and judges the result by angles in radians, distances and
// rotation differences. After HumanSolveIK a test calls Refresh before it reads global positions
// or rotations, while local transforms are read directly. Joints that must stay put are compared
// with the default pose byte for byte, so even a rounding change fails. The last test skips the
// solver and places three joints by hand to drive HumanLimbHint alone.
float Angle(const float3& a, const float3& b)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    const float3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
    // Cross length and dot product both scale with the two lengths, so the inputs need not be
    // normalised: (1,0,0) and (0,2,0) give atan2(2, 0), a right angle. Unlike acos of the dot
    // product, this stays accurate near 0, where the tests set bounds of 2e-3.
    return std::atan2(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), dot);
}

float3 Minus(const float3& a, const float3& b) { return float3{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

TEST(HumanIK, LookAtWeightZeroLeavesThePoseAndTheHeadTurnsToTheTarget)
{
    HumanSkeleton rig;
    HumanPose pose;
    pose.m_LookAtPosition = float3{0.6f, 1.9f, 1.0f, 0.0f};
    // The target is set but the weights are still at their defaults, so a position alone must not
    // move a single joint.
    HumanSolveIK(*rig.human, pose, *rig.local, *rig.global, *rig.scratch);
    EXPECT_EQ(0, std::memcmp(rig.local->m_X, rig.defaultPose->m_X, sizeof(xform) * rig.local->m_Count));

    pose.m_LookAtWeight = float4{0.0f, 0.0f, 1.0f, 0.0f};
    const int32_t head = HumanSkeleton::Node(kHead);
    const float3 target = pose.m_LookAtPosition;
    auto lookError = [&]() {
        rig.Refresh();
        const float4 frame = HumanJointFrameRotation(*rig.human, head, rig.global->m_X[head].q);
        // The face points along -y of the head's joint frame, not of the raw node rotation, hence
        // the conversion through HumanJointFrameRotation first.
        const float3 look = QuaternionRotate(frame, float3{0.0f, -1.0f, 0.0f, 0.0f});
        const float3 l = rig.Position(kLeftEye), r = rig.Position(kRightEye);
        const float3 eyes{(l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f, (l.z + r.z) * 0.5f, 0.0f};
        return Angle(look, Minus(target, eyes));
    };
    const float before = lookError();
    HumanSolveIK(*rig.human, pose, *rig.local, *rig.global, *rig.scratch);
    // Makes sure the head starts well off the target, by more than about 29°; otherwise the small
    // error afterwards would prove nothing.
    EXPECT_GT(before, 0.5f);
    // Seen from the eye centre, a little off the head, after three aims.
    EXPECT_LT(lookError(), 0.02f);
    EXPECT_EQ(0, std::memcmp(&rig.local->m_X[HumanSkeleton::Node(kSpine)], &rig.defaultPose->m_X[HumanSkeleton::Node(kSpine)], sizeof(xform)))
        << "no body weight";
}

TEST(HumanIK, TheLookAtClampMovesOnlyTargetsOutsideItsCone)
{
    // The head looks along +x; a clamp of 0.5 keeps targets within 90° of it.
    auto headAfter = [](float clamp, float degrees) {
        // A new skeleton for each call, so one solve's head rotation cannot carry over into the
        // next comparison.
        HumanSkeleton rig;
        HumanPose pose;
        const float a = degrees * 0.017453292f;
        // Puts the target one unit from (0, 1.7, 0.08), turned from +x towards +z: 60° gives (0.5,
        // 1.7, 0.946), and 150° gives (-0.866, 1.7, 0.58), behind the 90° limit.
        pose.m_LookAtPosition = float3{std::cos(a), 1.7f, 0.08f + std::sin(a), 0.0f};
        pose.m_LookAtWeight = float4{clamp, 0.0f, 1.0f, 0.0f};
        HumanSolveIK(*rig.human, pose, *rig.local, *rig.global, *rig.scratch);
        return rig.local->m_X[HumanSkeleton::Node(kHead)].q;
    };
    EXPECT_LT(RotationDifference(headAfter(0.0f, 60.0f), headAfter(0.5f, 60.0f)), 1e-6f);
    EXPECT_GT(RotationDifference(headAfter(0.0f, 150.0f), headAfter(0.5f, 150.0f)), 0.1f);
}

TEST(HumanIK, AFootGoalBeyondReachStretchesAndStraightensTheLeg)
{
    HumanSkeleton rig;
    HumanPose pose;
    HumanGoal& goal = pose.m_GoalArray[0];
    goal.m_X.t = float3{-0.3f, -0.5f, 0.2f, 0.0f};
    goal.m_WeightT = 1.0f;
    const int32_t knee = HumanSkeleton::Node(kLeftLowerLeg), foot = HumanSkeleton::Node(kLeftFoot);
    // Bone lengths are the child joints' local y offsets. They are read before the solve because
    // the solve rewrites them.
    const float shin = rig.local->m_X[foot].t.y, thigh = rig.local->m_X[knee].t.y;
    HumanSolveIK(*rig.human, pose, *rig.local, *rig.global, *rig.scratch);
    rig.Refresh();
    // The stretch is capped by a tuning fraction, applied alike to thigh and shin: a value of 0.05
    // would make each bone 1.05 times its length.
    const float f = 1.0f + rig.human->m_Tuning[5];
    EXPECT_NEAR(f * thigh, rig.local->m_X[knee].t.y, 1e-6f);
    EXPECT_NEAR(f * shin, rig.local->m_X[foot].t.y, 1e-6f);
    const float3 hip = rig.Position(kLeftUpperLeg);
    const float3 toKnee = Minus(rig.Position(kLeftLowerLeg), hip);
    const float3 toFoot = Minus(rig.Position(kLeftFoot), hip);
    EXPECT_LT(Angle(toKnee, toFoot), 2e-3f) << "a straight knee";
    EXPECT_LT(Angle(toFoot, Minus(goal.m_X.t, hip)), 2e-3f) << "pointing at the goal";
    EXPECT_EQ(0, std::memcmp(&rig.local->m_X[HumanSkeleton::Node(kRightLowerLeg)], &rig.defaultPose->m_X[HumanSkeleton::Node(kRightLowerLeg)],
                             sizeof(xform)));
}

TEST(HumanIK, AReachableHandGoalIsReachedWithItsRotation)
{
    HumanSkeleton rig;
    HumanPose pose;
    HumanGoal& goal = pose.m_GoalArray[2];
    goal.m_X.t = float3{-0.45f, 1.35f, 0.25f, 0.0f};
    // Sine and cosine of the half angle, so this is a turn of 0.6 rad. The axis (0.6, 0, 0.8) has
    // length 1, which keeps the quaternion normalised.
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    goal.m_X.q = float4{s * 0.6f, 0.0f, s * 0.8f, c};
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    HumanSolveIK(*rig.human, pose, *rig.local, *rig.global, *rig.scratch);
    rig.Refresh();
    EXPECT_LT(Distance(goal.m_X.t, rig.Position(kLeftHand)), 1e-3f);
    const int32_t hand = HumanSkeleton::Node(kLeftHand);
    // The goal's rotation is expressed in the hand's joint frame, so the node's global rotation is
    // converted before the two are compared.
    EXPECT_LT(RotationDifference(goal.m_X.q, HumanJointFrameRotation(*rig.human, hand, rig.global->m_X[hand].q)), 2e-3f);

    // Half the position weight stops short of the goal.
    HumanSkeleton half;
    // Needs an unsolved skeleton, since the first one's hand already sits on the goal. The bounds
    // are wide: half weight is not held to exactly half the distance.
    goal.m_WeightT = 0.5f;
    goal.m_WeightR = 0.0f;
    const float start = Distance(goal.m_X.t, half.Position(kLeftHand));
    HumanSolveIK(*half.human, pose, *half.local, *half.global, *half.scratch);
    half.Refresh();
    EXPECT_GT(Distance(goal.m_X.t, half.Position(kLeftHand)), 0.1f * start);
    EXPECT_LT(Distance(goal.m_X.t, half.Position(kLeftHand)), 0.9f * start);
}

TEST(HumanIK, AHintActsOnlyBeyondItsShareOfANearlyStraightLimb)
{
    struct Case
    {
        float offset; // of the middle joint from the top-to-end line
        float minSwing, maxSwing;
    };
    // The chain is about 1 long: 5% is the dead zone, 10% the full swing.
    for (const Case& c : {Case{0.04f, 0.0f, 1e-6f}, Case{0.075f, 0.3f, 1.2f}, Case{0.15f, 1.5707f, 1.5709f}})
    {
        HumanSkeleton rig;
        const int32_t top = HumanSkeleton::Node(kLeftUpperArm), middle = HumanSkeleton::Node(kLeftLowerArm), end = HumanSkeleton::Node(kLeftHand);
        rig.global->m_X[top].t = float3{0.0f, 1.0f, 0.0f, 0.0f};
        rig.global->m_X[middle].t = float3{0.5f, 1.0f + c.offset, 0.0f, 0.0f};
        rig.global->m_X[end].t = float3{1.0f, 1.0f, 0.0f, 0.0f};
        const float4 before = rig.global->m_X[top].q;
        // The elbow is off the limb's line towards +y and the hint towards +z, so full swing is
        // 90° about the line. The result is read from the global pose without a Refresh, so the
        // call has to update that pose itself.
        HumanLimbHint(*rig.skeleton, top, middle, end, float3{0.5f, 1.0f, 1.0f, 0.0f}, *rig.local, *rig.global, 1.0f, 0.05f);
        const float swing = RotationDifference(before, rig.global->m_X[top].q);
        EXPECT_GE(swing, c.minSwing) << c.offset;
        EXPECT_LE(swing, c.maxSwing) << c.offset;
    }
}
} // namespace
