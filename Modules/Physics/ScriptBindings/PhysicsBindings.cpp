/*
 * Each script call lands here with a managed object or a scene handle, is checked, and is passed
 * on to the body, transform, controller, collider or physics query that does the work. Instance
 * calls resolve their object before looking at the values, so a dead object raises an exception
 * while a bad number only logs a warning. Refused setters change nothing, and refused queries
 * answer with false, 0 or an empty array. Query results go back either as a newly allocated
 * managed array or straight into storage the script supplied.
 */
#include "Modules/Physics/ScriptBindings/PhysicsBindings.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Modules/Physics/BodyInputChecks.h"
#include "Modules/Physics/CharacterController.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kPhysicsBindingsFile[] = "Modules/Physics/ScriptBindings/PhysicsBindings";
constexpr const char kPhysicsModuleImage[] = "QuarnEngine.PhysicsModule.dll";

// Resolves the managed object anew on each call; the reference is used within the binding and not
// kept.
Rigidbody& Body(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Rigidbody>(self).GetReference();
}

// The body's transform; a body always has one while on a game object.
Transform& BodyTransform(ScriptingObjectPtr self)
{
    // Two separate failures end in an exception here: a dead body inside Body, and a live body for
    // which no transform is found.
    Transform* transform = PhysicsTransformOf(Body(self));
    if (!transform)
        Scripting::RaiseNullReferenceException();
    return *transform;
}

// One NaN or infinite component is enough to refuse the whole vector.
bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A distance or a radius reaches as far as +infinity says; only NaN is no distance.
bool IsDistance(float value)
{
    return !std::isnan(value);
}

// Only finiteness is tested; the direction's length is not, so a zero direction passes on to the
// query.
bool IsFiniteRay(const Ray& ray)
{
    return IsFiniteVector(ray.m_Origin) && IsFiniteVector(ray.m_Direction);
}

// False, after a warning naming the argument, when the value is refused.
bool AcceptArgument(bool accepted, const char* what, const Object* context)
{
    if (accepted)
        return true;
    // A longer argument name is cut to fit: snprintf writes at most 255 characters and the
    // terminator.
    char text[256];
    std::snprintf(text, sizeof(text), "%s is not finite; the call is ignored.", what);
    LogEntry entry = MakeLogEntry(text, kLogModeWarningWithFileLine, kPhysicsBindingsFile, __LINE__);
    // The instance ID ties the warning to its object; static queries pass a null context and log
    // with 0.
    entry.instanceID = context ? context->GetInstanceID() : 0;
    SubmitLogEntry(entry);
    return false;
}

// The second check runs only when the first passes, so a call with both a bad ray and a NaN
// distance logs one warning, not two. An infinite distance is accepted.
bool AcceptQuery(const Ray& ray, float maxDistance, const char* what)
{
    return AcceptArgument(IsFiniteRay(ray), what, nullptr) && AcceptArgument(IsDistance(maxDistance), what, nullptr);
}
} // namespace

void RigidbodyBindings::get_velocity_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    result = Body(self).GetVelocity();
}

void RigidbodyBindings::set_velocity_Injected(ScriptingObjectPtr self, const Vector3f& value)
{
    // Taken before the value is checked, so a null self raises even when the value is bad as well;
    // the body also serves as the warning's context. The other body setters keep this order.
    Rigidbody& body = Body(self);
    if (AcceptArgument(IsFiniteVector(value), "Rigidbody.velocity", &body))
        body.SetVelocity(value);
}

void RigidbodyBindings::get_angularVelocity_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    result = Body(self).GetAngularVelocity();
}

void RigidbodyBindings::set_angularVelocity_Injected(ScriptingObjectPtr self, const Vector3f& value)
{
    Rigidbody& body = Body(self);
    if (AcceptArgument(IsFiniteVector(value), "Rigidbody.angularVelocity", &body))
        body.SetAngularVelocity(value);
}

float RigidbodyBindings::get_mass(ScriptingObjectPtr self)
{
    return Body(self).GetMass();
}

void RigidbodyBindings::set_mass(ScriptingObjectPtr self, float value)
{
    Rigidbody& body = Body(self);
    // Only NaN and infinity are stopped here; zero and negative masses are finite and go on to
    // SetMass.
    if (AcceptArgument(std::isfinite(value), "Rigidbody.mass", &body))
        body.SetMass(value);
}

