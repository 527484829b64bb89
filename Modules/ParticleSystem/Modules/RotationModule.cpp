/*
 * Turns particles by a curve over their normalized age, in two ways. Update adds the curve's value
 * to the angular velocity for a stepped simulation, while IntegrateRotation adds the whole turn
 * since birth straight to the rotation. The second path prepares an IntegratedCurveLanes for each
 * axis, then evaluates it for groups of up to four particles. Both paths use the same random seed
 * and direction threshold, so that a particle keeps its curve mix and turning direction whichever
 * path is taken.
 */
#include "Modules/ParticleSystem/Modules/RotationModule.h"
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/PolynomialCurve.h"

using namespace math4;

namespace
{
// Shared by Update and IntegrateRotation; changing it in one place alone would give a particle a
// different curve mix on each path.
constexpr uint32_t kRotationRandomSeed = 1793934638u;
constexpr float kQuarterTurnPerSecond = 0.7853982f;
// Steps of the numeric integral of a curve the piecewise form cannot hold.
constexpr int kRotationIntegralSteps = 64;

// The integral of one curve over normalized age from 0 to t, prepared once
// for its loop: t times the constants, the integrated optimized forms, or the
// integrated piecewise forms of curves without an optimized form.
template <CurveEvaluator L>
struct IntegratedCurveLanes
{
    // Keeps a reference to the curve, which must outlive this object. The forms are integrated
    // here once, because EvaluateIntegrated expects them already integrated.
    explicit IntegratedCurveLanes(const MinMaxCurve& inCurve) : curve(inCurve)
    {
        if constexpr (L == kCurveOptimized || L == kCurveOptimizedTwoCurves)
        {
            maxForm = curve.FindMaxCurve()->polynomial;
            maxForm.Integrate();
            // With a single curve both forms are equal, so the mix in Evaluate gives the same
            // result for any r.
            minForm = maxForm;
            if constexpr (L == kCurveOptimizedTwoCurves)
            {
                minForm = curve.FindMinCurve()->polynomial;
                minForm.Integrate();
            }
        }
        else if constexpr (L == kCurveGeneral)
        {
            const bool twoCurves = curve.GetState() == kMinMaxCurveTwoCurves;
            curves = curve.GetState() == kMinMaxCurveCurve || twoCurves;
            const ParticleCurve* maxCurve = curve.FindMaxCurve();
            const ParticleCurve* minCurve = twoCurves ? curve.FindMinCurve() : maxCurve;
            // Stays false for the scalar modes and when a curve is not found; Evaluate then falls
            // back to the scalar.
            curves = curves && maxCurve && minCurve;
            if (curves)
            {
                // Both curves must fit the piecewise form. If either fails, piecewise is false,
                // neither form is read and the integral is taken numerically.
                piecewise = maxPiecewise.BuildCurve(maxCurve->curve, curve.GetScalar()) &&
                            minPiecewise.BuildCurve(minCurve->curve, curve.GetScalar());
                maxPiecewise.Integrate();
                minPiecewise.Integrate();
            }
        }
    }

    // Takes normalized ages t and random mixes r, and returns integrals still in units of
    // normalized age; the caller multiplies by the lifetime to get radians.
    float4 Evaluate(float4 t, float4 r) const
    {
        if constexpr (L == kCurveConstant)
            return t * Splat(curve.GetScalar());
        else if constexpr (L == kCurveTwoConstants)
            return t * (Splat(curve.GetMinScalar()) + r * Splat(curve.GetScalar() - curve.GetMinScalar()));
        else if constexpr (L == kCurveOptimized || L == kCurveOptimizedTwoCurves)
        {
            // The polynomial forms take one time at a time, so the lanes are spilled to arrays and
            // loaded back.
            float times[4], hi[4], lo[4];
            Store(times, t);
            for (int lane = 0; lane < 4; ++lane)
            {
                hi[lane] = maxForm.EvaluateIntegrated(times[lane]);
                lo[lane] = minForm.EvaluateIntegrated(times[lane]);
            }
            return Load(lo) + r * (Load(hi) - Load(lo));
        }
        else
        {
            // Another mode than a curve mode holds its scalar.
            if (!curves)
                return t * Splat(curve.GetScalar());
            float times[4], hi[4], lo[4];
            Store(times, t);
            if (piecewise)
            {
                maxPiecewise.EvaluateIntegrated(times, hi);
                minPiecewise.EvaluateIntegrated(times, lo);
            }
            else
            {
                NumericIntegrals(times, hi, lo);
            }
            // Mixing the two integrals equals integrating the mixed curve, since r stays fixed
            // over a particle's life.
            return Load(lo) + r * (Load(hi) - Load(lo));
        }
    }

