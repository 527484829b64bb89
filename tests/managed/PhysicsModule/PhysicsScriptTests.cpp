// The 3D physics classes as scripts reach them: bodies, the layer matrix,
// overlaps, rays, mesh colliders and the collision a message passes.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/ContactReports.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/ScriptBindings/PhysicsBindings.h"
#include "Modules/Physics/SimulationStep.h"
#include "tests/Support/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Kavex/CollisionMessageArgument.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/managed/PhysicsModule/PhysicsManagedTest.h"

namespace PhysicsScriptTests
{
using PhysicsScriptTest = PhysicsManagedTest;

// Writes through the script and reads from the native body and back, then lets one simulation step
// turn the queued forces into velocity.
TEST_F(PhysicsScriptTest, BodyMembersReachTheBody)
{
    Rigidbody* native = NewAt<Rigidbody>(Vector3f(0.0f, 0.0f, 2.0f));
    auto* body = Script<QuarnEngine::Rigidbody>(native);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(KavexObjectGetClass(body), gKavexClassSlot<QuarnEngine::Rigidbody>);

    body->set_velocity({3.0f, 0.0f, 4.0f});
    EXPECT_EQ(native->GetVelocity(), Vector3f(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(body->get_velocity().z, 4.0f);
    body->set_angularVelocity({0.0f, -45.0f, 0.0f});
    EXPECT_EQ(body->get_angularVelocity().y, -45.0f);
    body->set_mass(0.5f);
    EXPECT_EQ(body->get_mass(), 0.5f);
    body->AddForce({0.0f, 1.0f, 0.0f});
    // The body is 2 away on z from an explosion of 8 with radius 4, so half the force is left, 8 *
    // (1 - 2 / 4) = 4, and all of it points along +z.
    body->AddExplosionForce(8.0f, {0.0f, 0.0f, 0.0f}, 4.0f);
    // One step: the force's 2 m/s² against gravity on y; on z the explosion's
    // 4 (half its force, 2 into its radius of 4) over the mass of 0.5.
    SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f);
    const QuarnEngine::Vector3 velocity = body->get_velocity();
    // Neither the force, gravity nor the explosion acts along x, so the velocity set above stays
    // at 3.
    EXPECT_NEAR(velocity.x, 3.0f, 1e-4f);
    // A force of 1 on a mass of 0.5 gives 2 m/s² upward: (2 - 9.81) * 0.02 = -0.1562.
    EXPECT_NEAR(velocity.y, (2.0f - 9.81f) * 0.02f, 1e-4f);
    // A force of 4 on a mass of 0.5 gives 8 m/s², which adds 0.16 in the step: 4.16.
    EXPECT_NEAR(velocity.z, 4.0f + 8.0f * 0.02f, 1e-4f);
}

// Calls the bindings directly with the wrapper as self, so the checks under test are those of the
// native side.
TEST_F(PhysicsScriptTest, PosesThatAreNotFiniteOrNotUnitRotationsAreRefusedWithOneLogEntryEach)
{
    Rigidbody* native = NewAt<Rigidbody>(Vector3f(0.0f, 0.0f, 2.0f));
    auto self = reinterpret_cast<ScriptingObjectPtr>(Script<QuarnEngine::Rigidbody>(native));
    Transform& transform = *native->GetGameObject().GetTransformPtr();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void()> call;
        // Both rotation cases expect the same text: a NaN component is reported as a rotation that
        // is not of unit length, without a message of its own.
        const char* error;
    } cases[] = {
        {"MoveRotation", [&] { RigidbodyBindings::MoveRotation_Injected(self, Quaternionf(0, 0, 0, 2)); }, "Rotation quaternions must be unit length."},
        {"rotation", [&] { RigidbodyBindings::set_rotation_Injected(self, Quaternionf(nan, 0, 0, 1)); }, "Rotation quaternions must be unit length."},
        {"MovePosition", [&] { RigidbodyBindings::MovePosition_Injected(self, Vector3f(nan, 0, 0)); }, "Rigidbody.MovePosition's position is not finite"},
        {"position", [&] { RigidbodyBindings::set_position_Injected(self, Vector3f(0, INFINITY, 0)); }, "Rigidbody.position is not finite"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Renewed for each case, so a second entry for the same call would be noticed.
        ScopedLogCapture log;
        c.call();
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining(c.error), 1u);
        // The entry has to name the body it is about, so the log can lead the user to the object.
        EXPECT_EQ(log.Entry(0).instanceID, native->GetInstanceID());
        // The pose from NewAt has to be intact after each refusal; as the cases share one body, a
        // pose that slipped through would also show in those that follow.
        EXPECT_EQ(transform.GetPosition(), Vector3f(0.0f, 0.0f, 2.0f));
        EXPECT_EQ(transform.GetRotation().w, 1.0f);
    }
    // Within 0.01 of unit length counts as a unit rotation.
    RigidbodyBindings::MoveRotation_Injected(self, Quaternionf(0.0f, 1.005f, 0.0f, 0.0f));
    // Read without a simulation step in between, so an accepted MoveRotation shows on the
    // transform at once. The tolerance of 0.01 fits both 1.005 and a value brought back to 1.
    EXPECT_NEAR(transform.GetRotation().y, 1.0f, 0.01f);
}

TEST_F(PhysicsScriptTest, OverlapSphereAnswersAnArrayOfColliderWrappersAndRaysTheNearestCollider)
{
    // A box of side 1 centred on x 1 begins at x 0.5, within the first sphere's reach of 1 from
    // the origin.
    BoxCollider* box = NewAt<BoxCollider>(Vector3f(1.0f, 0.0f, 0.0f));
    // Far outside each query below; a query that ignored position would return two colliders.
    NewAt<SphereCollider>(Vector3f(50.0f, 0.0f, 0.0f));

    KavexArrayOf<QuarnEngine::Collider*>* found = QuarnEngine::Physics::OverlapSphere({0.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->Length(), 1u);
    EXPECT_EQ((*found)[0], Script<QuarnEngine::Collider>(box));
    // The array is typed by the base class, yet each element is the wrapper of the collider's
    // actual class.
    EXPECT_EQ(KavexObjectGetClass((*found)[0]), gKavexClassSlot<QuarnEngine::BoxCollider>);
    found = QuarnEngine::Physics::OverlapSphere({0.0f, 20.0f, 0.0f}, 1.0f);
    ASSERT_NE(found, nullptr) << "none is an empty array";
    EXPECT_EQ(found->Length(), 0u);

    QuarnEngine::RaycastHit hit{};
    EXPECT_FALSE(QuarnEngine::Physics::Raycast({{0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}}, &hit, 100.0f, -1, 0)) << "the box spans x 0.5 to 1.5";
    QuarnEngine::Ray ray{{1.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}};
    // Moved to x 1, the ray meets the box's front face at z -0.5: starting from z -10 that is a
    // distance of 9.5.
    ASSERT_TRUE(QuarnEngine::Physics::Raycast(ray, &hit, 100.0f, -1, 0));
    EXPECT_EQ(hit.get_collider(), Script<QuarnEngine::Collider>(box));
    EXPECT_NEAR(hit.get_distance(), 9.5f, 1e-4f);
    EXPECT_NEAR(hit.get_point().z, -0.5f, 1e-4f);
    // The same ray cut to 5 ends at z -5, short of the face.
    EXPECT_FALSE(QuarnEngine::Physics::Raycast(ray, &hit, 5.0f, -1, 0));

    // Disabled through the script, the collider leaves the queries at once; the ray is the one
    // that hit it above.
    Script<QuarnEngine::Collider>(box)->set_enabled(false);
    EXPECT_FALSE(box->GetEnabled());
    EXPECT_FALSE(QuarnEngine::Physics::Raycast(ray, &hit, 100.0f, -1, 0));

    // A layer can be paired with itself, which stops objects of layer 9 from colliding with each
    // other.
    QuarnEngine::Physics::IgnoreLayers(9, 9);
    EXPECT_TRUE(GetPhysicsManager().GetIgnoreCollision(9, 9));
}

TEST_F(PhysicsScriptTest, AMeshSetToNoneAndBackRebuildsTheShape)
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    MeshCollider* native = NewAt<MeshCollider>(Vector3f::zero);
    auto* collider = Script<QuarnEngine::MeshCollider>(native);
    auto* managedMesh = Script<QuarnEngine::Mesh>(mesh);
    // The first build of the shape. Setting null adds none and setting the mesh again is the
    // second, hence the count of 2 below.
    collider->set_sharedMesh(managedMesh);
    EXPECT_EQ(collider->get_sharedMesh(), managedMesh);
    collider->set_sharedMesh(nullptr);
    EXPECT_EQ(collider->get_sharedMesh(), nullptr);
    collider->set_sharedMesh(managedMesh);
    EXPECT_EQ(native->GetShapeBuildCount(), 2);
}

// One record describes a contact for both objects, and its side field selects the receiver. The
// test builds the script argument once per side from the same data.
TEST_F(PhysicsScriptTest, EachSideOfACollisionRecordSeesTheOtherSideWithOppositeVelocityAndNormalsAndTheSameImpulse)
{
    SphereCollider* a = NewAt<SphereCollider>(Vector3f::zero);
    SphereCollider* b = NewAt<SphereCollider>(Vector3f(1.0f, 0.0f, 0.0f));
    // Only b gets a body, so the two sides also differ in get_rigidbody: a's side sees it, b's
    // side sees null.
    Rigidbody* bodyB = NewRegisteredObject<Rigidbody>();
    b->GetGameObject().AddComponentInternal(bodyB);
    PhysicsCollisionRecord record;
    record.rigidbodyB = bodyB;
    record.colliderA = a;
    record.colliderB = b;
    record.impulse = Vector3f(0.0f, 3.0f, 0.0f);
    record.relativeVelocity = Vector3f(2.0f, 0.0f, 0.0f);
    // Two contacts with normals on different axes, so that the flip is checked on y in one and on
    // x in the other.
    record.contacts = {{a, b, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 1.0f, 0.0f), -0.25f}, {a, b, Vector3f(4.0f, 5.0f, 6.0f), Vector3f(1.0f, 0.0f, 0.0f), 0.0f}};

