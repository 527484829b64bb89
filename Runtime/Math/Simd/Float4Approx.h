#pragma once
// Polynomial approximations on four lanes: arc tangent, sine and cosine,
// log2 and exp2. The animation kernels use them in place of the library
// functions so that every build rounds alike. Include only from .cpp files.
#include <cstdint>
#include <cstring>
#include "Runtime/Math/Simd/Float4.h"

namespace math4
{
// atan(r) for |r| <= 1, good to about 1e-6 radians.
inline float4 AtanPolynomial(float4 r)
{
    const float4 r2 = r * r;
    float4 p = Splat(0.007862508f);
    p = p * r2 + Splat(-0.037013143f);
    p = p * r2 + Splat(0.08387136f);
    p = p * r2 + Splat(-0.13487266f);
    p = p * r2 + Splat(0.19881524f);
    p = p * r2 + Splat(-0.3332646f);
    p = p * r2 + Splat(0.99999946f);
    return r * p;
}

// atan(x) on the whole line: beyond |x| = 1 as ±π/2 - atan(1/x).
inline float4 AtanApprox(float4 x)
{
    const float4 ax = Abs(x);
    const float4 far = Less(Splat(1.0f), ax);
    const float4 r = Select(far, Rcp(Max(ax, Splat(1.0f))), ax);
    float4 angle = AtanPolynomial(r);
    angle = Select(far, Splat(1.5707964f) - angle, angle);
    return Xor(angle, SignBits(x));
}

// cos(2π·turns) for |turns| below 2^22: the triangle wave of the turns fed
// to an odd polynomial of the quarter turn.
inline float4 CosTurnsApprox(float4 turns)
{
    // The nearest integer, by adding and taking away 2^23 with turns' sign.
    const float4 shift = Xor(Splat(8388608.0f), SignBits(turns));
    const float4 nearest = (turns + shift) - shift;
    const float4 f = Splat(0.25f) - Abs(turns - nearest);
    const float4 f2 = f * f;
    return f * (Splat(6.283185f) +
                f2 * (Splat(-41.34166f) + f2 * (Splat(81.60182f) + f2 * (Splat(-76.56862f) + f2 * Splat(39.657032f)))));
}

// Sine and cosine of angles in radians.
inline void SinCosApprox(float4 angle, float4& s, float4& c)
{
    const float4 turns = angle * Splat(0.15915494f);
    c = CosTurnsApprox(turns);
    s = CosTurnsApprox(turns - Splat(0.25f));
}

// log2 from the float's exponent and a cubic of its mantissa fraction; 0 (and
// anything not above it) gives -127, the exponent bound.
inline float4 Log2Approx(float4 x)
{
    float lanes[4];
    Store(lanes, x);
    for (float& lane : lanes)
    {
        if (!(lane > 0.0f))
        {
            lane = -127.0f;
            continue;
        }
        uint32_t bits;
        std::memcpy(&bits, &lane, 4);
        const float e = float(int32_t(bits >> 23) - 127);
        const uint32_t mantissaBits = (bits & 0x7fffffu) | 0x3f800000u;
        float m;
        std::memcpy(&m, &mantissaBits, 4);
        m -= 1.0f;
        lane = e + 1.4379071f * m + m * m * (0.19438113f * m - 0.63228822f);
        if (lane < -127.0f)
            lane = -127.0f;
    }
    return Load(lanes);
}

// exp2 of y = k + f (k = floor(y)) as 2^k · (1 + 0.68227011 f + 0.31772992 f²),
// 2^k built in the exponent field; y is held in [-127, 127], and -127 gives 0.
inline float4 Exp2Approx(float4 y)
{
    float lanes[4];
    Store(lanes, y);
    for (float& lane : lanes)
    {
        const float v = lane < -127.0f ? -127.0f : (lane > 127.0f ? 127.0f : lane);
        int32_t k = int32_t(v);
        if (float(k) > v)
            --k;
        const float f = v - float(k);
        const uint32_t powerBits = uint32_t(k + 127) << 23;
        float power;
        std::memcpy(&power, &powerBits, 4);
        lane = power * (1.0f + 0.68227011f * f + 0.31772992f * f * f);
    }
    return Load(lanes);
}
} // namespace math4
