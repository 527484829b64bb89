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
        extent[i] = std::fabs(matrix.Get(i, 0) * e.x) + std::fabs(matrix.Get(i, 1) * e.y) +
                    std::fabs(matrix.Get(i, 2) * e.z);
    }
    out = AABB(center, extent);
}
