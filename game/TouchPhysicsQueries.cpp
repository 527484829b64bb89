/*
 * Finds the 3D or 2D collider at a screen point and passes forces or velocities to the rigid
 * bodies of a component. Both lookups answer null for a miss, and the body functions handle the 3D
 * and the 2D body one after the other. Nothing is kept between calls.
 */
#include "game/TouchPhysicsQueries.h"
#include <limits>
#include "game/SelectionCalls.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"

namespace Game
{
namespace
{
constexpr int32_t kCollideWithGlobalTriggers = 0;
} // namespace

QuarnEngine::Component* TouchPhysicsQueries::ColliderUnder3D(QuarnEngine::Camera* camera, QuarnEngine::Vector2 screenPoint,
                                                            int32_t layerMask)
{
    const QuarnEngine::Ray ray = camera->ScreenPointToRay(QuarnEngine::Vector3(screenPoint.x, screenPoint.y, 0.0f));
    QuarnEngine::RaycastHit hit{};
    // A miss returns here, before hit is read.
    if (!QuarnEngine::Physics::Raycast(ray, &hit, std::numeric_limits<float>::infinity(), layerMask, kCollideWithGlobalTriggers))
        return nullptr;
    QuarnEngine::Collider* collider = hit.get_collider();
    // A collider that fails IsAlive is turned into plain null, so callers meet one kind of miss.
    return IsAlive(collider) ? collider : nullptr;
}

QuarnEngine::Component* TouchPhysicsQueries::ColliderAt2D(QuarnEngine::Camera* camera, QuarnEngine::Vector2 screenPoint,
                                                         int32_t layerMask)
{
    const QuarnEngine::Vector3 world = camera->ScreenToWorldPoint(QuarnEngine::Vector3(screenPoint.x, screenPoint.y, 0.0f));
    QuarnEngine::Collider2D* collider = QuarnEngine::Physics2D::OverlapPoint(QuarnEngine::Vector2(world.x, world.y), layerMask);
    return IsAlive(collider) ? collider : nullptr;
}

void TouchPhysicsQueries::PushBodiesAbove(QuarnEngine::Component* component, QuarnEngine::Vector3 force)
{
    // Neither lookup excludes the other: a force of (3, 4, 5) reaches a 3D body whole and a 2D
    // body as (3, 4).
    if (auto* body = ComponentInParent<QuarnEngine::Rigidbody>(component); IsAlive(body))
        body->AddForce(force);
    if (auto* body = ComponentInParent<QuarnEngine::Rigidbody2D>(component); IsAlive(body))
        body->AddForce(QuarnEngine::Vector2(force.x, force.y));
}

void TouchPhysicsQueries::SetBodyVelocities(QuarnEngine::Component* component, QuarnEngine::Vector3 velocity)
{
    // Searches the component's own object without climbing to parents, and replaces the velocity
    // instead of adding to it.
    if (auto* body = QuarnEngine::GetComponent<QuarnEngine::Rigidbody>(component); IsAlive(body))
        body->set_velocity(velocity);
    if (auto* body = QuarnEngine::GetComponent<QuarnEngine::Rigidbody2D>(component); IsAlive(body))
        body->set_velocity(QuarnEngine::Vector2(velocity.x, velocity.y));
}
} // namespace Game
