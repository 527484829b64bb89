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
