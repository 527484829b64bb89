#pragma once
// The curve values of the size, rotation and start-value kernels, four
// particles at a time. A curve is taken by one of five loops, chosen once per
// call from its mode and whether its optimized forms are built, so that the
// loops test no setting per particle: a constant, two constants mixed by the
// particle's random value, the optimized form of the max curve, the optimized
// forms of both curves mixed by it, and the general evaluation of the curves
// themselves (MinMaxCurve::Evaluate, one particle at a time) for curves that
// have no optimized form.
//
// Also the walk over a particle range in groups of four: a range may start
// anywhere and its last group may be short; a short group's missing lanes
// are read as copies of nothing (zero) and never written.
// Include only from .cpp files (it brings in the SIMD header).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Vector3.h"

enum class ModuleCurveLoop : uint8_t
{
    kConstant,
    kTwoConstants,
    kOptimized,
    kOptimizedTwoCurves,
    kGeneral,
};

ModuleCurveLoop SelectModuleCurveLoop(const MinMaxCurve& curve);

// Whether the loop reads the particles' random values.
constexpr bool ModuleCurveLoopIsRandom(ModuleCurveLoop loop)
{
    return loop == ModuleCurveLoop::kTwoConstants || loop == ModuleCurveLoop::kOptimizedTwoCurves || loop == ModuleCurveLoop::kGeneral;
}

// Calls fn.template operator()<L>() for the loop chosen at run time.
template <class Fn>
decltype(auto) WithModuleCurveLoop(ModuleCurveLoop loop, Fn&& fn)
{
    switch (loop)
    {
    case ModuleCurveLoop::kConstant: return fn.template operator()<ModuleCurveLoop::kConstant>();
    case ModuleCurveLoop::kTwoConstants: return fn.template operator()<ModuleCurveLoop::kTwoConstants>();
    case ModuleCurveLoop::kOptimized: return fn.template operator()<ModuleCurveLoop::kOptimized>();
    case ModuleCurveLoop::kOptimizedTwoCurves: return fn.template operator()<ModuleCurveLoop::kOptimizedTwoCurves>();
    default: return fn.template operator()<ModuleCurveLoop::kGeneral>();
    }
}

// One optimized form in lanes. Its segment is chosen by min(t, 0.99999), so
// a curve whose split is 1 keeps its first segment at t = 1; the second
// segment is taken at t - split, the first at t.
struct OptimizedFormLanes
{
    OptimizedFormLanes() = default;
    explicit OptimizedFormLanes(const OptimizedPolynomialCurve& form);
    math4::float4 Evaluate(math4::float4 t) const
    {
        using namespace math4;
        const float4 late = GreaterEqual(Min(t, Splat(0.99999f)), split);
        const float4 u = t - split;
        const float4 second = ((a1 * u + b1) * u + c1) * u + d1;
        const float4 first = ((a0 * t + b0) * t + c0) * t + d0;
        return Select(late, second, first);
    }
    math4::float4 a0, b0, c0, d0, a1, b1, c1, d1, split;
};

// The general loop's value of four lanes: the landed curve evaluation, lane by
// lane. It refreshes the curves' own segment caches, which only the job of
// the system that owns the curve touches.
math4::float4 EvaluateGeneralModuleCurve(const MinMaxCurve& curve, math4::float4 t, math4::float4 r);

// A curve prepared for one loop before the loop runs.
template <ModuleCurveLoop L>
struct ModuleCurveLanes
{
    explicit ModuleCurveLanes(const MinMaxCurve& inCurve)
        : curve(&inCurve), scalar(math4::Splat(inCurve.GetScalar())), minScalar(math4::Splat(inCurve.GetMinScalar()))
    {
        if constexpr (L == ModuleCurveLoop::kOptimized || L == ModuleCurveLoop::kOptimizedTwoCurves)
            maxForm = OptimizedFormLanes(inCurve.FindMaxCurve()->polynomial);
        if constexpr (L == ModuleCurveLoop::kOptimizedTwoCurves)
            minForm = OptimizedFormLanes(inCurve.FindMinCurve()->polynomial);
    }

    math4::float4 Evaluate(math4::float4 t, math4::float4 r) const
    {
        using namespace math4;
        if constexpr (L == ModuleCurveLoop::kConstant)
            return scalar;
        else if constexpr (L == ModuleCurveLoop::kTwoConstants)
            return minScalar + r * (scalar - minScalar);
        else if constexpr (L == ModuleCurveLoop::kOptimized)
            return maxForm.Evaluate(t);
        else if constexpr (L == ModuleCurveLoop::kOptimizedTwoCurves)
        {
            const float4 lo = minForm.Evaluate(t);
            return lo + r * (maxForm.Evaluate(t) - lo);
        }
        else
            return EvaluateGeneralModuleCurve(*curve, t, r);
    }

    const MinMaxCurve* curve;
    math4::float4 scalar;
    math4::float4 minScalar;
    OptimizedFormLanes maxForm;
    OptimizedFormLanes minForm;
};

// Any curve by its own loop, for code outside the hot loops.
math4::float4 EvaluateModuleCurve4(const MinMaxCurve& curve, math4::float4 t, math4::float4 r);
float EvaluateModuleCurve(const MinMaxCurve& curve, float t, float r);

// ---------------------------------------------------------------------------
// Lanes of one group of n (1 to 4) particles from index i.
inline math4::float4 LoadParticleLanes(const float* values, size_t i, size_t n)
{
    if (n == 4)
        return math4::Load(values + i);
    float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(lanes, values + i, n * sizeof(float));
    return math4::Load(lanes);
}

inline void StoreParticleLanes(float* values, size_t i, size_t n, math4::float4 lanes)
{
    if (n == 4)
    {
        math4::Store(values + i, lanes);
        return;
    }
    float out[4];
    math4::Store(out, lanes);
    std::memcpy(values + i, out, n * sizeof(float));
}

