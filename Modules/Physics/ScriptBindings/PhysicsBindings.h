#pragma once
// The native bodies of the 3D physics script classes (QuarnEngine.Rigidbody,
// Physics, PhysicsScene, Collider, MeshCollider, CharacterController).
// Instance bodies raise NullReferenceException for a null or destroyed
// component first. A position, velocity, force, mass or motion that is not
// finite, or a distance or radius that is not a number, is refused with a
// warning and nothing is done: such values would spread through the kit's
// simulation islands.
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

namespace CharacterControllerBindings
{
// The move's collision flags.
int32_t Move_Injected(ScriptingObjectPtr self, const Vector3f& motion);
void get_velocity_Injected(ScriptingObjectPtr self, Vector3f& result);
} // namespace CharacterControllerBindings

namespace PhysicsBindings
{
void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);
void get_defaultPhysicsScene_Injected(PhysicsSceneHandle& result);
// Every accepted hit of the ray as a new QuarnEngine.RaycastHit[], in the query's order.
ScriptingArrayPtr Internal_RaycastAll_Injected(PhysicsSceneHandle& scene, const Ray& ray, float maxDistance, int32_t layerMask,
                                               int32_t queryTriggerInteraction);
// A QuarnEngine.Collider[] of the colliders meeting the sphere, empty when none.
ScriptingArrayPtr OverlapSphere_Internal_Injected(PhysicsSceneHandle& scene, const Vector3f& position, float radius, int32_t layerMask,
                                                  int32_t queryTriggerInteraction);
} // namespace PhysicsBindings

namespace PhysicsSceneBindings
{
// Whether the ray hits any accepted collider of the scene.
bool Internal_RaycastTest_Injected(PhysicsSceneHandle& scene, const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
// As many hits as the QuarnEngine.RaycastHit[] holds, from element 0 on; the count written.
int32_t Internal_RaycastNonAlloc_Injected(PhysicsSceneHandle& scene, const Ray& ray, ScriptingArrayPtr results, float maxDistance, int32_t layerMask,
                                          int32_t queryTriggerInteraction);
// True, with the hit filled, when the ray hits an accepted collider of the scene.
bool Internal_Raycast_Injected(PhysicsSceneHandle& scene, const Ray& ray, float maxDistance, RaycastHit& hit, int32_t layerMask,
                               int32_t queryTriggerInteraction);
} // namespace PhysicsSceneBindings

// The hits as a new QuarnEngine.RaycastHit[]; ArgumentException without the managed class.
ScriptingArrayPtr MarshalRaycastHitArray(const dynamic_array<RaycastHit>& hits);

namespace ColliderBindings
{
void set_enabled(ScriptingObjectPtr self, bool value);
ScriptingObjectPtr MeshCollider_get_sharedMesh(ScriptingObjectPtr self);
// A null or destroyed mesh clears the shape.
void MeshCollider_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
} // namespace ColliderBindings
