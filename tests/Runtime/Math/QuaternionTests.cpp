/*
 * Checks quaternion conversions to and from Euler angles, matrices, look directions and vector
 * pairs, along with Slerp and the four-lane Euler and arctangent code. Most tests go out and back:
 * they build a quaternion, convert it, rebuild or apply the result, and compare rotations, since
 * different numbers can describe the same turn. The four-lane functions are held against the
 * scalar ones or against known angles. The two tables of rotation orders at the top drive the
 * loops over every order.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/QuaternionToEulerSimd.h"
#include "tests/Runtime/Math/MathTestSupport.h"

namespace
{
// The position in this list must equal the enumerator's value. One test walks both tables by
// position and others index the axis table by the enumerator, so reordering either table would
// pair an order with the wrong axes.
constexpr RotationOrder kOrders[] = {kOrderXYZ, kOrderXZY, kOrderYZX, kOrderYXZ, kOrderZXY, kOrderZYX};
// Per order: the first-applied, middle and last-applied axes.
constexpr int kAppliedAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

// Same rotation: q and -q are the same.
bool SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // Both signs are tried because a conversion keeps the rotation but may negate all four
    // components.
    return CompareApproximately(a, b, tolerance) || CompareApproximately(a, -b, tolerance);
}

// Applies the rotation through the 4x4 matrix, so each test that uses it also covers
// QuaternionToMatrix.
Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    return m.MultiplyVector3(v);
}

Quaternionf AxisAngle(int axis, float angle)
{
    Vector3f angles(0, 0, 0);
    // With the other two angles at 0 their factors are identity, so the order passed below makes
    // no difference.
    angles[axis] = angle;
    return EulerToQuaternion(angles, kOrderXYZ);
}

TEST(Quaternion, ProductsAndMatricesApplyTheRightOperandFirst)
{
    const Quaternionf aboutZ = AxisAngle(2, kPi / 2);
    EXPECT_TRUE(CompareApproximately(Rotate(aboutZ, Vector3f(1, 0, 0)), Vector3f(0, 1, 0), 1e-6f));
    const Quaternionf aboutX = AxisAngle(0, kPi / 2);
    // X first, then Z: y -> z -> z.  Z first, then X: y -> -x -> -x.
    EXPECT_TRUE(CompareApproximately(Rotate(aboutZ * aboutX, Vector3f(0, 1, 0)), Vector3f(0, 0, 1), 1e-6f));
    EXPECT_TRUE(CompareApproximately(Rotate(aboutX * aboutZ, Vector3f(0, 1, 0)), Vector3f(-1, 0, 0), 1e-6f));

    Matrix3x3f block;
    QuaternionToMatrix3x3(aboutZ, block);
    Matrix4x4f full;
    QuaternionToMatrix(aboutZ, full);
    // The 3x3 form must equal the rotation part of the 4x4 form exactly. The rest of the larger
    // matrix is that of the identity: no translation and 1 in the corner.
    EXPECT_EQ(block.Get(1, 0), full.Get(1, 0));
    EXPECT_EQ(full.Get(3, 3), 1.0f);
    EXPECT_EQ(full.Get(0, 3), 0.0f);
}

TEST(Quaternion, EulerOrdersMultiplyTheAxisQuaternionsInTheirOrder)
{
    const Vector3f angles(0.3f, -0.7f, 1.1f);
    for (int order = 0; order < 6; ++order)
    {
        const int* axes = kAppliedAxes[order];
        // The axis applied last stands on the left. For kOrderXZY the axes are 0, 2, 1, so the
        // product is Y * Z * X.
        const Quaternionf expected = AxisAngle(axes[2], angles[axes[2]]) * AxisAngle(axes[1], angles[axes[1]]) *
                                     AxisAngle(axes[0], angles[axes[0]]);
        EXPECT_TRUE(SameRotation(EulerToQuaternion(angles, kOrders[order]), expected, 1e-6f)) << order;
    }
}

TEST(Quaternion, EulerRoundTripInEveryOrder)
{
    TestRandom random(59);
    for (RotationOrder order : kOrders)
    {
        const int middle = kAppliedAxes[order][1];
        for (int trial = 0; trial < 200; ++trial)
        {
            Vector3f angles(random.Range(-3.1f, 3.1f), random.Range(-3.1f, 3.1f), random.Range(-3.1f, 3.1f));
            // Beyond a quarter turn of the middle axis the same rotation has a second set of
            // angles, and the conversion could return that one. Staying within 1.5, just under
            // pi/2, and within 3.1 for the other two makes the original angles the single answer.
            angles[middle] = random.Range(-1.5f, 1.5f);
            const Vector3f back = QuaternionToEuler(EulerToQuaternion(angles, order), order);
            EXPECT_TRUE(CompareApproximately(back, angles, 2e-3f))
                << "order " << order << " angles " << angles.x << " " << angles.y << " " << angles.z << " back "
                << back.x << " " << back.y << " " << back.z;
        }
    }
}

TEST(Quaternion, GimbalLockPutsTheWholeTurnInTheLastAngle)
{
    // With the middle angle at a quarter turn the first and last axes line up, so just one
    // combination of their angles can be recovered. The convention is 0 for the first. In
    // kOrderXYZ with y = +pi/2 the last becomes -0.9 - 0.4 = -1.3, and with y = -pi/2 it becomes
    // -0.9 + 0.4 = -0.5.
    for (RotationOrder order : kOrders)
    {
        const int* axes = kAppliedAxes[order];
        for (float middle : {kPi / 2, -kPi / 2})
        {
            Vector3f angles(0, 0, 0);
            angles[axes[0]] = 0.4f;
            angles[axes[1]] = middle;
            angles[axes[2]] = -0.9f;
            const Quaternionf q = EulerToQuaternion(angles, order);
            const Vector3f euler = QuaternionToEuler(q, order);
            SCOPED_TRACE(testing::Message() << "order " << order << " middle " << middle);
            EXPECT_EQ(euler[axes[0]], 0.0f);
            EXPECT_NEAR(euler[axes[1]], middle, 2e-3f);
            // Single-precision asin loses about 4e-4 radians right at the pole.
            EXPECT_TRUE(SameRotation(EulerToQuaternion(euler, order), q, 5e-4f));

            // The lanes go in as x, y, z, w and the angles come out in lanes x, y, z whatever the
            // order. The four-lane form must follow the same convention of a zero first angle.
            const math4::float4 lanes = QuaternionToEulerSIMD(math4::Set(q.x, q.y, q.z, q.w), order);
            float simd[4];
            math4::Store(simd, lanes);
            EXPECT_EQ(simd[axes[0]], 0.0f);
            EXPECT_TRUE(SameRotation(EulerToQuaternion(Vector3f(simd[0], simd[1], simd[2]), order), q, 5e-4f));
        }
    }
}

TEST(Quaternion, OrdersOutsideTheTableAreHandled)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    // Values just past the table, far past it and below it. The scalar builder answers with
    // identity and both readers with zero angles, so an order read from bad data has a defined
    // result.
    for (int order : {6, 7, 100, -1})
    {
        const RotationOrder invalid = static_cast<RotationOrder>(order);
        EXPECT_EQ(EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f), invalid), Quaternionf::identity) << order;
        EXPECT_EQ(QuaternionToEuler(q, invalid), Vector3f::zero) << order;
        float simd[4];
        math4::Store(simd, QuaternionToEulerSIMD(math4::Set(q.x, q.y, q.z, q.w), invalid));
        EXPECT_EQ(Vector3f(simd[0], simd[1], simd[2]), Vector3f::zero) << order;
    }
}

// Order 0 (q = qz · qy · qx) as the animation runtime's joint axes read it:
// the lock test sits at a squared sine of 0.99999595, where x becomes 0.
TEST(Quaternion, FourLaneEulerOfOrderZeroLocksAtItsThresholdAndRoundTrips)
{
    struct Row
    {
        float fromPole; // radians between the y angle and π/2
        bool locked;
    };
    // The squared sine is about 1 minus the squared distance from the pole. At 0.001 that is
    // 0.999999, above the threshold, so x locks; at 0.004 it is 0.999984, below it, so x survives.
    // The switch falls near 0.002 radians.
    for (const Row& row : {Row{1e-3f, true}, Row{0.0f, true}, Row{4e-3f, false}, Row{0.1f, false}})
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3f angles(0.3f, sign * (kPi / 2 - row.fromPole), -0.5f);
            const Quaternionf q = EulerToQuaternion(angles, kOrderXYZ);
            float lanes[4];
            math4::Store(lanes, QuaternionToEulerSIMD(math4::Set(q.x, q.y, q.z, q.w), kOrderXYZ));
            SCOPED_TRACE(testing::Message() << "from the pole " << row.fromPole << " sign " << sign);
            if (row.locked)
                EXPECT_EQ(lanes[0], 0.0f);
            else
                EXPECT_NEAR(lanes[0], 0.3f, 2e-3f);
            // Required in both cases: when x is forced to 0 its turn must reappear in the other
            // angles, or the rebuilt rotation would differ.
            EXPECT_TRUE(SameRotation(EulerToQuaternion(Vector3f(lanes[0], lanes[1], lanes[2]), kOrderXYZ), q, 5e-4f));
        }
    // y stays within 1.4, clear of the lock, and x and z stay within 3, short of pi, so the angles
    // themselves can be compared rather than the rotations.
    for (float x = -3.0f; x <= 3.0f; x += 0.75f)
        for (float y = -1.4f; y <= 1.4f; y += 0.35f)
            for (float z = -3.0f; z <= 3.0f; z += 1.5f)
            {
                const Quaternionf q = EulerToQuaternion(Vector3f(x, y, z), kOrderXYZ);
                float lanes[4];
                math4::Store(lanes, QuaternionToEulerSIMD(math4::Set(q.x, q.y, q.z, q.w), kOrderXYZ));
                EXPECT_TRUE(CompareApproximately(Vector3f(lanes[0], lanes[1], lanes[2]), Vector3f(x, y, z), 1e-4f * 3.0f))
                    << x << " " << y << " " << z;
            }
}

TEST(Quaternion, FourLaneEulerAgreesWithTheScalarForm)
{
    TestRandom random(61);
    for (RotationOrder order : kOrders)
    {
        for (int trial = 0; trial < 500; ++trial)
        {
            const Quaternionf q = Normalize(
                Quaternionf(random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1)));
            const Vector3f scalar = QuaternionToEuler(q, order);
            float simd[4];
            math4::Store(simd, QuaternionToEulerSIMD(math4::Set(q.x, q.y, q.z, q.w), order));
            EXPECT_EQ(simd[3], 0.0f);
            // Angles near +-pi may land on either side.
            for (int axis = 0; axis < 3; ++axis)
            {
                float difference = std::fabs(simd[axis] - scalar[axis]);
                // The same angle may read 3.1415 in one form and -3.1415 in the other. Their raw
                // difference of 6.283 is measured against a full turn and shrinks to about 0.0002.
                difference = std::fmin(difference, std::fabs(difference - 2 * kPi));
                EXPECT_LT(difference, 5e-4f) << "order " << order << " axis " << axis;
            }
        }
    }
}

TEST(Quaternion, Atan2SimdFollowsTheQuadrants)
{
    // The grid covers all four quadrants and both axes. It includes y = 0 with x = 0, where the
    // result must be 0 as std::atan2 gives, and two equal tiny values, which must still give pi/4.
    const float ys[] = {0.0f, 1.0f, -1.0f, 3.0f, -0.25f, 1e-8f};
    const float xs[] = {1.0f, -1.0f, 0.5f, -4.0f, 0.0f, 1e-8f};
    for (float y : ys)
        for (float x : xs)
        {
            float out[4];
            math4::Store(out, Atan2SIMD(math4::Splat(y), math4::Splat(x)));
            EXPECT_NEAR(out[0], std::atan2(y, x), 2e-6f) << y << ", " << x;
        }
}

TEST(Quaternion, SlerpEndsBranchesAndAntipodes)
{
    const Quaternionf q1 = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    const Quaternionf q2 = Normalize(Quaternionf(-0.5f, 0.1f, 0.7f, 0.2f));
    EXPECT_TRUE(CompareApproximately(Slerp(q1, q2, 0), q1, 1e-6f));
    // Slerp takes the shorter way, so it ends at whichever of q2 and -q2 has a non-negative dot
    // with q1. Before normalising, the dot is -0.05 + 0.02 + 0.21 + 0.18 = 0.36, so q2 is the end,
    // and passing -q2 in the next check must lead to the same place.
    EXPECT_TRUE(CompareApproximately(Slerp(q1, q2, 1), Dot(q1, q2) < 0 ? -q2 : q2, 1e-6f));
    EXPECT_TRUE(CompareApproximately(Slerp(q1, -q2, 1), Dot(q1, q2) < 0 ? -q2 : q2, 1e-6f));
    const Quaternionf half = Slerp(q1, q2, 0.5f);
    EXPECT_NEAR(Magnitude(half), 1.0f, 1e-6f);

    // d = 0.95 exactly takes the normalised linear form.
    const Quaternionf near(std::sqrt(1.0f - 0.95f * 0.95f), 0, 0, 0.95f);
    // The dot with identity is simply w. It must be exactly 0.95, or the test would no longer sit
    // on the boundary between the two branches.
    ASSERT_EQ(Dot(Quaternionf::identity, near), 0.95f);
    for (float t : {0.25f, 0.5f, 0.8f})
        EXPECT_EQ(Slerp(Quaternionf::identity, near, t), Normalize(Quaternionf::identity + (near - Quaternionf::identity) * t));

    // -q1 is the same rotation as q1, so after the sign flip there is no distance to cover. Any t,
    // even outside 0 to 1, stays at q1.
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f})
        EXPECT_TRUE(CompareApproximately(Slerp(q1, -q1, t), q1, 1e-6f)) << t;
}

TEST(Quaternion, MatrixToQuaternionBranches)
{
    // A rotation with trace exactly 0 (a third of a turn about (1, 1, 1)).
    const Matrix3x3f cyclic = {{0, 1, 0, 0, 0, 1, 1, 0, 0}};
    Quaternionf q;
    MatrixToQuaternion(cyclic, q);
    // A third of a turn has a half angle of 60 degrees: w is cos 60 = 0.5, and each axis part is
    // sin 60 / sqrt(3) = 0.5.
    EXPECT_TRUE(SameRotation(q, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 1e-6f));
    // Trace 0 with a tie on the diagonal: the largest-diagonal branch keeps the lower axis.
    const Matrix3x3f tie = {{1, 0, 0, 0, 1, 0, 0, 0, -2}};
    MatrixToQuaternion(tie, q);
    // This diagonal is not a rotation; it serves to force the choice. The trace branch would find
    // no off-diagonal difference and give identity, so a pure x result shows that trace 0 goes to
    // the diagonal branch and that x wins the tie with y.
    EXPECT_EQ(q, Quaternionf(1, 0, 0, 0));

    TestRandom random(67);
    for (int trial = 0; trial < 100; ++trial)
    {
        const Quaternionf expected = Normalize(
            Quaternionf(random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1)));
        Matrix4x4f m;
        QuaternionToMatrix(expected, m);
        MatrixToQuaternion(m, q);
        EXPECT_TRUE(SameRotation(q, expected, 1e-5f));
    }
}

TEST(Quaternion, LookRotation)
{
    // Marker components. A forward direction parallel to up, or of zero length, leaves no way to
    // find the sideways axis, so the call returns false and must not touch the output.
    Quaternionf out(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 2, 0), Vector3f(0, 1, 0), out));
    EXPECT_EQ(out, Quaternionf(1, 2, 3, 4));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), out));
    EXPECT_EQ(out, Quaternionf(1, 2, 3, 4));
    Matrix3x3f m;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), m));
    // After a failure the first column of the matrix is still the x axis.
    EXPECT_EQ(m.GetColumn(0), Vector3f(1, 0, 0));

    // The forward vector need not be unit length. Up is already perpendicular to it here, so it is
    // kept exactly; the z axis goes to the normalised forward direction.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 1), Vector3f(0, 1, 0), out));
    EXPECT_TRUE(CompareApproximately(Rotate(out, Vector3f(0, 0, 1)), Normalize(Vector3f(1, 0, 1)), 1e-6f));
    EXPECT_TRUE(CompareApproximately(Rotate(out, Vector3f(0, 1, 0)), Vector3f(0, 1, 0), 1e-6f));
}

TEST(Quaternion, FromToRotation)
{
    // Opposite vectors have no unique turning axis. For x to -x the choice is a half turn about y,
    // which the matrix form shares, since its y column stays the y axis.
    EXPECT_TRUE(SameRotation(FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0)), Quaternionf(0, 1, 0, 0), 1e-6f));
    Matrix3x3f half;
    FromToRotationMatrix(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), half);
    EXPECT_EQ(half.GetColumn(1), Vector3f(0, 1, 0));
    const Vector3f v = Normalize(Vector3f(0.3f, -0.4f, 0.8f));
    EXPECT_EQ(FromToRotation(v, v), Quaternionf::identity);
    const Quaternionf opposite = FromToRotation(v, -v);
    // For a general opposite pair the axis may be any perpendicular one, so the check is on where
    // v lands and not on the quaternion.
    EXPECT_TRUE(CompareApproximately(Rotate(opposite, v), -v, 1e-5f));

    TestRandom random(71);
    for (int trial = 0; trial < 50; ++trial)
    {
        const Vector3f from = Normalize(Vector3f(random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1)));
        const Vector3f to = Normalize(Vector3f(random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1)));
        EXPECT_TRUE(CompareApproximately(Rotate(FromToRotation(from, to), from), to, 1e-5f));
    }
}
} // namespace
