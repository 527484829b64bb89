/*
 * Converts a projection, given as a matrix or as four tangents, into a matrix, and compares
 * vectors within a tolerance.
 */
#include "Modules/XR/XRProjection.h"
#include <cmath>

namespace
{
constexpr float kZeroTangent = 1e-4f;
}

Matrix4x4f ProjectionToMatrix(const XRProjection& projection, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetIdentity();
    if (projection.kind == XRProjection::kMatrix)
        return projection.matrix;
    if (projection.kind != XRProjection::kHalfAngles)
        return result;
    const XRProjectionTangents& t = projection.tangents;
    // Four near-zero tangents mean no usable frustum; dividing by r - l or top - b would fail, so
    // identity is returned.
    if (std::fabs(t.left) <= kZeroTangent && std::fabs(t.right) <= kZeroTangent && std::fabs(t.top) <= kZeroTangent &&
        std::fabs(t.bottom) <= kZeroTangent)
        return result;
    const float l = t.left * zNear, r = t.right * zNear, b = t.bottom * zNear, top = t.top * zNear;
    for (float& element : result.m_Data)
        element = 0.0f;
    result.Get(0, 0) = 2.0f * zNear / (r - l);
    result.Get(1, 1) = 2.0f * zNear / (top - b);
    result.Get(0, 2) = (r + l) / (r - l);
    result.Get(1, 2) = (top + b) / (top - b);
    // Maps depth to -1..1 looking down -z. With zNear 1 and zFar 3 these are -2 and -3: z = -1
    // gives -1/1 = -1, z = -3 gives 3/3 = 1.
    result.Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    result.Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    result.Get(3, 2) = -1.0f;
    return result;
}

// The tolerance is inclusive and applies per component; a NaN makes the result false.
bool CompareVector4Approx(const Vector4f& a, const Vector4f& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
           std::fabs(a.w - b.w) <= tolerance;
}