void RigidbodyBindings::AddForce_Injected(ScriptingObjectPtr self, const Vector3f& force, int32_t mode)
{
    Rigidbody& body = Body(self);
    // The mode is passed on as the raw script integer, without a range check.
    if (AcceptArgument(IsFiniteVector(force), "Rigidbody.AddForce's force", &body))
        body.AddForce(force, mode);
}

void RigidbodyBindings::AddExplosionForce_Injected(ScriptingObjectPtr self, float force, const Vector3f& position, float radius,
                                                   float upwardsModifier, int32_t mode)
{
    Rigidbody& body = Body(self);
    // All the numbers are folded into one flag so that several bad ones give a single warning.
    // Unlike the distance of a ray query, an infinite radius is refused here.
    const bool finite = std::isfinite(force) && IsFiniteVector(position) && std::isfinite(radius) && std::isfinite(upwardsModifier);
    if (AcceptArgument(finite, "Rigidbody.AddExplosionForce's argument", &body))
        body.AddExplosionForce(force, position, radius, upwardsModifier, mode);
}

void RigidbodyBindings::get_position_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    // Reads the transform rather than the kit actor, so a position the script has just set is seen
    // at once, before any simulation step.
    result = BodyTransform(self).GetPosition();
}

void RigidbodyBindings::set_position_Injected(ScriptingObjectPtr self, const Vector3f& value)
{
    // Resolved before the check, so a missing transform raises an exception instead of being
    // hidden behind the warning for a bad value.
    Transform& transform = BodyTransform(self);
    if (AcceptArgument(IsFiniteVector(value), "Rigidbody.position", &Body(self)))
        transform.SetPosition(value);
}

void RigidbodyBindings::get_rotation_Injected(ScriptingObjectPtr self, Quaternionf& result)
{
    result = BodyTransform(self).GetRotation();
}

void RigidbodyBindings::set_rotation_Injected(ScriptingObjectPtr self, const Quaternionf& value)
{
    // Rotations have their own check, which is given the body; the transform is looked up only
    // once the value has been accepted.
    if (AcceptBodyRotation(value, Body(self)))
        BodyTransform(self).SetRotation(value);
}

void RigidbodyBindings::MovePosition_Injected(ScriptingObjectPtr self, const Vector3f& position)
{
    Rigidbody& body = Body(self);
    if (AcceptArgument(IsFiniteVector(position), "Rigidbody.MovePosition's position", &body))
        body.MovePosition(position);
}

void RigidbodyBindings::MoveRotation_Injected(ScriptingObjectPtr self, const Quaternionf& rotation)
{
    Body(self).MoveRotation(rotation);
}

int32_t CharacterControllerBindings::Move_Injected(ScriptingObjectPtr self, const Vector3f& motion)
{
    CharacterController& controller = ScriptingObjectOfType<CharacterController>(self).GetReference();
    // A refused motion returns 0, which a script reads as a move with no collision flags set.
    if (!AcceptArgument(IsFiniteVector(motion), "CharacterController.Move's motion", &controller))
        return 0;
    return controller.Move(motion);
}

void CharacterControllerBindings::get_velocity_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    result = ScriptingObjectOfType<CharacterController>(self).GetReference().GetVelocity();
}

void PhysicsBindings::IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    GetPhysicsManager().IgnoreCollision(layer1, layer2, ignore);
}

void PhysicsBindings::get_defaultPhysicsScene_Injected(PhysicsSceneHandle& result)
{
    result.handle = PhysicsManager::GetDefaultPhysicsSceneHandle();
}

// Copies the hits as raw bytes, so the native RaycastHit and the managed struct must agree in
// size, field order and padding; changing one without the other corrupts what scripts read. The
// class is looked up before the array is allocated, so a failed lookup leaves nothing half built.
ScriptingArrayPtr MarshalRaycastHitArray(const dynamic_array<RaycastHit>& hits)
{
    ScriptingClassPtr hitClass = Scripting::GetClassFromImage(kPhysicsModuleImage, "QuarnEngine", "RaycastHit");
    if (!hitClass)
        Scripting::RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
    ScriptingArrayPtr array = Scripting::NewScriptingArray(hitClass, sizeof(RaycastHit), static_cast<uint32_t>(hits.size()));
    // With no hits the copy is skipped, since an empty container may have no data pointer to give
    // memcpy; the script still gets a zero-length array, not null.
    if (!hits.empty())
        std::memcpy(Scripting::GetScriptingArrayStart<RaycastHit>(array), hits.data(), hits.size() * sizeof(RaycastHit));
    return array;
}

