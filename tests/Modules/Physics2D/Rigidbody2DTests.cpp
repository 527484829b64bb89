// The 2D rigid body over its library body: creation with the game object,
// the stored settings and their clamps, the accessors by body type, moves,
// sleeping, constraint joints, root motion and the stored form's older fields.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Modules/Physics2D/Physics2DWorldTest.h"
#include "tests/Support/LogCapture.h"

namespace Rigidbody2DTests
{
// Drives rigid bodies through the component's own calls, then checks the result twice: through its
// getters and on the library body that GetBody() hands out. Bodies usually come from NewBody,
// already active in the default scene; two tests build theirs by hand, to set values before
// activation or to read stored data without a game object. Time moves only where a test calls
// Step, so elsewhere a value seen after a call is that call's immediate effect. Warnings are
// counted through a log capture opened just before the calls in question.
class Rigidbody2DTest : public Physics2DWorldTest
{
protected:
    // Puts the circle straight on the library body, with no collider component between. GetBody()
    // is dereferenced, so the body must be active.
    static void AddCircle(Rigidbody2D& body, float radius, float density)
    {
        r2CircleShape circle;
        circle.m_radius = radius;
        r2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = density;
        body.GetBody()->CreateFixture(&fixture);
    }
};

TEST_F(Rigidbody2DTest, ActivationCreatesTheBodyAtTheTransformPoseAndDeactivationOrALostWorldLetsItGo)
{
    Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 3.0f, -2.0f, 90.0f);
    ASSERT_NE(body.GetBody(), nullptr);
    // The user data is the way back from a library body to its component.
    EXPECT_EQ(body.GetBody()->GetUserData(), &body);
    EXPECT_EQ(body.GetScene(), &DefaultScene());
    EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().y, -2.0f);
    EXPECT_NEAR(body.GetRotation(), 90.0f, 1e-3f);
    EXPECT_EQ(DefaultScene().GetRigidbodyList(0).First()->m_Owner, &body);
    // The world holds one body besides this one, which is why the count falls to 1, not 0, after
    // deactivation.
    EXPECT_EQ(DefaultScene().GetWorld()->GetBodyCount(), 2);

    body.GetGameObject().Deactivate(0);
    EXPECT_EQ(body.GetBody(), nullptr);
    EXPECT_EQ(DefaultScene().GetWorld()->GetBodyCount(), 1);
    EXPECT_EQ(DefaultScene().GetRigidbodyList(0).First(), nullptr);
    // Activating again must build a new library body, and gives the lost-world part below
    // something to lose.
    body.GetGameObject().Activate();
    ASSERT_NE(body.GetBody(), nullptr);

    // The scene's world goes first: the body holds nothing of it afterwards.
    m_Manager->UnregisterSystems();
    EXPECT_EQ(body.GetBody(), nullptr);
    EXPECT_EQ(body.GetScene(), nullptr);
    // Deactivating now runs with neither body nor scene, so it must not reach for either.
    body.GetGameObject().Deactivate(0);
    m_Manager->RegisterSystems();
}

TEST_F(Rigidbody2DTest, MassIsClampedUnlessAutoMassRefusesItWithAWarningAndTakesTheShapesMass)
{
    Rigidbody2D& body = NewBody();
    // Zero lies below the smallest mass, 0.0001, and is raised to it.
    body.SetMass(0.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 0.0001f);
    // NaN must not end up in the stored mass; it still reads as the lower bound.
    body.SetMass(NAN);
    EXPECT_FLOAT_EQ(body.GetMass(), 0.0001f);
    body.SetMass(2.0f);
    EXPECT_FLOAT_EQ(body.GetBody()->GetMass(), 2.0f);

    AddCircle(body, 1.0f, 5.0f);
    body.SetUseAutoMass(true);
    // Density times area: a circle of radius 1 and density 5 weighs 5 * pi, about 15.708.
    const float shapesMass = 5.0f * 3.14159265f;
    EXPECT_NEAR(body.GetMass(), shapesMass, 1e-3f);
    // Opened after auto-mass is on, so only the refused SetMass below can add an entry.
    ScopedLogCapture capture;
    body.SetMass(7.0f);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Mass cannot be set on the rigid-body when it is using auto-mass.");
    EXPECT_NEAR(body.GetMass(), shapesMass, 1e-3f);
}

