#include "Modules/Animation/kinora/EulerToQuaternionSimd.h"
#include "Modules/Animation/kinora/KinoraSimd.h"

namespace kinora
{
namespace
{
using V = math4::float4;

constexpr int32_t kOrderCount = 6;

// Per order, the signs of the two product terms, lanes (x, y, z, w).
struct EulerSigns
{
    float positive[4];
    float negative[4];
};
constexpr EulerSigns kEulerSigns[kOrderCount] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// To the nearest integer: adding and taking away 2^23 of x's sign drops the fraction.
V RoundToInteger(V x)
{
    const V m = math4::Xor(math4::Splat(8388608.0f), math4::SignBits(x));
    return (x + m) - m;
}

// sin(2π y) for y in [-0.25, 0.25].
V QuarterTurnSine(V y)
{
    const V y2 = y * y;
    V p = math4::Splat(39.65703f);
    p = p * y2 + math4::Splat(-76.56862f);
    p = p * y2 + math4::Splat(81.60182f);
    p = p * y2 + math4::Splat(-41.34166f);
    p = p * y2 + math4::Splat(6.283185f);
    return y * p;
}

// cos(2π u) and sin(2π u), folded into the quarter turn around 0.
V CosineOfTurns(V u)
{
    return QuarterTurnSine(math4::Splat(0.25f) - math4::Abs(u - RoundToInteger(u)));
}
V SineOfTurns(V u)
{
    return CosineOfTurns(u - math4::Splat(0.25f));
}
} // namespace

float4 EulerToQuaternionSIMD(const float3& radians, int32_t order)
{
    if (order < 0 || order >= kOrderCount)
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    // Half angles in turns.
    const V u = math4::Set(radians.x, radians.y, radians.z, 0.0f) * math4::Splat(0.5f * 0.15915494f);
    const float4 c = simd::Store4(CosineOfTurns(u));
    const float4 s = simd::Store4(SineOfTurns(u));
    const V first = math4::Set(s.x, s.x, c.x, c.x) * math4::Set(c.z, s.z, s.z, c.z);
    const V second = math4::Set(c.x, c.x, s.x, s.x) * math4::Set(s.z, c.z, c.z, s.z);
    const EulerSigns& signs = kEulerSigns[order];
    const V q = math4::Load(signs.positive) * math4::Splat(c.y) * first + math4::Load(signs.negative) * math4::Splat(s.y) * second;
    return simd::Store4(q);
}
} // namespace kinora