ScriptingArrayPtr PhysicsBindings::Internal_RaycastAll_Injected(PhysicsSceneHandle& scene, const Ray& ray, float maxDistance, int32_t layerMask,
                                                                int32_t queryTriggerInteraction)
{
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    // A refused query leaves the list empty and still falls through to marshalling, so scripts can
    // loop over the result without a null check.
    if (AcceptQuery(ray, maxDistance, "Physics.RaycastAll's ray or distance"))
        PhysicsManager::GetPhysicsQuery().RaycastAll(scene.handle, ray, maxDistance, layerMask, queryTriggerInteraction, hits);
    return MarshalRaycastHitArray(hits);
}

ScriptingArrayPtr PhysicsBindings::OverlapSphere_Internal_Injected(PhysicsSceneHandle& scene, const Vector3f& position, float radius,
                                                                   int32_t layerMask, int32_t queryTriggerInteraction)
{
    dynamic_array<Collider*> found(kMemTempAlloc);
    // The position must be finite but the radius may be +infinity; only a NaN radius is refused.
    if (AcceptArgument(IsFiniteVector(position) && IsDistance(radius), "Physics.OverlapSphere's position or radius", nullptr))
        PhysicsManager::GetPhysicsQuery().OverlapSphere(scene.handle, position, radius, layerMask, queryTriggerInteraction, found);
    ScriptingClassPtr colliderClass = Scripting::GetClassFromImage(kPhysicsModuleImage, "QuarnEngine", "Collider");
    // The elements are object references, hence the pointer-sized element instead of the size of
    // Collider.
    ScriptingArrayPtr array = Scripting::NewScriptingArray(colliderClass, sizeof(void*), static_cast<uint32_t>(found.size()));
    // Each element goes through the scripting setter, because the script needs the managed wrapper
    // of a collider and not its native address; a block copy as for the hits would not do. The
    // order of the query is kept.
    for (size_t i = 0; i < found.size(); ++i)
        Scripting::SetScriptingArrayObjectElement(array, static_cast<uint32_t>(i), Scripting::ScriptingWrapperFor(found[i]));
    return array;
}

bool PhysicsSceneBindings::Internal_RaycastTest_Injected(PhysicsSceneHandle& scene, const Ray& ray, float maxDistance, int32_t layerMask,
                                                         int32_t queryTriggerInteraction)
{
    if (!AcceptQuery(ray, maxDistance, "PhysicsScene.Raycast's ray or distance"))
        return false;
    return PhysicsManager::GetPhysicsQuery().RaycastTest(scene.handle, ray, maxDistance, layerMask, queryTriggerInteraction);
}

bool PhysicsSceneBindings::Internal_Raycast_Injected(PhysicsSceneHandle& scene, const Ray& ray, float maxDistance, RaycastHit& hit,
                                                     int32_t layerMask, int32_t queryTriggerInteraction)
{
    // On refusal the hit is left exactly as the caller passed it, so it means something only when
    // the result is true.
    if (!AcceptQuery(ray, maxDistance, "PhysicsScene.Raycast's ray or distance"))
        return false;
    return PhysicsManager::GetPhysicsQuery().Raycast(scene.handle, ray, maxDistance, hit, layerMask, queryTriggerInteraction);
}

int32_t PhysicsSceneBindings::Internal_RaycastNonAlloc_Injected(PhysicsSceneHandle& scene, const Ray& ray, ScriptingArrayPtr results,
                                                                float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    // The capacity is tested first, so an empty results array returns 0 without a warning even
    // when the ray is bad.
    const size_t capacity = Scripting::GetScriptingArraySize(results);
    if (capacity == 0 || !AcceptQuery(ray, maxDistance, "PhysicsScene.Raycast's ray or distance"))
        return 0;
    // The query writes straight into the managed array's storage, with no temporary list or copy.
    // The capacity is what keeps it inside the array: a results array of 4 elements receives at
    // most 4 hits, and elements past the returned count are not reset here.
    return PhysicsManager::GetPhysicsQuery().RaycastNonAlloc(scene.handle, ray, Scripting::GetScriptingArrayStart<RaycastHit>(results),
                                                             static_cast<int32_t>(capacity), maxDistance, layerMask, queryTriggerInteraction);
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
    // GetPtr is used here, unlike GetReference for the collider, because a missing mesh is a valid
    // argument: it arrives as a null pointer instead of raising.
    collider.SetSharedMesh(ScriptingObjectOfType<Mesh>(mesh).GetPtr());
}
