/*
 * Converts a script record's start and remaining lifetime into the age percentage and inverse
 * lifetime the buffers store, and reads a particle's rotation axis with a default when the channel
 * is off.
 */
#include "Modules/ParticleSystem/ParticleRecordLifetime.h"
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr float kParticleDeadAgePercent = 100.00001f;
}

ParticleLifetimeFields ParticleLifetimeFromRecord(float startLifetime, float remainingLifetime)
{
    // The negated comparison catches NaN as well, since NaN fails every ordering test.
    if (!(startLifetime >= 0.0f))
        return {kParticleDeadAgePercent, 0.0f};
    const float inverse = 1.0f / startLifetime;
    if (startLifetime == 0.0f || std::isinf(startLifetime))
        return {0.0f, inverse};
    if (remainingLifetime <= 0.0f)
        return {kParticleDeadAgePercent, inverse};
    // 5 s at start with 2 s left: (5 - 2) / 5 * 100 = 60 percent, inverse 0.2.
    return {(startLifetime - remainingLifetime) / startLifetime * 100.0f, inverse};
}

Vector3f ReadParticleAxisOfRotation(const ParticleSystemParticles& particles, int32_t index)
{
    if (!particles.usesAxisOfRotation)
        return Vector3f(0.0f, 0.0f, 1.0f);
    const size_t i = static_cast<size_t>(index);
    return Vector3f(particles.axisOfRotation[0][i], particles.axisOfRotation[1][i], particles.axisOfRotation[2][i]);
}
