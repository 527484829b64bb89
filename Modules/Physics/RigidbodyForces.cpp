/*
 * Plain arithmetic without kit calls: clamps a mass, turns a script force mode into a kit force
 * and mode, and works out an explosion's push from points the caller has already found.
 */
#include "Modules/Physics/RigidbodyForces.h"
#include <algorithm>
#include <cmath>

namespace RigidbodyForcesDetail
{
constexpr float kNegligibleLength = 1e-5f;

bool NormalizedIfLong(const Vector3f& v, Vector3f& out)
{
    const float length = Magnitude(v);
    // The negated test also catches a NaN length, which then never reaches the division.
    if (!(length > kNegligibleLength))
        return false;
    out = v / length;
    return true;
}
} // namespace RigidbodyForcesDetail

using namespace RigidbodyForcesDetail;

float ClampBodyMass(float mass)
{
    // A NaN mass fails this comparison too and becomes the minimum.
    if (!(mass >= kMinimumBodyMass))
        return kMinimumBodyMass;
    return std::min(mass, kMaximumBodyMass);
}

KitForce MakeKitForce(const Vector3f& force, int32_t mode, float mass)
{
    switch (mode)
    {
    case kRigidbodyImpulse:
        return {force, PhysicsKit::ForceMode::kImpulse};
    case kRigidbodyVelocityChange:
        return {force * mass, PhysicsKit::ForceMode::kImpulse};
    case kRigidbodyAcceleration:
        return {force * mass, PhysicsKit::ForceMode::kForce};
    default:
        return {force, PhysicsKit::ForceMode::kForce};
    }
}

ExplosionPush ComputeExplosionPush(const ExplosionInput& input)
{
    // With radius 10 and squared distance 25 this gives 1 - 5/10 = 0.5; at distance 20 the min
    // stops it at 0 instead of a negative pull.
    const float falloff = input.radius <= kNegligibleLength ? 1.0f : 1.0f - std::min(std::sqrt(input.squaredDistance) / input.radius, 1.0f);
    const Vector3f below = input.position - Vector3f(0.0f, input.upwardsModifier, 0.0f);
    const Vector3f point = input.upwardsModifier != 0.0f ? input.closestPointBelow : input.closestPoint;
    Vector3f direction(0.0f, 1.0f, 0.0f);
    if (!NormalizedIfLong(point - below, direction) && !NormalizedIfLong(input.worldCenterOfMass - below, direction))
        direction = Vector3f(0.0f, 1.0f, 0.0f);
    return {direction * (falloff * input.force), point};
}
