// Human pose operations: masked blends, weighted accumulation, masked copy,
// mirroring and subtraction.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/kinora/HumanPoseOps.h"

namespace
{
using namespace kinora;

// Fills poses from a seed, runs one pose operation and compares the outcome with the source, the
// earlier destination or a value worked out in the test. Source and destination use different
// seeds, so their roots, muscles and hands differ and a value wrongly kept or overwritten shows
// up. Tolerance is 0 where values must be copied, kept or merely change sign, and small where
// quaternions are multiplied or normalised. ExpectSameValues leaves out the root and the goals,
// which go through ExpectSameX.
float4 Rot(float x, float y, float z, float angle)
{
    // The half angle makes a unit quaternion as long as the axis has length 1; a turn of 1 rad
    // about x gives x = 0.479 and w = 0.878.
    const float s = std::sin(angle * 0.5f);
    return float4{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// A pose with every value distinct and non-neutral.
HumanPose Sample(float seed)
{
    HumanPose pose;
    pose.m_RootX.t = float3{seed, 2.0f * seed, -seed, 0.0f};
    pose.m_RootX.q = Rot(0.0f, 1.0f, 0.0f, seed);
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_X.t = float3{seed + float(g), 1.0f, 0.5f * float(g), 0.0f};
        pose.m_GoalArray[g].m_X.q = Rot(0.6f, 0.0f, 0.8f, seed * float(g + 1));
        pose.m_GoalArray[g].m_WeightT = 0.5f;
    }
    pose.m_LookAtWeight = float4{1.0f, 0.5f, 0.25f, 0.125f};
    // Starting from i + 1 keeps muscle 0 off zero and makes each muscle's value different: seed
    // 0.7 gives 0.007, 0.014, 0.021 and so on.
    for (uint32_t i = 0; i < HumanPose::kDoFCount; ++i)
        pose.m_DoFArray[i] = seed * 0.01f * float(i + 1);
    for (uint32_t i = 0; i < HandPose::kDoFCount; ++i)
    {
        // The hands get opposite signs and different scales, so a mix-up of left and right cannot
        // pass unnoticed.
        pose.m_LeftHandPose.m_DoFArray[i] = seed * 0.02f * float(i + 1);
        pose.m_RightHandPose.m_DoFArray[i] = -seed * 0.03f * float(i + 1);
    }
    for (uint32_t i = 0; i < HumanPose::kTDoFCount; ++i)
        pose.m_TDoFArray[i] = float3{seed * float(i), -float(i), 0.1f * float(i), 0.0f};
    return pose;
}

// A tolerance of 0 demands equal values. Of the translation entries x and y are compared; goal
// weights and look-at values are not looked at.
void ExpectSameValues(const HumanPose& a, const HumanPose& b, float tolerance)
{
    for (uint32_t i = 0; i < HumanPose::kDoFCount; ++i)
        EXPECT_NEAR(a.m_DoFArray[i], b.m_DoFArray[i], tolerance) << "muscle " << i;
    for (uint32_t i = 0; i < HandPose::kDoFCount; ++i)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], tolerance);
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], tolerance);
    }
    for (uint32_t i = 0; i < HumanPose::kTDoFCount; ++i)
    {
        EXPECT_NEAR(a.m_TDoFArray[i].x, b.m_TDoFArray[i].x, tolerance);
        EXPECT_NEAR(a.m_TDoFArray[i].y, b.m_TDoFArray[i].y, tolerance);
    }
}

void ExpectSameX(const xform& a, const xform& b, float tolerance)
{
    EXPECT_NEAR(a.t.x, b.t.x, tolerance);
    EXPECT_NEAR(a.t.y, b.t.y, tolerance);
    EXPECT_NEAR(a.t.z, b.t.z, tolerance);
    // q and -q are one rotation.
    const float sign = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w < 0.0f ? -1.0f : 1.0f;
    // With a negative dot product b is negated first: (0,0,0,1) against (0,0,0,-1) has dot -1, and
    // all four components then match.
    EXPECT_NEAR(a.q.x, sign * b.q.x, tolerance);
    EXPECT_NEAR(a.q.y, sign * b.q.y, tolerance);
    EXPECT_NEAR(a.q.z, sign * b.q.z, tolerance);
    EXPECT_NEAR(a.q.w, sign * b.q.w, tolerance);
}

