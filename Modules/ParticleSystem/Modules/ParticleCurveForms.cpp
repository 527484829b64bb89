#include "Modules/ParticleSystem/Modules/ParticleCurveForms.h"

ParticleCurveForm SelectParticleCurveForm(uint16_t state, bool optimized)
{
    switch (state)
    {
    case kMinMaxCurveTwoScalars: return ParticleCurveForm::TwoConstants;
    case kMinMaxCurveCurve: return optimized ? ParticleCurveForm::OptimizedCurve : ParticleCurveForm::General;
    case kMinMaxCurveTwoCurves: return optimized ? ParticleCurveForm::TwoOptimizedCurves : ParticleCurveForm::General;
    default: return ParticleCurveForm::Constant; // as MinMaxCurve::Evaluate reads a state it does not know
    }
}

ParticleCurveValues ReadParticleCurve(MinMaxCurve& curve, ParticleCurveForm form)
{
    ParticleCurveValues v;
    v.scalar = curve.GetScalar();
    v.minScalar = curve.GetMinScalar();
    const bool twoCurves = curve.GetState() == kMinMaxCurveTwoCurves;
    switch (form)
    {
    case ParticleCurveForm::OptimizedCurve:
    case ParticleCurveForm::TwoOptimizedCurves:
        v.hi = &curve.GetMaxCurve().polynomial;
        v.lo = twoCurves ? &curve.GetMinCurve().polynomial : v.hi;
        break;
    case ParticleCurveForm::General:
        v.hiCurve = &curve.GetMaxCurve().curve;
        v.loCurve = twoCurves ? &curve.GetMinCurve().curve : nullptr;
        break;
    default: break;
    }
    return v;
}

ParticleCurveForm SelectParticleAxesForm(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return SelectParticleCurveForm(x.GetState(), x.IsOptimized() && y.IsOptimized() && z.IsOptimized());
}

void EnsureParticleAxisCurves(const MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    if (x.GetState() != kMinMaxCurveCurve && x.GetState() != kMinMaxCurveTwoCurves)
        return;
    // An axis in a curve state holds its own curves; the others read only
    // their max curve (their min factor is their max), so that one is made.
    for (MinMaxCurve* axis : {&y, &z})
        if (!axis->HasMaxCurve())
            SetFlatCurveKeys(axis->GetMaxCurve().curve, 1.0f);
}
