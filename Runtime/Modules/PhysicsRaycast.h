#pragma once
// The 3D physics service that code outside the physics module uses: the
// cameras' mouse-event casts and lens flares (rays), and the particle
// system's world collisions, their forces on bodies and its trigger tests.
// The physics module publishes it through SetPhysicsRaycast when its classes
// initialise; null while there is none. A module without a part answers
// nothing there.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticleCollisionForce.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;
class GameObject;
struct Ray;

// One hit as the physics side reports it; callers hand it back to ask for its object.
struct PhysicsRaycastHit
{
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    int32_t colliderInstanceID = 0;
};

// Four particles side by side (lanes 0-3), as the particle system lays them
// out: each row holds one value per lane, the positions before and after the step.
struct ParticleLaneGroup
{
    int32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};
// The trigger test's groups end with a result row: 1 when the lane's particle
// touches a listed collider, else 0.
struct ParticleTriggerLaneGroup : ParticleLaneGroup
{
    int32_t touches[4];
};
static_assert(sizeof(ParticleLaneGroup) == 8 * 16 && sizeof(ParticleTriggerLaneGroup) == 9 * 16, "rows of four 32-bit values");

// Groups that lie one after another.
template <class Group>
struct ParticleLaneGroups
{
    Group* groups = nullptr;
    size_t size = 0;
};

struct ParticleCollisionParams
{
    int32_t layerMask = -1;
    int32_t maxCollisionShapes = 0;
    float forceMultiplier = 0.0f;
    uint8_t collideWithDynamic = 0;
    uint8_t multiplyByVolume = 0;
    uint8_t multiplyBySpeed = 0;
    uint8_t multiplyByAngle = 0;
};

// One particle that met a collider in the step: where it started, its
// segment's unit direction, the contact normal, its centre at contact, the
// collider and the collider's body (the collider itself without one).
struct ParticleCollisionHit
{
    int32_t particleIndex = 0;
    Vector3f start{0.0f, 0.0f, 0.0f};
    Vector3f direction{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    Vector3f point{0.0f, 0.0f, 0.0f};
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0;
};

class PhysicsRaycast : public IPhysicsQueries
{
public:
    virtual ~PhysicsRaycast() = default;
    // The particles' sweeps through the physics scene in the step (each
    // lane's time step, particles beyond the count skipped): their hits, and
    // while the world plays, their pushes on bodies that are not kinematic.
    // May run on job workers while no step runs.
    virtual void CollideParticles(int32_t /*sceneHandle*/, const float (&/*laneTimeSteps*/)[4], ParticleLaneGroups<const ParticleLaneGroup> /*groups*/,
                                  uint32_t /*particleCount*/, const ParticleCollisionParams& /*params*/,
                                  dynamic_array<ParticleCollisionHit>& /*hits*/, dynamic_array<ParticleCollisionForce>& /*forces*/)
    {
    }
    // Each push on its body at its point, in order; main thread.
    virtual void ApplyParticleForces(const dynamic_array<ParticleCollisionForce>& /*forces*/) {}
    // Each group's result row against the active colliders of the list; groups
    // that meet none of them keep their rows. May run on job workers.
    virtual void TestParticleTriggers(ParticleLaneGroups<ParticleTriggerLaneGroup> /*groups*/, Collider* const* /*colliders*/, uint32_t /*count*/) {}
    // The closest hit of the ray in the physics scene up to the distance, on
    // the mask's layers; trigger interaction 0 takes the scene's default.
    // Lens flares cast from job workers, between the query calls of the base.
    virtual bool Raycast(int32_t sceneHandle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, PhysicsRaycastHit& hit,
                         float distance) = 0;
    // Every hit of the ray, appended in the query's order.
    virtual void RaycastAll(int32_t /*sceneHandle*/, const Ray& /*ray*/, int32_t /*layerMask*/, int32_t /*triggerInteraction*/,
                            dynamic_array<PhysicsRaycastHit>& /*hits*/, float /*distance*/)
    {
    }
    // The game object of a hit: its rigid body's, else its collider's.
    virtual GameObject* GetHitGameObject(const PhysicsRaycastHit& hit) = 0;
};
