// Motion samples: weighted mixing with its normalisation, blends and copies
// under the human flag and mask, and the velocities of a delta.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Modules/Animation/kinora/MotionSample.h"

namespace
{
using namespace kinora;

MotionSample MakeMotionSample(float seed)
{
    MotionSample s;
    s.m_DeltaTime = 0.5f;
    s.m_DeltaX.t = float3{seed, 2.0f * seed, -seed, 0.0f};
    const float a = std::sin(seed), c = std::cos(seed);
    s.m_DeltaX.q = float4{0.0f, a, 0.0f, c};
    s.m_GravityWeight = seed;
    s.m_AuxRootX.t = float3{seed, 0.0f, 0.0f, 0.0f};
    // The x scale differs from 1 here, so the tests can see whether an operation touches scales:
    // seed 0.7 gives 1.7.
    for (xform* x : {&s.m_LeftFootX, &s.m_RightFootX, &s.m_LeftFootDeltaX, &s.m_RightFootDeltaX})
    {
        x->t = float3{0.0f, seed, 0.0f, 0.0f};
        x->q = float4{a, 0.0f, 0.0f, c};
        x->s = float3{1.0f + seed, 1.0f, 1.0f, 1.0f};
    }
    s.m_HorizontalWeight = seed;
    s.m_LeftFootSpeed = s.m_RightFootSpeed = seed;
    // Twice the linear speed, so that a mix-up of the two kinds of speed shows.
    s.m_LeftFootAngularSpeed = s.m_RightFootAngularSpeed = 2.0f * seed;
    return s;
}

// Field by field (the record has padding between its groups).
bool SameMotionSample(const MotionSample& a, const MotionSample& b)
{
    // Compares bits, the fourth lane included: 0 and -0 count as different. This suits results
    // that should be copies, not ones that were recomputed.
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    // Of the delta transform, the translation and rotation are compared and the scale is left out.
    return a.m_DeltaTime == b.m_DeltaTime && same(a.m_DeltaX.t, b.m_DeltaX.t) && same(a.m_DeltaX.q, b.m_DeltaX.q) &&
           a.m_GravityWeight == b.m_GravityWeight && same(a.m_LeftFootX, b.m_LeftFootX) && same(a.m_RightFootX, b.m_RightFootX) &&
           same(a.m_LeftFootDeltaX, b.m_LeftFootDeltaX) && same(a.m_RightFootDeltaX, b.m_RightFootDeltaX) &&
           a.m_HorizontalWeight == b.m_HorizontalWeight && a.m_LeftFootSpeed == b.m_LeftFootSpeed &&
           a.m_LeftFootAngularSpeed == b.m_LeftFootAngularSpeed && a.m_RightFootSpeed == b.m_RightFootSpeed &&
           a.m_RightFootAngularSpeed == b.m_RightFootAngularSpeed && same(a.m_AuxRootX, b.m_AuxRootX);
}

TEST(MotionSample, AccumulationFlipsOppositeRotationsAndFinishFillsTheMissingWeight)
{
    const HumanPoseMask full = FullHumanPoseMask();
    EXPECT_TRUE(HasLeftFootGoal(full) && HasRightFootGoal(full));
    // The 19 low bits of the last word are set.
    EXPECT_EQ(0x7FFFFu, full.word2);

    MotionSample a = MakeMotionSample(0.4f), b = MakeMotionSample(0.4f);
    // Negating all four components gives the same rotation. Added as they stand, 0.5 q and -0.5 q
    // would cancel to zero, which cannot be normalised.
    b.m_DeltaX.q = float4{-b.m_DeltaX.q.x, -b.m_DeltaX.q.y, -b.m_DeltaX.q.z, -b.m_DeltaX.q.w};
    MotionSample acc;
    // The order is clear, accumulate, finish: accumulation adds to what the sample holds, and the
    // last argument of the finish is the sum of the weights used.
    ClearMotionSample(acc, true);
    AccumulateMotionSample(acc, a, true, full, 0.5f);
    AccumulateMotionSample(acc, b, true, full, 0.5f);
    FinishMotionSample(acc, true, full, 1.0f);
    EXPECT_NEAR(a.m_DeltaX.q.y, acc.m_DeltaX.q.y, 1e-5f) << "q, not zero";
    EXPECT_NEAR(a.m_DeltaX.q.w, acc.m_DeltaX.q.w, 1e-5f);
    EXPECT_FLOAT_EQ(0.4f, acc.m_LeftFootSpeed);

    // A total of 0.6: 0.4 of the identity joins each rotation, the weights
    // are divided by 0.6, the translations are not.
    MotionSample partial;
    ClearMotionSample(partial, true);
    AccumulateMotionSample(partial, a, true, full, 0.6f);
    FinishMotionSample(partial, true, full, 0.6f);
    // With a.y = sin 0.4 = 0.3894 and a.w = cos 0.4 = 0.9211, y is 0.2337 and w is 0.5526 + 0.4 =
    // 0.9526. Their length is 0.9809, so the finished rotation is about (0.2382, 0.9712).
    const float y = 0.6f * a.m_DeltaX.q.y, w = 0.6f * a.m_DeltaX.q.w + 0.4f;
    const float n = std::sqrt(y * y + w * w);
    EXPECT_NEAR(y / n, partial.m_DeltaX.q.y, 1e-5f);
    EXPECT_NEAR(w / n, partial.m_DeltaX.q.w, 1e-5f);
    // 0.6 × 0.4 = 0.24 was accumulated; dividing by 0.6 restores 0.4.
    EXPECT_NEAR(0.4f, partial.m_GravityWeight, 1e-6f);
    EXPECT_NEAR(0.4f, partial.m_HorizontalWeight, 1e-6f);
    // The source y is 2 × 0.4 = 0.8, and the translation stays at its weighted 0.48.
    EXPECT_NEAR(0.6f * 0.8f, partial.m_DeltaX.t.y, 1e-6f);
    // The source scale is 1.4, yet the 1 set by the clear remains.
    EXPECT_FLOAT_EQ(1.0f, partial.m_LeftFootX.s.x) << "scales are not accumulated";
}

TEST(MotionSample, BlendsTakeTheLargerFootSpeedsAndCopyAtFullWeight)
{
    const HumanPoseMask full = FullHumanPoseMask();
    MotionSample dst = MakeMotionSample(0.2f);
    const MotionSample before = dst, src = MakeMotionSample(0.7f);
    BlendMotionSample(dst, src, true, full, 0.0f);
    EXPECT_FLOAT_EQ(before.m_DeltaX.t.x, dst.m_DeltaX.t.x);
    EXPECT_NEAR(before.m_DeltaX.q.y, dst.m_DeltaX.q.y, 1e-6f);
    // Even at weight 0 the foot speeds take the maximum, 0.7 over 0.2 and 1.4 over 0.4, while the
    // delta keeps the destination's values.
    EXPECT_FLOAT_EQ(0.7f, dst.m_LeftFootSpeed);
    EXPECT_FLOAT_EQ(1.4f, dst.m_RightFootAngularSpeed);

    MotionSample half = MakeMotionSample(0.2f);
    BlendMotionSample(half, src, true, full, 0.5f);
    // Halfway between 0.2 and 0.7. The foot scales are blended too, unlike in accumulation: 1.2
    // and 1.7 give 1.45.
    EXPECT_NEAR(0.45f, half.m_DeltaX.t.x, 1e-6f);
    EXPECT_NEAR(1.45f, half.m_LeftFootX.s.x, 1e-6f);
    EXPECT_NEAR(0.45f, half.m_GravityWeight, 1e-6f);
    // The midpoint of the half angles 0.2 and 0.7, a turn of 0.9 radians in all.
    EXPECT_NEAR(std::sin(0.45f), half.m_DeltaX.q.y, 2e-3f);

    // A weight above 1 acts as 1. Extrapolating with 3 would give 0.2 + 3 × 0.5 = 1.7 for the x
    // translation instead of 0.7.
    for (float w : {1.0f, 3.0f})
    {
        MotionSample copy = MakeMotionSample(0.2f);
        BlendMotionSample(copy, src, true, full, w);
        EXPECT_FLOAT_EQ(0.5f, copy.m_DeltaTime) << "never blended";
        copy.m_DeltaTime = src.m_DeltaTime;
        EXPECT_TRUE(SameMotionSample(copy, src)) << w;
    }
    // The mask picks the groups: only the right foot here.
    HumanPoseMask right;
    right.word1 = 1u << 25;
    MotionSample masked = MakeMotionSample(0.2f);
    CopyMotionSample(masked, src, true, right);
    EXPECT_FLOAT_EQ(0.7f, masked.m_RightFootSpeed);
    EXPECT_FLOAT_EQ(0.2f, masked.m_LeftFootSpeed);
    EXPECT_FLOAT_EQ(0.2f, masked.m_DeltaX.t.x);
    // This weight follows the human flag, not the mask's foot bits.
    EXPECT_FLOAT_EQ(0.7f, masked.m_HorizontalWeight) << "outside the mask";
}

TEST(MotionSample, WithoutTheHumanFlagOnlyTheRootGroupChanges)
{
    const MotionSample src = MakeMotionSample(0.7f);
    // With the human flag off, the root group is still processed under this default mask.
    const HumanPoseMask none;
    for (int op = 0; op < 5; ++op)
    {
        MotionSample s = MakeMotionSample(0.2f);
        switch (op)
        {
            case 0: CopyMotionSample(s, src, false, none); break;
            case 1: AccumulateMotionSample(s, src, false, none, 0.5f); break;
            case 2: FinishMotionSample(s, false, none, 0.5f); break;
            case 3: BlendMotionSample(s, src, false, none, 0.5f); break;
            case 4: ClearMotionSample(s, false); break;
        }
        MotionSample expected = MakeMotionSample(0.2f);
        // The root group is taken from the result itself, so the comparison below tests the other
        // fields against the untouched sample.
        expected.m_DeltaX = s.m_DeltaX;
        expected.m_GravityWeight = s.m_GravityWeight;
        expected.m_AuxRootX = s.m_AuxRootX;
        EXPECT_TRUE(SameMotionSample(expected, s)) << op;
        const MotionSample original = MakeMotionSample(0.2f);
        // Guards against an operation that does nothing, which would pass the comparison above.
        // Either part may change: the finish leaves the translation alone and adds 0.5 of the
        // identity to the rotation, taking y from 0.199 to about 0.133.
        EXPECT_TRUE(std::memcmp(&s.m_DeltaX.t, &original.m_DeltaX.t, sizeof(float3)) != 0 ||
                    std::memcmp(&s.m_DeltaX.q, &original.m_DeltaX.q, sizeof(float4)) != 0)
            << "the root group changed " << op;
    }
    MotionSample kept = MakeMotionSample(0.3f);
    // The two weights survive, while the speeds go to zero and the rotation to the identity.
    ResetMotionSampleKeepWeights(kept);
    EXPECT_FLOAT_EQ(0.3f, kept.m_GravityWeight);
    EXPECT_FLOAT_EQ(0.3f, kept.m_HorizontalWeight);
    EXPECT_FLOAT_EQ(0.0f, kept.m_LeftFootSpeed);
    EXPECT_FLOAT_EQ(1.0f, kept.m_DeltaX.q.w);
}

TEST(MotionSample, VelocitiesDivideTheDeltaByItsTime)
{
    // A new sample has a delta time of 0, so both velocities have to return zero rather than
    // divide.
    MotionSample s;
    s.m_DeltaX.t = float3{1.0f, 2.0f, 3.0f, 0.0f};
    s.m_DeltaX.q = float4{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    for (const float4& v : {GetMotionVelocity(s), GetMotionAngularVelocity(s)})
        EXPECT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 0.0f) << "zero delta time";
    s.m_DeltaTime = 0.5f;
    const float4 velocity = GetMotionVelocity(s);
    EXPECT_FLOAT_EQ(2.0f, velocity.x);
    EXPECT_FLOAT_EQ(6.0f, velocity.z);
    const float4 angular = GetMotionAngularVelocity(s);
    EXPECT_NEAR(0.0f, angular.x, 1e-6f);
    // A quarter turn about y in 0.5 seconds: (π / 2) / 0.5 = π radians per second.
    EXPECT_NEAR(3.14159265f, angular.y, 1e-4f * 3.14159265f);
    EXPECT_NEAR(0.0f, angular.z, 1e-6f);
    // The identity has no axis to normalise, so this case must come out as zero and not as NaN.
    s.m_DeltaX.q = float4{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(0.0f, GetMotionAngularVelocity(s).y) << "no turn";
    // The delta itself, not divided by the time, with a scale of 1.
    const xform x = GetMotionDeltaX(s);
    EXPECT_EQ(3.0f, x.t.z);
    EXPECT_EQ(1.0f, x.s.y);
}
} // namespace
