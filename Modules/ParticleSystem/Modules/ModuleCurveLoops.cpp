#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include <cmath>

using namespace math4;

ModuleCurveLoop SelectModuleCurveLoop(const MinMaxCurve& curve)
{
    switch (curve.GetState())
    {
    case kMinMaxCurveScalar: return ModuleCurveLoop::kConstant;
    case kMinMaxCurveTwoScalars: return ModuleCurveLoop::kTwoConstants;
    case kMinMaxCurveCurve:
        return curve.IsOptimized() && curve.FindMaxCurve() ? ModuleCurveLoop::kOptimized : ModuleCurveLoop::kGeneral;
    case kMinMaxCurveTwoCurves:
        return curve.IsOptimized() && curve.FindMaxCurve() && curve.FindMinCurve() ? ModuleCurveLoop::kOptimizedTwoCurves
                                                                                   : ModuleCurveLoop::kGeneral;
    default: return ModuleCurveLoop::kGeneral;
    }
}

OptimizedFormLanes::OptimizedFormLanes(const OptimizedPolynomialCurve& form)
    : a0(Splat(form.segments[0].a)), b0(Splat(form.segments[0].b)), c0(Splat(form.segments[0].c)), d0(Splat(form.segments[0].d)),
      a1(Splat(form.segments[1].a)), b1(Splat(form.segments[1].b)), c1(Splat(form.segments[1].c)), d1(Splat(form.segments[1].d)),
      split(Splat(form.timeValue))
{
}

float4 EvaluateGeneralModuleCurve(const MinMaxCurve& curve, float4 t, float4 r)
{
    float times[4];
    float randoms[4];
    float out[4];
    Store(times, t);
    Store(randoms, r);
    // The evaluation writes only the curves' segment caches.
    MinMaxCurve& evaluated = const_cast<MinMaxCurve&>(curve);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = evaluated.Evaluate(times[lane], randoms[lane]);
    return Load(out);
}

float4 EvaluateModuleCurve4(const MinMaxCurve& curve, float4 t, float4 r)
{
    return WithModuleCurveLoop(SelectModuleCurveLoop(curve),
                               [&]<ModuleCurveLoop L>() { return ModuleCurveLanes<L>(curve).Evaluate(t, r); });
}

float EvaluateModuleCurve(const MinMaxCurve& curve, float t, float r)
{
    return GetLane<0>(EvaluateModuleCurve4(curve, Splat(t), Splat(r)));
}

float4 ParticleSpeedLanes(const ParticleSystemParticles& p, size_t i, size_t n)
{
    float speed[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t lane = 0; lane < n; ++lane)
    {
        const size_t k = i + lane;
        const float x = p.velocity[0][k] + p.animatedVelocity[0][k];
        const float y = p.velocity[1][k] + p.animatedVelocity[1][k];
        const float z = p.velocity[2][k] + p.animatedVelocity[2][k];
        speed[lane] = std::sqrt(x * x + y * y + z * z);
    }
    return Load(speed);
}

void ScaleSingleParticleAxes(const MinMaxCurve* const curves[3], bool separateAxes, bool allAxes, float t, float r, Vector3f& size)
{
    for (int a = 0; a < (allAxes ? 3 : 1); ++a)
    {
        const float f = EvaluateModuleCurve(*curves[separateAxes ? a : 0], t, r);
        (&size.x)[a] *= f > 0.0f ? f : 0.0f;
    }
}
