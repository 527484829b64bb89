#pragma once
// Queries against one 2D scene's world: the filter scripts pass, normalised,
// and the overlap tests at a point or with a circle. Each collider is
// reported once, however many of its fixtures match, and the results come
// nearest z first. A missing or empty scene finds nothing.
#include <cstdint>
#include "Runtime/Math/Vector2.h"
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

// Colliders holding the point, nearest z first; the collider and body to ignore may be null.
void OverlapPoint2D(PhysicsScene2D* scene, const Vector2f& point, const ContactFilter2D& filter, const Collider2D* ignoredCollider,
                    const Rigidbody2D* ignoredBody, dynamic_array<Collider2D*>& results);
// Colliders touching the circle; a radius below 1e-5 is a point query at the centre.
void OverlapCircle2D(PhysicsScene2D* scene, const Vector2f& center, float radius, const ContactFilter2D& filter,
                     const Collider2D* ignoredCollider, const Rigidbody2D* ignoredBody, dynamic_array<Collider2D*>& results);