TEST_F(Rigidbody2DTest, VelocityAndForcesActByBodyTypeAndTheModuleAnswersBoth)
{
    // One row per body type. A null warning means the velocity setters are accepted silently.
    struct Case
    {
        int32_t type;
        bool velocityTaken;
        const char* warning;
        bool forcesTaken;
    } cases[] = {
        {kRigidbodyDynamic2D, true, nullptr, true},
        {kRigidbodyKinematic2D, true, nullptr, false},
        {kRigidbodyStatic2D, false, "Cannot use 'velocity' on a static body.", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Rigidbody2D& body = NewBody(c.type);
        // A mass of 2 makes the impulse below easy to tell from the raw force: 2 / 2 gives a
        // velocity of 1.
        body.SetMass(2.0f);
        ScopedLogCapture capture;
        body.SetVelocity(Vector2f(1.0f, -2.0f));
        EXPECT_EQ(body.GetVelocity().y, c.velocityTaken ? -2.0f : 0.0f);
        // What the module answers those who move with the body (particle systems).
        EXPECT_EQ(m_Manager->IsRigidbodyKinematic(body), c.type == kRigidbodyKinematic2D);
        EXPECT_EQ(m_Manager->GetRigidbodyVelocity(body).y, c.velocityTaken ? -2.0f : 0.0f);
        // Clears the x velocity of 1 set above; otherwise the impulse would bring it to 2 and the
        // check below would mix both calls. On a static body this is the second refused call.
        body.SetVelocity(Vector2f(0.0f, 0.0f));
        // Mode 0 gathers forces until a step, so these two add up to (3, 4). Mode 1 changes the
        // velocity at once and leaves the gathered force alone.
        body.AddForce(Vector2f(3.0f, 0.0f), 0);
        body.AddForce(Vector2f(0.0f, 4.0f), 0);
        body.AddForce(Vector2f(2.0f, 0.0f), 1);
        EXPECT_EQ(body.GetAccumulatedForce().x, c.forcesTaken ? 3.0f : 0.0f);
        EXPECT_EQ(body.GetAccumulatedForce().y, c.forcesTaken ? 4.0f : 0.0f);
        EXPECT_EQ(body.GetVelocity().x, c.forcesTaken ? 1.0f : 0.0f) << "an impulse adds force times inverse mass";
        // Two SetVelocity calls, one warning each on a static body. AddForce adds none, even where
        // the force is dropped.
        const size_t warnings = c.warning ? 2u : 0u;
        ASSERT_EQ(capture.Count(), warnings);
        if (c.warning)
        {
            EXPECT_EQ(capture.Entry(0).message, c.warning);
        }
        body.SetAngularVelocity(10.0f);
        EXPECT_EQ(capture.Count(), warnings + (c.warning ? 1u : 0u));
        EXPECT_NEAR(body.GetAngularVelocity(), c.velocityTaken ? 10.0f : 0.0f, 1e-4f);
    }
}

TEST_F(Rigidbody2DTest, RotationIsNotWrappedAndMoveRotationTurnsTheShortWayInOneFixedStep)
{
    Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 0.0f, 0.0f, 10.0f);
    // A full turn is kept: 370 reads back as 370, not as 10.
    body.SetRotation(370.0f);
    EXPECT_NEAR(body.GetRotation(), 370.0f, 1e-3f);
    body.SetRotation(10.0f);
    body.SetAngularVelocity(30.0f);
    // From 10 to 350 is 340 degrees one way and 20 the other, so the move turns by -20 and ends at
    // -10.
    body.MoveRotation(350.0f);
    EXPECT_TRUE(body.IsRotationMovePending());
    EXPECT_NEAR(body.GetAngularVelocity(), 30.0f, 1e-3f) << "the saved angular velocity is reported during the move";
    // During a pending move the setter replaces the saved value, not the velocity that carries the
    // move; the step would otherwise miss its target.
    body.SetAngularVelocity(45.0f);
    EXPECT_NEAR(body.GetAngularVelocity(), 45.0f, 1e-3f);

    ASSERT_TRUE(Step(FixedStep()));
    EXPECT_NEAR(body.GetRotation(), -10.0f, 1e-3f);
    EXPECT_FALSE(body.IsRotationMovePending());
    EXPECT_NEAR(body.GetAngularVelocity(), 45.0f, 1e-3f) << "the replaced saved value is restored";
    // Once the move is over the library body must damp by the component's own drag again.
    EXPECT_FLOAT_EQ(body.GetBody()->m_angularDamping, body.GetAngularDrag());

    Rigidbody2D& fixed = NewBody(kRigidbodyStatic2D);
    ScopedLogCapture capture;
    fixed.MoveRotation(20.0f);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Cannot use 'MoveRotation' on a static body.");
}

