#pragma once
// The records particle systems and the 2D physics module exchange when
// particles collide with 2D colliders or are tested inside them: particles
// go four at a time as lanes of vectors, collisions and forces come back as
// flat records. Forces on 3D bodies use the same force record.
#include <cstddef>
#include <cstdint>
#include "Runtime/Modules/ParticleCollisionForce.h"
#include "Runtime/Utilities/dynamic_array.h"

// Four particles as lanes. A lane whose index is not below the particle
// count pads the last block and is never reported.
struct ParticleCollisionBlock2D
{
    int32_t index[4];
    float previousX[4], previousY[4], previousZ[4];
    float currentX[4], currentY[4], currentZ[4];
    float radius[4];
};
static_assert(sizeof(ParticleCollisionBlock2D) == 8 * 16, "eight vectors of four lanes");

// The collision lanes and a result word per lane, set to 1 when the lane is inside.
struct ParticleTriggerBlock2D
{
    ParticleCollisionBlock2D particles;
    uint32_t inside[4];
};
static_assert(sizeof(ParticleTriggerBlock2D) == 9 * 16, "nine vectors of four lanes");

struct ParticleCollisionParameters2D
{
    int32_t layerMask = -1;
    int32_t maxCollisionShapes = 256;
    float colliderForce = 0.0f;
    bool collideWithDynamic = true;
    bool multiplyBySize = false;
    bool multiplyBySpeed = false;
    bool multiplyByAngle = true;
};

// The first collider a particle hit during the step.
struct ParticleCollision2D
{
    int32_t particleIndex;
    float previous[3];
    // Unit (current - previous) in x and y, zero for a particle that barely moved.
    float direction[3];
    // From the collider towards the particle.
    float normal[3];
    // The particle's centre at the hit, pushed out of the collider.
    float position[3];
    int32_t colliderInstanceID;
    // The collider's rigid body, else the collider itself.
    int32_t rigidbodyOrColliderInstanceID;
};
static_assert(sizeof(ParticleCollision2D) == 15 * 4, "fifteen 32-bit words");

// Where one collision query appends its records.
struct ParticleCollisionOutput2D
{
    dynamic_array<ParticleCollision2D>& collisions;
    dynamic_array<ParticleCollisionForce>& forces;
};
