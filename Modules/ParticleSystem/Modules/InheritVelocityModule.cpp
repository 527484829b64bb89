#include "Modules/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

using namespace math4;

namespace
{
constexpr uint32_t kInheritRandomSeed = 3401255u;

// animatedVelocity += source * share; the source is the emitter's current
// velocity or each particle's stored birth velocity.
template <CurveEvaluator E, bool Stored>
void AddInheritedVelocity(const MinMaxCurve& shareCurve, const Vector3f& current, ParticleSystemParticles& p, size_t begin, size_t end)
{
    if constexpr (E == kCurveConstant && !Stored)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            float* __restrict a = p.animatedVelocity[axis].data();
            const float add = (&current.x)[axis] * shareCurve.GetScalar();
            for (size_t i = begin; i < end; ++i)
                a[i] += add;
        }
        return;
    }
    const PreparedCurve<E> share(shareCurve, nullptr);
    ForEachParticleGroup(begin, end, [&](size_t i) {
        const size_t lanes = GroupLanes(i, end);
        const float4 m = EvaluateForGroup(share, p, i, lanes, kInheritRandomSeed);
        for (int axis = 0; axis < 3; ++axis)
        {
            const float4 source = Stored ? LoadGroupLanes(p.emitterVelocity[axis].data(), i, lanes) : Splat((&current.x)[axis]);
            float* a = p.animatedVelocity[axis].data();
            StoreGroupLanes(a, i, lanes, LoadGroupLanes(a, i, lanes) + source * m);
        }
    });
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
    const bool stored = m_Mode == kInheritVelocityInitial;
    WithCurveEvaluator(SelectCurveEvaluator(m_Curve), [&]<CurveEvaluator E>() {
        if (stored)
            AddInheritedVelocity<E, true>(m_Curve, state.emitterVelocity, particles, begin, end);
        else
            AddInheritedVelocity<E, false>(m_Curve, state.emitterVelocity, particles, begin, end);
    });
}
