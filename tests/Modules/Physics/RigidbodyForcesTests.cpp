// What force calls hand the kit: the mass clamp, the four force modes and
// the explosion push's falloff, direction and point of application.
#include <gtest/gtest.h>
#include "Modules/Physics/RigidbodyForces.h"

namespace RigidbodyForcesTests
{
// Compares with a tolerance because explosion pushes come out of a normalised direction and a
// falloff ratio, where exact equality would be too strict.
void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Zero and negative masses both end at the lower bound, so the kit is never handed a mass it would
// have to divide by zero with.
TEST(RigidbodyForces, MassesAreKeptWithinTheSimulatedRange)
{
    EXPECT_FLOAT_EQ(ClampBodyMass(0.0f), 1e-7f);
    EXPECT_FLOAT_EQ(ClampBodyMass(-3.0f), 1e-7f);
    EXPECT_FLOAT_EQ(ClampBodyMass(1e12f), 1e9f);
    EXPECT_FLOAT_EQ(ClampBodyMass(2.5f), 2.5f);
}

// The same input (1, 2, 3) with mass 2 goes through each mode. Modes 0 and 1 pass the vector on,
// while 2 and 5 ask for a change independent of mass and are therefore multiplied by it, giving
// (2, 4, 6). Mode 3 is none of the four and is treated as a plain force.
TEST(RigidbodyForces, ForceModesBecomeKitForcesOfTheBodysMass)
{
    struct Case
    {
        int32_t mode;
        Vector3f force;
        PhysicsKit::ForceMode kitMode;
    } cases[] = {
        {0, {1, 2, 3}, PhysicsKit::ForceMode::kForce},       {1, {1, 2, 3}, PhysicsKit::ForceMode::kImpulse},
        {2, {2, 4, 6}, PhysicsKit::ForceMode::kImpulse},     {5, {2, 4, 6}, PhysicsKit::ForceMode::kForce},
        {3, {1, 2, 3}, PhysicsKit::ForceMode::kForce},
    };
    for (const Case& c : cases)
    {
        const KitForce kit = MakeKitForce(Vector3f(1, 2, 3), c.mode, 2.0f);
        ExpectVector(kit.force, c.force);
        EXPECT_EQ(kit.mode, c.kitMode) << c.mode;
    }
}

TEST(RigidbodyForces, ExplosionsPushFromTheBlastTowardTheBodyAndFadeToZeroAtTheirRadius)
{
    ExplosionInput input{};
    input.force = 10.0f;
    input.position = Vector3f(0, 0, 0);
    input.closestPoint = Vector3f(3, 0, 0);
    input.squaredDistance = 9.0f;
    input.worldCenterOfMass = Vector3f(4, 0, 0);

    // Radius 0 switches the falloff off: the full force of 10 arrives although the closest point
    // is 3 away.
    input.radius = 0.0f;
    ExplosionPush push = ComputeExplosionPush(input);
    ExpectVector(push.force, Vector3f(10, 0, 0));
    ExpectVector(push.point, Vector3f(3, 0, 0));

    // The falloff is 1 - 3 / 6 = 0.5, so half of the force is left.
    input.radius = 6.0f;
    ExpectVector(ComputeExplosionPush(input).force, Vector3f(5, 0, 0));

    // Here 1 - 3 / 2 would be negative and turn the push into a pull, so it is held at zero. The
    // point of application is still filled in.
    input.radius = 2.0f;
    push = ComputeExplosionPush(input);
    ExpectVector(push.force, Vector3f(0, 0, 0));
    ExpectVector(push.point, Vector3f(3, 0, 0));

    // Inside the body's bounds the closest point is the blast itself: toward the centre of mass.
    input.radius = 0.0f;
    input.closestPoint = input.position;
    input.squaredDistance = 0.0f;
    ExpectVector(ComputeExplosionPush(input).force, Vector3f(10, 0, 0));
    // Now the centre of mass coincides with the blast as well, which leaves no direction to
    // normalise, and the push goes straight up.
    input.worldCenterOfMass = input.position;
    ExpectVector(ComputeExplosionPush(input).force, Vector3f(0, 10, 0));
}

// The direction needs both ends lowered. Measured from the real blast at the origin to (3, -3, 0)
// the push would point downward, so the zero y in the result shows that the lowered origin is
// used.
TEST(RigidbodyForces, TheUpwardsModifierLowersTheBlastForDirectionAndPointButNotForFalloff)
{
    ExplosionInput input{};
    input.force = 10.0f;
    input.position = Vector3f(0, 0, 0);
    input.radius = 6.0f;
    input.upwardsModifier = 3.0f;
    input.closestPoint = Vector3f(3, 0, 0);
    // The falloff keeps using this distance, measured from the blast where it really is.
    input.squaredDistance = 9.0f;
    input.closestPointBelow = Vector3f(3, -3, 0);
    input.worldCenterOfMass = Vector3f(4, 0, 0);
    const ExplosionPush push = ComputeExplosionPush(input);
    // From (0, -3, 0) to (3, -3, 0), half the force at distance 3 of 6.
    ExpectVector(push.force, Vector3f(5, 0, 0));
    ExpectVector(push.point, Vector3f(3, -3, 0));
}
} // namespace RigidbodyForcesTests
