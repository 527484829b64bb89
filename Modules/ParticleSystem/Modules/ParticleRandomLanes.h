#pragma once
// The four-lane draw of the particle modules that keep a RandomLanes
// generator: one step of all four lanes, lane j serving particle j of a
// group, each lane's word made a particle random number in [0, 1] as
// ParticleRandomToFloat makes it. Include only from .cpp files (it brings in
// the SIMD header).
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Math/Simd/Float4.h"

inline math4::float4 DrawRandomLanes(RandomLanes& random)
{
    uint32_t words[4];
    StepRandomLanes(random, words);
    return math4::Set(ParticleRandomToFloat(words[0]), ParticleRandomToFloat(words[1]), ParticleRandomToFloat(words[2]),
                      ParticleRandomToFloat(words[3]));
}
