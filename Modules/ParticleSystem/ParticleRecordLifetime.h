#pragma once
// The lifetime fields of a particle written from a script record, and the
// rotation axis a record reads back.
#include "Runtime/Math/Vector3.h"

struct ParticleSystemParticles;

struct ParticleLifetimeFields
{
    float agePercent;       // above 100: dead
    float invStartLifetime; // 1 / start lifetime
};

// A start lifetime of 0 or infinity gives age 0 (an infinite one lives on);
// no lifetime left gives 100.00001, dead at the next step. A negative or NaN
// start lifetime has no meaning and is written dead with inverse 0, so it
// never lives forever.
ParticleLifetimeFields ParticleLifetimeFromRecord(float startLifetime, float remainingLifetime);

// (0, 0, 1) without the axis channel.
Vector3f ReadParticleAxisOfRotation(const ParticleSystemParticles& particles, int32_t index);
