/*
 * Adds a share of the emitter's velocity to the particles' animated velocities in each step. The
 * source is either the velocity each particle stored at birth or the emitter's velocity now, and
 * the mode picks which. Initial mode acts here only with a share that varies over the age and with
 * the birth velocities present in the particle data. The sum goes on top of what animatedVelocity
 * holds.
 */
#include "Modules/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

namespace
{
constexpr uint32_t kInheritRandomSeed = 3401255u;

// animatedVelocity += source * share; the source is the emitter's current
// velocity or each particle's stored birth velocity.
template <bool Stored>
void AddInheritedVelocity(const MinMaxCurve& share, const Vector3f& current, ParticleSystemParticles& p, size_t begin, size_t end)
{
    // A constant share of the current velocity is the same for all particles: a share of 0.5 and a
    // velocity of 3 along x add 1.5. Stored velocities differ by particle, so they take the
    // general path even then.
    if (!Stored && share.GetState() == kMinMaxCurveScalar)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            float* __restrict a = p.animatedVelocity[axis].data();
            const float add = (&current.x)[axis] * share.GetScalar();
            for (size_t i = begin; i < end; ++i)
                a[i] += add;
        }
        return;
    }
    RunModuleCurve(
        share, p.randomSeed.data(), kInheritRandomSeed, begin, end, [&](size_t i, size_t n) { return ParticleAgeLanes(p, i, n); },
        [&](size_t i, size_t n, math4::float4 m) {
            for (int axis = 0; axis < 3; ++axis)
            {
                const math4::float4 source =
                    Stored ? LoadParticleLanes(p.emitterVelocity[axis].data(), i, n) : math4::Splat((&current.x)[axis]);
                float* a = p.animatedVelocity[axis].data();
                StoreParticleLanes(a, i, n, LoadParticleLanes(a, i, n) + source * m);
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
    // A share between two scalars also counts as constant, since a particle's factor does not
    // change with age. In initial mode, adding such a share here would give it a second time.
    const uint16_t curveState = m_Curve.GetState();
    const bool constantShare = curveState == kMinMaxCurveScalar || curveState == kMinMaxCurveTwoScalars;
    if (m_Mode == kInheritVelocityInitial && (constantShare || !particles.usesEmitterVelocity))
        return; // given at birth
    if (m_Mode == kInheritVelocityInitial)
        AddInheritedVelocity<true>(m_Curve, state.emitterVelocity, particles, begin, end);
    else
        AddInheritedVelocity<false>(m_Curve, state.emitterVelocity, particles, begin, end);
}
