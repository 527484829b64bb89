#pragma once
// The walk of the size and rotation kernels over a particle range in groups
// of four, and the drivers that evaluate one curve per group by one of the
// five curve evaluators (chosen once per call, CurveEvaluator.h). A range may
// start anywhere and its last group may be short (the emission's partial
// steps run one particle at a time): a short group's missing lanes are read
// as zero and never written, so no array is read or written past the range.
// Include only from .cpp files (it brings in the SIMD header).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Vector3.h"

// One curve's value at one time for one random value, by its own evaluator.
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

// The particles' seeds, 0 in missing lanes: for the random streams of a
// group of curves (PreparedCurveGroup).
inline math4::uint4 LoadParticleSeedLanes(const uint32_t* seeds, size_t i, size_t n)
{
    if (n == 4)
        return math4::LoadU32(seeds + i);
    uint32_t lanes[4] = {0u, 0u, 0u, 0u};
    std::memcpy(lanes, seeds + i, n * sizeof(uint32_t));
    return math4::LoadU32(lanes);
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

// One curve by evaluator E over [begin, end): per group the curve's value at
// time(i, n) with the random lanes of use k (drawn only when E reads them),
// handed to apply(i, n, value).
template <CurveEvaluator E, class Time, class Apply>
void RunModuleCurveLoop(const MinMaxCurve& curve, const uint32_t* seeds, uint32_t k, size_t begin, size_t end, Time&& time, Apply&& apply)
{
    const PreparedCurve<E> prepared(curve, nullptr);
    ForEachParticleGroupOfFour(begin, end, [&](size_t i, size_t n) {
        math4::float4 r = math4::Zero();
        if constexpr (CurveEvaluatorDrawsRandom(E))
            r = ParticleRandomLanes(seeds, i, n, k);
        apply(i, n, prepared.Evaluate(time(i, n), r));
    });
}

// The same with the curve's own evaluator, chosen once for the call.
template <class Time, class Apply>
void RunModuleCurve(const MinMaxCurve& curve, const uint32_t* seeds, uint32_t k, size_t begin, size_t end, Time&& time, Apply&& apply)
{
    WithCurveEvaluator(SelectCurveEvaluator(curve),
                       [&]<CurveEvaluator E>() { RunModuleCurveLoop<E>(curve, seeds, k, begin, end, time, apply); });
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
