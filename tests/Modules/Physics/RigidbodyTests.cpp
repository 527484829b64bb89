// The body over the recording kit: its mass range, what reaches the kit of
// its forces, constraints and continuous modes, its mass frame without
// shapes and as a script fixes it, its first stored form and what a new
// actor keeps.
#include <gtest/gtest.h>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Transform/Transform.h"
#include "Modules/Physics/KitValues.h"
#include "Platform/Physics/PhysicsKit.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"

namespace RigidbodyTests
{
// Bodies here are active and have an actor from the start. Tests change them through the body's
// own methods and then read the actor, or the forces recorded in m_Kit, to see what got through.
class RigidbodyTest : public RecordedPhysicsManagerTest
{
protected:
    // A body on a new active game object, with a collider of T unless T is void.
    template <class T = void>
    Rigidbody* NewBody()
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        Rigidbody* body = NewRegisteredObject<Rigidbody>();
        gameObject->AddComponentInternal(body);
        // The test has to be made at compile time: with T as void, the call in the branch would
        // not compile even if it never ran.
        if constexpr (!std::is_void_v<T>)
            gameObject->AddComponentInternal(NewRegisteredObject<T>());
        // Body and collider are both in place before activation, so the collider's shape can join
        // the body's actor.
        gameObject->Activate();
        return body;
    }
};

// The clamped value must be the one stored and the one sent: asking for 0 leaves 1e-7 on the body
// and on its actor alike, so the two never disagree.
TEST_F(RigidbodyTest, MassesAreKeptWithinTheSimulatedRangeOnTheActorToo)
{
    Rigidbody* body = NewBody();
    struct Case
    {
        float mass, kept;
    } cases[] = {{0.0f, 1e-7f}, {1e12f, 1e9f}, {2.5f, 2.5f}};
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        body->SetMass(c.mass);
        EXPECT_EQ(body->GetMass(), c.kept);
        EXPECT_EQ(body->GetKitActor()->GetMass(), c.kept);
    }
}

