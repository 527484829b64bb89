#include "Modules/Physics/ScriptBindings/PhysicsBindings.h"
#include "Modules/Physics/BodyInputChecks.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{

Rigidbody& Body(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Rigidbody>(self).GetReference();
}

// The body's transform; a body always has one while on a game object.
Transform& BodyTransform(ScriptingObjectPtr self)
{
    Transform* transform = PhysicsTransformOf(Body(self));
    if (!transform)
        Scripting::RaiseNullReferenceException();
    return *transform;
}
} // namespace

void RigidbodyBindings::get_velocity_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    result = Body(self).GetVelocity();
}

void RigidbodyBindings::set_velocity_Injected(ScriptingObjectPtr self, const Vector3f& value)
{
    Body(self).SetVelocity(value);
}

void RigidbodyBindings::get_angularVelocity_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    result = Body(self).GetAngularVelocity();
}

void RigidbodyBindings::set_angularVelocity_Injected(ScriptingObjectPtr self, const Vector3f& value)
{
    Body(self).SetAngularVelocity(value);
}

float RigidbodyBindings::get_mass(ScriptingObjectPtr self)
{
    return Body(self).GetMass();
}

void RigidbodyBindings::set_mass(ScriptingObjectPtr self, float value)
{
    Body(self).SetMass(value);
}

void RigidbodyBindings::AddForce_Injected(ScriptingObjectPtr self, const Vector3f& force, int32_t mode)
{
    Body(self).AddForce(force, mode);
}

void RigidbodyBindings::AddExplosionForce_Injected(ScriptingObjectPtr self, float force, const Vector3f& position, float radius,
                                                   float upwardsModifier, int32_t mode)
{
    Body(self).AddExplosionForce(force, position, radius, upwardsModifier, mode);
}

void RigidbodyBindings::get_position_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    result = BodyTransform(self).GetPosition();
}

void RigidbodyBindings::set_position_Injected(ScriptingObjectPtr self, const Vector3f& value)
{
    if (AcceptFiniteBodyVector(value, "Rigidbody.position", Body(self)))
        BodyTransform(self).SetPosition(value);
}

void RigidbodyBindings::get_rotation_Injected(ScriptingObjectPtr self, Quaternionf& result)
{
    result = BodyTransform(self).GetRotation();
}

void RigidbodyBindings::set_rotation_Injected(ScriptingObjectPtr self, const Quaternionf& value)
{
    if (AcceptBodyRotation(value, Body(self)))
        BodyTransform(self).SetRotation(value);
}

void RigidbodyBindings::MovePosition_Injected(ScriptingObjectPtr self, const Vector3f& position)
{
    Body(self).MovePosition(position);
}

void RigidbodyBindings::MoveRotation_Injected(ScriptingObjectPtr self, const Quaternionf& rotation)
{
    Body(self).MoveRotation(rotation);
}

void PhysicsBindings::IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    GetPhysicsManager().IgnoreCollision(layer1, layer2, ignore);
}

void PhysicsBindings::get_defaultPhysicsScene_Injected(PhysicsSceneHandle& result)
{
    result.handle = 0;
}

ScriptingArrayPtr PhysicsBindings::OverlapSphere_Internal_Injected(PhysicsSceneHandle& scene, const Vector3f& position, float radius,
                                                                   int32_t layerMask, int32_t queryTriggerInteraction)
{
    dynamic_array<Collider*> found(kMemTempAlloc);
    PhysicsManager::GetPhysicsQuery().OverlapSphere(scene.handle, position, radius, layerMask, queryTriggerInteraction, found);
    ScriptingClassPtr colliderClass = Scripting::GetClassFromImage("QuarnEngine.PhysicsModule.dll", "QuarnEngine", "Collider");
    ScriptingArrayPtr array = Scripting::NewScriptingArray(colliderClass, sizeof(void*), static_cast<uint32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        Scripting::SetScriptingArrayObjectElement(array, static_cast<uint32_t>(i), Scripting::ScriptingWrapperFor(found[i]));
    return array;
}

bool PhysicsSceneBindings::Internal_Raycast_Injected(PhysicsSceneHandle& scene, const Ray& ray, float maxDistance, RaycastHit& hit,
                                                     int32_t layerMask, int32_t queryTriggerInteraction)
{
    return PhysicsManager::GetPhysicsQuery().Raycast(scene.handle, ray, maxDistance, hit, layerMask, queryTriggerInteraction);
}

void ColliderBindings::set_enabled(ScriptingObjectPtr self, bool value)
{
    ScriptingObjectOfType<Collider>(self).GetReference().SetEnabled(value);
}

ScriptingObjectPtr ColliderBindings::MeshCollider_get_sharedMesh(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(ScriptingObjectOfType<MeshCollider>(self).GetReference().GetSharedMesh());
}

void ColliderBindings::MeshCollider_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshCollider& collider = ScriptingObjectOfType<MeshCollider>(self).GetReference();
    collider.SetSharedMesh(ScriptingObjectOfType<Mesh>(mesh).GetPtr());
}
