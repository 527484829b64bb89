// The Physics module's entry and its interface object. Start-up publishes
// the one object through both slots; shutdown clears them.
#include "Modules/Physics/PhysicsModule.h"
#include <algorithm>
#include <cmath>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/MeshCreation.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/PrimitiveColliderSizes.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Kavex/CollisionMessageArgument.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Transform/Transform.h"

namespace PhysicsModuleInternals
{
ModuleFlag gPhysicsModuleFlag;
PhysicsModule gPhysicsModuleObject;
// The descriptor takes its count from this array's size, so a new row needs no second change.
const ComponentRequirementPair kPhysicsRequirements[] = {
    {"Rigidbody", "Transform"},
    {"Collider", "Transform"},
    {"CharacterController", "Transform"},
    {"MeshCollider", "Transform"},
    {"CapsuleCollider", "Transform"},
    {"BoxCollider", "Transform"},
    {"SphereCollider", "Transform"},
};
ModuleDescriptor gPhysicsDescriptor;

// The rotation that turns the y axis onto the capsule's axis.
Quaternionf DescribedCapsuleAxisRotation(int32_t direction)
{
    // About 0.7071, the sine and cosine of 45 degrees, since a quaternion holds half the angle of
    // its turn. Direction 0 turns -90 degrees about z and takes +y to +x; direction 2 turns +90
    // degrees about x and takes +y to +z. Other values count as the y axis and get no turn.
    const float half = std::sqrt(0.5f);
    if (direction == 0)
        return Quaternionf(0.0f, 0.0f, -half, half);
    if (direction == 2)
        return Quaternionf(half, 0.0f, 0.0f, half);
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// Walks the hierarchy depth first, appending an object's own colliders before those of its
// children. An inactive object without bit 0 in flags adds none of its own, but its children are
// still visited and tested for themselves.
void CollectCollidersOf(GameObject& gameObject, int32_t flags, dynamic_array<Collider*>& result)
{
    if (gameObject.IsActive() || (flags & 1) != 0)
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component& component = gameObject.GetComponentAtIndex(i);
            if (component.IsDerivedFrom(Collider::GetClassType()))
                result.push_back(static_cast<Collider*>(&component));
        }
    }
    Transform* transform = gameObject.GetTransformPtr();
    if (!transform)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        // A child transform without a game object is left out together with its whole subtree.
        if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
            CollectCollidersOf(*child, flags, result);
    }
}
} // namespace PhysicsModuleInternals

using namespace PhysicsModuleInternals;

void PhysicsModule::OverlapBox(int32_t sceneHandle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                               int32_t layerMask, int32_t triggerInteraction, PhysicsOverlapVisitor& visitor)
{
    PhysicsManager::GetPhysicsQuery().OverlapBoxWithCallback(sceneHandle, centre, halfExtents, rotation, layerMask, triggerInteraction, visitor);
}