TEST_F(Rigidbody2DTest, SleepingModesAndGravityScaleDecideWhetherTheBodyWakes)
{
    Rigidbody2D& never = NewBody();
    never.SetSleepMode(0);
    EXPECT_EQ(never.GetBody()->m_flags & r2Body::kAutoSleepFlag, 0);
    EXPECT_TRUE(never.IsAwake());

    // Built by hand because the sleep mode has to be stored before activation creates the library
    // body; NewBody returns one that is already active.
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    Rigidbody2D* asleep = NewRegisteredObject<Rigidbody2D>();
    asleep->SetSleepMode(2);
    gameObject->AddComponentInternal(asleep);
    gameObject->Activate();
    ASSERT_NE(asleep->GetBody(), nullptr);
    EXPECT_TRUE(asleep->IsSleeping());
    // A zero gravity scale leaves the body asleep, while the nonzero one after it wakes it.
    asleep->SetGravityScale(0.0f);
    EXPECT_TRUE(asleep->IsSleeping());
    asleep->SetGravityScale(2.0f);
    EXPECT_FALSE(asleep->IsSleeping());
    asleep->SetGravityScale(-1e9f);
    EXPECT_FLOAT_EQ(asleep->GetGravityScale(), -1e6f);
}

TEST_F(Rigidbody2DTest, FrozenAxesBecomeTwoLineJointsOnAMovingBodyAndNoneOnAStaticOne)
{
    Rigidbody2D& pinned = NewBody();
    AddCircle(pinned, 0.5f, 1.0f);
    // One joint for each frozen position axis.
    pinned.SetConstraints(kFreezePositionX2D | kFreezePositionY2D);
    EXPECT_EQ(DefaultScene().GetWorld()->GetJointCount(), 2);
    // Ten steps of 0.02 make 0.2 seconds. Unpinned, this velocity alone would carry the body 0.6
    // along x and 0.8 along y, while 90 degrees a second turns it about 18 degrees, well past the
    // 10 asked for below.
    pinned.SetVelocity(Vector2f(3.0f, 4.0f));
    pinned.SetAngularVelocity(90.0f);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Step(0.02f));
    EXPECT_NEAR(pinned.GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(pinned.GetPosition().y, 0.0f, 1e-3f);
    EXPECT_GT(pinned.GetRotation(), 10.0f) << "rotation stays free";

    // The argument replaces the whole set of constraints, so the y joint goes.
    pinned.SetConstraints(kFreezePositionX2D);
    EXPECT_EQ(DefaultScene().GetWorld()->GetJointCount(), 1);
    // Frozen rotation is a flag on the library body and needs no joint.
    pinned.SetConstraints(kFreezeRotation2D);
    EXPECT_EQ(DefaultScene().GetWorld()->GetJointCount(), 0);
    EXPECT_TRUE(pinned.GetBody()->IsFixedRotation());

    Rigidbody2D& wall = NewBody(kRigidbodyStatic2D);
    wall.SetConstraints(kFreezePositionX2D | kFreezePositionY2D);
    // The count covers the whole world; zero works here because the pinned body has no joints
    // left.
    EXPECT_EQ(DefaultScene().GetWorld()->GetJointCount(), 0);
}

TEST_F(Rigidbody2DTest, ConsistencyRepairsOutOfRangeEnumerationsAndClampsTheStoredFloats)
{
    // Type 3 is kept as stored although the library body becomes static; 4 is out of range and
    // falls back to 0, dynamic.
    struct Case
    {
        int32_t bodyType;
        r2BodyType libraryType;
        int32_t storedBodyType;
    } cases[] = {{0, r2_dynamicBody, 0}, {1, r2_kinematicBody, 1}, {2, r2_staticBody, 2}, {3, r2_staticBody, 3}, {4, r2_dynamicBody, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bodyType);
        Rigidbody2D& body = NewBody();
        body.SetBodyType(c.bodyType);
        // Repairs come before waking, so the library body must end up with the repaired type.
        body.CheckConsistency();
        body.AwakeFromLoad(0);
        EXPECT_EQ(body.GetBodyType(), c.storedBodyType);
        EXPECT_EQ(body.GetBody()->GetType(), c.libraryType);
    }
    Rigidbody2D& body = NewBody();
    // Each value is out of range. Floats go to the nearest bound, so a mass of 1e9 becomes 1e6 and
    // a drag of -1 becomes 0; enumerations go to a fixed fallback, which is 1 for the sleep mode
    // and 0 for the other two.
    ReadStoredScalars(body, "Rigidbody2D", 4,
                      {{"m_Mass", "float", 1e9}, {"m_LinearDrag", "float", -1.0}, {"m_Interpolate", "int", 3}, {"m_SleepingMode", "int", 7},
                       {"m_CollisionDetection", "int", 2}, {"m_GravityScale", "float", 2e6}});
    EXPECT_FLOAT_EQ(body.GetMass(), 1e6f);
    EXPECT_FLOAT_EQ(body.GetLinearDrag(), 0.0f);
    EXPECT_EQ(body.GetInterpolation(), 0);
    EXPECT_EQ(body.GetSleepMode(), 1);
    EXPECT_EQ(body.GetCollisionDetection(), 0);
    EXPECT_FLOAT_EQ(body.GetGravityScale(), 1e6f);
}

