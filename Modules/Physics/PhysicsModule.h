#pragma once
// The physics module's one interface object: no state of its own, every
// operation forwards to the physics manager, its bodies and colliders, the
// scene queries, the mesh creation or the kit. Published through both
// SetIPhysics and SetPhysicsModule at start-up, cleared from both at shutdown.
#include "Runtime/Modules/ModuleInterfaces.h"

class PhysicsModule final : public IPhysics
{
public:
    void OverlapBox(int32_t sceneHandle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                    int32_t triggerInteraction, PhysicsOverlapVisitor& visitor) override;
    bool DescribeCollider(Collider* collider, PhysicsColliderDescription& description) override;
    void CollectColliders(GameObject& gameObject, int32_t flags, bool includeDisabled, dynamic_array<Collider*, alignof(Collider*)>& result) override;
    void SetRigidbodyState(Rigidbody* body, const PhysicsRigidbodyState& state) override;
    void GetRigidbodyState(Rigidbody* body, PhysicsRigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(const Component& body) const override;
    Vector3f GetGravity() override;
    bool IsRigidbodyKinematic(const Component& body) const override;
    void SetCapsuleHeight(CapsuleCollider* capsule, float height) override;
    ScriptingObjectPtr ConvertCollisionToScript(const void* collision) override;
    int32_t GetColliderMaterial(Collider* collider) override;
    int32_t GetMeshColliderMesh(MeshCollider* collider) override;
    void* CreateMeshWithOptions(Mesh* mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& scale, int32_t scaleKind) override;
    bool CookMesh(Mesh* mesh, bool convex, dynamic_array<uint8_t, alignof(uint8_t)>& bytes) override;
    void NoOperation() override {}
    void ReleaseKitObject(void* object) override;
    // The descriptor is a PhysicsKit::HeightFieldDesc; null without the kit or a descriptor.
    void* CreateHeightField(const void* descriptor) override;
    void ReleaseTriangleMesh(void* mesh) override { ReleaseKitObject(mesh); }
    void ReleaseConvexMesh(void* mesh) override { ReleaseKitObject(mesh); }
    void* CreateMeshFromCookedBytes(bool convex, const uint8_t* bytes, int32_t size) override;
    void FreeBlock(void* block) override;
    void SyncTransforms() override;
    bool GetAutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool sync) override;
    int32_t CreatePhysicsScene() override;
    void DestroyPhysicsScene(int32_t handle) override;
    bool IsDefaultPhysicsScene(int32_t handle) override;
    int32_t GetDefaultPhysicsSceneHandle() override;
    int32_t GetPhysicsSceneHandle(GameObject* gameObject) override;
};
