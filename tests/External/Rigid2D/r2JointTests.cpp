/*
 * Joins boxes in a world with gravity of -10, steps them, and checks that the joints hold their
 * anchors, lengths and limits. The fixture owns the world, and the world owns the bodies and
 * joints made through it, so replacing the world ends the use of all pointers into the old one.
 * The tests fill a joint definition, create the joint, run some steps and then read the joint's
 * state and its bodies.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2DistanceJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RevoluteJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"

namespace
{
class R2JointTest : public ::testing::Test
{
protected:
    R2JointTest() : world(std::make_unique<r2World>(r2Vec2(0.0f, -10.0f))) {}

    // Makes a square of side 0.5 and density 1, so a dynamic one has a mass of 0.25.
    r2Body* Box(r2BodyType type, r2Vec2 position, bool fixedRotation = false)
    {
        r2BodyDef def;
        def.type = type;
        def.position = position;
        def.fixedRotation = fixedRotation;
        // Sleep is off, so the bodies stay in the solver and the joints keep reacting to gravity
        // for as long as a test steps.
        def.allowSleep = false;
        r2Body* body = world->CreateBody(&def);
        r2PolygonShape box;
        box.SetAsBox(0.25f, 0.25f);
        r2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
        return body;
    }

    // Sixty calls make one second of simulated time.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            world->Step(8, 3, 1.0f / 60.0f);
    }

    std::unique_ptr<r2World> world;
};
} // namespace

TEST_F(R2JointTest, TheFactoryBuildsByTypeAndRefusesTheReservedAndUnknownTypes)
{
    r2Body* a = Box(r2_staticBody, {});
    r2Body* b = Box(r2_dynamicBody, {1.0f, 0.0f});
    // A refused type gives a null joint and must also leave the world's joint count alone, which
    // is checked after the loop.
    for (const int32_t type : {0, 6, 12, -1})
    {
        r2JointDef def;
        def.type = type;
        def.bodyA = a;
        def.bodyB = b;
        EXPECT_EQ(world->CreateJoint(&def), nullptr) << type;
    }
    EXPECT_EQ(world->GetJointCount(), 0);

    r2RevoluteJointDef revolute;
    revolute.bodyA = a;
    revolute.bodyB = b;
    r2DistanceJointDef distance;
    distance.bodyA = a;
    distance.bodyB = b;
    // The type was never set by hand here, so the casts also show that each definition brings its
    // own type.
    EXPECT_NE(dynamic_cast<r2RevoluteJoint*>(world->CreateJoint(&revolute)), nullptr);
    EXPECT_NE(dynamic_cast<r2DistanceJoint*>(world->CreateJoint(&distance)), nullptr);
    EXPECT_EQ(world->GetJointCount(), 2);
}

TEST_F(R2JointTest, ARevoluteJointWithEqualLimitsHoldsItsAngle)
{
    // The second run, without the limit, proves that it is the limit that holds the arm up and not
    // the pin.
    for (const bool limited : {true, false})
    {
        world = std::make_unique<r2World>(r2Vec2(0.0f, -10.0f));
        r2Body* ground = Box(r2_staticBody, {});
        r2Body* arm = Box(r2_dynamicBody, {1.0f, 0.0f});
        r2RevoluteJointDef def;
        def.bodyA = ground;
        def.bodyB = arm;
        // The arm's centre is at x = 1, so a local anchor of -1 lies at x = 0, the ground's
        // centre.
        def.localAnchorB = {-1.0f, 0.0f};
        def.enableLimit = limited;
        // Equal bounds give a limit state of their own, which locks the angle instead of stopping
        // it at one side.
        def.lowerAngle = def.upperAngle = 0.0f;
        auto* joint = static_cast<r2RevoluteJoint*>(world->CreateJoint(&def));
        Steps(60);
        if (limited)
        {
            EXPECT_EQ(joint->m_limitState, r2RevoluteJoint::e_equalLimits);
            EXPECT_NEAR(arm->GetAngle(), 0.0f, 0.02f);
        }
        else
        {
            // Without the limit the arm, which points to the right, swings down clockwise, so its
            // angle turns negative.
            EXPECT_LT(arm->GetAngle(), -0.5f);
        }
        EXPECT_LT((joint->GetAnchorA() - joint->GetAnchorB()).Length(), 0.01f) << limited;
    }
}

TEST_F(R2JointTest, BodiesOfFixedRotationKeepTheMotorIdleAndTheLimitOff)
{
    r2Body* a = Box(r2_dynamicBody, {}, true);
    r2Body* b = Box(r2_dynamicBody, {1.0f, 0.0f}, true);
    r2RevoluteJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorB = {-1.0f, 0.0f};
    def.enableMotor = true;
    def.motorSpeed = 5.0f;
    def.maxMotorTorque = 100.0f;
    def.enableLimit = true;
    // The starting angle of 0 lies outside the range from 0.5 to 1, and the motor is strong enough
    // to turn a free body. Since neither body can rotate, both must stay out of the solve, which
    // is why the checks below are for exact values.
    def.lowerAngle = 0.5f;
    def.upperAngle = 1.0f;
    auto* joint = static_cast<r2RevoluteJoint*>(world->CreateJoint(&def));
    Steps(10);
    EXPECT_EQ(joint->m_motorImpulse, 0.0f);
    EXPECT_EQ(joint->m_limitState, r2RevoluteJoint::e_inactiveLimit);
    EXPECT_EQ(b->GetAngle(), 0.0f);
}

TEST_F(R2JointTest, EachJointHoldsItsConstraintAndReactsWithNothingAtZeroInverseStep)
{
    r2Body* ground = Box(r2_staticBody, {});
    r2Body* pinned = Box(r2_dynamicBody, {1.0f, 0.0f});
    r2Body* hanging = Box(r2_dynamicBody, {-1.5f, 0.0f});
    r2RevoluteJointDef revolute;
    revolute.bodyA = ground;
    revolute.bodyB = pinned;
    revolute.localAnchorB = {-1.0f, 0.0f};
    r2DistanceJointDef distance;
    distance.bodyA = ground;
    distance.bodyB = hanging;
    // The length equals the starting distance from the ground, so the body starts with the
    // constraint met and then swings like a pendulum.
    distance.length = 1.5f;
    r2Joint* joints[] = {world->CreateJoint(&revolute), world->CreateJoint(&distance)};
    Steps(60);

    EXPECT_LT((joints[0]->GetAnchorA() - joints[0]->GetAnchorB()).Length(), 0.01f);
    EXPECT_NEAR((joints[1]->GetAnchorB() - joints[1]->GetAnchorA()).Length(), 1.5f, 0.01f);
    for (r2Joint* joint : joints)
    {
        // The argument is the inverse of the time step: 60 matches steps of 1/60 and turns the
        // stored impulse into a force. A factor of 0 must give exactly nothing, although the joint
        // is under load.
        EXPECT_GT(joint->GetReactionForce(60.0f).Length(), 0.0f) << joint->GetType();
        EXPECT_EQ(joint->GetReactionForce(0.0f), r2Vec2(0.0f, 0.0f)) << joint->GetType();
        EXPECT_EQ(joint->GetReactionTorque(0.0f), 0.0f) << joint->GetType();
    }
}
