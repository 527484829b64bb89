#pragma once
// The native bodies of the 3D physics script classes (QuarnEngine.Rigidbody,
// Physics, PhysicsScene, Collider, MeshCollider). Instance bodies raise
// NullReferenceException for a null or destroyed component first.
#include <cstdint>
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

// The script-side scene handle.
struct PhysicsSceneHandle
{
    int32_t handle;
};

namespace RigidbodyBindings
{
void get_velocity_Injected(ScriptingObjectPtr self, Vector3f& result);
void set_velocity_Injected(ScriptingObjectPtr self, const Vector3f& value);
void get_angularVelocity_Injected(ScriptingObjectPtr self, Vector3f& result);
void set_angularVelocity_Injected(ScriptingObjectPtr self, const Vector3f& value);
float get_mass(ScriptingObjectPtr self);
void set_mass(ScriptingObjectPtr self, float value);
void AddForce_Injected(ScriptingObjectPtr self, const Vector3f& force, int32_t mode);
void AddExplosionForce_Injected(ScriptingObjectPtr self, float force, const Vector3f& position, float radius, float upwardsModifier,
                                int32_t mode);
// The body's pose is its transform's while no simulation moves it.
void get_position_Injected(ScriptingObjectPtr self, Vector3f& result);
void set_position_Injected(ScriptingObjectPtr self, const Vector3f& value);
void get_rotation_Injected(ScriptingObjectPtr self, Quaternionf& result);
void set_rotation_Injected(ScriptingObjectPtr self, const Quaternionf& value);
void MovePosition_Injected(ScriptingObjectPtr self, const Vector3f& position);
void MoveRotation_Injected(ScriptingObjectPtr self, const Quaternionf& rotation);
} // namespace RigidbodyBindings

namespace PhysicsBindings
{
void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);
void get_defaultPhysicsScene_Injected(PhysicsSceneHandle& result);
// A QuarnEngine.Collider[] of the colliders meeting the sphere, empty when none.
ScriptingArrayPtr OverlapSphere_Internal_Injected(PhysicsSceneHandle& scene, const Vector3f& position, float radius, int32_t layerMask,
                                                  int32_t queryTriggerInteraction);
} // namespace PhysicsBindings

namespace PhysicsSceneBindings
{
// True, with the hit filled, when the ray hits an accepted collider of the scene.
bool Internal_Raycast_Injected(PhysicsSceneHandle& scene, const Ray& ray, float maxDistance, RaycastHit& hit, int32_t layerMask,
                               int32_t queryTriggerInteraction);
} // namespace PhysicsSceneBindings

namespace ColliderBindings
{
void set_enabled(ScriptingObjectPtr self, bool value);
ScriptingObjectPtr MeshCollider_get_sharedMesh(ScriptingObjectPtr self);
// A null or destroyed mesh clears the shape.
void MeshCollider_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
} // namespace ColliderBindings