TEST(HumanPoseOps, BlendMaskedAtZeroLeavesAndAtOneCopiesExactly)
{
    const HumanPose src = Sample(0.7f);
    HumanPose dst = Sample(0.2f);
    const HumanPose before = dst;
    HumanPoseBlendMasked(dst, src, kFullHumanPoseMask, 0.0f);
    ExpectSameValues(before, dst, 0.0f);
    ExpectSameX(before.m_RootX, dst.m_RootX, 0.0f);
    ExpectSameX(before.m_GoalArray[3].m_X, dst.m_GoalArray[3].m_X, 0.0f);
    HumanPose unnormalised = src;
    // A quaternion of length 2 serves as a marker. Blending and normalising would bring w back to
    // 1, so the 2 expected below shows that full weight takes the source as it is.
    unnormalised.m_RootX.q = float4{0.0f, 0.0f, 0.0f, 2.0f};
    HumanPoseBlendMasked(dst, unnormalised, kFullHumanPoseMask, 1.0f);
    EXPECT_EQ(2.0f, dst.m_RootX.q.w);
    ExpectSameValues(src, dst, 0.0f);
    // Half way on one muscle only.
    HumanPose half = before;
    HumanPoseMask one{};
    // Muscle i is bit i + 1 of word0, so bit 3 selects muscle 2. With seeds 0.2 and 0.7 it goes
    // from 0.006 halfway to 0.021, which is 0.0135.
    one.word0 = 1u << 3;
    HumanPoseBlendMasked(half, src, one, 0.5f);
    EXPECT_FLOAT_EQ(0.5f * (before.m_DoFArray[2] + src.m_DoFArray[2]), half.m_DoFArray[2]);
    // The neighbouring muscle and the root have no bit set, so they must stay exactly as they
    // were.
    EXPECT_EQ(before.m_DoFArray[3], half.m_DoFArray[3]);
    EXPECT_EQ(before.m_RootX.t.x, half.m_RootX.t.x);
}

TEST(HumanPoseOps, AccumulationBelowFullWeightIsCompletedWithTheIdentity)
{
    HumanPose src;
    src.m_RootX.q = Rot(1.0f, 0.0f, 0.0f, 1.0f);
    HumanPose acc;
    HumanPoseClearForAccumulation(acc);
    HumanPoseAccumulate(acc, src, 0.25f);
    HumanPoseAccumulate(acc, src, 0.25f);
    // Takes the sum of the weights, 0.25 + 0.25. The missing 0.5 is filled with the identity,
    // which adds 0.5 to w.
    HumanPoseFinishAccumulation(acc, 0.5f);
    const float4 q = src.m_RootX.q;
    const float4 sum{0.5f * q.x, 0.5f * q.y, 0.5f * q.z, 0.5f * q.w + 0.5f};
    // The axis is x, so y and z are 0 and can be left out. The sum is (0.240, 0, 0, 0.939) with
    // length 0.969, which normalises to x = 0.247 and w = 0.969: a turn of 0.5 rad, half the
    // source's.
    const float length = std::sqrt(sum.x * sum.x + sum.w * sum.w);
    EXPECT_NEAR(sum.x / length, acc.m_RootX.q.x, 1e-5f);
    EXPECT_NEAR(sum.w / length, acc.m_RootX.q.w, 1e-5f);
    // The goals too: nothing accumulated but the identity rest.
    EXPECT_NEAR(1.0f, acc.m_GoalArray[0].m_X.q.w, 1e-5f);
}

TEST(HumanPoseOps, CopyMaskedZeroesTheOneClearedMuscleOnly)
{
    const HumanPose src = Sample(0.9f);
    HumanPose dst = Sample(0.1f);
    HumanPoseMask mask = kFullHumanPoseMask;
    mask.word0 &= ~(1u << 5); // muscle 4
    HumanPoseCopyMasked(dst, src, mask);
    // The destination held 0.005 here, so a cleared bit writes 0 and does not keep the old value,
    // unlike in the masked blend.
    EXPECT_EQ(0.0f, dst.m_DoFArray[4]);
    for (uint32_t i = 0; i < HumanPose::kDoFCount; ++i)
        EXPECT_EQ(i == 4 ? 0.0f : src.m_DoFArray[i], dst.m_DoFArray[i]) << i;
    EXPECT_EQ(Sample(0.1f).m_GoalArray[1].m_WeightT, dst.m_GoalArray[1].m_WeightT);
    EXPECT_EQ(Sample(0.1f).m_LookAtWeight.y, dst.m_LookAtWeight.y);
    EXPECT_EQ(src.m_RootX.t.y, dst.m_RootX.t.y);
}

TEST(HumanPoseOps, MirrorTwiceRestoresAndSubOfItselfIsIdentity)
{
    const HumanPose original = Sample(0.4f);
    HumanPose pose = original;
    HumanPoseMirror(pose);
    // Muscles 37 and 46 trade places with their sign kept, while muscle 1 stays in place and
    // changes sign: 0.008 becomes -0.008.
    EXPECT_EQ(original.m_DoFArray[37], pose.m_DoFArray[46]);
    EXPECT_EQ(-original.m_DoFArray[1], pose.m_DoFArray[1]);
    HumanPoseMirror(pose);
    // Swaps and sign changes lose nothing, so the muscles must return exactly; the root and goal
    // transforms are allowed rounding.
    ExpectSameValues(original, pose, 0.0f);
    ExpectSameX(original.m_RootX, pose.m_RootX, 1e-5f);
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
        ExpectSameX(original.m_GoalArray[g].m_X, pose.m_GoalArray[g].m_X, 1e-5f);

    HumanPose diff;
    HumanPoseSub(diff, original, original);
    // A transform taken from itself leaves no translation and no rotation, up to rounding in the
    // quaternion product; the plain differences below must be exactly 0.
    ExpectSameX(xform(), diff.m_RootX, 1e-5f);
    ExpectSameX(xform(), diff.m_GoalArray[2].m_X, 1e-5f);
    ExpectSameValues(HumanPose(), diff, 0.0f);
}
} // namespace
