/*
 * Carries boxes through a matrix in two ways: from centre and half size, or by moving all eight
 * corners into a running minimum and maximum.
 */
#include "Runtime/Math/AABBTransform.h"
#include <cmath>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    const Vector3f center = matrix.MultiplyPoint3(box.m_Center);
    const Vector3f& e = box.m_Extent;
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
    {
        // Absolute values give the largest reach along each axis. With half size (1, 2, 3) and
        // matrix row (0, -1, 0), the result is 2.
        extent[i] = std::fabs(matrix.Get(i, 0) * e.x) + std::fabs(matrix.Get(i, 1) * e.y) +
                    std::fabs(matrix.Get(i, 2) * e.z);
    }
    // Written last, so out may be the input box.
    out = AABB(center, extent);
}

void TransformAABBByCorners(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& accumulator)
{
    for (int corner = 0; corner < 8; ++corner)
    {
        // The bits of the index pick the corner: 5 takes maximum x, minimum y and maximum z.
        const Vector3f point((corner & 1) ? box.m_Max.x : box.m_Min.x, (corner & 2) ? box.m_Max.y : box.m_Min.y,
                             (corner & 4) ? box.m_Max.z : box.m_Min.z);
        const Vector3f moved = matrix.MultiplyPoint3(point);
        // The accumulator only grows, so the caller must initialise it and can merge several
        // boxes.
        accumulator.m_Min = Min(accumulator.m_Min, moved);
        accumulator.m_Max = Max(accumulator.m_Max, moved);
    }
}
