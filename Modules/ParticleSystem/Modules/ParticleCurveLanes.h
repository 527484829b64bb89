#pragma once
// The curve forms of ParticleCurveForms.h evaluated for one particle from
// its own random value, and for four particles at once. Include only from
// .cpp files (it brings in the SIMD header).
#include "Modules/ParticleSystem/Modules/ParticleCurveForms.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Simd/Float4.h"

// A particle's value at its age: the form's random factor, where it takes
// one, is the particle's own for the use k.
template <ParticleCurveForm Form>
inline float EvaluateParticleCurveAt(const ParticleCurveValues& v, float agePercent, uint32_t seed, uint32_t k)
{
    const float r = ParticleCurveFormUsesRandom(Form) ? RandomFromSeed(seed, k) : 0.0f;
    return EvaluateParticleCurve<Form>(v, agePercent * 0.01f, r);
}

// Each lane picks its segment as EvaluateOptimizedParticleCurve does.
inline math4::float4 EvaluateOptimizedParticleCurve4(const OptimizedPolynomialCurve& curve, math4::float4 t)
{
    using namespace math4;
    const float4 second = GreaterEqual(Min(t, Splat(0.99999f)), Splat(curve.timeValue));
    const PolynomialSegment& s0 = curve.segments[0];
    const PolynomialSegment& s1 = curve.segments[1];
    const float4 a = Select(second, Splat(s1.a), Splat(s0.a));
    const float4 b = Select(second, Splat(s1.b), Splat(s0.b));
    const float4 c = Select(second, Splat(s1.c), Splat(s0.c));
    const float4 d = Select(second, Splat(s1.d), Splat(s0.d));
    const float4 u = t - Select(second, Splat(curve.timeValue), Zero());
    return ((a * u + b) * u + c) * u + d;
}

template <ParticleCurveForm Form>
inline math4::float4 EvaluateParticleCurve4(const ParticleCurveValues& v, math4::float4 t, math4::float4 r)
{
    using namespace math4;
    if constexpr (Form == ParticleCurveForm::Constant)
        return Splat(v.scalar);
    else if constexpr (Form == ParticleCurveForm::TwoConstants)
        return Splat(v.minScalar) + r * Splat(v.scalar - v.minScalar);
    else if constexpr (Form == ParticleCurveForm::OptimizedCurve)
        return EvaluateOptimizedParticleCurve4(*v.hi, t);
    else if constexpr (Form == ParticleCurveForm::TwoOptimizedCurves)
    {
        const float4 lo = EvaluateOptimizedParticleCurve4(*v.lo, t);
        return lo + r * (EvaluateOptimizedParticleCurve4(*v.hi, t) - lo);
    }
    else
    {
        // The keys one particle at a time.
        alignas(16) float times[4], factors[4], values[4];
        Store(times, t);
        Store(factors, r);
        for (int lane = 0; lane < 4; ++lane)
            values[lane] = EvaluateParticleCurve<ParticleCurveForm::General>(v, times[lane], factors[lane]);
        return Load(values);
    }
}
