#pragma once
// How the kernels of the force, limit-velocity, inherit-velocity and noise
// modules read a MinMaxCurve: one of five forms chosen once per call from
// the curve's state and optimized flag, then evaluated per particle with no
// further test of the settings. EvaluateParticleCurve is the one place that
// turns a form, a normalized age and a random factor into a value.
#include <algorithm>
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"

enum class ParticleCurveForm : uint8_t
{
    Constant,           // scalar
    TwoConstants,       // minScalar + r * (scalar - minScalar)
    TwoOptimizedCurves, // the two polynomial forms mixed by r
    OptimizedCurve,     // the max curve's polynomial form
    General,            // the keys themselves, times scalar
};

// The form of a curve in `state` whose curves (all of them, for several
// axes read together) have their polynomial forms when `optimized`.
ParticleCurveForm SelectParticleCurveForm(uint16_t state, bool optimized);

// What one curve gives the kernels of one call in a form.
struct ParticleCurveValues
{
    float scalar = 0.0f;
    float minScalar = 0.0f;
    const OptimizedPolynomialCurve* hi = nullptr;
    const OptimizedPolynomialCurve* lo = nullptr; // the min curve's in the two-curve state, else hi
    const AnimationCurve* hiCurve = nullptr;
    const AnimationCurve* loCurve = nullptr; // null unless the curve itself holds two curves
};

// The curves the form reads, taken from `curve` (created on first use).
ParticleCurveValues ReadParticleCurve(MinMaxCurve& curve, ParticleCurveForm form);

// The polynomial form at normalized time t: the second segment from its
// split time on (the choice made at t held just below 1), else the first.
inline float EvaluateOptimizedParticleCurve(const OptimizedPolynomialCurve& curve, float t)
{
    const bool second = std::min(t, 0.99999f) >= curve.timeValue;
    const PolynomialSegment& s = curve.segments[second ? 1 : 0];
    const float u = second ? t - curve.timeValue : t;
    return ((s.a * u + s.b) * u + s.c) * u + s.d;
}

template <ParticleCurveForm Form>
inline float EvaluateParticleCurve(const ParticleCurveValues& v, float t, float r)
{
    if constexpr (Form == ParticleCurveForm::Constant)
        return v.scalar;
    else if constexpr (Form == ParticleCurveForm::TwoConstants)
        return v.minScalar + r * (v.scalar - v.minScalar);
    else if constexpr (Form == ParticleCurveForm::OptimizedCurve)
        return EvaluateOptimizedParticleCurve(*v.hi, t);
    else if constexpr (Form == ParticleCurveForm::TwoOptimizedCurves)
    {
        const float lo = EvaluateOptimizedParticleCurve(*v.lo, t);
        return lo + r * (EvaluateOptimizedParticleCurve(*v.hi, t) - lo);
    }
    else
    {
        // One particle at a time through the curve's own segment cache.
        const float hi = v.hiCurve->Evaluate(t) * v.scalar;
        if (!v.loCurve)
            return hi;
        const float lo = v.loCurve->Evaluate(t) * v.scalar;
        return lo + r * (hi - lo);
    }
}

// Whether the form draws on a random factor at all.
constexpr bool ParticleCurveFormUsesRandom(ParticleCurveForm form)
{
    return form == ParticleCurveForm::TwoConstants || form == ParticleCurveForm::TwoOptimizedCurves || form == ParticleCurveForm::General;
}

// Runs body.template operator()<form>(): one instantiation per form, so the
// loops inside carry no test of it.
template <class Body>
void WithParticleCurveForm(ParticleCurveForm form, Body&& body)
{
    switch (form)
    {
    case ParticleCurveForm::Constant: body.template operator()<ParticleCurveForm::Constant>(); break;
    case ParticleCurveForm::TwoConstants: body.template operator()<ParticleCurveForm::TwoConstants>(); break;
    case ParticleCurveForm::TwoOptimizedCurves: body.template operator()<ParticleCurveForm::TwoOptimizedCurves>(); break;
    case ParticleCurveForm::OptimizedCurve: body.template operator()<ParticleCurveForm::OptimizedCurve>(); break;
    case ParticleCurveForm::General: body.template operator()<ParticleCurveForm::General>(); break;
    }
}

// Three axes read together take x's state; its polynomial rows need the
// optimized flags of all three.
ParticleCurveForm SelectParticleAxesForm(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z);

// Stored data may give y and z another state than x: they get the curves
// x's state reads, with flat keys at 1 so that such an axis still gives its
// own scalar. Called on the main thread after every write of the three, so
// that no update job finds a curve missing.
void EnsureParticleAxisCurves(const MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z);
