/*
 * Adds a speed-driven turn to the angular velocity of a range of particles. Update turns the speed
 * range into a scale and offset, picks the axes to touch and hands the shared turn loop a callback
 * that yields mapped speeds as curve times. It keeps no state between steps, so the result depends
 * on the settings, the particles and the direction threshold.
 */
#include "Modules/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"

namespace
{
// Differs from the rotation over lifetime's seed, so the two modules do not share one random draw
// per particle.
constexpr uint32_t kRotationBySpeedRandomSeed = 3737431713u;
constexpr float kQuarterTurnPerSecond = 0.7853982f;
} // namespace

RotationBySpeedModule::RotationBySpeedModule(MemLabelId label)
    : ParticleSystemModule(false), m_X(label), m_Y(label), m_Curve(label), m_Range(0.0f, 1.0f), m_SeparateAxes(false)
{
    Reset();
}

void RotationBySpeedModule::Reset()
{
    SetEnabled(false);
    m_Range = Vector2f(0.0f, 1.0f);
    m_SeparateAxes = false;
    m_X.Reset(kMinMaxCurveScalar, 0.0f);
    m_Y.Reset(kMinMaxCurveScalar, 0.0f);
    m_Curve.Reset(kMinMaxCurveScalar, kQuarterTurnPerSecond);
}

void RotationBySpeedModule::Update(ParticleSystemParticles& p, size_t begin, size_t end, float directionThreshold) const
{
    if (!p.usesRotationalSpeed || begin >= end)
        return;
    // Named values, not a structured binding: the lambda below captures them.
    const std::pair<float, float> mapping = CalculateInverseLerpOffsetScale(m_Range.x, m_Range.y);
    // The pair holds the scale first and the offset second; swapping them would still compile.
    const float scale = mapping.first, offset = mapping.second;
    const MinMaxCurve* const curves[3] = {&m_X, &m_Y, &m_Curve};
    float* const speed[3] = {p.rotationalSpeed[0].data(), p.rotationalSpeed[1].data(), p.rotationalSpeed[2].data()};
    // Axis 0 starts at x and covers all three; 2 leaves z alone. The x and y channels must exist
    // before they may be written.
    const int firstAxis = m_SeparateAxes && p.uses3DRotation && p.hasRotationalSpeedXY ? 0 : 2;
    AddParticleTurns(
        curves, firstAxis, p.randomSeed.data(), kRotationBySpeedRandomSeed, directionThreshold, begin, end,
        [&p, scale, offset](size_t i, size_t n) { return MappedSpeedLanes(ParticleSpeedLanes(p, i, n), scale, offset); }, speed);
}
