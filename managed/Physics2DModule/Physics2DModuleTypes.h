#pragma once
// The managed classes of the 2D physics module ("QuarnEngine.Physics2DModule.dll").
#include <cstdint>
#include <limits>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine
{
inline constexpr const char kPhysics2DModuleImage[] = "QuarnEngine.Physics2DModule.dll";

// The 2D queries' defaults: every layer but layer 2 ("Ignore Raycast"), as far as a ray reaches.
inline constexpr int32_t kDefaultRaycastLayers2D = -5;
inline constexpr float kInfinity2D = std::numeric_limits<float>::infinity();

// How a 2D force is applied (QuarnEngine.ForceMode2D).
enum ForceMode2D : int32_t
{
    kForceMode2DForce = 0,
    kForceMode2DImpulse = 1,
};

struct Rigidbody2D : Component
{
    Vector2 get_position();
    void set_position(Vector2 value);
    // Degrees about z.
    float get_rotation();
    void set_rotation(float degrees);
    void MoveRotation(float degrees);
    Vector2 get_velocity();
    void set_velocity(Vector2 value);
    float get_angularVelocity();
    void set_angularVelocity(float value);
    // Force mode.
    void AddForce(Vector2 force);
    void AddForce(Vector2 force, int32_t mode);
};

struct Collider2D : Behaviour {};

// Which contacts a 2D query reports: triggers, layers, depths (the z of the
// colliders' transforms) and normal angles, each test switched by its flag.
struct ContactFilter2D
{
    KavexBoolean m_UseTriggers;
    KavexBoolean m_UseLayerMask;
    KavexBoolean m_UseDepth;
    KavexBoolean m_UseOutsideDepth;
    KavexBoolean m_UseNormalAngle;
    KavexBoolean m_UseOutsideNormalAngle;
    int32_t m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    float m_MinNormalAngle;
    float m_MaxNormalAngle;

    // Infinite or NaN depths become the float range and a reversed range is
    // swapped; angles are kept within [0, 359.9999] (NaN at its end) and a
    // reversed pair swapped. The flags stay.
    void SanitizeRanges();
    void SetLayerMask(int32_t layerMask);
    void SetDepthRange(float minDepth, float maxDepth);
    // Triggers as the queries-hit-triggers setting says, the layers and the depth range.
    static ContactFilter2D FromLayerMaskAndDepth(int32_t layerMask, float minDepth, float maxDepth);
};

// What a 2D query hit: the collider by instance id, where and how far along.
struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    int32_t m_Collider;

    // None when the hit's collider no longer exists or the id names no 2D collider.
    Collider2D* get_collider();
    Vector2 get_point() { return m_Point; }
    Vector2 get_normal() { return m_Normal; }
    float get_distance() { return m_Distance; }
};

using RaycastHit2DList = System::Collections::Generic::List<RaycastHit2D>;

// One point of a 2D collision as its receiver's script sees it; the
// colliders and bodies by instance id (0 for none).
struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Vector2 m_RelativeVelocity;
    float m_Separation;
    float m_NormalImpulse;
    float m_TangentImpulse;
    int32_t m_Collider;
    int32_t m_OtherCollider;
    int32_t m_Rigidbody;
    int32_t m_OtherRigidbody;
    int32_t m_Enabled;
};
static_assert(sizeof(ContactPoint2D) == 56, "2D physics fills the points in this layout");

// What a 2D collision message passes, filled by 2D physics: the other side
// (collider and body by instance id) and the points. A reused collision
// holds its points in the first m_ContactCount entries of the shared array;
// otherwise in an array of its own.
struct Collision2D : KavexObject
{
    int32_t m_Collider;
    int32_t m_OtherCollider;
    int32_t m_Rigidbody;
    int32_t m_OtherRigidbody;
    Vector2 m_RelativeVelocity;
    int32_t m_Enabled;
    int32_t m_ContactCount;
    KavexArrayOf<ContactPoint2D>* m_ReusedContacts;
    KavexArrayOf<ContactPoint2D>* m_LegacyContacts;
};

// One 2D world by its handle; 0 is the default one.
struct PhysicsScene2D
{
    int32_t m_Handle;

    // The nearest hit on the layers at any depth; an all-zero hit when none.
    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter);
    // As many hits as the array holds, from element 0 on; the count.
    int32_t Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter, KavexArrayOf<RaycastHit2D>* results);
    // Every hit into the list; the count.
    int32_t Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter, RaycastHit2DList* results);
    int32_t GetRayIntersectionArray(Ray ray, float distance, KavexArrayOf<RaycastHit2D>* results, int32_t layerMask);
    Collider2D* OverlapPoint(Vector2 point, ContactFilter2D contactFilter);
    bool Equals(KavexObject* other) const;
    bool Equals(PhysicsScene2D other) const { return m_Handle == other.m_Handle; }
    int32_t GetHashCode() const { return m_Handle; }
    KavexString* ToString() const;
};

// The queries of the default 2D scene; forms without the trailing arguments
// take +infinity and kDefaultRaycastLayers2D, every depth.
struct Physics2D : KavexObject
{
    static PhysicsScene2D get_defaultPhysicsScene() { return PhysicsScene2D{0}; }
    // Asked anew on every read.
    static bool get_queriesHitTriggers();
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kInfinity2D, int32_t layerMask = kDefaultRaycastLayers2D);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth);
    // The caller's filter goes to the query as it is.
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, KavexArrayOf<RaycastHit2D>* results,
                           float distance = kInfinity2D);
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, RaycastHit2DList* results, float distance);
    // A new array on every call.
    static KavexArrayOf<RaycastHit2D>* GetRayIntersectionAll(Ray ray, float distance = kInfinity2D, int32_t layerMask = kDefaultRaycastLayers2D);
    static int32_t GetRayIntersectionArray(Ray ray, KavexArrayOf<RaycastHit2D>* results, float distance = kInfinity2D,
                                           int32_t layerMask = kDefaultRaycastLayers2D);
    // The collider covering the point on the mask's layers, or null.
    static Collider2D* OverlapPoint(Vector2 point, int32_t layerMask);
    // Every collider touching the circle on the default layers; a new array on every call.
    static KavexArrayOf<Collider2D*>* OverlapCircleAll(Vector2 point, float radius);
};

static_assert(sizeof(ContactFilter2D) == 28, "the native side reads the filter in this layout");
static_assert(sizeof(RaycastHit2D) == 36, "the native side writes the hit record byte for byte");
static_assert(sizeof(PhysicsScene2D) == 4, "the native side reads the handle");
} // namespace QuarnEngine