    struct Side
    {
        uint8_t side;
        Collider* self;
        Collider* other;
        Rigidbody* otherBody;
        // The factor expected on the normals, +1 for side 0 and -1 for side 1; the relative
        // velocity takes the opposite sign.
        float sign;
    };
    for (const Side& c : {Side{0, a, b, bodyB, 1.0f}, Side{1, b, a, nullptr, -1.0f}})
    {
        SCOPED_TRACE(c.side);
        // Set before the argument is made, since that call reads it to decide which collider is
        // the receiver's.
        record.side = c.side;
        auto* collision = reinterpret_cast<QuarnEngine::Collision*>(MakeCollisionArgument(&record));
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(collision->get_collider(), Script<QuarnEngine::Collider>(c.other));
        EXPECT_EQ(collision->get_rigidbody(), c.otherBody ? Script<QuarnEngine::Rigidbody>(c.otherBody) : nullptr);
        // The other body's velocity minus the receiver's.
        EXPECT_EQ(collision->get_relativeVelocity().x, -2.0f * c.sign);
        // The impulse is the one vector that is not turned round for side 1.
        EXPECT_EQ(collision->m_Impulse.y, 3.0f);
        KavexArrayOf<QuarnEngine::ContactPoint>* points = collision->get_contacts();
        ASSERT_EQ(points->Length(), 2u);
        EXPECT_EQ((*points)[0].get_point().z, 3.0f);
        EXPECT_EQ((*points)[0].get_normal().y, c.sign);
        EXPECT_EQ((*points)[1].get_normal().x, c.sign);
        // The two IDs trade places with the side, so "this" is the receiver in either case.
        EXPECT_EQ((*points)[0].m_ThisColliderInstanceID, c.self->GetInstanceID());
        EXPECT_EQ((*points)[0].m_OtherColliderInstanceID, c.other->GetInstanceID());
        EXPECT_EQ((*points)[0].m_Separation, -0.25f);
    }

