#pragma once
// The managed classes of the 2D physics module ("QuarnEngine.Physics2DModule.dll").
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
inline constexpr const char kPhysics2DModuleImage[] = "QuarnEngine.Physics2DModule.dll";

struct Rigidbody2D : Component
{
    Vector2 get_velocity();
    void set_velocity(Vector2 value);
    // Force mode.
    void AddForce(Vector2 force);
};

struct Collider2D : Behaviour {};

// What a 2D query hit: the collider by instance id, where and how far along.
struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    int32_t m_Collider;

    // None when the hit's collider no longer exists.
    Collider2D* get_collider();
    Vector2 get_point() { return m_Point; }
    Vector2 get_normal() { return m_Normal; }
    float get_distance() { return m_Distance; }
};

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

struct PhysicsScene2D
{
    int32_t m_Handle;

    Collider2D* OverlapPoint(Vector2 point, int32_t layerMask);
};

struct Physics2D : KavexObject
{
    // The collider covering the point on the mask's layers, or null.
    static Collider2D* OverlapPoint(Vector2 point, int32_t layerMask);
};
} // namespace QuarnEngine
