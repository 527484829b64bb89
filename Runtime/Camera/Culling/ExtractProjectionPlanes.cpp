/*
 * Combines the rows of a projection matrix into six inward-facing planes, two per axis, and scales
 * each normal to unit length. The robust variant runs the ordinary extraction and then replaces
 * the far plane.
 */
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include <cmath>
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/NormalizeRobust.h"

namespace
{
Plane NormalizedProjectionPlane(float x, float y, float z, float w)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // A degenerate row gives a plane that rejects nothing rather than NaNs.
    if (!(length > 0.0f))
        return Plane(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    // w is scaled with the normal so that the plane stays where it is: (0, 0, 2, 6) becomes normal
    // (0, 0, 1) with distance 3.
    const float scale = 1.0f / length;
    return Plane(Vector3f(x * scale, y * scale, z * scale), w * scale);
}
constexpr float kRobustFarPlaneEpsilon = 1e-16f;
} // namespace

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[kFrustumPlaneCount])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int side = 0; side < 2; ++side)
        {
            // Side 0 adds the axis row to row 3, side 1 subtracts it: axis 1, side 1 is r3 - r1 at
            // index 3, the top plane.
            const float sign = side == 0 ? 1.0f : -1.0f;
            planes[axis * 2 + side] = NormalizedProjectionPlane(m.Get(3, 0) + sign * m.Get(axis, 0), m.Get(3, 1) + sign * m.Get(axis, 1),
                                                                m.Get(3, 2) + sign * m.Get(axis, 2), m.Get(3, 3) + sign * m.Get(axis, 3));
        }
    }
}

void ExtractProjectionPlanesRobustFar(const Matrix4x4f& m, Plane planes[kFrustumPlaneCount])
{
    ExtractProjectionPlanes(m, planes);
    const Vector3f normal(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    float invLength = 0.0f;
    const Vector3f unit = NormalizeRobust(normal, invLength, kRobustFarPlaneEpsilon);
    planes[kFrustumPlaneFar] = Plane(unit, (m.Get(3, 3) - m.Get(2, 3)) * invLength);
}
