/*
 * Scales particle sizes by curves over normalized age, in bulk in Update and for one script record
 * in EvaluateSingleParticle. Update reads the start size and overwrites the current size, so it
 * discards earlier changes to the axes it writes, and modules that multiply the current size have
 * to run after it.
 */
#include "Modules/ParticleSystem/Modules/SizeModule.h"
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr uint32_t kSizeRandomSeed = 2368504881u;
} // namespace

SizeModule::SizeModule(MemLabelId label) : ParticleSystemModule(false), m_Curve(label), m_Y(label), m_Z(label), m_SeparateAxes(false)
{
    Reset();
}

void SizeModule::Reset()
{
    SetEnabled(false);
    m_SeparateAxes = false;
    for (MinMaxCurve* curve : {&m_Curve, &m_Y, &m_Z})
        curve->Reset(kMinMaxCurveCurve, 1.0f);
}

void SizeModule::Update(ParticleSystemParticles& p, size_t begin, size_t end) const
{
    if (!p.usesSize || begin >= end)
        return;
    // The source here is always the start size, so y and z take part only if their start sizes are
    // stored as well.
    const int axes = p.uses3DSize && p.hasSizeYZ && p.hasStartSizeYZ ? 3 : 1;
    const MinMaxCurve* const curves[3] = {&m_Curve, &m_Y, &m_Z};
    float* const source[3] = {p.startSize[0].data(), p.startSize[1].data(), p.startSize[2].data()};
    float* const destination[3] = {p.size[0].data(), p.size[1].data(), p.size[2].data()};
    ScaleParticleAxes(curves, m_SeparateAxes, axes, p.randomSeed.data(), kSizeRandomSeed, begin, end,
                      [&p](size_t i, size_t n) { return ParticleAgeLanes(p, i, n); }, source, destination);
}

void SizeModule::EvaluateSingleParticle(const ParticleScriptRecord& record, bool allAxes, Vector3f& size) const
{
    const float start = record.startLifetime;
    // A start lifetime of 5 with 2 remaining gives 0.6. A zero lifetime gives 0 instead of a
    // division by zero.
    const float t = start != 0.0f ? (start - record.remainingLifetime) / start : 0.0f;
    const MinMaxCurve* const curves[3] = {&m_Curve, &m_Y, &m_Z};
    ScaleSingleParticleAxes(curves, m_SeparateAxes, allAxes, t, RandomFromSeed(record.randomSeed, kSizeRandomSeed), size);
}
