/*
 * Drives the joint classes through a real world: a test builds bodies and a joint definition, lets
 * the world create the joint, advances steps of 1/60 s, then measures how far the result is from
 * the constraint. The helpers work on the fixture's current world, so body and joint pointers end
 * when a test replaces that world. A definition needs both its bodies before it is handed over.
 * Some checks read solver fields such as the limit state or the softness, because positions alone
 * would not show them.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2DistanceJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2FrictionJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2MouseJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2PrismaticJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2PulleyJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RevoluteJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RopeJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2WeldJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2WheelJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"

namespace
{
class R2JointTest : public ::testing::Test
{
protected:
    // Gravity pulls down at 10, so a body that its joint fails to hold falls about 5 units in the
    // first second, far beyond the tolerances used below.
    R2JointTest() : world(std::make_unique<r2World>(r2Vec2(0.0f, -10.0f))) {}

    r2Body* Box(r2BodyType type, r2Vec2 position, bool fixedRotation = false)
    {
        r2BodyDef def;
        def.type = type;
        def.position = position;
        def.fixedRotation = fixedRotation;
        // A body held still by its joint would otherwise fall asleep and drop out of the solve
        // before the last step.
        def.allowSleep = false;
        r2Body* body = world->CreateBody(&def);
        r2PolygonShape box;
        // These are half extents: the box is 0.5 by 0.5, and with density 1 its mass is 0.25.
        box.SetAsBox(0.25f, 0.25f);
        r2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
        return body;
    }

    void Steps(int count)
    {
        // The iteration counts come first and the time step last; 60 steps make one simulated
        // second.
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
    // Valid types are 1 to 5 and 7 to 11, so 0 and 6 fall in the gaps, while 12 and -1 lie just
    // outside the range on either side.
    for (const int32_t type : {0, 6, 12, -1})
    {
        r2JointDef def;
        def.type = type;
        def.bodyA = a;
        def.bodyB = b;
        EXPECT_EQ(world->CreateJoint(&def), nullptr) << type;
    }
    // A refused definition must leave no trace in the world's count; the later total of 10 depends
    // on that too.
    EXPECT_EQ(world->GetJointCount(), 0);

    r2RevoluteJointDef revolute;
    r2PrismaticJointDef prismatic;
    r2DistanceJointDef distance;
    r2PulleyJointDef pulley;
    r2MouseJointDef mouse;
    r2WheelJointDef wheel;
    r2WeldJointDef weld;
    r2FrictionJointDef friction;
    r2RopeJointDef rope;
    r2MotorJointDef motor;
    r2JointDef* defs[] = {&revolute, &prismatic, &distance, &pulley, &mouse, &wheel, &weld, &friction, &rope, &motor};
    // Runs parallel to defs, entry by entry, and skips 6. Reordering one array without the other
    // breaks the type check.
    const int32_t types[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    for (int i = 0; i < 10; ++i)
    {
        defs[i]->bodyA = a;
        defs[i]->bodyB = b;
        r2Joint* joint = world->CreateJoint(defs[i]);
        ASSERT_NE(joint, nullptr) << types[i];
        EXPECT_EQ(joint->GetType(), types[i]);
    }
    // New joints go to the head of the list, so the head is the motor joint created last. The cast
    // proves the object's real class, which the type number alone does not.
    EXPECT_NE(dynamic_cast<r2MotorJoint*>(world->GetJointList()), nullptr);
    EXPECT_EQ(world->GetJointCount(), 10);
}

TEST_F(R2JointTest, ARevoluteJointWithEqualLimitsHoldsItsAngle)
{
    // The run without the limit is the control: it shows that gravity does turn the arm, so the
    // still arm of the limited run is the limit's doing.
    for (const bool limited : {true, false})
    {
        world = std::make_unique<r2World>(r2Vec2(0.0f, -10.0f));
        r2Body* ground = Box(r2_staticBody, {});
        r2Body* arm = Box(r2_dynamicBody, {1.0f, 0.0f});
        r2RevoluteJointDef def;
        def.bodyA = ground;
        def.bodyB = arm;
        // Body B sits at (1, 0), so its anchor lands on the origin, where the ground body is, and
        // the joint starts without error.
        def.localAnchorB = {-1.0f, 0.0f};
        def.enableLimit = limited;
        def.lowerAngle = def.upperAngle = 0.0f;
        auto* joint = static_cast<r2RevoluteJoint*>(world->CreateJoint(&def));
        Steps(60);
        if (limited)
        {
            EXPECT_EQ(joint->m_limitState, e_equalLimits);
            EXPECT_NEAR(arm->GetAngle(), 0.0f, 0.02f);
        }
        else
        {
            EXPECT_LT(arm->GetAngle(), -0.5f);
        }
        // Checked in both runs, because holding the angle must not cost the point constraint its
        // accuracy.
        EXPECT_LT((joint->GetAnchorA() - joint->GetAnchorB()).Length(), 0.01f) << limited;
    }
}

TEST_F(R2JointTest, BodiesOfFixedRotationKeepTheMotorIdleAndTheLimitOff)
{
    // With rotation fixed on both bodies their inverse inertias are zero, so no torque can turn
    // either one and an angular solve has nothing to divide by.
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
    // The current angle 0 lies below this range, so a limit that was still evaluated would report
    // its lower bound instead of staying inactive.
    def.lowerAngle = 0.5f;
    def.upperAngle = 1.0f;
    auto* joint = static_cast<r2RevoluteJoint*>(world->CreateJoint(&def));
    Steps(10);
    // Exact zero is expected: a motor asking for speed 5 with torque to spare would pile up
    // impulse if it ran at all.
    EXPECT_EQ(joint->m_motorImpulse, 0.0f);
    EXPECT_EQ(joint->m_limitState, e_inactiveLimit);
    EXPECT_EQ(b->GetAngle(), 0.0f);
}

TEST_F(R2JointTest, EachJointHoldsItsConstraintAndReactsWithNothingAtZeroInverseStep)
{
    // Each case: the definition (given body A, the ground or a second body,
    // and body B), and how far the joint is from its constraint afterwards.
    struct Case
    {
        const char* name;
        r2Vec2 startB;
        // Sets only what is special to the joint. The loop fills in the bodies afterwards, so a
        // maker uses its arguments just where anchors are computed from body positions, as the
        // wheel does.
        std::function<std::unique_ptr<r2JointDef>(r2Body*, r2Body*)> make;
        std::function<float(r2Joint*, r2Body*, r2Body*)> error;
        bool twoDynamic = false;
    };
    const Case cases[] = {
        {"revolute", {1.0f, 0.0f},
         [](r2Body*, r2Body*) {
             auto def = std::make_unique<r2RevoluteJointDef>();
             def->localAnchorB = {-1.0f, 0.0f};
             return std::unique_ptr<r2JointDef>(std::move(def));
         },
         [](r2Joint* j, r2Body*, r2Body*) { return (j->GetAnchorA() - j->GetAnchorB()).Length(); }},
        {"distance length", {-1.5f, 0.0f},
         [](r2Body*, r2Body*) {
             auto def = std::make_unique<r2DistanceJointDef>();
             def->length = 1.5f;
             return std::unique_ptr<r2JointDef>(std::move(def));
         },
         [](r2Joint* j, r2Body*, r2Body*) { return std::fabs((j->GetAnchorB() - j->GetAnchorA()).Length() - 1.5f); }},
        {"prismatic axis", {1.0f, 0.0f},
         [](r2Body*, r2Body*) {
             auto def = std::make_unique<r2PrismaticJointDef>();
             def->localAnchorB = {-1.0f, 0.0f};
             // This axis has length √2, not 1; the error below depends on its direction alone.
             def->localAxisA = {1.0f, 1.0f};
             return std::unique_ptr<r2JointDef>(std::move(def));
         },
         [](r2Joint* j, r2Body*, r2Body* b) {
             const r2Vec2 d = j->GetAnchorB() - j->GetAnchorA();
             // Distance from the line x = y, plus any rotation: 0.70710678 is 1/√2, so an offset
             // of (1, 0) counts as 0.707 while (-2, -2), a pure slide along the axis, counts as 0.
             return std::fabs(d.x - d.y) * 0.70710678f + std::fabs(b->GetAngle());
         }},
        {"weld pose", {1.0f, 0.0f},
         [](r2Body*, r2Body*) {
             auto def = std::make_unique<r2WeldJointDef>();
             def->localAnchorB = {-1.0f, 0.0f};
             return std::unique_ptr<r2JointDef>(std::move(def));
         },
         [](r2Joint*, r2Body*, r2Body* b) {
             return (b->GetPosition() - r2Vec2(1.0f, 0.0f)).Length() + std::fabs(b->GetAngle());
         }},
        {"pulley ratio", {1.0f, 0.0f},
         [](r2Body*, r2Body*) {
             auto def = std::make_unique<r2PulleyJointDef>();
             def->groundAnchorA = {-1.0f, 2.0f};
             def->groundAnchorB = {1.0f, 2.0f};
             def->lengthA = 2.0f;
             def->lengthB = 2.0f;
             def->ratio = 2.0f;
             return std::unique_ptr<r2JointDef>(std::move(def));
         },
         [](r2Joint* j, r2Body*, r2Body*) {
             auto* p = static_cast<r2PulleyJoint*>(j);
             const float lengthA = (j->GetAnchorA() - p->m_groundAnchorA).Length();
             const float lengthB = (j->GetAnchorB() - p->m_groundAnchorB).Length();
             // The joint keeps lengthA + ratio × lengthB constant. The definition gives 2 + 2 × 2
             // = 6, so A may lengthen by 1 only if B shortens by 0.5.
             return std::fabs(lengthA + 2.0f * lengthB - 6.0f);
         },
         true},
        {"wheel axis", {0.0f, -1.0f},
         [](r2Body* a, r2Body* b) {
             auto def = std::make_unique<r2WheelJointDef>();
             // The axis is vertical, so the body may move in y on its suspension and the error
             // looks at x alone.
             def->Initialize(a, b, b->GetPosition(), {0.0f, 1.0f});
             return std::unique_ptr<r2JointDef>(std::move(def));
         },
         [](r2Joint* j, r2Body*, r2Body*) { return std::fabs((j->GetAnchorB() - j->GetAnchorA()).x); }},
        {"rope maximum", {0.0f, -1.0f},
         [](r2Body*, r2Body*) {
             auto def = std::make_unique<r2RopeJointDef>();
             def->maxLength = 1.25f;
             return std::unique_ptr<r2JointDef>(std::move(def));
         },
         [](r2Joint* j, r2Body*, r2Body*) {
             // A rope limits the length from above only: at length 1.0 the difference is -0.25,
             // which is slack and counts as no error.
             return std::fmax((j->GetAnchorB() - j->GetAnchorA()).Length() - 1.25f, 0.0f);
         }},
        {"friction", {1.0f, 0.0f},
         [](r2Body*, r2Body*) {
             auto def = std::make_unique<r2FrictionJointDef>();
             // Far above the box's weight of 0.25 × 10 = 2.5. Friction opposes motion and does not
             // pull a body back, so any slip would stay visible in the position.
             def->maxForce = 1000.0f;
             def->maxTorque = 1000.0f;
             return std::unique_ptr<r2JointDef>(std::move(def));
         },
         [](r2Joint*, r2Body*, r2Body* b) { return (b->GetPosition() - r2Vec2(1.0f, 0.0f)).Length(); }},
        {"motor offset", {1.5f, 0.5f},
         [](r2Body*, r2Body*) {
             auto def = std::make_unique<r2MotorJointDef>();
             // The body starts at (1.5, 0.5), away from this offset, so the case passes only if
             // the joint actually moves it. With the ground at the origin the offset is also the
             // expected world position.
             def->linearOffset = {1.0f, 0.0f};
             def->maxForce = 1000.0f;
             def->maxTorque = 1000.0f;
             return std::unique_ptr<r2JointDef>(std::move(def));
         },
         [](r2Joint*, r2Body*, r2Body* b) { return (b->GetPosition() - r2Vec2(1.0f, 0.0f)).Length(); }},
    };
    for (const Case& c : cases)
    {
        world = std::make_unique<r2World>(r2Vec2(0.0f, -10.0f));
        // The pulley is the case that sets twoDynamic, so both its ends can move; in the others
        // body A is a fixed anchor.
        r2Body* a = c.twoDynamic ? Box(r2_dynamicBody, {-1.0f, 0.0f}) : Box(r2_staticBody, {});
        r2Body* b = Box(r2_dynamicBody, c.startB);
        std::unique_ptr<r2JointDef> def = c.make(a, b);
        def->bodyA = a;
        def->bodyB = b;
        r2Joint* joint = world->CreateJoint(def.get());
        ASSERT_NE(joint, nullptr) << c.name;
        Steps(60);
        EXPECT_LT(c.error(joint, a, b), 0.02f) << c.name;
        // A reaction is the stored impulse times the inverse step, so a factor of zero must give
        // nothing, even though the joint has just been working.
        EXPECT_EQ(joint->GetReactionForce(0.0f), r2Vec2(0.0f, 0.0f)) << c.name;
        EXPECT_EQ(joint->GetReactionTorque(0.0f), 0.0f) << c.name;
    }
}

TEST_F(R2JointTest, AMouseJointAtZeroFrequencyStaysSoftAndMovesItsTargetWithTheOrigin)
{
    r2Body* ground = Box(r2_staticBody, {});
    r2Body* dragged = Box(r2_dynamicBody, {2.0f, 0.0f});
    r2MouseJointDef def;
    def.bodyA = ground;
    def.bodyB = dragged;
    def.target = {2.0f, 1.0f};
    def.localAnchorB = {0.0f, 0.0f};
    def.maxForce = 1000.0f;
    // Zero frequency leaves the spring without stiffness, and the softness is the inverse of a
    // term built from it. The checks below demand a finite value, so no division by zero, and a
    // positive one, since zero would mean a rigid pull.
    def.frequencyHz = 0.0f;
    auto* joint = static_cast<r2MouseJoint*>(world->CreateJoint(&def));
    Steps(1);
    EXPECT_TRUE(std::isfinite(joint->m_gamma));
    EXPECT_GT(joint->m_gamma, 0.0f);
    // Anchor A of a mouse joint is the target itself, not a point on the ground body.
    EXPECT_EQ(joint->GetAnchorA(), r2Vec2(2.0f, 1.0f));
    joint->ShiftOrigin({1.0f, 1.0f});
    // The target is stored in world coordinates, so it moves against the shift: (2, 1) - (1, 1) =
    // (1, 0).
    EXPECT_EQ(joint->GetAnchorA(), r2Vec2(1.0f, 0.0f));
}
