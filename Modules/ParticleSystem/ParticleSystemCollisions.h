#pragma once
// What particle systems that collide with the physics world share on the
// main thread: the frame's ray budget (systems of high quality cast a ray
// per particle, the others share the quality level's budget, low quality
// every fifth frame), the collision and trigger messages after a system's
// job, and the hand-off of the forces particles exert on bodies.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystem;
struct ParticleCollisionEvent;
struct ParticleCollisionForce;
struct ParticleSystemParticles;

struct ParticleRayBudget
{
    // Every fifth frame casts rays at low quality: the countdown starts at this.
    static constexpr int32_t kLowQualityInterval = 4;

    // World collisions on, no countdown running, and an active game object.
    static bool WantsWorldCollisionRays(const ParticleSystem& system);
    // Once a frame before the jobs: each live system's rays for the frame.
    static void Distribute(const dynamic_array<ParticleSystem*>& systems);
    // The same with the quality level's shared rays given.
    static void Distribute(const dynamic_array<ParticleSystem*>& systems, int32_t sharedRays);
};

// After a system's job: its collision messages (with the module's
// messages on), its trigger message (with the trigger module on), then the
// trigger lists are emptied; nothing while its game object deactivates.
void SendCollisionAndTriggerMessages(ParticleSystem& system);
// "OnParticleCollision" both ways, once per other object in a row of
// events; an event whose object does not resolve leaves it for its next event.
void SendCollisionMessages(const dynamic_array<ParticleCollisionEvent>& events, ParticleSystem& system);
// "OnParticleTrigger" without argument, then no particle is older than dead.
void SendTriggerMessage(ParticleSystem& system, ParticleSystemParticles& particles);

// The forces of every live system go to the 2D or 3D physics, then the lists are emptied.
void HandOverCollisionForces(const dynamic_array<ParticleSystem*>& systems, ParticleForceHandOff3D handOff3D);

// The lights module's part of the frame's light gathering, registered once.
void RegisterParticleLightsGathering();
void UnregisterParticleLightsGathering();
bool IsParticleLightsGatheringRegistered();
