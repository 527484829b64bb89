#pragma once
// The physics module's side of the raycast service (Runtime/Modules/PhysicsRaycast.h):
// rays for cameras and lens flares, and particles swept as spheres through
// the shapes one overlap of the whole batch gathers. Published when the
// physics classes initialise, withdrawn when they clean up.
#include "Runtime/Modules/PhysicsRaycast.h"

class PhysicsRaycastService final : public PhysicsRaycast
{
public:
    int32_t GetGameObjectSceneHandle(const GameObject& gameObject) const override;
    void SyncTransforms() override;
    // The manager's automatic transform sync, which casts from workers must not do.
    int32_t GetQueryOption() const override;
    void SetQueryOption(int32_t value) override;

    void CollideParticles(int32_t sceneHandle, const float (&laneTimeSteps)[4], ParticleLaneGroups<const ParticleLaneGroup> groups,
                          uint32_t particleCount, const ParticleCollisionParams& params, dynamic_array<ParticleCollisionHit>& hits,
                          dynamic_array<ParticleCollisionForce>& forces) override;
    void ApplyParticleForces(const dynamic_array<ParticleCollisionForce>& forces) override;
    void TestParticleTriggers(ParticleLaneGroups<ParticleTriggerLaneGroup> groups, Collider* const* colliders, uint32_t count) override;
    bool Raycast(int32_t sceneHandle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, PhysicsRaycastHit& hit, float distance) override;
    void RaycastAll(int32_t sceneHandle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, dynamic_array<PhysicsRaycastHit>& hits,
                    float distance) override;
    GameObject* GetHitGameObject(const PhysicsRaycastHit& hit) override;
};

void RegisterPhysicsRaycast();
void UnregisterPhysicsRaycast();
