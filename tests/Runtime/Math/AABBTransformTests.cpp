/*
 * Checks two ways of carrying an axis-aligned box through a matrix: TransformAABB, which works on
 * centre and extent, and TransformAABBByCorners, which grows an existing min/max box. The matrices
 * come from one rotation helper, with extra shear terms written in afterwards. Each result is
 * compared with hand-computed numbers, with corners transformed one by one, or with the other
 * function's result.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AABBTransform.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Get takes row, then column, so the translation goes into column 3. All elements are cleared
// first because only the nonzero ones are set afterwards.
Matrix4x4f RotationZ(float radians, const Vector3f& translation)
{
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = 0.0f;
    m.Get(0, 0) = std::cos(radians);
    m.Get(0, 1) = -std::sin(radians);
    m.Get(1, 0) = std::sin(radians);
    m.Get(1, 1) = std::cos(radians);
    m.Get(2, 2) = 1.0f;
    m.Get(3, 3) = 1.0f;
    m.Get(0, 3) = translation.x;
    m.Get(1, 3) = translation.y;
    m.Get(2, 3) = translation.z;
    return m;
}

// At 45 degrees the x and y extents become 0.5 * 0.7071 + 0.5 * 0.7071 = 0.7071, while z keeps
// 0.5. The centre (1, 0, 2) turns to (0.7071, 0.7071, 2) before 10 is added to x.
TEST(TransformAABB, RotationAboutZEnlargesTheBox)
{
    const AABB box(Vector3f(1.0f, 0.0f, 2.0f), Vector3f(0.5f, 0.5f, 0.5f));
    AABB out;
    TransformAABB(box, RotationZ(static_cast<float>(M_PI / 4.0), Vector3f(10.0f, 0.0f, 0.0f)), out);
    EXPECT_TRUE(CompareApproximately(out.m_Extent, Vector3f(0.70710677f, 0.70710677f, 0.5f), 1e-6f));
    EXPECT_TRUE(CompareApproximately(out.m_Center, Vector3f(10.0f + 0.70710677f, 0.70710677f, 2.0f), 1e-5f));
}

TEST(TransformAABB, EnclosesEveryTransformedCorner)
{
    Matrix4x4f m = RotationZ(0.3f, Vector3f(1.0f, 2.0f, 3.0f));
    m.Get(2, 0) = 0.5f; // a shear as well
    m.Get(1, 2) = -2.0f;
    AABB box(Vector3f(0.5f, -1.0f, 2.0f), Vector3f(1.0f, 2.0f, 3.0f));
    AABB out;
    TransformAABB(box, m, out);
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 of the index choose the sign along x, y and z, which yields all eight
        // corners.
        const Vector3f p(box.m_Center.x + ((corner & 1) ? 1.0f : -1.0f) * box.m_Extent.x,
                         box.m_Center.y + ((corner & 2) ? 1.0f : -1.0f) * box.m_Extent.y,
                         box.m_Center.z + ((corner & 4) ? 1.0f : -1.0f) * box.m_Extent.z);
        const Vector3f q = m.MultiplyPoint3(p);
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::fabs(q[i] - out.m_Center[i]), out.m_Extent[i] + 1e-5f);
    }
    // In place.
    TransformAABB(box, m, box);
    // Source and destination were the same object here, so the input must not be overwritten while
    // it is still needed.
    EXPECT_EQ(box, out);
}

TEST(TransformAABBByCorners, GrowsTheAccumulatorToTheCarriedCorners)
{
    Matrix4x4f m = RotationZ(0.3f, Vector3f(1.0f, 2.0f, 3.0f));
    m.Get(2, 0) = 0.5f;
    const MinMaxAABB box(Vector3f(-0.5f, -3.0f, -1.0f), Vector3f(1.5f, 1.0f, 5.0f));
    // An inverted infinite box is the neutral start: the first corner replaces all six bounds.
    MinMaxAABB grown(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    TransformAABBByCorners(box, m, grown);
    // For an affine matrix the corners' box is the transformed box.
    AABB arvo;
    TransformAABB(AABB(box.GetCenter(), box.GetExtent()), m, arvo);
    EXPECT_TRUE(CompareApproximately(grown.m_Min, arvo.GetMin(), 1e-5f));
    EXPECT_TRUE(CompareApproximately(grown.m_Max, arvo.GetMax(), 1e-5f));

    // An accumulator that holds more keeps it.
    MinMaxAABB wide(Vector3f(-100.0f, INFINITY, INFINITY), Vector3f(-INFINITY, 100.0f, -INFINITY));
    TransformAABBByCorners(box, m, wide);
    EXPECT_EQ(wide.m_Min.x, -100.0f);
    EXPECT_EQ(wide.m_Max.y, 100.0f);
    // Both z bounds started out neutral, so they take the transformed box's values.
    EXPECT_FLOAT_EQ(wide.m_Min.z, arvo.GetMin().z);
    EXPECT_FLOAT_EQ(wide.m_Max.z, arvo.GetMax().z);
}
} // namespace
