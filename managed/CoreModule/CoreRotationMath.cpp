/*
 * Works on plain values with no shared state, so calls are independent of each other. Euler is
 * built from Multiply, and the other functions stand alone. Rotations are expected as unit
 * quaternions, which Euler and AngleAxis produce up to rounding.
 */
#include "managed/CoreModule/CoreRotationMath.h"
#include <cmath>

namespace QuarnEngine::RotationMath
{
namespace
{
constexpr float kDegreesToRadians = 0.0174532924f;
constexpr float kPi = 3.14159274f;
} // namespace

Quaternion Multiply(const Quaternion& a, const Quaternion& b)
{
    // Order matters: the product turns by b first and then by a.
    return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 Rotate(const Quaternion& q, const Vector3& v)
{
    // Expands the rotation matrix from doubled components, which avoids two full quaternion
    // products.
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3{(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                   (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                   (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

Quaternion Inverse(const Quaternion& q)
{
    return Quaternion{-q.x, -q.y, -q.z, q.w};
}

Quaternion Euler(const Vector3& degrees)
{
    const float hx = degrees.x * kDegreesToRadians * 0.5f;
    const float hy = degrees.y * kDegreesToRadians * 0.5f;
    const float hz = degrees.z * kDegreesToRadians * 0.5f;
    const Quaternion qx{sinf(hx), 0.0f, 0.0f, cosf(hx)};
    const Quaternion qy{0.0f, sinf(hy), 0.0f, cosf(hy)};
    const Quaternion qz{0.0f, 0.0f, sinf(hz), cosf(hz)};
    // The rightmost factor acts first, giving z, then x, then y.
    return Multiply(Multiply(qy, qx), qz);
}

Quaternion AngleAxis(float degrees, const Vector3& axis)
{
    const float length = sqrtf(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Written as a negated comparison so that a NaN length also returns the identity.
    if (!(length > 1e-06f))
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    // For 90 degrees about (0, 2, 0): half is 0.7854, s is 0.7071 / 2 = 0.3536, and the result is
    // (0, 0.7071, 0, 0.7071). Dividing by the length spares callers from normalising the axis.
    const float half = degrees / 360.0f * 2.0f * kPi * 0.5f;
    const float s = sinf(half) / length;
    return Quaternion{axis.x * s, axis.y * s, axis.z * s, cosf(half)};
}
} // namespace QuarnEngine::RotationMath
