/*
 * Scales particle sizes by curves over speed, for a range of particles in Update and for one
 * script record in EvaluateSingleParticle. Both map speed to curve time with the scale and offset
 * derived from m_Range, and both pass the same three curves and the same seed constant to the
 * shared scaling helpers, so a change to one path usually needs the same change in the other.
 */
#include "Modules/ParticleSystem/Modules/SizeBySpeedModule.h"
#include <cmath>
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"

namespace
{
constexpr uint32_t kSizeBySpeedRandomSeed = 4085612399u;
} // namespace

SizeBySpeedModule::SizeBySpeedModule(MemLabelId label)
    : ParticleSystemModule(false), m_Curve(label), m_Y(label), m_Z(label), m_Range(0.0f, 1.0f), m_SeparateAxes(false)
{
    Reset();
}

void SizeBySpeedModule::Reset()
{
    SetEnabled(false);
    m_Range = Vector2f(0.0f, 1.0f);
    m_SeparateAxes = false;
    for (MinMaxCurve* curve : {&m_Curve, &m_Y, &m_Z})
        curve->Reset(kMinMaxCurveCurve, 1.0f);
}

void SizeBySpeedModule::Update(ParticleSystemParticles& p, size_t begin, size_t end, bool multiplyCurrent) const
{
    if (!p.usesSize || begin >= end)
        return;
    // The y and z start sizes are needed only when they are the source; when multiplying the
    // current size, the y and z sizes are enough.
    const int axes = p.uses3DSize && p.hasSizeYZ && (multiplyCurrent || p.hasStartSizeYZ) ? 3 : 1;
    // Named values, not a structured binding: the lambda below captures them.
    const std::pair<float, float> mapping = CalculateInverseLerpOffsetScale(m_Range.x, m_Range.y);
    const float scale = mapping.first, offset = mapping.second;
    const MinMaxCurve* const curves[3] = {&m_Curve, &m_Y, &m_Z};
    // When multiplyCurrent is set, source and destination are the same arrays, so a second run
    // over the same particles would apply the factor twice.
    ParticleSystemParticles::Channel* from = multiplyCurrent ? p.size : p.startSize;
    float* const source[3] = {from[0].data(), from[1].data(), from[2].data()};
    float* const destination[3] = {p.size[0].data(), p.size[1].data(), p.size[2].data()};
    ScaleParticleAxes(
        curves, m_SeparateAxes, axes, p.randomSeed.data(), kSizeBySpeedRandomSeed, begin, end,
        [&p, scale, offset](size_t i, size_t n) { return MappedSpeedLanes(ParticleSpeedLanes(p, i, n), scale, offset); }, source,
        destination);
}

void SizeBySpeedModule::EvaluateSingleParticle(const ParticleScriptRecord& record, bool allAxes, Vector3f& size) const
{
    const auto [scale, offset] = CalculateInverseLerpOffsetScale(m_Range.x, m_Range.y);
    const Vector3f v = record.velocity + record.animatedVelocity;
    const float mapped = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * scale + offset;
    // With scale 0.25 and offset -0.5, a speed of 4 gives 0.5, while 8 gives 1.5 and is held to 1.
    // A value that is not a number gives 0.
    const float t = mapped > 0.0f ? (mapped < 1.0f ? mapped : 1.0f) : 0.0f;
    const MinMaxCurve* const curves[3] = {&m_Curve, &m_Y, &m_Z};
    ScaleSingleParticleAxes(curves, m_SeparateAxes, allAxes, t, RandomFromSeed(record.randomSeed, kSizeBySpeedRandomSeed), size);
}
