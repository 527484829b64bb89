#pragma once
// The four-lane quaternion and vector helpers shared by the pose, muscle and
// IK kernels. Internal to the animation runtime: include only from its .cpp
// files (it pulls in the lane arithmetic).
#include "Modules/Animation/kinora/KinoraMath.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Simd/Float4.h"

namespace kinora
{
namespace simd
{
using V = math4::float4;

inline V Load(const float4& a) { return math4::Load(&a.x); }
inline V Load(const float3& a) { return math4::Load(&a.x); }
inline float4 Store4(V a) { float4 r; math4::Store(&r.x, a); return r; }
inline float3 Store3(V a) { float3 r; math4::Store(&r.x, a); return r; }
inline V QIdentity() { return math4::Set(0.0f, 0.0f, 0.0f, 1.0f); }

// Lanes x, y, z of a × b; lane w is 0.
inline V Cross(V a, V b)
{
    return math4::Shuffle<1, 2, 0, 3>(a) * math4::Shuffle<2, 0, 1, 3>(b) - math4::Shuffle<2, 0, 1, 3>(a) * math4::Shuffle<1, 2, 0, 3>(b);
}

inline float Dot4(V a, V b)
{
    const V d = a * b;
    return math4::GetLane<0>(d) + math4::GetLane<1>(d) + math4::GetLane<2>(d) + math4::GetLane<3>(d);
}
inline float Dot3(V a, V b)
{
    const V d = a * b;
    return math4::GetLane<0>(d) + math4::GetLane<1>(d) + math4::GetLane<2>(d);
}
// Lanes x, y, z with w cleared.
inline V XYZ(V a) { return a * math4::Set(1.0f, 1.0f, 1.0f, 0.0f); }

// The Hamilton product, lane by lane of a.
inline V QMul(V a, V b)
{
    return math4::SplatLane<3>(a) * b + math4::SplatLane<0>(a) * (math4::Shuffle<3, 2, 1, 0>(b) * math4::Set(1.0f, -1.0f, 1.0f, -1.0f)) +
           math4::SplatLane<1>(a) * (math4::Shuffle<2, 3, 0, 1>(b) * math4::SignPPNN()) +
           math4::SplatLane<2>(a) * (math4::Shuffle<1, 0, 3, 2>(b) * math4::Set(-1.0f, 1.0f, 1.0f, -1.0f));
}

inline V QConj(V q) { return q * math4::Set(-1.0f, -1.0f, -1.0f, 1.0f); }

// v + 2w(u × v) + 2u × (u × v), u = q.xyz; v's w lane is kept.
inline V QRotate(V q, V v)
{
    const V t = Cross(q, v) * math4::Splat(2.0f);
    return v + math4::SplatLane<3>(q) * t + Cross(q, t);
}

// 1 / s per lane, 0 where |s| < 1e-9.
inline V SafeRcp(V s)
{
    return math4::Select(math4::Less(math4::Abs(s), math4::Splat(1e-9f)), math4::Zero(), math4::Rcp(s));
}

// All four lanes by the refined reciprocal square root of their dot; a zero
// length takes the unrefined estimate.
inline V Normalize(V q)
{
    const float dot = Dot4(q, q);
    const V splat = math4::Splat(dot);
    return q * (dot == 0.0f ? math4::RsqrtEstimate(splat) : math4::Rsqrt(splat));
}

// Lanes x, y, z divided by their length (w cleared); zero stays zero.
inline V Normalize3(V v)
{
    const float dot = Dot3(v, v);
    if (!(dot > 0.0f))
        return math4::Zero();
    return XYZ(v) * math4::Rsqrt(math4::Splat(dot));
}

inline float Length3(V v)
{
    const float dot = Dot3(v, v);
    return dot > 0.0f ? math4::GetLane<0>(math4::CorrectlyRoundedSqrt(math4::Splat(dot))) : 0.0f;
}

// The shortest rotation taking a onto b, not normalised:
// (a × b, a·b + sqrt(|a|²·|b|²)).
inline V ShortestRotation(V a, V b)
{
    const float w = Dot3(a, b) + math4::GetLane<0>(math4::CorrectlyRoundedSqrt(math4::Splat(Dot3(a, a) * Dot3(b, b))));
    return Cross(a, b) + math4::Set(0.0f, 0.0f, 0.0f, w);
}

// b with its sign flipped when its dot with a is negative.
inline V AlignSign(V a, V b) { return Dot4(a, b) < 0.0f ? -b : b; }
// from toward to (sign-aligned to from) by t, normalised.
inline V NLerp(V from, V to, float t) { return Normalize(from + (AlignSign(from, to) - from) * math4::Splat(t)); }
// The quaternion of the rotation with columns x, y, z (trace-based), not
// normalised.
inline V QuaternionFromColumns(V x, V y, V z)
{
    const float xx = math4::GetLane<0>(x), xy = math4::GetLane<1>(x), xz = math4::GetLane<2>(x);
    const float yx = math4::GetLane<0>(y), yy = math4::GetLane<1>(y), yz = math4::GetLane<2>(y);
    const float zx = math4::GetLane<0>(z), zy = math4::GetLane<1>(z), zz = math4::GetLane<2>(z);
    const float trace = xx + yy + zz;
    if (trace > 0.0f)
    {
        const float s = __builtin_sqrtf(trace + 1.0f) * 2.0f;
        return math4::Set((yz - zy) / s, (zx - xz) / s, (xy - yx) / s, 0.25f * s);
    }
    if (xx > yy && xx > zz)
    {
        const float s = __builtin_sqrtf(1.0f + xx - yy - zz) * 2.0f;
        return math4::Set(0.25f * s, (yx + xy) / s, (zx + xz) / s, (yz - zy) / s);
    }
    if (yy > zz)
    {
        const float s = __builtin_sqrtf(1.0f + yy - xx - zz) * 2.0f;
        return math4::Set((yx + xy) / s, 0.25f * s, (zy + yz) / s, (zx - xz) / s);
    }
    const float s = __builtin_sqrtf(1.0f + zz - xx - yy) * 2.0f;
    return math4::Set((zx + xz) / s, (zy + yz) / s, 0.25f * s, (xy - yx) / s);
}

// w, or 1e-6 when it is nearly zero, so that x / w' stays finite.
inline float SafeW(float w)
{
    return __builtin_fabsf(w) < 1e-6f ? 1e-6f : w;
}

// The rotation's angles about x, y and z from its (x, y, z) / w form.
inline float3 RotationAngles(const float4& q)
{
    const float w = SafeW(q.w);
    return float3{2.0f * __builtin_atanf(q.x / w), 2.0f * __builtin_atanf(q.y / w), 2.0f * __builtin_atanf(q.z / w), 0.0f};
}

// An angle in radians brought into (-pi, pi] keeping its sign, by a
// truncating modulo.
inline float WrapAngle(float angle)
{
    const float a = __builtin_fabsf(angle) + kPi;
    const float wrapped = a - 2.0f * kPi * __builtin_truncf(a / (2.0f * kPi)) - kPi;
    return angle < 0.0f ? -wrapped : wrapped;
}
} // namespace simd
} // namespace kinora
