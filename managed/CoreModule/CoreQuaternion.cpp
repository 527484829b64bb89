// QuarnEngine.Quaternion's members: arithmetic here, rotations that need the
// engine's math library through its internal calls.
#include <cmath>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreValueHashing.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Runtime/Math/MathConstants.h"

namespace QuarnEngine
{
namespace
{
constexpr float kRadiansToDegrees = 57.2957802f;
constexpr Quaternion kIdentityQuaternion(0.0f, 0.0f, 0.0f, 1.0f);

float WrapEulerDegree(float degrees)
{
    if (degrees < -0.00572957797f)
        return degrees + 360.0f;
    if (degrees > 359.994263f)
        return degrees - 360.0f;
    return degrees;
}
} // namespace

Quaternion Quaternion::get_identity() { return kIdentityQuaternion; }

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    const float dot = Dot(a, b);
    if (DotMeansEqual(dot))
        return 0.0f;
    return std::acos(Mathf::Min(std::fabs(dot), 1.0f)) * 2.0f * kRadiansToDegrees;
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    static const KavexInternalCallSite<void(Quaternion&, Quaternion&)> site(&gKavexClassSlot<Quaternion>,
                                                                           "Inverse_Injected", 2);
    Quaternion result;
    site(rotation, result);
    return result;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    static const KavexInternalCallSite<void(Quaternion&, Quaternion&, float, Quaternion&)> site(
        &gKavexClassSlot<Quaternion>, "Slerp_Injected", 4);
    Quaternion result;
    site(a, b, t, result);
    return result;
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    static const KavexInternalCallSite<void(Vector3&, Quaternion&)> site(&gKavexClassSlot<Quaternion>,
                                                                        "Internal_FromEulerRad_Injected", 2);
    Quaternion result;
    site(euler, result);
    return result;
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    static const KavexInternalCallSite<void(Quaternion&, Vector3&)> site(&gKavexClassSlot<Quaternion>,
                                                                        "Internal_ToEulerRad_Injected", 2);
    Vector3 result;
    site(rotation, result);
    return result;
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    static const KavexInternalCallSite<void(float, Vector3&, Quaternion&)> site(&gKavexClassSlot<Quaternion>,
                                                                               "AngleAxis_Injected", 3);
    Quaternion result;
    site(angle, axis, result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    static const KavexInternalCallSite<void(Vector3&, Vector3&, Quaternion&)> site(&gKavexClassSlot<Quaternion>,
                                                                                  "LookRotation_Injected", 3);
    Quaternion result;
    site(forward, upwards, result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward) { return LookRotation(forward, Vector3::get_up()); }

Quaternion Quaternion::Euler(float inX, float inY, float inZ) { return Euler(Vector3(inX, inY, inZ)); }
Quaternion Quaternion::Euler(Vector3 euler) { return Internal_FromEulerRad(euler * kDegreesToRadians); }

Vector3 Quaternion::get_eulerDegrees() const
{
    return WrapEulerDegrees(Internal_ToEulerRad(*this) * kRadiansToDegrees);
}

void Quaternion::set_eulerDegrees(Vector3 value) { *this = Internal_FromEulerRad(value * kDegreesToRadians); }

Vector3 Quaternion::WrapEulerDegrees(Vector3 euler)
{
    return Vector3(WrapEulerDegree(euler.x), WrapEulerDegree(euler.y), WrapEulerDegree(euler.z));
}

bool Quaternion::Equals(Quaternion other) const { return ValueHashing::EqualsExactly(*this, other); }
bool Quaternion::Equals(KavexObject* boxed) const { return ValueHashing::EqualsBoxed(*this, boxed); }
int32_t Quaternion::GetHashCode() const { return ValueHashing::HashOf(*this); }

Vector3 operator*(Quaternion q, Vector3 v)
{
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                   (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                   (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}
} // namespace QuarnEngine
