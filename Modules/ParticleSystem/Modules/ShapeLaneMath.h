#pragma once
// Four-lane helpers of the shape samplers: the fixed polynomials for cosine,
// sine, cube root and atan2, exact square roots and divisions, the shape
// module's uniform draws (the modules' lane draw) and the normalisation with
// its (0, 0, 1) fallback.
// Include only from .cpp files (it brings in the SIMD header).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ParticleRandomLanes.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Math/Simd/Float4.h"

namespace ShapeLaneMath
{
using math4::float4;

inline float4 PerLane(float4 a, float (*op)(float))
{
    return math4::Set(op(math4::GetLane<0>(a)), op(math4::GetLane<1>(a)), op(math4::GetLane<2>(a)), op(math4::GetLane<3>(a)));
}

// Correctly rounded, so every CPU gives the same lanes (the estimate
// instructions differ between makers).
inline float4 Sqrt(float4 a)
{
#if defined(__SSE2__)
    return {_mm_sqrt_ps(a.v)};
#else
    return PerLane(a, [](float x) { return std::sqrt(x); });
#endif
}

inline float4 Divide(float4 a, float4 b)
{
#if defined(__SSE2__)
    return {_mm_div_ps(a.v, b.v)};
#else
    return math4::Set(math4::GetLane<0>(a) / math4::GetLane<0>(b), math4::GetLane<1>(a) / math4::GetLane<1>(b),
                      math4::GetLane<2>(a) / math4::GetLane<2>(b), math4::GetLane<3>(a) / math4::GetLane<3>(b));
#endif
}

// Round to nearest even: adding and taking away 2^23 with the sign of a.
inline float4 RoundToNearest(float4 a)
{
    const float4 magic = math4::Xor(math4::Splat(8388608.0f), math4::SignBits(a));
    return (a + magic) - magic;
}

// cos(2 pi a) for a in turns.
// Inlined: the writers call these in their loops, where a call costs as much as the polynomial.
inline __attribute__((always_inline)) float4 CosTurns(float4 a)
{
    const float4 x = math4::Splat(0.25f) - math4::Abs(a - RoundToNearest(a));
    const float4 x2 = x * x;
    using math4::Splat;
    return x * (Splat(6.283185f) +
                x2 * (Splat(-41.34166f) + x2 * (Splat(81.60182f) + x2 * (Splat(-76.56862f) + x2 * Splat(39.657032f)))));
}

inline __attribute__((always_inline)) float4 SinTurns(float4 a)
{
    return CosTurns(a - math4::Splat(0.25f));
}

// Cube root of s in (0, 1].
inline float CubeRootLane(float s)
{
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof(bits));
    const float e = float(int32_t(bits >> 23) - 127);
    const uint32_t mantissaBits = (bits & 0x807FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, sizeof(m));
    const float t = m - 1.0f;
    const float l = e + t * (1.4379071f + t * (-0.6322882f + t * 0.19438113f));
    const float third = l * 0.33333334f;
    const float y = third >= -127.0f ? third : -127.0f; // never NaN into the exponent
    float n = std::trunc(y);
    if (n > y)
        n -= 1.0f;
    const float f = y - n;
    uint32_t powerBits = 0x3F800000u + (uint32_t(int32_t(n)) << 23);
    float power;
    std::memcpy(&power, &powerBits, sizeof(power));
    return (1.0f + f * (0.6822701f + f * 0.31772992f)) * power;
}

inline float4 CubeRoot(float4 s)
{
    return PerLane(s, CubeRootLane);
}

// atan2 by the fixed polynomial, with the usual quadrants.
inline float Atan2Lane(float y, float x)
{
    // Both zero give 0 or pi by the signs, as the library does, not NaN.
    const float q = (x == 0.0f && y == 0.0f) ? 0.0f : std::fabs(y / x);
    auto atanSmall = [](float w) {
        const float w2 = w * w;
        return w * (0.99999946f +
                    w2 * (-0.3332646f +
                          w2 * (0.19881524f + w2 * (-0.13487266f + w2 * (0.08387136f + w2 * (-0.037013143f + w2 * 0.007862508f))))));
    };
    float g = q <= 1.0f ? atanSmall(q) : 1.5707964f - atanSmall(1.0f / q);
    if (std::signbit(x))
        g = 3.1415927f - g;
    return std::copysign(g, y);
}

struct Vec4x3
{
    float4 x, y, z;
};

inline float4 Dot(const Vec4x3& a, const Vec4x3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// v / |v| where |v|^2 > 1e-30, else (0, 0, 1).
inline Vec4x3 NormalizeOrForward(const Vec4x3& v)
{
    const float4 lengthSquared = Dot(v, v);
    const float4 keep = math4::Less(math4::Splat(1e-30f), lengthSquared);
    const float4 inverse = Divide(math4::Splat(1.0f), Sqrt(math4::Max(lengthSquared, math4::Splat(1e-30f))));
    return {math4::Select(keep, v.x * inverse, math4::Zero()), math4::Select(keep, v.y * inverse, math4::Zero()),
            math4::Select(keep, v.z * inverse, math4::Splat(1.0f))};
}

// Uniform on the unit sphere from two draws per lane.
inline Vec4x3 DrawUnitVector(RandomLanes& random)
{
    const float4 turns = DrawRandomLanes(random);
    const float4 z = DrawRandomLanes(random) * math4::Splat(2.0f) - math4::Splat(1.0f);
    const float4 r = Sqrt(math4::Max(math4::Splat(1.0f) - z * z, math4::Zero()));
    return {r * CosTurns(turns), r * SinTurns(turns), z};
}
} // namespace ShapeLaneMath
