#pragma once
// The collision shapes. A live collider (enabled, on an active game object)
// has one kit shape: on its own game object's body, else on the nearest body
// above it, else on a static actor of its own at its transform. A collider
// without a shape answers the bounds its size rules give at the transform.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Platform/Physics/PhysicsKitTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class Rigidbody;
struct Matrix3x3f;
class Transform;
namespace PhysicsKit
{
class KitMesh;
class Shape;
class StaticActor;
}

class Collider : public Behaviour
{
public:
    Collider(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_IgnoreSet(kMemPhysics) {}
    // However it goes, a destroyed collider leaves the live list.
    ~Collider() override;
    // Leaves the ignore set of every collider it ignores.
    void CleanupBeforeDelete() override;
    // Starting to handle "OnTriggerStay": the active trigger pairs get stays from the next step.
    void SupportedMessagesDidChange(uint32_t mask) override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // The shape's bounds in world space.
    virtual AABB GetWorldBounds() const = 0;
    // The body on this collider's game object, if any.
    Rigidbody* GetAttachedRigidbody() const;
    // The body whose actor the shape belongs on: the game object's own, else
    // the nearest one with an actor on an active game object above.
    Rigidbody* FindOwningBody() const;

    PhysicsKit::Shape* GetKitShape() const { return m_Shape; }
    // The body the shape hangs on; null for a static actor of its own.
    Rigidbody* GetShapeBody() const { return m_ShapeBody; }
    // Frees the shape (and the static actor it had).
    void ReleaseShape();
    // Frees the shape and, while live, builds it again where it belongs now.
    void RebuildShape();
    // After its transform or one above it moved to another parent: a shape
    // whose owning body is no longer the one it hangs on is built again on
    // the right actor. True when it was.
    virtual bool RebuildIfOwnerChanged();
    // Before a step: a static actor follows its transform; a changed scale rebuilds the shape.
    void SyncFromTransform();
    // Rewrites the layer bits of the shape's filter words, keeping the rest.
    void ApplyLayer();
    // A shape with detection disabled meets no other shape (its body's switch).
    void SetDetectionDisabled(bool disabled);
    // A trigger's shape takes part in queries and reports, not in the simulation.
    bool IsTrigger() const { return m_IsTrigger; }
    virtual void SetIsTrigger(bool trigger);
    // Releases every collider's shape (the kit is going away).
    static void ReleaseAllShapes();
    // The stored physic material reference.
    int32_t GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }

    // Whether this collider's pairs with `other` are dropped. Only this
    // collider's set changes; the caller keeps the relation symmetric.
    void IgnoreCollision(Collider* other, bool ignore);
    bool IsIgnoring(const Collider* other) const;

    // Words 1 and 3 of a shape's filter data hold the low and high halves of
    // its collider's address.
    static void WriteFilterAddress(const Collider* collider, PhysicsKit::FilterData& data);
    static Collider* FromFilterAddress(const PhysicsKit::FilterData& data);

    // The live colliders, in the order they became live.
    static int32_t GetLiveCount();
    static Collider* GetLive(int32_t index);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
    // The kit geometry under the lossy scale and the shape's pose in the
    // transform's frame; false for a collider that has no kit shape.
    virtual bool MakeKitGeometry(const Vector3f& lossyScale, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose);
    // Makes the kit shape where it belongs. A collider whose shape the kit
    // makes some other way makes it itself and adopts it.
    virtual void CreateShape();
    // Frees the kit objects behind the shape once the collider has let go of it.
    virtual void FreeKitShape();
    // Takes a shape made elsewhere as this collider's: user data, the filter
    // words of a shape on a dynamic actor without a body, the transform's scale and pose.
    void AdoptKitShape(PhysicsKit::Shape& shape);
    // The transform's scale changed since the shape was built.
    virtual void ApplyScale() { RebuildShape(); }
    // Before a step, the scale unchanged: the shape follows the transform.
    virtual void ApplyPose();
    // The shape's world bounds at the transform's current pose; false without
    // a shape or when the scale changed since it was built.
    bool GetShapeWorldBounds(AABB& bounds) const;
    // After a size or centre change: a collider with a shape builds it anew.
    void RefitShape()
    {
        if (m_Shape)
            RebuildShape();
    }

    // A scale the shape could not take is not tried again until the scale changes once more.
    void KeepShapeScale();
    // True while a collider that had a shape builds it anew.
    bool IsRebuildingShape() const { return m_RebuildingShape; }
    // The fields every collider stores before its own.
    template <class TransferFunction>
    void TransferColliderFields(TransferFunction& transfer);

private:
    // Writes both filter data of the shape for its body (null: none) and geometry.
    void WriteFilterWords(PhysicsKit::Shape& shape, const Rigidbody* body, bool dynamicActor, PhysicsKit::GeometryType geometry);
    // Turns the shape's pose in the transform's frame into the body's frame;
    // false, after the error, when that is not finite.
    bool PlaceOnBody(const Rigidbody& body, Transform& transform, PhysicsKit::Pose& shapePose) const;
    // False only when the transform's scale cannot differ from the shape's.
    bool ScaleMayHaveChanged(Transform& transform) const;
    void RememberShapeScale(Transform& transform, const Vector3f& worldScale);

