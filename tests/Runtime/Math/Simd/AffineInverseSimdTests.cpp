/*
 * Holds InvertAffineMatrixSimd to the scalar InvertAffineMatrix, in both the returned flag and the
 * bytes of the result. Hand-picked matrices cover the special cases, and 200 random affine ones
 * follow through the same helper.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/AffineInverseSimd.h"
#include "tests/Runtime/Math/MathTestSupport.h"

namespace
{
Matrix4x4f AffineTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f m;
    m.SetTRS(position, rotation, scale);
    return m;
}

void ExpectSameInverseBytes(const Matrix4x4f& m, const char* what)
{
    Matrix4x4f scalar;
    Matrix4x4f lanes;
    // The fill makes an element that the lane version leaves unwritten show up in the byte
    // comparison.
    std::memset(lanes.m_Data, 0x7F, sizeof(lanes.m_Data));
    const bool scalarOk = InvertAffineMatrix(m, scalar);
    EXPECT_EQ(InvertAffineMatrixSimd(m, lanes), scalarOk) << what;
    // Compared even when both return false, so singular input must leave the same matrix too.
    // Unlike a float comparison, memcmp also tells -0 from 0.
    EXPECT_EQ(std::memcmp(scalar.m_Data, lanes.m_Data, sizeof(scalar.m_Data)), 0) << what;
}
} // namespace

TEST(InvertAffineMatrixSimd, GivesTheScalarInverseBitForBit)
{
    const float kHalfSqrt2 = std::sqrt(0.5f);
    // The small scales sit on either side of the determinant limit: 1e-4 cubed gives 1e-12 and
    // inverts, while 1e-5 * 1e-5 * 1e-4 gives 1e-14 and counts as singular.
    struct Case
    {
        const char* what;
        Matrix4x4f matrix;
    } cases[] = {
        {"identity", Matrix4x4f::identity},
        {"translation (negated zeros stay -0)", AffineTRS(Vector3f(4, 0, -3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1))},
        {"rotation, scale and translation",
         AffineTRS(Vector3f(1.5f, -2, 7), Quaternionf(0, kHalfSqrt2, 0, kHalfSqrt2), Vector3f(2, 0.5f, 3))},
        {"mirrored", AffineTRS(Vector3f(0, 1, 0), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Vector3f(-1, 2, 1))},
        {"tiny but invertible scale", AffineTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1e-4f, 1e-4f, 1e-4f))},
        {"singular: a zero column", AffineTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 0, 1))},
        {"singular: below the determinant limit", AffineTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1e-5f, 1e-5f, 1e-4f))},
    };
    for (const Case& c : cases)
        ExpectSameInverseBytes(c.matrix, c.what);

    TestRandom random(62);
    for (int i = 0; i < 200; ++i)
    {
        Matrix4x4f m = random.Matrix();
        // An affine matrix has the bottom row 0 0 0 1, which a random matrix lacks.
        m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
        m.Get(3, 3) = 1.0f;
        ExpectSameInverseBytes(m, "random affine");
    }
}
