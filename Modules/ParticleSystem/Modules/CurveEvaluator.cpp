#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include <algorithm>

using namespace math4;

namespace
{
constexpr uint32_t kSeedStep = 1812433253u;
// kSeedStep^3 and kSeedStep^2 + kSeedStep + 1, modulo 2^32.
constexpr uint32_t kFirstWordFactor = 1790253981u;
constexpr uint32_t kFirstWordTerm = 1900727103u;

bool IsCurveMode(uint16_t state)
{
    return state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves;
}

// One xorshift128 output from the words x (before the step) and w.
uint4 StepOutput(uint4 x, uint4 w)
{
    const uint4 k = x ^ ShiftLeft<11>(x);
    return w ^ ShiftRight<19>(w) ^ k ^ ShiftRight<8>(k);
}

float EvaluateCurveObject(const ParticleCurve* curve, float t, AnimationCurve::Cache* cache, float scalar)
{
    return curve ? curve->curve.Evaluate(t, cache) * scalar : scalar;
}
} // namespace

CurveEvaluator SelectCurveEvaluator(const MinMaxCurve& curve)
{
    const uint16_t state = curve.GetState();
    if (state == kMinMaxCurveScalar)
        return kCurveConstant;
    if (state == kMinMaxCurveTwoScalars)
        return kCurveTwoConstants;
    if (!curve.IsOptimized() || !IsCurveMode(state))
        return kCurveGeneral;
    return state == kMinMaxCurveTwoCurves ? kCurveOptimizedTwoCurves : kCurveOptimized;
}

CurveEvaluator SelectGroupEvaluator(const MinMaxCurve& first, const MinMaxCurve& second, const MinMaxCurve& third)
{
    const uint16_t state = first.GetState();
    const bool allOptimized = first.IsOptimized() && second.IsOptimized() && third.IsOptimized();
    if (state == kMinMaxCurveScalar)
        return kCurveConstant;
    if (state == kMinMaxCurveTwoScalars)
        return kCurveTwoConstants;
    if (state == kMinMaxCurveTwoCurves && allOptimized)
        return kCurveOptimizedTwoCurves;
    if (allOptimized && IsCurveMode(state))
        return kCurveOptimized;
    return kCurveGeneral;
}

CurveEvaluator SelectMemberEvaluator(CurveEvaluator group, const MinMaxCurve& member)
{
    const uint16_t state = member.GetState();
    bool holds = true;
    switch (group)
    {
    case kCurveConstant:
    case kCurveTwoConstants: break;
    case kCurveOptimized: holds = member.IsOptimized() && IsCurveMode(state) && member.HasMaxCurve(); break;
    case kCurveOptimizedTwoCurves:
        holds = member.IsOptimized() && state == kMinMaxCurveTwoCurves && member.HasMaxCurve() && member.HasMinCurve();
        break;
    case kCurveGeneral: holds = IsCurveMode(state); break;
    }
    return holds ? group : SelectCurveEvaluator(member);
}

ParticleRandomStream::ParticleRandomStream(uint4 seeds, uint32_t offset)
{
    const uint4 step = SplatU32(kSeedStep);
    const uint4 one = SplatU32(1u);
    x = seeds + SplatU32(offset);
    y = x * step + one;
    z = y * step + one;
    w = z * step + one;
}

float4 ParticleRandomStream::Next()
{
    const uint4 output = StepOutput(x, w);
    x = y;
    y = z;
    z = w;
    w = output;
    return ParticleRandomToFloat4(output);
}

float4 ParticleRandomStream::First(uint4 seeds, uint32_t offset)
{
    const uint4 s = seeds + SplatU32(offset);
    return ParticleRandomToFloat4(StepOutput(s, s * SplatU32(kFirstWordFactor) + SplatU32(kFirstWordTerm)));
}

float4 ParticleRandomStream::Value(uint4 seeds, uint32_t offset, int k)
{
    if (k == 0)
        return First(seeds, offset);
    ParticleRandomStream stream(seeds, offset);
    float4 value = stream.Next();
    for (int i = 0; i < k; ++i)
        value = stream.Next();
    return value;
}

void ReserveParticleGroups(ParticleSystemParticles& particles, size_t first, size_t end)
{
    if (first >= end)
        return;
    const size_t groups = (end - first + 3) / 4;
    const size_t needed = first + groups * 4;
    if (particles.GetCapacity() < needed)
        particles.Reserve((needed + 31) & ~size_t(31));
}

OptimizedCurveLanes::OptimizedCurveLanes(const OptimizedPolynomialCurve& form)
    : a0(Splat(form.segments[0].a)), b0(Splat(form.segments[0].b)), c0(Splat(form.segments[0].c)), d0(Splat(form.segments[0].d)),
      a1(Splat(form.segments[1].a)), b1(Splat(form.segments[1].b)), c1(Splat(form.segments[1].c)), d1(Splat(form.segments[1].d)),
      split(Splat(form.timeValue))
{
}

float4 EvaluateGeneralCurve(const MinMaxCurve& curve, float4 t, float4 r, MinMaxCurveCache* cache)
{
    const float scalar = curve.GetScalar();
    const ParticleCurve* maxCurve = curve.FindMaxCurve();
    const ParticleCurve* minCurve = curve.FindMinCurve();
    AnimationCurve::Cache* maxCache = cache ? &cache->maxCurve : nullptr;
    AnimationCurve::Cache* minCache = cache ? &cache->minCurve : nullptr;
    float time[4];
    float hi[4];
    Store(time, t);
    for (int lane = 0; lane < 4; ++lane)
        hi[lane] = EvaluateCurveObject(maxCurve, time[lane], maxCache, scalar);
    if (curve.GetState() != kMinMaxCurveTwoCurves)
        return Load(hi);
    float lo[4];
    for (int lane = 0; lane < 4; ++lane)
        lo[lane] = EvaluateCurveObject(minCurve, time[lane], minCache, scalar);
    const float4 low = Load(lo);
    return low + (Load(hi) - low) * r;
}

float4 EvaluateCurve4(const MinMaxCurve& curve, CurveEvaluator evaluator, float4 t, float4 r, MinMaxCurveCache* cache)
{
    return WithCurveEvaluator(SelectMemberEvaluator(evaluator, curve),
                              [&]<CurveEvaluator E>() { return PreparedCurve<E>(curve, cache).Evaluate(t, r); });
}
