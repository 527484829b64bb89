/*
 * Mixes root motion samples through groups of pointers, so that one lambda serves the root and
 * both feet. ForSelected pairs the groups of two samples and applies the human flag and the mask;
 * a null pointer tells the lambda that a group lacks that field. A weighted mix needs
 * ClearMotionSample first, then AccumulateMotionSample per input, then FinishMotionSample with the
 * same flag and mask, because the rotations are raw sums until they are normalised there.
 */
#include "Modules/Animation/kinora/MotionSample.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/KinoraSimd.h"
#include "Runtime/Math/Simd/Float4Approx.h"

namespace kinora
{
namespace
{
using namespace simd;

constexpr uint32_t kRootBit = 0;
constexpr uint32_t kLeftFootGoalBit = 56;
constexpr uint32_t kRightFootGoalBit = 57;

// The transforms of one group, as pointers to their parts; s is null for the
// delta, which has no scale.
struct Part
{
    float3* t;
    float4* q;
    float3* s;
};

// Holds pointers into a sample and owns nothing, so it must not outlive that sample. Both groups
// handed to an op are of the same kind, so a null check on one covers the other.
struct Group
{
    Part parts[2];
    float* weight; // the root's gravity weight
    float* speeds[2]; // a foot's speed and angular speed
};

Group RootGroup(MotionSample& m)
{
    return Group{{{&m.m_DeltaX.t, &m.m_DeltaX.q, nullptr}, {&m.m_AuxRootX.t, &m.m_AuxRootX.q, &m.m_AuxRootX.s}}, &m.m_GravityWeight, {nullptr, nullptr}};
}
Group LeftFootGroup(MotionSample& m)
{
    return Group{{{&m.m_LeftFootX.t, &m.m_LeftFootX.q, &m.m_LeftFootX.s}, {&m.m_LeftFootDeltaX.t, &m.m_LeftFootDeltaX.q, &m.m_LeftFootDeltaX.s}},
                 nullptr,
                 {&m.m_LeftFootSpeed, &m.m_LeftFootAngularSpeed}};
}
Group RightFootGroup(MotionSample& m)
{
    return Group{{{&m.m_RightFootX.t, &m.m_RightFootX.q, &m.m_RightFootX.s}, {&m.m_RightFootDeltaX.t, &m.m_RightFootDeltaX.q, &m.m_RightFootDeltaX.s}},
                 nullptr,
                 {&m.m_RightFootSpeed, &m.m_RightFootAngularSpeed}};
}

// Calls op(dstGroup, srcGroup) for each group the flag and mask select.
template <class Op>
void ForSelected(MotionSample& dst, const MotionSample& src, bool human, const HumanPoseMask& mask, Op op)
{
    // The groups of src are only read.
    MotionSample& s = const_cast<MotionSample&>(src);
    // The mask is not consulted here: the root is handled even when its bit is clear.
    if (!human)
    {
        op(RootGroup(dst), RootGroup(s));
        return;
    }
    if (HumanPoseMaskBit(mask, kRootBit))
        op(RootGroup(dst), RootGroup(s));
    if (HasLeftFootGoal(mask))
        op(LeftFootGroup(dst), LeftFootGroup(s));
    if (HasRightFootGoal(mask))
        op(RightFootGroup(dst), RightFootGroup(s));
}

// Speeds are compared without their weights: an input of weight 0.1 and speed 3 wins over one of
// weight 0.9 and speed 1. The root group has no speeds and passes through unchanged.
void TakeLargerSpeeds(const Group& d, const Group& s)
{
    for (int i = 0; i < 2; ++i)
        if (d.speeds[i] && *s.speeds[i] > *d.speeds[i])
            *d.speeds[i] = *s.speeds[i];
}
} // namespace

bool HasLeftFootGoal(const HumanPoseMask& mask)
{
    return HumanPoseMaskBit(mask, kLeftFootGoalBit);
}

bool HasRightFootGoal(const HumanPoseMask& mask)
{
    return HumanPoseMaskBit(mask, kRightFootGoalBit);
}

HumanPoseMask FullHumanPoseMask()
{
    return kFullHumanPoseMask;
}

void InitMotionSample(MotionSample& sample)
{
    sample = MotionSample();
}

void ResetMotionSampleKeepWeights(MotionSample& sample)
{
    const float gravity = sample.m_GravityWeight, horizontal = sample.m_HorizontalWeight;
    sample = MotionSample();
    sample.m_GravityWeight = gravity;
    sample.m_HorizontalWeight = horizontal;
}

// Quaternions become zero so that the first accumulated input is taken whole, while scales become
// 1 because AccumulateMotionSample does not sum them. There is no mask here: with the human flag
// both feet are cleared, without it they and the horizontal weight keep their old values.
void ClearMotionSample(MotionSample& sample, bool human)
{
    auto clear = [](const Group& g) {
        for (const Part& p : g.parts)
        {
            *p.t = float3{};
            *p.q = float4{};
            if (p.s)
                *p.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
        }
        if (g.weight)
            *g.weight = 0.0f;
        for (float* speed : g.speeds)
            if (speed)
                *speed = 0.0f;
    };
    clear(RootGroup(sample));
    if (!human)
        return;
    clear(LeftFootGroup(sample));
    clear(RightFootGroup(sample));
    sample.m_HorizontalWeight = 0.0f;
}

void CopyMotionSample(MotionSample& dst, const MotionSample& src, bool human, const HumanPoseMask& mask)
{
    ForSelected(dst, src, human, mask, [](const Group& d, const Group& s) {
        for (int i = 0; i < 2; ++i)
        {
            *d.parts[i].t = *s.parts[i].t;
            *d.parts[i].q = *s.parts[i].q;
            if (d.parts[i].s)
                *d.parts[i].s = *s.parts[i].s;
        }
        if (d.weight)
            *d.weight = *s.weight;
        for (int i = 0; i < 2; ++i)
            if (d.speeds[i])
                *d.speeds[i] = *s.speeds[i];
    });
    if (human)
        dst.m_HorizontalWeight = src.m_HorizontalWeight;
}

void AccumulateMotionSample(MotionSample& acc, const MotionSample& src, bool human, const HumanPoseMask& mask, float weight)
{
    const V w = math4::Splat(weight);
    ForSelected(acc, src, human, mask, [&](const Group& a, const Group& s) {
        for (int i = 0; i < 2; ++i)
        {
            *a.parts[i].t = Store3(Load(*a.parts[i].t) + Load(*s.parts[i].t) * w);
            // A zero q gives a dot of 0, so the first input keeps its sign and later ones are
            // aligned to the sum.
            const V q = Load(*a.parts[i].q);
            *a.parts[i].q = Store4(q + AlignSign(q, Load(*s.parts[i].q)) * w);
        }
        if (a.weight)
            *a.weight += weight * *s.weight;
        TakeLargerSpeeds(a, s);
    });
    if (human)
        acc.m_HorizontalWeight += weight * src.m_HorizontalWeight;
}

void FinishMotionSample(MotionSample& acc, bool human, const HumanPoseMask& mask, float weightSum)
{
    // The share of identity still owed, kept within 0-1. A sum of 0 gives r = 1, so a cleared
    // rotation ends as the identity instead of a zero-length quaternion.
    const float r = weightSum >= 1.0f ? 0.0f : (weightSum <= 0.0f ? 1.0f : 1.0f - weightSum);
    const V fill = math4::Set(0.0f, 0.0f, 0.0f, r);
    ForSelected(acc, acc, human, mask, [&](const Group& a, const Group&) {
        for (const Part& p : a.parts)
            *p.q = Store4(Normalize(Load(*p.q) + fill));
        // Two inputs of gravity weight 1 at 0.25 each add up to 0.5, and 0.5 / 0.5 restores 1. A
        // sum of 0 skips the division.
        if (a.weight && weightSum > 0.0f)
            *a.weight /= weightSum;
    });
    if (human && weightSum > 0.0f)
        acc.m_HorizontalWeight /= weightSum;
}

void BlendMotionSample(MotionSample& dst, const MotionSample& src, bool human, const HumanPoseMask& mask, float w)
{
    // The copy replaces the foot speeds, whereas any smaller w keeps the larger of the two, even w
    // = 0.
    if (w >= 1.0f)
    {
        CopyMotionSample(dst, src, human, mask);
        return;
    }
    const V k = math4::Splat(w);
    auto lerp3 = [&](float3& d, const float3& s) { d = Store3(Load(d) + (Load(s) - Load(d)) * k); };
    ForSelected(dst, src, human, mask, [&](const Group& d, const Group& s) {
        for (int i = 0; i < 2; ++i)
        {
            lerp3(*d.parts[i].t, *s.parts[i].t);
            if (d.parts[i].s)
                lerp3(*d.parts[i].s, *s.parts[i].s);
            *d.parts[i].q = Store4(NLerp(Load(*d.parts[i].q), Load(*s.parts[i].q), w));
        }
        if (d.weight)
            *d.weight += (*s.weight - *d.weight) * w;
        TakeLargerSpeeds(d, s);
    });
    if (human)
        dst.m_HorizontalWeight += (src.m_HorizontalWeight - dst.m_HorizontalWeight) * w;
}

xform GetMotionDeltaX(const MotionSample& sample)
{
    // The delta stores no scale, so x keeps its default of 1.
    xform x;
    x.t = sample.m_DeltaX.t;
    x.q = sample.m_DeltaX.q;
    return x;
}

void SetMotionDeltaX(MotionSample& sample, const xform& x)
{
    sample.m_DeltaX.t = x.t;
    sample.m_DeltaX.q = x.q;
}

float4 GetMotionVelocity(const MotionSample& sample)
{
    if (sample.m_DeltaTime == 0.0f)
        return float4{};
    const float r = 1.0f / sample.m_DeltaTime;
    const float3& t = sample.m_DeltaX.t;
    return float4{t.x * r, t.y * r, t.z * r, t.w * r};
}

// For a unit quaternion the length n of x, y, z is the sine of the half angle; the result is the
// axis times the angle over the delta time. A 90° turn in 0.5 s gives n = 0.707, a quotient of 1,
// a half angle of π/4 and so π radians per second.
float4 GetMotionAngularVelocity(const MotionSample& sample)
{
    if (sample.m_DeltaTime == 0.0f)
        return float4{};
    const V q = Normalize(Load(sample.m_DeltaX.q));
    const float n = Length3(q);
    if (!(n > 0.0f))
        return float4{};
    // asin(n) = atan(n / sqrt(1 - n²)); at n = 1 the quotient is +inf, whose
    // arc tangent is π/2.
    const float rest = 1.0f - n * n;
    // Rounding can carry n slightly past 1; that case takes the large constant too, so no root of
    // a negative number is formed.
    const float quotient = rest > 0.0f ? n / math4::GetLane<0>(math4::CorrectlyRoundedSqrt(math4::Splat(rest))) : 3.4e38f;
    const float half = math4::GetLane<0>(math4::AtanApprox(math4::Splat(quotient)));
    return Store4(XYZ(q) * math4::Splat(2.0f * half / (n * sample.m_DeltaTime)));
}
} // namespace kinora
