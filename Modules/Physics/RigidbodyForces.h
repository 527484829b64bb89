#pragma once
// What a body's force calls hand the kit: the kit force and mode of each
// script force mode, and the push of an explosion on a body given the point
// of its colliders closest to the explosion.
#include <cstdint>
#include "Platform/Physics/PhysicsKitTypes.h"
#include "Runtime/Math/Vector3.h"

// Script force modes.
enum RigidbodyForceMode : int32_t
{
    kRigidbodyForce = 0,
    kRigidbodyImpulse = 1,
    kRigidbodyVelocityChange = 2,
    kRigidbodyAcceleration = 5,
};

constexpr float kMinimumBodyMass = 1e-7f;
constexpr float kMaximumBodyMass = 1e9f;
// The mass a body keeps when given `mass`.
float ClampBodyMass(float mass);

struct KitForce
{
    Vector3f force;
    PhysicsKit::ForceMode mode;
};
// Velocity changes and accelerations become impulses and forces of the body's
// mass; an unknown mode counts as a force.
KitForce MakeKitForce(const Vector3f& force, int32_t mode, float mass);

struct ExplosionPush
{
    Vector3f force;
    Vector3f point;
};
struct ExplosionInput
{
    float force;
    Vector3f position;
    float radius;
    float upwardsModifier;
    // The point of the body's colliders closest to the explosion, and its squared distance.
    Vector3f closestPoint;
    float squaredDistance;
    // The closest point to the explosion moved down by the upwards modifier.
    Vector3f closestPointBelow;
    Vector3f worldCenterOfMass;
};
// Full force within a radius of (almost) 0, falling off linearly to 0 at
// the radius (a body beyond it gets a zero force); directed from the
// explosion (moved down by the upwards modifier) to the closest point, else
// to the centre of mass, else straight up.
ExplosionPush ComputeExplosionPush(const ExplosionInput& input);
