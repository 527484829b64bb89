#pragma once
// The managed classes of the 3D physics module ("QuarnEngine.PhysicsModule.dll").
#include <cstdint>
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

struct PhysicsCollisionRecord;

namespace QuarnEngine
{
inline constexpr const char kPhysicsModuleImage[] = "QuarnEngine.PhysicsModule.dll";

// How a force is applied (QuarnEngine.ForceMode); Force is the default.
enum ForceMode : int32_t
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
    kForceModeVelocityChange = 2,
    kForceModeAcceleration = 5,
};

struct Rigidbody : Component
{
    Vector3 get_velocity();
    void set_velocity(Vector3 value);
    Vector3 get_angularVelocity();
    void set_angularVelocity(Vector3 value);
    float get_mass();
    void set_mass(float value);
    void AddForce(Vector3 force);
    void AddForceWithMode(Vector3 force, int32_t mode);
    // No upward modifier, force mode.
    void AddExplosionForce(float force, Vector3 position, float radius);
};

struct Collider : Component
{
    void set_enabled(bool value);
    Rigidbody* get_attachedRigidbody();
};
struct BoxCollider : Collider {};
struct SphereCollider : Collider {};
struct MeshCollider : Collider
{
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* value);
};

// One contact of a collision; the colliders by instance id.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
    float m_Separation;

    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
};

// What a collision message passes: the other side and the contact points.
// A reused collision holds its points in the first m_ContactCount entries of
// the shared array; otherwise in an array of its own.
struct Collision : KavexObject
{
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody;
    Collider* m_Collider;
    int32_t m_ContactCount;
    KavexArrayOf<ContactPoint>* m_ReusedContacts;
    KavexArrayOf<ContactPoint>* m_LegacyContacts;

    // Never null; exactly the collision's points, empty when it has none.
    KavexArrayOf<ContactPoint>* get_contacts();
    Collider* get_collider() { return m_Collider; }
    Rigidbody* get_rigidbody() { return m_Rigidbody; }
    GameObject* get_gameObject();
    Vector3 get_relativeVelocity() { return m_RelativeVelocity; }
};

struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    uint32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    int32_t m_Collider;

    Collider* get_collider();
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    float get_distance() { return m_Distance; }
};

struct PhysicsScene
{
    int32_t m_Handle;

    bool Raycast(Ray ray, RaycastHit* hit, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
};

struct Physics : KavexObject
{
    static void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);
    static void IgnoreLayers(int32_t layer1, int32_t layer2) { IgnoreLayerCollision(layer1, layer2, true); }
    static PhysicsScene get_defaultPhysicsScene();
    // The colliders meeting the sphere on all layers; empty when none.
    static KavexArrayOf<Collider*>* OverlapSphere(Vector3 position, float radius);
    static bool Raycast(Ray ray, RaycastHit* hit, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
};

// The managed collision of a record as its side sees it; null for null.
Collision* MakeManagedCollision(const PhysicsCollisionRecord* record);
// Drops the collision and contact array reused between messages.
void ReleaseCachedScriptCollision();
} // namespace QuarnEngine