    // The trapezoid rule over the curves themselves (their random mix taken
    // apart: r 1 gives the max curve, r 0 the min curve).
    void NumericIntegrals(const float times[4], float hi[4], float lo[4]) const
    {
        MinMaxCurve& evaluated = const_cast<MinMaxCurve&>(curve);
        for (int lane = 0; lane < 4; ++lane)
        {
            // Holds the time to 0 to 1; a value that is not a number becomes 0. At 0 the step is 0
            // too, and so is the integral.
            const float t = times[lane] > 0.0f ? (times[lane] < 1.0f ? times[lane] : 1.0f) : 0.0f;
            const float step = t / kRotationIntegralSteps;
            float sumHi = 0.0f, sumLo = 0.0f;
            for (int s = 0; s <= kRotationIntegralSteps; ++s)
            {
                // The 65 samples bound 64 intervals, and the two ends count half. A curve constant
                // at 2 with t 0.5 sums to 128, which times the step 0.0078125 gives 1, the exact 2
                // * 0.5.
                const float weight = s == 0 || s == kRotationIntegralSteps ? 0.5f : 1.0f;
                sumHi += weight * evaluated.Evaluate(step * s, 1.0f);
                sumLo += weight * evaluated.Evaluate(step * s, 0.0f);
            }
            hi[lane] = sumHi * step;
            lo[lane] = sumLo * step;
        }
    }

    const MinMaxCurve& curve;
    OptimizedPolynomialCurve maxForm{};
    OptimizedPolynomialCurve minForm{};
    PolynomialCurve maxPiecewise{};
    PolynomialCurve minPiecewise{};
    bool curves = false;
    bool piecewise = false;
};
} // namespace

RotationModule::RotationModule(MemLabelId label) : ParticleSystemModule(false), m_X(label), m_Y(label), m_Curve(label), m_SeparateAxes(false)
{
    Reset();
}

void RotationModule::Reset()
{
    SetEnabled(false);
    m_SeparateAxes = false;
    m_X.Reset(kMinMaxCurveScalar, 0.0f);
    m_Y.Reset(kMinMaxCurveScalar, 0.0f);
    m_Curve.Reset(kMinMaxCurveScalar, kQuarterTurnPerSecond);
}

void RotationModule::Update(ParticleSystemParticles& p, size_t begin, size_t end, float directionThreshold) const
{
    // Also covers an empty or reversed range, so the loop below has at least one particle.
    if (!p.usesRotationalSpeed || begin >= end)
        return;
    const MinMaxCurve* const curves[3] = {&m_X, &m_Y, &m_Curve};
    float* const speed[3] = {p.rotationalSpeed[0].data(), p.rotationalSpeed[1].data(), p.rotationalSpeed[2].data()};
    // All three conditions are needed for x and y: the setting, 3D rotation in use and the
    // channels present. Otherwise z alone gains the turn.
    const int firstAxis = m_SeparateAxes && p.uses3DRotation && p.hasRotationalSpeedXY ? 0 : 2;
    AddParticleTurns(curves, firstAxis, p.randomSeed.data(), kRotationRandomSeed, directionThreshold, begin, end,
                     [&p](size_t i, size_t n) { return ParticleAgeLanes(p, i, n); }, speed);
}

// Adds to the stored rotation instead of replacing it, so it expects the rotation at birth; a
// second call on the same particles would add the turn again.
void RotationModule::IntegrateRotation(ParticleSystemParticles& p, float directionThreshold) const
{
    // A count below zero becomes 0 here; cast directly it would be a huge size.
    const size_t count = p.count > 0 ? static_cast<size_t>(p.count) : 0;
    const MinMaxCurve* const curves[3] = {&m_X, &m_Y, &m_Curve};
    const uint32_t* seeds = p.randomSeed.data();
    // Checks the rotation's own x and y channels, as this path writes no angular velocity.
    for (int a = m_SeparateAxes && p.uses3DRotation && p.hasRotationXY ? 0 : 2; a < 3; ++a)
    {
        const MinMaxCurve& curve = *curves[a];
        float* rotation = p.rotation[a].data();
        // The curve kind is chosen once for each axis, which keeps that choice and the preparation
        // of the integral out of the particle loop.
        WithCurveEvaluator(SelectCurveEvaluator(curve), [&]<CurveEvaluator L>() {
            const IntegratedCurveLanes<L> integral(curve);
            ForEachParticleGroupOfFour(0, count, [&](size_t i, size_t n) {
                const float4 r = CurveEvaluatorDrawsRandom(L) ? ParticleRandomLanes(seeds, i, n, kRotationRandomSeed) : Zero();
                // The last group may hold fewer than four particles. Its unused lanes keep
                // lifetime 0, and no inverse lifetime is read past the count.
                float lifetimes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                for (size_t lane = 0; lane < n; ++lane)
                    lifetimes[lane] = 1.0f / p.invStartLifetime[i + lane];
                const float4 lifetime = Load(lifetimes);
                // The lifetime turns normalized age back into seconds: at 0.5 radians per second,
                // lifetime 4 and age 0.5, the integral is 0.25 and the turn 1 radian, the same as
                // 2 seconds at that speed.
                const float4 turn = lifetime * integral.Evaluate(ParticleAgeLanes(p, i, n), r) * ParticleTurnSigns(seeds, i, n, directionThreshold);
                StoreParticleLanes(rotation, i, n, LoadParticleLanes(rotation, i, n) + turn);
            });
        });
    }
}