// The common fields are written before the collider's class is known, so after a false result the
// description may be partly overwritten; only the return value tells whether it can be used.
bool PhysicsModule::DescribeCollider(Collider* collider, PhysicsColliderDescription& description)
{
    Transform* transform = collider ? PhysicsTransformOf(*collider) : nullptr;
    if (!transform)
        return false;
    const Vector3f scale = transform->GetWorldScaleLossy();
    description.collider = collider;
    description.rotation = transform->GetRotation();
    description.mesh = nullptr;
    if (const auto* box = dynamic_cast<const BoxCollider*>(collider))
    {
        bool negative = false;
        description.kind = kPhysicsColliderBox;
        description.position = transform->TransformPoint(box->GetCenter());
        // The helper returns half extents while the description holds full edge lengths, hence the
        // doubling.
        description.size = ComputeBoxHalfExtents(box->GetSize(), scale, negative) * 2.0f;
        return true;
    }
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(collider))
    {
        // A sphere stays a sphere under uneven scale, so the largest absolute axis decides. Radius
        // 0.5 under scale (1, -3, 2) gives largest 3 and a diameter of 2 * 0.5 * 3 = 3.
        const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        const float diameter = 2.0f * std::fabs(sphere->GetRadius()) * largest;
        description.kind = kPhysicsColliderSphere;
        description.position = transform->TransformPoint(sphere->GetCenter());
        description.size = Vector3f(diameter, diameter, diameter);
        return true;
    }
    if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(collider))
    {
        const CapsuleShapeSize size = ComputeCapsuleSize(capsule->GetRadius(), capsule->GetHeight(), capsule->GetDirection(), scale);
        description.kind = kPhysicsColliderCapsule;
        description.position = transform->TransformPoint(capsule->GetCenter());
        // The axis turn stands on the right, so it applies in the collider's own space before the
        // world rotation. The size below can then treat y as the capsule's long axis whatever its
        // direction.
        description.rotation = description.rotation * DescribedCapsuleAxisRotation(capsule->GetDirection());
        // The full height is the middle part plus a cap at either end: radius 0.5 and halfHeight
        // 0.5 give (1, 2, 1).
        description.size = Vector3f(2.0f * size.radius, 2.0f * size.halfHeight + 2.0f * size.radius, 2.0f * size.radius);
        return true;
    }
    if (auto* meshCollider = dynamic_cast<MeshCollider*>(collider))
    {
        description.mesh = meshCollider->GetSharedMesh();
        if (!description.mesh)
            return false;
        const Matrix3x3f worldScale = transform->GetWorldScale();
        description.kind = kPhysicsColliderMesh;
        description.position = transform->GetPosition();
        // Only the diagonal of the scale matrix is kept, so shear from rotated, unevenly scaled
        // parents is not described.
        description.size = Vector3f(worldScale.Get(0, 0), worldScale.Get(1, 1), worldScale.Get(2, 2));
        return true;
    }
    return false;
}

void PhysicsModule::CollectColliders(GameObject& gameObject, int32_t flags, bool includeDisabled, dynamic_array<Collider*>& result)
{
    // The list is appended to, not replaced. Entries the caller already had lie before this index
    // and are not filtered.
    const size_t start = result.size();
    CollectCollidersOf(gameObject, flags, result);
    if (includeDisabled)
        return;
    for (size_t i = start; i < result.size();)
    {
        if (result[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        // The last entry fills the gap and i stays put, because the moved entry has not been
        // tested yet. With b disabled, A b C D becomes A D C, so the order of the hierarchy is
        // lost when disabled colliders are removed.
        result[i] = result.back();
        result.pop_back();
    }
}

// The pose goes through the transform, not straight to the body. Without a body or its transform
// nothing is applied, not even the velocities.
void PhysicsModule::SetRigidbodyState(Rigidbody* body, const PhysicsRigidbodyState& state)
{
    Transform* transform = body ? PhysicsTransformOf(*body) : nullptr;
    if (!transform)
        return;
    transform->SetPosition(state.position);
    transform->SetRotation(state.rotation);
    body->SetVelocity(state.velocity);
    body->SetAngularVelocity(state.angularVelocity);
}

// Without a body or its transform the state keeps what the caller put there, so it should be
// initialised before the call.
void PhysicsModule::GetRigidbodyState(Rigidbody* body, PhysicsRigidbodyState& state)
{
    Transform* transform = body ? PhysicsTransformOf(*body) : nullptr;
    if (!transform)
        return;
    state.position = transform->GetPosition();
    state.rotation = transform->GetRotation();
    state.velocity = body->GetVelocity();
    state.angularVelocity = body->GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(const Component& body) const
{
    // The cast is unchecked: the caller must pass a component that really is a Rigidbody. The same
    // holds for IsRigidbodyKinematic.
    return static_cast<const Rigidbody&>(body).GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager ? manager->m_Gravity : Vector3f(0.0f, -9.81f, 0.0f);
}

bool PhysicsModule::IsRigidbodyKinematic(const Component& body) const
{
    return static_cast<const Rigidbody&>(body).IsKinematic();
}

void PhysicsModule::SetCapsuleHeight(CapsuleCollider* capsule, float height)
{
    if (capsule)
        capsule->SetHeight(height);
}

ScriptingObjectPtr PhysicsModule::ConvertCollisionToScript(const void* collision)
{
    return MakeCollisionArgument(collision);
}

int32_t PhysicsModule::GetColliderMaterial(Collider* collider)
{
    return collider ? collider->GetMaterialInstanceID() : 0;
}

int32_t PhysicsModule::GetMeshColliderMesh(MeshCollider* collider)
{
    return collider ? collider->GetSharedMeshInstanceID() : 0;
}

void* PhysicsModule::CreateMeshWithOptions(Mesh* mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& scale, int32_t scaleKind)
{
    if (!mesh)
        return nullptr;
    // Takes the upper left 3x3 part, which holds scale and rotation; the translation column is
    // dropped.
    Matrix3x3f matrix;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.Get(row, column) = scale.Get(row, column);
    return CreateKitMeshWithOptions(*mesh, convex, cookingOptions, matrix, scaleKind);
}

bool PhysicsModule::CookMesh(Mesh* mesh, bool convex, dynamic_array<uint8_t>& bytes)
{
    if (!mesh)
    {
        // Empties the buffer so that bytes from an earlier cook cannot be taken for this mesh's.
        bytes.clear_dealloc();
        return false;
    }
    return CookMeshToBytes(*mesh, convex, bytes);
}

void PhysicsModule::ReleaseKitObject(void* object)
{
    // A void pointer is cast back without adjustment, so the object must have been handed out as a
    // KitMesh address. ReleaseTriangleMesh and ReleaseConvexMesh end here too.
    if (object)
        static_cast<PhysicsKit::KitMesh*>(object)->Release();
}

void* PhysicsModule::CreateHeightField(const void* descriptor)
{
    if (!descriptor || !GetPhysicsKitPhysics())
        return nullptr;
    return GetPhysicsCooking().CreateHeightField(*static_cast<const PhysicsKit::HeightFieldDesc*>(descriptor));
}

void* PhysicsModule::CreateMeshFromCookedBytes(bool convex, const uint8_t* bytes, int32_t size)
{
    // The leading :: selects the free function; without it the name would find this member and the
    // call would recurse without end.
    return ::CreateMeshFromCookedBytes(convex, bytes, size);
}

// For blocks obtained from the global operator new only; null is allowed.
void PhysicsModule::FreeBlock(void* block)
{
    ::operator delete(block);
}

// Despite the plain name this pushes nothing while m_AutoSyncTransforms is off or no manager
// exists.
void PhysicsModule::SyncTransforms()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AutoSyncTransforms();
}

bool PhysicsModule::GetAutoSyncTransforms()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && manager->m_AutoSyncTransforms;
}

void PhysicsModule::SetAutoSyncTransforms(bool sync)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->m_AutoSyncTransforms = sync;
}