    // A record with no colliders, bodies or contacts still yields an object, whose members answer
    // null or empty; only a null record yields null.
    PhysicsCollisionRecord empty;
    auto* bare = reinterpret_cast<QuarnEngine::Collision*>(MakeCollisionArgument(&empty));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->get_contacts()->Length(), 0u) << "no contacts is an empty array, never null";
    EXPECT_EQ(bare->get_gameObject(), nullptr);
    EXPECT_EQ(MakeCollisionArgument(nullptr), nullptr);
}

// Runs the same two records with reuse off and on. Off, each gets an object of its own; on, the
// second call fills the object of the first again.
TEST_F(PhysicsScriptTest, ReuseGivesTwoCollisionsOfAStepOneManagedObjectAndWithoutItTwo)
{
    SphereCollider* a = NewAt<SphereCollider>(Vector3f::zero);
    SphereCollider* b = NewAt<SphereCollider>(Vector3f(1.0f, 0.0f, 0.0f));
    PhysicsCollisionRecord first;
    first.colliderA = a;
    first.colliderB = b;
    first.contacts.resize(3);
    // A copy, so both records name the same colliders and differ only in their number of contacts.
    PhysicsCollisionRecord second = first;
    // Far more than the 3 of the first record, so a reused object has to take on a larger set of
    // contacts and not keep its earlier size.
    second.contacts.resize(70);
    for (const bool reuse : {false, true})
    {
        SCOPED_TRACE(reuse);
        GetPhysicsManager().m_ReuseCollisionCallbacks = reuse;
        auto* one = reinterpret_cast<QuarnEngine::Collision*>(MakeCollisionArgument(&first));
        // Read before the second argument is made: with reuse on, that call overwrites this same
        // object.
        EXPECT_EQ(one->get_contacts()->Length(), 3u);
        auto* two = reinterpret_cast<QuarnEngine::Collision*>(MakeCollisionArgument(&second));
        EXPECT_EQ(one == two, reuse);
        // With reuse the contacts sit in a separate buffer at first; without it they go straight
        // into the collision's own array.
        EXPECT_EQ(two->m_ReusedContacts != nullptr, reuse);
        EXPECT_EQ(two->m_LegacyContacts == nullptr, reuse) << "a reused collision has no array of its own until asked";
        EXPECT_EQ(two->get_contacts()->Length(), 70u);
        EXPECT_EQ(two->get_contacts(), two->get_contacts()) << "the same array on every call";
        // Asking for the array does not use up the contacts: the count is still 70 afterwards.
        EXPECT_EQ(two->m_ContactCount, 70);
    }
    // With reuse on, the collision stays cached between calls; it is let go here so that it does
    // not carry over into later tests.
    QuarnEngine::ReleaseCachedScriptCollision();
}
} // namespace PhysicsScriptTests
