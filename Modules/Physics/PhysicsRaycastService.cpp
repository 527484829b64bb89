/*
 * Carries the engine's raycast service over to the physics module's scene queries. A ray goes
 * through the manager's query object, and its hits are cut down to the service's smaller record,
 * which names the collider by instance id. GetHitGameObject and ApplyParticleForces turn such ids
 * back into objects when they are called, so an object that has gone in the meantime is passed
 * over. One static instance does the work and is reachable between RegisterPhysicsRaycast and
 * UnregisterPhysicsRaycast.
 */
#include "Modules/Physics/PhysicsRaycastService.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Transform/Transform.h"

namespace
{
PhysicsRaycastService gPhysicsRaycastService;

// The triangle index and the barycentric coordinates have no place in the service's record and are
// dropped.
PhysicsRaycastHit ToServiceHit(const RaycastHit& hit)
{
    PhysicsRaycastHit result;
    result.point = hit.point;
    result.normal = hit.normal;
    result.distance = hit.distance;
    result.colliderInstanceID = hit.collider;
    return result;
}
} // namespace

// An object without a transform, or whose transform is in no scene, counts as part of the default
// physics scene.
int32_t PhysicsRaycastService::GetGameObjectSceneHandle(const GameObject& gameObject) const
{
    Transform* transform = gameObject.GetTransformPtr();
    const RuntimeScene* scene = transform ? transform->GetScene() : nullptr;
    return scene ? scene->GetPhysicsSceneHandle() : PhysicsManager::GetDefaultPhysicsSceneHandle();
}

void PhysicsRaycastService::SyncTransforms()
{
    SyncPhysicsTransforms();
}

int32_t PhysicsRaycastService::GetQueryOption() const
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && manager->m_AutoSyncTransforms ? 1 : 0;
}

void PhysicsRaycastService::SetQueryOption(int32_t value)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->m_AutoSyncTransforms = value != 0;
}

// On a miss `hit` keeps what the caller had in it.
bool PhysicsRaycastService::Raycast(int32_t sceneHandle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, PhysicsRaycastHit& hit,
                                    float distance)
{
    RaycastHit found;
    if (!PhysicsManager::GetPhysicsQuery().Raycast(sceneHandle, ray, distance, found, layerMask, triggerInteraction))
        return false;
    hit = ToServiceHit(found);
    return true;
}

void PhysicsRaycastService::RaycastAll(int32_t sceneHandle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction,
                                       dynamic_array<PhysicsRaycastHit>& hits, float distance)
{
    dynamic_array<RaycastHit> found(kMemTempAlloc);
    PhysicsManager::GetPhysicsQuery().RaycastAll(sceneHandle, ray, distance, layerMask, triggerInteraction, found);
    // Hits are added behind those already in the array; room for both is reserved once, before the
    // loop.
    if (hits.capacity() < hits.size() + found.size())
        hits.reserve(hits.size() + found.size());
    for (const RaycastHit& hit : found)
        hits.push_back(ToServiceHit(hit));
}

GameObject* PhysicsRaycastService::GetHitGameObject(const PhysicsRaycastHit& hit)
{
    // An id that no longer resolves, or that names something other than a collider, ends as null
    // here.
    auto* collider = dynamic_cast<Collider*>(PPtr<Object>::FromInstanceID(hit.colliderInstanceID).Resolve());
    if (!collider)
        return nullptr;
    // A collider attached to a body answers with the body's object, which may sit above the
    // collider's own.
    if (const Rigidbody* body = collider->GetShapeBody())
        return body->GetGameObjectPtr();
    return collider->GetGameObjectPtr();
}

void PhysicsRaycastService::ApplyParticleForces(const dynamic_array<ParticleCollisionForce>& forces)
{
    constexpr int32_t kForceMode = 0;
    for (const ParticleCollisionForce& force : forces)
    {
        // The body may have gone since the particle job found it.
        Object* object = Object::IDToPointer(force.bodyInstanceID);
        if (auto* body = dynamic_cast<Rigidbody*>(object))
            body->AddForceAtPosition(Vector3f(force.force[0], force.force[1], force.force[2]),
                                     Vector3f(force.point[0], force.point[1], force.point[2]), kForceMode);
    }
}

void RegisterPhysicsRaycast()
{
    SetPhysicsRaycast(&gPhysicsRaycastService);
}

// A service that someone else has published since stays in place.
void UnregisterPhysicsRaycast()
{
    if (GetPhysicsRaycast() == &gPhysicsRaycastService)
        SetPhysicsRaycast(nullptr);
}
