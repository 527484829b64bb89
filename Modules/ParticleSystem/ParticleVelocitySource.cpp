/*
 * Finds the rigid body that carries a particle system and stores its velocity and two positions in
 * the system's state. The update gets the body classes by name, walks up the transform's parents
 * for a component of either, 3D before 2D, and asks the matching physics interface.
 * hasRigidbodyVelocity tells whether the result counts: an early return leaves it at 0 and the
 * other fields as they were.
 */
#include "Modules/ParticleSystem/ParticleVelocitySource.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The physics modules' body classes, known to this module by name only.
struct ParticleBodyTypes
{
    uint32_t generation = ~0u;
    const Type* body3D = nullptr;
    const Type* body2D = nullptr;
};

const ParticleBodyTypes& GetParticleBodyTypes()
{
    static ParticleBodyTypes types;
    // The cached pointers count for one type generation; a new generation repeats both lookups,
    // also for a class that was not found before.
    if (types.generation != GetTypeGeneration())
    {
        types.body3D = FindTypeByNameGlobal("Rigidbody");
        types.body2D = FindTypeByNameGlobal("Rigidbody2D");
        types.generation = GetTypeGeneration();
    }
    return types;
}

// The first component of the type on the transform's game object or up its parents.
Component* FindParticleBodyInParents(Transform* transform, const Type* type)
{
    // A class that was not found has no type to search for, which ends in the same result as no
    // body.
    if (!type)
        return nullptr;
    for (; transform; transform = transform->GetParent())
    {
        const GameObject* gameObject = transform->GetGameObjectPtr();
        if (Component* body = gameObject ? gameObject->QueryComponentByType(type) : nullptr)
            return body;
    }
    return nullptr;
}
} // namespace

void UpdateParticleRigidbodyVelocitySource(ParticleSystem& system, bool worldPlaying)
{
    ParticleSystemState& state = system.GetState();
    // Read before the clear, because it tells further down whether rigidbodyPosition dates from
    // the last update.
    const bool hadVelocity = state.hasRigidbodyVelocity != 0;
    state.hasRigidbodyVelocity = 0;
    Transform* transform = system.GetTransformPtr();
    if (!worldPlaying || !system.GetReadOnlyState().useRigidbodyForVelocity || !transform)
        return;
    const ParticleBodyTypes& types = GetParticleBodyTypes();
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    Component* body = nullptr;
    IPhysics* physics = GetIPhysics();
    if (physics && (body = FindParticleBodyInParents(transform, types.body3D)))
    {
        // A kinematic 3D body ends the whole search; a Rigidbody2D is not tried after it.
        if (physics->IsRigidbodyKinematic(*body))
            return;
        velocity = physics->GetRigidbodyVelocity(*body);
    }
    IPhysics2D* physics2D = GetIPhysics2D();
    if (!body && physics2D && (body = FindParticleBodyInParents(transform, types.body2D)))
    {
        if (physics2D->IsRigidbodyKinematic(*body))
            return;
        const Vector2f planar = physics2D->GetRigidbodyVelocity(*body);
        velocity = Vector3f(planar.x, planar.y, 0.0f);
    }
    Transform* bodyTransform = body && body->GetGameObjectPtr() ? body->GetGameObject().GetTransformPtr() : nullptr;
    if (!bodyTransform)
        return;
    const Vector3f position = bodyTransform->GetPosition();
    // Has to run before rigidbodyPosition is overwritten. A body last stored at x = 2 and now at x
    // = 9 gives 2 and 9, but 9 and 9 after a reset or an update without velocity, so the gap does
    // not count as movement.
    state.rigidbodyPreviousPosition = state.resetEmitterPosition || !hadVelocity ? position : state.rigidbodyPosition;
    state.rigidbodyPosition = position;
    state.rigidbodyVelocity = velocity;
    state.hasRigidbodyVelocity = 1;
}