// Sending a force and waking the body go together. A zero force or a kinematic body must stop
// before both, which is why the rows without a send also check that the body still sleeps.
TEST_F(RigidbodyTest, ForcesReachTheKitInItsModesUnlessThereIsNothingToPush)
{
    Rigidbody* body = NewBody();
    body->SetMass(2.0f);
    // The mass is 2, so the two modes that ignore mass hand the kit 1 × 2 = 2, while a plain force
    // stays at 1.
    struct Case
    {
        const char* name;
        Vector3f force;
        int32_t mode;
        bool kinematic;
        bool sent;
        PhysicsKit::ForceMode kitMode;
        float kitX;
    } cases[] = {
        {"velocity change", {1, 0, 0}, 2, false, true, PhysicsKit::ForceMode::kImpulse, 2.0f},
        {"acceleration", {1, 0, 0}, 5, false, true, PhysicsKit::ForceMode::kForce, 2.0f},
        {"force", {1, 0, 0}, 0, false, true, PhysicsKit::ForceMode::kForce, 1.0f},
        {"zero force", {0, 0, 0}, 0, false, false, {}, 0.0f},
        {"kinematic", {1, 0, 0}, 0, true, false, {}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        body->SetIsKinematic(c.kinematic);
        // Sleep is set after the kinematic switch, so the check below depends on AddForce alone
        // and not on what the switch did.
        body->GetKitActor()->PutToSleep();
        m_Kit.forces.clear();
        body->AddForce(c.force, c.mode);
        ASSERT_EQ(m_Kit.forces.size(), c.sent ? 1u : 0u);
        if (c.sent)
        {
            EXPECT_EQ(m_Kit.forces[0].mode, c.kitMode);
            EXPECT_EQ(m_Kit.forces[0].force.x, c.kitX);
        }
        else
            EXPECT_TRUE(body->IsSleeping()) << "nothing wakes it";
    }
    // Deactivating takes the actor away, so AddForce has to return before it reaches for one.
    body->GetGameObject().Deactivate(0);
    m_Kit.forces.clear();
    body->AddForce(Vector3f(1, 0, 0), 0);
    EXPECT_TRUE(m_Kit.forces.empty()) << "a deactivated body has no actor";
}

// Removing a constraint can free a resting body to move, so it must wake; adding one cannot, so
// the body is left asleep. The call therefore has to compare the new bits with those it held
// before.
TEST_F(RigidbodyTest, ClearedConstraintsWakeTheBodyAndKinematicBodiesRunSpeculatively)
{
    Rigidbody* body = NewBody();
    body->GetKitActor()->PutToSleep();
    body->SetConstraints(16);
    EXPECT_TRUE(body->IsSleeping()) << "setting a bit does not wake";
    body->SetConstraints(0);
    EXPECT_FALSE(body->IsSleeping()) << "clearing one does";

    body->SetIsKinematic(true);
    // The second round finds the body already in mode 3 from the first one. The warning has to
    // come again for a request of mode 2, and the mode has to stay 3.
    for (int call = 0; call < 2; ++call)
    {
        ScopedLogCapture log;
        body->SetCollisionDetectionMode(2);
        EXPECT_EQ(log.CountContaining("Kinematic body only supports Speculative Continuous collision detection"), 1u);
        EXPECT_EQ(body->GetCollisionDetectionMode(), 3);
    }
    // Opened after the loop, so the earlier warnings are not counted. Asking for mode 3 outright
    // is accepted without a message.
    ScopedLogCapture log;
    body->SetCollisionDetectionMode(3);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(body->GetKitActor()->GetBodyFlags() & PhysicsKit::kBodyEnableCcd, 0u);
}

// With no shape to compute from, mass properties need fixed values. A trigger's shape does not
// count as mass, so a body that has nothing else must behave like one without colliders.
TEST_F(RigidbodyTest, ABodyWithoutShapesKeepsItsMassAUnitInertiaAndItsCentreAtTheOrigin)
{
    Rigidbody* triggered = NewBody<SphereCollider>();
    static_cast<Collider*>(triggered->GetGameObject().QueryComponentByType(Collider::GetClassType()))->SetIsTrigger(true);
    for (Rigidbody* body : {NewBody(), triggered})
    {
        SCOPED_TRACE(body == triggered ? "a trigger only" : "no collider");
        PhysicsKit::DynamicActor* actor = body->GetKitActor();
        // The tensor and the centre are spoiled directly on the actor first. The unit inertia and
        // the zero centre below can then come only from the recomputation that SetMass sets off.
        actor->SetMassSpaceInertiaTensor({5.0f, 5.0f, 5.0f});
        actor->SetCMassLocalPose(PhysicsKit::Pose{{}, {1.0f, 0.0f, 0.0f}});
        body->SetMass(3.0f);
        EXPECT_EQ(actor->GetMass(), 3.0f);
        const PhysicsKit::Vec3 inertia = actor->GetMassSpaceInertiaTensor();
        EXPECT_EQ(inertia.x, 1.0f);
        EXPECT_EQ(inertia.y, 1.0f);
        EXPECT_EQ(inertia.z, 1.0f);
        const PhysicsKit::Vec3 centre = actor->GetCMassLocalPose().p;
        // The sum of squares is zero only when all three components are, so one check covers the
        // whole vector.
        EXPECT_EQ(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z, 0.0f);
    }

    Rigidbody* boxed = NewBody<BoxCollider>();
    EXPECT_EQ(boxed->GetKitActor()->GetShapeCount(), 1u) << "the collider's shape hangs on the body";
}

// A mass change and a new actor both recompute the mass frame from the shapes. Values fixed by a
// script must be put back over that result each time, or the box's own tensor would return.
TEST_F(RigidbodyTest, AFixedCentreTensorAndRotationOutliveMassChangesAndANewActor)
{
    Rigidbody* body = NewBody<BoxCollider>();
    const PhysicsKit::Vec3 fromShape = body->GetKitActor()->GetMassSpaceInertiaTensor();
    body->SetCenterOfMass(Vector3f(0.0f, 1.0f, 0.0f));
    // The centre and the tensor are fixed independently of each other: setting the centre must not
    // freeze the tensor.
    EXPECT_TRUE(body->HasImplicitTensor()) << "the tensor still follows the shapes";
    body->SetInertiaTensor(Vector3f(2.0f, 3.0f, 4.0f));
    // A quarter turn about y: both nonzero components are the sine and cosine of 45 degrees, half
    // the angle.
    const Quaternionf quarterTurn(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    body->SetInertiaTensorRotation(quarterTurn);
    EXPECT_FALSE(body->HasImplicitTensor());
    EXPECT_FALSE(body->HasImplicitCenterOfMass());
    for (const char* step : {"set", "after a mass change", "on a new actor"})
    {
        SCOPED_TRACE(step);
        // The first letter of the label picks the action: 'a' changes the mass, 'o' rebuilds the
        // actor and 's' does nothing. Rewording a label can therefore change what the test does.
        if (step[0] == 'a')
            body->SetMass(5.0f);
        else if (step[0] == 'o')
        {
            // Deactivation drops the actor and activation builds another, so the fixed values have
            // to be kept on the body in between.
            body->GetGameObject().Deactivate(0);
            body->GetGameObject().Activate();
            ASSERT_NE(body->GetKitActor(), nullptr);
        }
        const PhysicsKit::DynamicActor* actor = body->GetKitActor();
        const PhysicsKit::Pose centre = actor->GetCMassLocalPose();
        EXPECT_EQ(EngineVector(centre.p), Vector3f(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(EngineRotation(centre.q), quarterTurn);
        EXPECT_EQ(EngineVector(actor->GetMassSpaceInertiaTensor()), Vector3f(2.0f, 3.0f, 4.0f));
    }
    EXPECT_EQ(body->GetKitActor()->GetMass(), 5.0f);
    // Guards the test itself: if the box's own tensor happened to be (2, 3, 4), the checks in the
    // loop would pass without anything being kept.
    EXPECT_NE(EngineVector(fromShape), Vector3f(2.0f, 3.0f, 4.0f));
}

// A refused tensor has two effects that are easy to miss: the actor keeps the values it had, and
// the body still counts as having a fixed tensor from then on.
TEST_F(RigidbodyTest, ATensorWithAComponentAtOrBelowTheSmallestFloatStepIsRefusedButStopsFollowingTheShapes)
{
    Rigidbody* body = NewBody<BoxCollider>();
    const Vector3f fromShape = EngineVector(body->GetKitActor()->GetMassSpaceInertiaTensor());
    // One row has a zero, one sits exactly on the limit and one is negative. The middle row shows
    // that a component must be above the limit, not merely equal to it.
    for (const Vector3f tensor : {Vector3f(1.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.1920929e-7f), Vector3f(-1.0f, 1.0f, 1.0f)})
    {
        ScopedLogCapture log;
        body->SetInertiaTensor(tensor);
        // Stops the test here when nothing was logged, since the next lines read the first entry.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "Inertia tensor must be larger then zero in all coordinates.");
        EXPECT_EQ(log.Entry(0).logType, LogType::Error);
        EXPECT_EQ(log.Entry(0).instanceID, body->GetInstanceID());
    }
    EXPECT_FALSE(body->HasImplicitTensor());
    // Heavier shapes would change the tensor; the kept one stays.
    body->SetMass(10.0f);
    EXPECT_EQ(EngineVector(body->GetKitActor()->GetMassSpaceInertiaTensor()), fromShape);
}

// This form stores one flag for all rotations, which reading turns into constraint bits: true
// becomes 112, which is 16 + 32 + 64, and false becomes 0.
TEST_F(RigidbodyTest, TheFirstStoredFormFreezesAllRotationsOrNone)
{
    for (bool freeze : {true, false})
    {
        StoredTreeBuilder tree;
        StoredBytes bytes;
        tree.Open("Base", "Rigidbody", false, 1);
        tree.Leaf("m_Mass", "float", 4).Leaf("m_FreezeRotation", "bool", 1);
        tree.Close();
        // The values follow the order of the leaves, a four-byte float and then a single byte for
        // the flag.
        bytes.Put(4.0f).Put(static_cast<uint8_t>(freeze ? 1 : 0));
        // The body is on no game object and has no actor, so reading must fill in its settings
        // without touching the kit.
        Rigidbody* body = NewRegisteredObject<Rigidbody>();
        StoredLayoutReader layout(tree, bytes);
        body->VirtualTransfer(layout.Reader());
        EXPECT_EQ(body->GetMass(), 4.0f);
        EXPECT_EQ(body->GetConstraints(), freeze ? 112 : 0);
    }
}

TEST_F(RigidbodyTest, RootMotionMovesTheBodyAndIsMarkedHandled)
{
    TimeManager* time = NewRegisteredObject<TimeManager>();
    // ApplyRootMotion turns a movement into a velocity by the frame's length, so a time manager
    // has to be in its slot first. The fixture clears the physics slot alone in its own TearDown,
    // so the test empties this one at its end.
    SetManagerAtIndex(kManagerTimeManager, time);
    time->SetInFixedStep(true);
    const float step = time->GetDeltaTime();
    // The expected velocities divide by this value, so a zero would make them meaningless.
    ASSERT_GT(step, 0.0f);
    const Quaternionf turned(0.0f, 0.70710677f, 0.0f, 0.70710677f);

    // A dynamic body takes the delta as its velocity over the frame; with
    // gravity weight 1 the vertical speed stays what gravity made it.
    Rigidbody* body = NewBody();
    body->SetVelocity(Vector3f(0.0f, -3.0f, 0.0f));
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.1f, 0.2f, 0.0f);
    motion.targetRotation = turned;
    motion.gravityWeight = 1.0f;
    // The message carries a pointer to the local motion, not a copy, which is how the handled mark
    // set by the receiver can be read here afterwards.
    MessageData data = MessageData::FromPointer(GetMessageParameterType(kMessageParameterRootMotionData), &motion);
    // Sent as a message rather than by a direct call, so this also covers the body being
    // registered to receive it.
    body->GetGameObject().SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.handled);
    EXPECT_NEAR(body->GetVelocity().x, 0.1f / step, 1e-3f);
    EXPECT_NEAR(body->GetVelocity().y, -3.0f, 1e-4f);
    EXPECT_NEAR(body->GetGameObject().GetTransformPtr()->GetRotation().y, 0.70710677f, 1e-5f);

    // A kinematic body is moved through its target (the recording kit puts it there at once).
    Rigidbody* kinematic = NewBody();
    kinematic->SetIsKinematic(true);
    // The delta is added to the transform's position: (1, 0, 0) and (0, 0, 2) give the target (1,
    // 0, 2).
    kinematic->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    RootMotionData step2;
    step2.deltaPosition = Vector3f(0.0f, 0.0f, 2.0f);
    kinematic->ApplyRootMotion(step2);
    EXPECT_TRUE(step2.handled);
    const PhysicsKit::Pose target = kinematic->GetKitActor()->GetGlobalPose();
    EXPECT_NEAR(target.p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(target.p.z, 2.0f, 1e-5f);
    EXPECT_NEAR(kinematic->GetGameObject().GetTransformPtr()->GetPosition().z, 0.0f, 1e-5f) << "the transform waits for the step";

    // A motion another receiver handled is left alone.
    RootMotionData handled;
    // A body that took this motion would get an x velocity of 5 / step, so the unchanged 0.1 /
    // step shows that it was skipped whole.
    handled.deltaPosition = Vector3f(5.0f, 0.0f, 0.0f);
    handled.handled = true;
    body->ApplyRootMotion(handled);
    EXPECT_NEAR(body->GetVelocity().x, 0.1f / step, 1e-3f);
    SetManagerAtIndex(kManagerTimeManager, nullptr);
}

// In the body's axes the old velocity (2, -3, 0) has y = -2 and the motion (5, 10, 15) has y = -5.
// At weight 0.5 they blend to -3.5, which is 3.5 along the world's x. The other two axes come from
// the motion alone, so the result is (3.5, 10, 15).
TEST_F(RigidbodyTest, RootMotionBlendsTheVerticalSpeedInTheBodysAxesAndTakesBackGravityByTheWeight)
{
    TimeManager* time = NewRegisteredObject<TimeManager>();
    SetManagerAtIndex(kManagerTimeManager, time);
    time->SetInFixedStep(true);
    // Turned a quarter about Z: the body's x is the world's y and its y the world's -x.
    const Quaternionf turned(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    // The counter force is 9.81 × (1 - weight): 9.81 at weight 0, 4.905 at 0.5 and nothing at 1.
    // Without gravity on the body there is nothing to take back, though the velocity is blended
    // just the same.
    struct Case
    {
        float weight;
        bool gravity;
        Vector3f velocity;
        float counterForceY; // 0: no force reaches the kit
    } cases[] = {
        {0.0f, true, {5.0f, 10.0f, 15.0f}, 9.81f},
        {0.5f, true, {3.5f, 10.0f, 15.0f}, 4.905f},
        {1.0f, true, {2.0f, 10.0f, 15.0f}, 0.0f},
        {0.5f, false, {3.5f, 10.0f, 15.0f}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight << (c.gravity ? "" : ", no gravity"));
        Rigidbody* body = NewBody();
        body->SetMass(2.0f);
        body->SetUseGravity(c.gravity);
        body->GetGameObject().GetTransformPtr()->SetRotation(turned);
        body->SetVelocity(Vector3f(2.0f, -3.0f, 0.0f));
        RootMotionData motion;
        // Dividing by the inverse of the frame time makes the delta one frame's travel at (5, 10,
        // 15), so the body should recover exactly that velocity.
        motion.deltaPosition = Vector3f(5.0f, 10.0f, 15.0f) / time->GetInverseDeltaTime();
        // The target equals the rotation the body already has, so the axes used for the blend are
        // the same before and after the motion.
        motion.targetRotation = turned;
        motion.gravityWeight = c.weight;
        // Cleared after the setup, so the count below covers ApplyRootMotion and nothing before
        // it.
        m_Kit.forces.clear();
        body->ApplyRootMotion(motion);
        const Vector3f velocity = body->GetVelocity();
        EXPECT_NEAR(velocity.x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(velocity.y, c.velocity.y, 1e-4f);
        EXPECT_NEAR(velocity.z, c.velocity.z, 1e-4f);
        ASSERT_EQ(m_Kit.forces.size(), c.counterForceY != 0.0f ? 1u : 0u);
        if (c.counterForceY == 0.0f)
            continue;
        // A force, not scaled by the body's mass of 2.
        EXPECT_EQ(m_Kit.forces[0].mode, PhysicsKit::ForceMode::kForce);
        EXPECT_NEAR(m_Kit.forces[0].force.y, c.counterForceY, 1e-4f);
        // The counter force points along the world's up axis. If it were applied along the turned
        // body's y, it would show up in x.
        EXPECT_EQ(m_Kit.forces[0].force.x, 0.0f);
    }
    SetManagerAtIndex(kManagerTimeManager, nullptr);
}

// The velocities and counts have to be saved from the actor before deactivation lets it go, then
// handed to the one that activation creates.
TEST_F(RigidbodyTest, ANewActorKeepsTheVelocitiesAndSolverCountsOfTheOld)
{
    Rigidbody* body = NewBody();
    body->SetVelocity(Vector3f(1, 2, 3));
    body->SetAngularVelocity(Vector3f(0, 1, 0));
    // Set on the actor directly and not through the body, so the body has to read the counts back
    // from its actor to keep them.
    body->GetKitActor()->SetSolverIterationCounts(9, 3);
    body->GetGameObject().Deactivate(0);
    EXPECT_EQ(body->GetKitActor(), nullptr);
    body->GetGameObject().Activate();
    ASSERT_NE(body->GetKitActor(), nullptr);
    EXPECT_EQ(body->GetVelocity(), Vector3f(1, 2, 3));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0, 1, 0));
    uint32_t position = 0, velocity = 0;
    body->GetSolverIterations(position, velocity);
    EXPECT_EQ(position, 9u);
    EXPECT_EQ(velocity, 3u);
}

// Counts are held to 1..255: 300 becomes 255, and both 0 and -4 become 1. The limits must apply
// equally to a body with an actor and to one that merely stores the values for later.
TEST_F(RigidbodyTest, SolverPassesAreKeptWithinRangeAndReachTheActorBeforeAndAfterItExists)
{
    struct Case
    {
        int32_t position, velocity;
        uint32_t storedPosition, storedVelocity;
    } cases[] = {{9, 3, 9, 3}, {0, 300, 1, 255}, {-4, 1, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        Rigidbody* live = NewBody();
        live->SetSolverIterations(c.position);
        live->SetSolverVelocityIterations(c.velocity);
        // Set before the first actor: the actor takes them, not the manager's defaults.
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        Rigidbody* early = NewRegisteredObject<Rigidbody>();
        gameObject->AddComponentInternal(early);
        // The velocity count is set and read back while the position count is still untouched, so
        // storing one must not depend on the other having been given.
        early->SetSolverVelocityIterations(c.velocity);
        EXPECT_EQ(early->GetSolverVelocityIterations(), static_cast<int32_t>(c.storedVelocity));
        early->SetSolverIterations(c.position);
        gameObject->Activate();
        for (Rigidbody* body : {live, early})
        {
            ASSERT_NE(body->GetKitActor(), nullptr);
            uint32_t position = 0, velocity = 0;
            body->GetKitActor()->GetSolverIterationCounts(position, velocity);
            EXPECT_EQ(position, c.storedPosition);
            EXPECT_EQ(velocity, c.storedVelocity);
            EXPECT_EQ(body->GetSolverVelocityIterations(), static_cast<int32_t>(c.storedVelocity));
        }
    }
    // Untouched, a body takes the manager's.
    m_Manager->m_DefaultSolverIterations = 7;
    m_Manager->m_DefaultSolverVelocityIterations = 2;
    uint32_t position = 0, velocity = 0;
    NewBody()->GetKitActor()->GetSolverIterationCounts(position, velocity);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(velocity, 2u);
}

// The object has a collider but no Rigidbody, so the collider needs an actor of its own and can
// fail at that step as well as at the shape. Either way it must end with a null shape.
TEST_F(RigidbodyTest, ColliderKitFailuresAreReportedAndLeaveNoShape)
{
    struct Case
    {
        bool failActors, failShapes;
        const char* error;
    } cases[] = {
        {true, false, "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?"},
        {false, true, "Could not create shape for collider. Maybe you are attaching too many shapes to rigidbody?"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Both switches are written for every row, so the failure chosen by the previous row does
        // not carry over.
        m_Kit.failActors = c.failActors;
        m_Kit.failShapes = c.failShapes;
        // The capture opens before activation because that is when the actor and the shape are
        // created and the errors appear.
        ScopedLogCapture log;
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        SphereCollider* sphere = NewRegisteredObject<SphereCollider>();
        gameObject->AddComponentInternal(sphere);
        gameObject->Activate();
        EXPECT_EQ(log.CountContaining(c.error), 1u);
        EXPECT_EQ(sphere->GetKitShape(), nullptr);
        // The error is tied to the collider and not to its game object, so a reader of the log is
        // led to the component that failed.
        EXPECT_EQ(log.Entry(0).instanceID, sphere->GetInstanceID());
    }
    // Lets the kit work again before the fixture is torn down.
    m_Kit.failActors = m_Kit.failShapes = false;
}
} // namespace RigidbodyTests