TEST_F(Rigidbody2DTest, OlderStoredDataSetsFixedAngleAndKinematicOnlyWhenStoredAndOldEnough)
{
    struct Case
    {
        const char* name;
        int16_t version;
        // An empty list stands for data that never stored the field.
        std::vector<StoredScalarField> fields;
        int32_t bodyType;
        int32_t constraints;
    } cases[] = {
        {"version 1 fixed angle freezes rotation", 1, {{"m_FixedAngle", "bool", 1}}, kRigidbodyStatic2D, kFreezeRotation2D | 1},
        {"version 1 unfixed angle clears the bit", 1, {{"m_FixedAngle", "bool", 0}}, kRigidbodyStatic2D, 1},
        {"version 2 ignores the fixed angle", 2, {{"m_FixedAngle", "bool", 0}}, kRigidbodyStatic2D, kFreezeRotation2D | 1},
        {"version 3 kinematic", 3, {{"m_IsKinematic", "bool", 1}}, kRigidbodyKinematic2D, kFreezeRotation2D | 1},
        {"version 3 not kinematic is dynamic", 3, {{"m_IsKinematic", "bool", 0}}, kRigidbodyDynamic2D, kFreezeRotation2D | 1},
        {"version 3 without the flag keeps the type", 3, {}, kRigidbodyStatic2D, kFreezeRotation2D | 1},
        {"version 4 ignores the kinematic flag", 4, {{"m_IsKinematic", "bool", 1}}, kRigidbodyStatic2D, kFreezeRotation2D | 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Never added to a game object, so only the stored values are at work; each row destroys
        // its own body.
        Rigidbody2D* body = NewRegisteredObject<Rigidbody2D>();
        // Static is neither outcome of the kinematic flag, which gives kinematic or dynamic, so an
        // untouched type can be told from a converted one.
        body->SetBodyType(kRigidbodyStatic2D);
        // The extra bit 1 shows that the old fixed angle sets or clears the rotation bit alone.
        body->SetConstraints(kFreezeRotation2D | 1);
        ReadStoredScalars(*body, "Rigidbody2D", c.version, c.fields);
        EXPECT_EQ(body->GetBodyType(), c.bodyType);
        EXPECT_EQ(body->GetConstraints(), c.constraints);
        DestroySingleObject(body);
    }
}

TEST_F(Rigidbody2DTest, RootMotionMovesAKinematicBodyAndMarksItHandledOnce)
{
    Rigidbody2D& body = NewBody(kRigidbodyKinematic2D, 1.0f, 1.0f);
    RootMotionData motion;
    // The body starts at (1, 1) and ends at (3, 0); the z part has no place in 2D.
    motion.deltaPosition = Vector3f(2.0f, -1.0f, 5.0f);
    // A quaternion holds half the angle: sine and cosine of 45 degrees about z make a turn of 90.
    motion.targetRotation = Quaternionf(0.0f, 0.0f, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f));
    // The message carries a pointer to the record, which is how the handler's mark comes back to
    // the test. The record must outlive every send.
    MessageData data = MessageData::FromPointer(GetMessageParameterType(kMessageParameterRootMotionData), &motion);
    body.GetGameObject().SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.handled);
    EXPECT_FLOAT_EQ(body.GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(body.GetPosition().y, 0.0f);
    EXPECT_NEAR(body.GetRotation(), 90.0f, 1e-3f);
    // The same record is sent again with its mark still set; applying it twice would put x at 5.
    body.GetGameObject().SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_FLOAT_EQ(body.GetPosition().x, 3.0f) << "a handled record is left alone";

    Rigidbody2D& wall = NewBody(kRigidbodyStatic2D);
    // A static body must leave the record unmarked.
    RootMotionData ignored;
    MessageData wallData = MessageData::FromPointer(GetMessageParameterType(kMessageParameterRootMotionData), &ignored);
    wall.GetGameObject().SendMessageAny(kOnAnimatorMoveBuiltin, wallData);
    EXPECT_FALSE(ignored.handled);
}
} // namespace Rigidbody2DTests
