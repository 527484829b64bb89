#include "Modules/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Modules/ParticleSystem/Modules/ParticleCurveLanes.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

namespace
{
constexpr uint32_t kInheritRandomSeed = 3401255u;

// animatedVelocity += source * share; the source is the emitter's current
// velocity or each particle's stored birth velocity.
template <ParticleCurveForm Form, bool Stored>
void AddInheritedVelocity(const ParticleCurveValues& share, const Vector3f& current, ParticleSystemParticles& p, size_t begin, size_t end)
{
    float* __restrict a[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    if constexpr (Form == ParticleCurveForm::Constant && !Stored)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            const float add = (&current.x)[axis] * share.scalar;
            for (size_t i = begin; i < end; ++i)
                a[axis][i] += add;
        }
        return;
    }
    const float* __restrict age = p.agePercent.data();
    const uint32_t* __restrict seed = p.randomSeed.data();
    for (size_t i = begin; i < end; ++i)
    {
        const float m = EvaluateParticleCurveAt<Form>(share, age[i], seed[i], kInheritRandomSeed);
        for (int axis = 0; axis < 3; ++axis)
            a[axis][i] += (Stored ? p.emitterVelocity[axis][i] : (&current.x)[axis]) * m;
    }
}
} // namespace

InheritVelocityModule::InheritVelocityModule(MemLabelId label) : ParticleSystemModule(false), m_Curve(label)
{
    m_Curve.Reset(kMinMaxCurveScalar, 1.0f);
    Reset();
}

void InheritVelocityModule::Reset()
{
    SetEnabled(false);
    m_Mode = kInheritVelocityInitial;
    m_Curve.Reset(kMinMaxCurveScalar, 0.0f);
}

void InheritVelocityModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                   ParticleSystemParticles& particles, size_t begin, size_t end)
{
    // A custom space is one the emitter moves in, as the world is: the
    // birth handling gives its particles the emitter velocity too.
    if (settings.moveWithTransform == kParticleSimulationLocal || begin >= end)
        return;
    const uint16_t curveState = m_Curve.GetState();
    const bool constantShare = curveState == kMinMaxCurveScalar || curveState == kMinMaxCurveTwoScalars;
    if (m_Mode == kInheritVelocityInitial && (constantShare || !particles.usesEmitterVelocity))
        return; // given at birth
    const ParticleCurveForm form = SelectParticleCurveForm(curveState, m_Curve.IsOptimized());
    const ParticleCurveValues share = ReadParticleCurve(m_Curve, form);
    const bool stored = m_Mode == kInheritVelocityInitial;
    WithParticleCurveForm(form, [&]<ParticleCurveForm Form>() {
        if (stored)
            AddInheritedVelocity<Form, true>(share, state.emitterVelocity, particles, begin, end);
        else
            AddInheritedVelocity<Form, false>(share, state.emitterVelocity, particles, begin, end);
    });
}
