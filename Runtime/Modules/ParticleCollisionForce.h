#pragma once
// A force a particle exerts on the body it hit, at the point of application,
// handed from the particle jobs to the 2D or the 3D physics module. The body
// is named by instance id: it may be gone by the time the force is applied.
#include <cstdint>

struct ParticleCollisionForce
{
    float force[3];
    float point[3];
    int32_t bodyInstanceID;
    int32_t unused = 0;
};
static_assert(sizeof(ParticleCollisionForce) == 32, "the force record");
