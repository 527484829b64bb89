#pragma once
// Queries against one 2D scene's world: the filter scripts pass, normalised,
// and the overlap tests at a point or with a circle. Each collider is
// reported once, however many of its fixtures match, and the results come
// nearest z first. A missing or empty scene finds nothing.
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class PhysicsScene2D;
class Rigidbody2D;
struct r2Fixture;

// The layout scripts pass.
struct ContactFilter2D
{
    bool useTriggers = false;
    bool useLayerMask = false;
    bool useDepth = false;
    bool useOutsideDepth = false;
    bool useNormalAngle = false;
    bool useOutsideNormalAngle = false;
    int32_t layerMask = -1;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    float minNormalAngle = 0.0f;
    float maxNormalAngle = 0.0f;

    // Infinite depths become the float range, reversed ranges are swapped and the angles kept within [0, 359.9999].
    ContactFilter2D Normalized() const;
    // Triggers (only when the settings let queries hit them), layers and depth.
    bool Accepts(const r2Fixture& fixture) const;
};

// One ray hit as scripts see it.
struct RaycastHit2D
{
    Vector2f centroid{0.0f, 0.0f};
    Vector2f point{0.0f, 0.0f};
    Vector2f normal{0.0f, 0.0f};
    float distance = 0.0f;
    float fraction = 0.0f;
    int32_t collider = 0;
};

// Every collider along the ray, once each, nearest first. With start in
// colliders forced or set in the settings, the colliders holding the origin
// come first at fraction 0 with a normal back along the ray. An infinite
// distance casts 100000 units, and the fractions are given in units then.
void Raycast2D(PhysicsScene2D* scene, const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
               const Collider2D* ignoredCollider, bool forceStartInColliders, dynamic_array<RaycastHit2D>& results);
// A 3D ray against the 2D world seen along z: each hit is where the ray meets
// its collider's plane, kept when that point lies in the collider; a ray
// parallel to the plane finds nothing.
void GetRayIntersection2D(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
                          dynamic_array<RaycastHit2D>& results);

// Colliders holding the point, nearest z first; the collider and body to ignore may be null.
void OverlapPoint2D(PhysicsScene2D* scene, const Vector2f& point, const ContactFilter2D& filter, const Collider2D* ignoredCollider,
                    const Rigidbody2D* ignoredBody, dynamic_array<Collider2D*>& results);
// Colliders touching the circle; a radius below 1e-5 is a point query at the centre.
void OverlapCircle2D(PhysicsScene2D* scene, const Vector2f& center, float radius, const ContactFilter2D& filter,
                     const Collider2D* ignoredCollider, const Rigidbody2D* ignoredBody, dynamic_array<Collider2D*>& results);