    PPtr<Object> m_Material;
    bool m_IsTrigger = false;
    bool m_RebuildingShape = false;
    // Kept sorted by address, without duplicates.
    dynamic_array<Collider*> m_IgnoreSet;
    PhysicsKit::Shape* m_Shape = nullptr;
    PhysicsKit::StaticActor* m_StaticActor = nullptr;
    Rigidbody* m_ShapeBody = nullptr;
    Vector3f m_ShapeScale = Vector3f::one;
    // The transform's local scale when the shape was built on a root transform.
    Vector3f m_ShapeLocalScale = Vector3f::one;
    bool m_ShapeOnRoot = false;
    // The transform's pose the static actor was last placed at.
    Vector3f m_SyncedPosition = Vector3f::zero;
    Quaternionf m_SyncedRotation{0.0f, 0.0f, 0.0f, 1.0f};
};

class BoxCollider : public Collider
{
public:
    static constexpr int32_t kSerializedVersion = 2;

    BoxCollider(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    // Fits the box to the renderer's local bounds, else the unit box.
    void AfterReset() override;
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    AABB GetWorldBounds() const override;

    DECLARE_OBJECT_TRANSFER();

protected:
    bool MakeKitGeometry(const Vector3f& lossyScale, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose) override;

private:
    Vector3f m_Center;
    Vector3f m_Size;
};

class SphereCollider : public Collider
{
public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    // Fits the sphere around the renderer's local bounds, else radius 0.5.
    void AfterReset() override;
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    AABB GetWorldBounds() const override;

    DECLARE_OBJECT_TRANSFER();

protected:
    bool MakeKitGeometry(const Vector3f& lossyScale, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose) override;

private:
    Vector3f m_Center;
    float m_Radius;
};

// A capsule along its direction (0 x, 1 y, 2 z) whose height includes both caps.
class CapsuleCollider : public Collider
{
public:
    CapsuleCollider(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    // Fits the capsule upright around the renderer's local bounds, else radius 0.5 and height 1.
    void AfterReset() override;
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int32_t GetDirection() const { return m_Direction; }
    void SetDirection(int32_t direction);
    AABB GetWorldBounds() const override;

    DECLARE_OBJECT_TRANSFER();

protected:
    bool MakeKitGeometry(const Vector3f& lossyScale, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose) override;

private:
    float m_Radius;
    float m_Height;
    int32_t m_Direction;
    Vector3f m_Center;
};

// Its shape is its mesh's, as a convex hull or a triangle mesh: the mesh's
// own cached kit mesh with the transform's scale on the shape, or, for other
// cooking options, a skewed scale or a mirrored convex hull, a kit mesh cooked
// for this collider with the scale in its vertices. Added to a game object
// without a mesh, it takes the mesh filter's. A concave collider gets no
// shape as a trigger or under a body that is not kinematic (one queued
// error each). A changed mesh ("OnDidModifyMesh") is cooked again at the
// next SetSharedMesh, also of the same mesh.
class MeshCollider : public Collider
{
public:
    static constexpr int32_t kSerializedVersion = 3;

    MeshCollider(MemLabelId label, ObjectCreationMode mode);
    ~MeshCollider() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    void CleanupBeforeDelete() override;
    Mesh* GetSharedMesh() const;
    int32_t GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    // Nothing for the mesh last built while it has not changed since.
    void SetSharedMesh(Mesh* mesh);
    bool GetConvex() const { return m_Convex; }
    // Concave while a trigger is refused with an error.
    void SetConvex(bool convex);
    // A trigger while concave is refused with an error.
    void SetIsTrigger(bool trigger) override;
    int32_t GetCookingOptions() const { return m_CookingOptions; }
    void SetCookingOptions(int32_t options);
    // Builds a shape again (a body above turned kinematic or back).
    void ForceRebuild() { BuildShape(); }
    // The mesh's messages: its data changed, or it goes away.
    void OnMeshModified() { m_MeshDirty = true; }
    void OnMeshDeleted();
    // Whether the shape's kit mesh is the mesh's cached one.
    bool UsesSharedKitMesh() const { return m_SharedKitMesh; }
    // The kit mesh this collider cooked for itself, or null.
    PhysicsKit::KitMesh* GetPrivateKitMesh() const { return m_PrivateKitMesh; }
    int32_t GetShapeBuildCount() const { return m_ShapeBuildCount; }
    AABB GetWorldBounds() const override;

    DECLARE_OBJECT_TRANSFER();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
    bool MakeKitGeometry(const Vector3f& lossyScale, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose) override;
    void ApplyScale() override;

private:
    void BuildShape();
    // The kit mesh for the shape under the transform's scale and whether it
    // is the mesh's shared one; null when the mesh cannot give one.
    PhysicsKit::KitMesh* GetCookedMesh(Vector3f& scale, bool& shared);
    bool NeedsBakedTransform(const Matrix3x3f& scale, int32_t scaleKind) const;
    void ReleasePrivateKitMesh();

    bool m_Convex = false;
    bool m_SharedKitMesh = false;
    PPtr<Mesh> m_Mesh;
    int32_t m_BuiltMesh = 0;
    MeshUserNode m_MeshUser;
    bool m_MeshDirty = true;
    int32_t m_CookingOptions = 14;
    int32_t m_BuiltCookingOptions = 14;
    PhysicsKit::KitMesh* m_PrivateKitMesh = nullptr;
    AABB m_LocalBounds;
    bool m_TookFilterMesh = false;
    int32_t m_ShapeBuildCount = 0;
};