int32_t PhysicsModule::CreatePhysicsScene()
{
    return PhysicsManager::CreatePhysicsScene();
}

void PhysicsModule::DestroyPhysicsScene(int32_t handle)
{
    PhysicsManager::DestroyPhysicsScene(handle);
}

bool PhysicsModule::IsDefaultPhysicsScene(int32_t handle)
{
    return PhysicsManager::IsDefaultPhysicsScene(handle);
}

int32_t PhysicsModule::GetDefaultPhysicsSceneHandle()
{
    return PhysicsManager::GetDefaultPhysicsSceneHandle();
}

// Falls back to the default scene when the game object, its transform or its scene is absent, so
// callers get a handle in all cases.
int32_t PhysicsModule::GetPhysicsSceneHandle(GameObject* gameObject)
{
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    RuntimeScene* scene = transform ? transform->GetScene() : nullptr;
    return scene ? scene->GetPhysicsSceneHandle() : PhysicsManager::GetDefaultPhysicsSceneHandle();
}

const ModuleDescriptor* GetModuleDescriptor_Physics()
{
    // Refilled with the same values on each call. The object is static, so the returned pointer
    // stays valid and must not be freed.
    gPhysicsDescriptor = {kPhysicsRequirements, sizeof(kPhysicsRequirements) / sizeof(kPhysicsRequirements[0])};
    return &gPhysicsDescriptor;
}

void PhysicsModuleStartup()
{
    if (!gPhysicsModuleFlag.BeginStartup())
        return;
    SetIPhysics(&gPhysicsModuleObject);
    SetPhysicsModule(&gPhysicsModuleObject);
}

void PhysicsModuleShutdown()
{
    if (!gPhysicsModuleFlag.BeginShutdown())
        return;
    // Each slot is cleared only while it still holds this object, so an interface that someone
    // else has published since start-up survives this shutdown.
    if (GetIPhysics() == &gPhysicsModuleObject)
        SetIPhysics(nullptr);
    if (GetPhysicsModule() == &gPhysicsModuleObject)
        SetPhysicsModule(nullptr);
}