// The particles' random values for use k (RandomFromSeed), 0 in missing lanes.
inline math4::float4 ParticleRandomLanes(const uint32_t* seeds, size_t i, size_t n, uint32_t k)
{
    float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t lane = 0; lane < n; ++lane)
        r[lane] = RandomFromSeed(seeds[i + lane], k);
    return math4::Load(r);
}

// Normalized age: agePercent * 0.01.
inline math4::float4 ParticleAgeLanes(const ParticleSystemParticles& p, size_t i, size_t n)
{
    return LoadParticleLanes(p.agePercent.data(), i, n) * math4::Splat(0.01f);
}

// |velocity + animatedVelocity|, an exact square root.
math4::float4 ParticleSpeedLanes(const ParticleSystemParticles& p, size_t i, size_t n);

// The curve time of a speed mapped by (scale, offset): clamped to [0, 1], a
// value that is not a number giving 0.
inline math4::float4 MappedSpeedLanes(math4::float4 speed, float scale, float offset)
{
    using namespace math4;
    const float4 x = speed * Splat(scale) + Splat(offset);
    // Max(x, 0) takes 0 for a lane that is not a number.
    return Min(Max(x, Zero()), Splat(1.0f));
}

// group(i, n) for each group of four in [begin, end).
template <class Group>
void ForEachParticleGroupOfFour(size_t begin, size_t end, Group&& group)
{
    for (size_t i = begin; i < end; i += 4)
        group(i, std::min<size_t>(4, end - i));
}

// One curve's loop L over [begin, end): per group the curve's value at
// time(i, n) with the random lanes of use k (drawn only when L reads them),
// handed to apply(i, n, value).
template <ModuleCurveLoop L, class Time, class Apply>
void RunModuleCurveLoop(const MinMaxCurve& curve, const uint32_t* seeds, uint32_t k, size_t begin, size_t end, Time&& time, Apply&& apply)
{
    const ModuleCurveLanes<L> lanes(curve);
    ForEachParticleGroupOfFour(begin, end, [&](size_t i, size_t n) {
        math4::float4 r = math4::Zero();
        if constexpr (ModuleCurveLoopIsRandom(L))
            r = ParticleRandomLanes(seeds, i, n, k);
        apply(i, n, lanes.Evaluate(time(i, n), r));
    });
}

// The same with the loop chosen from the curve, once for the call.
template <class Time, class Apply>
void RunModuleCurve(const MinMaxCurve& curve, const uint32_t* seeds, uint32_t k, size_t begin, size_t end, Time&& time, Apply&& apply)
{
    WithModuleCurveLoop(SelectModuleCurveLoop(curve),
                        [&]<ModuleCurveLoop L>() { RunModuleCurveLoop<L>(curve, seeds, k, begin, end, time, apply); });
}

// Sizes of [begin, end): destination[a] = source[a] * max(0, f) for the
// first axisCount axes. Without separate axes one factor of curves[0] scales
// them all; with them axis a takes curves[a]. All axes of a particle share
// its random value of use k.
template <class Time>
void ScaleParticleAxes(const MinMaxCurve* const curves[3], bool separateAxes, int axisCount, const uint32_t* seeds, uint32_t k,
                       size_t begin, size_t end, Time&& time, float* const source[3], float* const destination[3])
{
    using namespace math4;
    if (!separateAxes)
    {
        RunModuleCurve(*curves[0], seeds, k, begin, end, time, [&](size_t i, size_t n, float4 f) {
            // Max takes 0 for a factor that is not a number.
            const float4 factor = Max(f, Zero());
            for (int a = 0; a < axisCount; ++a)
                StoreParticleLanes(destination[a], i, n, LoadParticleLanes(source[a], i, n) * factor);
        });
        return;
    }
    for (int a = 0; a < axisCount; ++a)
        RunModuleCurve(*curves[a], seeds, k, begin, end, time, [&](size_t i, size_t n, float4 f) {
            StoreParticleLanes(destination[a], i, n, LoadParticleLanes(source[a], i, n) * Max(f, Zero()));
        });
}

// One particle's size at curve time t with random value r, as
// ScaleParticleAxes scales it: x alone unless allAxes.
void ScaleSingleParticleAxes(const MinMaxCurve* const curves[3], bool separateAxes, bool allAxes, float t, float r, Vector3f& size);

// The random use that decides a particle's turning sense: the same for its
// start rotation and both rotation modules, so they agree.
constexpr uint32_t kParticleTurnSeed = 0xFF2BB1A4u;

// +1 for particles whose turning draw is above the threshold, -1 for the others.
inline math4::float4 ParticleTurnSigns(const uint32_t* seeds, size_t i, size_t n, float threshold)
{
    using namespace math4;
    return Select(Less(Splat(threshold), ParticleRandomLanes(seeds, i, n, kParticleTurnSeed)), Splat(1.0f), Splat(-1.0f));
}

// Angular velocities of [begin, end): speed[a] += sign * f with curves[a],
// for the axes from firstAxis (0, or 2 for z alone) to z; the curves' random
// use is k.
template <class Time>
void AddParticleTurns(const MinMaxCurve* const curves[3], int firstAxis, const uint32_t* seeds, uint32_t k, float threshold, size_t begin,
                      size_t end, Time&& time, float* const speed[3])
{
    for (int a = firstAxis; a < 3; ++a)
        RunModuleCurve(*curves[a], seeds, k, begin, end, time, [&](size_t i, size_t n, math4::float4 f) {
            StoreParticleLanes(speed[a], i, n, LoadParticleLanes(speed[a], i, n) + ParticleTurnSigns(seeds, i, n, threshold) * f);
        });
}
