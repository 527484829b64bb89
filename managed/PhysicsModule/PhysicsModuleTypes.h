#pragma once
// The managed classes of the 3D physics module ("QuarnEngine.PhysicsModule.dll").
#include <cstdint>
#include <limits>
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

struct PhysicsCollisionRecord;

namespace QuarnEngine
{
inline constexpr const char kPhysicsModuleImage[] = "QuarnEngine.PhysicsModule.dll";

// The queries' defaults: every layer but layer 2 ("Ignore Raycast"), as far
// as a ray reaches, triggers as the physics settings say.
inline constexpr int32_t kDefaultRaycastLayers = -5;
inline constexpr int32_t kAllLayers = -1;
inline constexpr float kRaycastInfinity = std::numeric_limits<float>::infinity();

// Whether a query hits triggers (QuarnEngine.QueryTriggerInteraction).
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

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
    Vector3 get_position();
    void set_position(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    void AddForce(Vector3 force);
    void AddForceWithMode(Vector3 force, int32_t mode);
    void AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier, int32_t mode);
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
struct CapsuleCollider : Collider {};

// Which sides of the capsule a move touched (QuarnEngine.CollisionFlags).
enum CollisionFlags : int32_t
{
    kCollisionFlagsNone = 0,
    kCollisionFlagsSides = 1,
    kCollisionFlagsAbove = 2,
    kCollisionFlagsBelow = 4,
};

struct CharacterController : Collider
{
    // The collision flags of the move.
    int32_t Move(Vector3 motion);
    Vector3 get_velocity();
};

// What "OnControllerColliderHit" passes: the controller, what it touched and
// how; the native side fills the fields.
struct ControllerColliderHit : KavexObject
{
    CharacterController* m_Controller;
    Collider* m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    int32_t m_Flag;

    CharacterController* get_controller() { return m_Controller; }
    Collider* get_collider() { return m_Collider; }
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    Vector3 get_moveDirection() { return m_MoveDirection; }
    float get_moveLength() { return m_MoveLength; }
    GameObject* get_gameObject();
};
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

    // The live collider of the hit, null when it is gone or was none.
    Collider* get_collider();
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    float get_distance() { return m_Distance; }
};

// One physics world by its handle. The ray queries take the direction's
// length off; a direction of no length (or not a number) queries nothing
// and answers false, 0 or an empty array.
struct PhysicsScene
{
    int32_t m_Handle;

    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
    // The closest hit; the hit is cleared first.
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
    // As many hits as the array holds; the count.
    int32_t Raycast(Vector3 origin, Vector3 direction, KavexArrayOf<RaycastHit>* results, float maxDistance, int32_t layerMask,
                    int32_t queryTriggerInteraction);
    bool Equals(KavexObject* other) const;
    bool Equals(PhysicsScene other) const { return m_Handle == other.m_Handle; }
    int32_t GetHashCode() const { return m_Handle; }
    KavexString* ToString() const;
};

// The queries of the default physics scene. Forms without the trailing
// arguments take +infinity, kDefaultRaycastLayers and the global trigger setting.
struct Physics : KavexObject
{
    static void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);
    static void IgnoreLayers(int32_t layer1, int32_t layer2) { IgnoreLayerCollision(layer1, layer2, true); }
    static PhysicsScene get_defaultPhysicsScene();
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kRaycastInfinity, int32_t layerMask = kDefaultRaycastLayers,
                        int32_t queryTriggerInteraction = kQueryTriggerUseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance = kRaycastInfinity,
                        int32_t layerMask = kDefaultRaycastLayers, int32_t queryTriggerInteraction = kQueryTriggerUseGlobal);
    static bool Raycast(Ray ray, float maxDistance = kRaycastInfinity, int32_t layerMask = kDefaultRaycastLayers,
                        int32_t queryTriggerInteraction = kQueryTriggerUseGlobal);
    static bool Raycast(Ray ray, RaycastHit* hit, float maxDistance = kRaycastInfinity, int32_t layerMask = kDefaultRaycastLayers,
                        int32_t queryTriggerInteraction = kQueryTriggerUseGlobal);
    // Every hit, in no particular order; never null.
    static KavexArrayOf<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kRaycastInfinity,
                                                int32_t layerMask = kDefaultRaycastLayers, int32_t queryTriggerInteraction = kQueryTriggerUseGlobal);
    static KavexArrayOf<RaycastHit>* RaycastAll(Ray ray, float maxDistance = kRaycastInfinity, int32_t layerMask = kDefaultRaycastLayers,
                                                int32_t queryTriggerInteraction = kQueryTriggerUseGlobal);
    // As many hits as the array holds, without allocating; the count.
    static int32_t RaycastNonAlloc(Ray ray, KavexArrayOf<RaycastHit>* results, float maxDistance = kRaycastInfinity,
                                   int32_t layerMask = kDefaultRaycastLayers, int32_t queryTriggerInteraction = kQueryTriggerUseGlobal);
    static int32_t RaycastNonAlloc(Vector3 origin, Vector3 direction, KavexArrayOf<RaycastHit>* results, float maxDistance = kRaycastInfinity,
                                   int32_t layerMask = kDefaultRaycastLayers, int32_t queryTriggerInteraction = kQueryTriggerUseGlobal);
    // The colliders meeting the sphere; empty when none.
    static KavexArrayOf<Collider*>* OverlapSphere(Vector3 position, float radius, int32_t layerMask, int32_t queryTriggerInteraction);
    // On every layer.
    static KavexArrayOf<Collider*>* OverlapSphere(Vector3 position, float radius);
};

static_assert(sizeof(PhysicsScene) == 4, "the native side reads the handle");
static_assert(sizeof(Ray) == 24, "the native side reads origin and direction");
static_assert(sizeof(RaycastHit) == 44, "the native side writes the hit record byte for byte");
static_assert(sizeof(ContactPoint) == 36, "the native side fills the contacts in this layout");

// The managed collision of a record as its side sees it; null for null.
Collision* MakeManagedCollision(const PhysicsCollisionRecord* record);
// Drops the collision and contact array reused between messages.
void ReleaseCachedScriptCollision();
} // namespace QuarnEngine
