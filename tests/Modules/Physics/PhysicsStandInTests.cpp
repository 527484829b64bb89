// The 3D physics stand-in: what bodies keep, the ignore matrix, overlaps of
// the colliders' shapes and the mesh collider's shape.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace PhysicsStandInTests
{
class PhysicsStandInTest : public ObjectModelTest
{
protected:
    // The base sets up the object model first, since creating and registering the manager depends
    // on it. Each test gets a new manager, so ignored layers don't carry over from one test to the
    // next.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    }
    void TearDown() override
    {
        // The slot is emptied before the base tears down, so the manager context doesn't go on
        // naming an object of a finished test.
        SetManagerAtIndex(kManagerPhysicsManager, nullptr);
        ObjectModelTest::TearDown();
    }

    // A game object at `position` on `layer` with a component of T, live once activated.
    template <class T>
    static T* NewOnObject(const Vector3f& position, uint32_t layer = 0, bool activate = true)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        // The transform is added before the position is set and before the component joins, so the
        // component goes live at its final place and on its final layer.
        gameObject->AddComponentInternal(transform);
        transform->SetPosition(position);
        gameObject->SetLayer(layer);
        T* component = NewRegisteredObject<T>();
        gameObject->AddComponentInternal(component);
        // Without activation the component exists on an inactive object, which lets a test check
        // that such colliders are passed over.
        if (activate)
            gameObject->Activate();
        return component;
    }
};

TEST_F(PhysicsStandInTest, TheIgnoreMatrixIsSymmetricAndRefusesLayersOutOfRange)
{
    PhysicsManager& manager = GetPhysicsManager();
    manager.IgnoreCollision(8, 8, true);
    manager.IgnoreCollision(3, 9, true);
    struct Case
    {
        // The pairs 3, 9 and 9, 3 read the same entry from both sides. 8, 9 and 3, 3 use layers
        // that appear in a rule but not together, so they stay false. A layer of -1 or 32 is out
        // of range and answers false.
        int32_t a, b;
        bool ignored;
    } cases[] = {{8, 8, true}, {3, 9, true}, {9, 3, true}, {8, 9, false}, {3, 3, false}, {-1, 3, false}, {32, 3, false}};
    for (const Case& c : cases)
    {
        // Keeps whatever the out-of-range queries log inside the capture. Those messages aren't
        // checked here, just the answers.
        ScopedLogCapture log;
        EXPECT_EQ(manager.GetIgnoreCollision(c.a, c.b), c.ignored) << c.a << "," << c.b;
    }

    // The rule was made as 3, 9 and is lifted as 9, 3, so clearing has to be symmetric as well.
    manager.IgnoreCollision(9, 3, false);
    EXPECT_FALSE(manager.GetIgnoreCollision(3, 9));
    // A new capture begins after the earlier calls, so the count below belongs to the refused call
    // with layer 32 alone.
    ScopedLogCapture log;
    manager.IgnoreCollision(32, 0, true);
    EXPECT_EQ(log.CountContaining("between 0 and 31"), 1u);
}

TEST_F(PhysicsStandInTest, OverlapSphereFindsTheEnabledCollidersItMeetsOnTheMask)
{
    BoxCollider* near = NewOnObject<BoxCollider>(Vector3f(2.0f, 0.0f, 0.0f)); // reaches x = 1.5
    // With the default radius of 0.5 it begins at x 9.5, out of reach of the first queries.
    SphereCollider* far = NewOnObject<SphereCollider>(Vector3f(10.0f, 0.0f, 0.0f));
    // It spans y 0.5 to 1.5 on layer 5, so a sphere of 1.6 at the origin meets it and the mask
    // alone can leave it out.
    BoxCollider* otherLayer = NewOnObject<BoxCollider>(Vector3f(0.0f, 1.0f, 0.0f), 5);
    // An inactive box right at the origin, where every query would meet it. It's missing from all
    // the expected sets, so its absence is checked each time.
    NewOnObject<BoxCollider>(Vector3f::zero, 0, false);

    // The colliders found, in a fixed order: the kit answers in its own.
    auto overlap = [](float radius, int32_t mask) {
        dynamic_array<Collider*> found(kMemTempAlloc);
        PhysicsManager::GetPhysicsQuery().OverlapSphere(PhysicsManager::GetDefaultPhysicsSceneHandle(), Vector3f::zero, radius, mask, 0, found);
        std::set<Collider*> sorted(found.begin(), found.end());
        // The set would hide a collider reported twice, so its size is compared with that of the
        // raw answer.
        EXPECT_EQ(sorted.size(), found.size()) << "each collider once";
        return sorted;
    };
    using Found = std::set<Collider*>;
    // -1 has all the bits set and so admits every layer. The box at x 1.5 lies within 1.6, and the
    // one on layer 5 is nearer still.
    EXPECT_EQ(overlap(1.6f, -1), (Found{near, otherLayer}));
    EXPECT_EQ(overlap(1.6f, 1 << 5), (Found{otherLayer}));
    EXPECT_EQ(overlap(1.4f, 1), Found{}) << "the box's near face is 1.5 away";

    // At x 10 a radius of 9 brings the surface to x 1. A query of 1.1 meets it but doesn't reach
    // the box at 1.5. This also shows that a change to a live collider reaches the queries.
    far->SetRadius(9.0f);
    EXPECT_EQ(overlap(1.1f, 1), (Found{far}));
    near->SetEnabled(false);
    EXPECT_EQ(overlap(1.6f, 1), (Found{far})) << "a disabled collider has no shape";
    // Enabling it again must bring the shape back with its old place and size, so the same query
    // now finds both.
    near->SetEnabled(true);
    EXPECT_EQ(overlap(1.6f, 1), (Found{near, far}));
}

TEST_F(PhysicsStandInTest, ScaledBoxBoundsFollowTheTransform)
{
    BoxCollider* box = NewOnObject<BoxCollider>(Vector3f(1.0f, 2.0f, 3.0f));
    box->SetCenter(Vector3f(1.0f, 0.0f, 0.0f));
    box->SetSize(Vector3f(2.0f, 2.0f, 2.0f));
    // The scale changes after the collider is live and its size is set, so the bounds must follow
    // the transform. The negative y is there to show that a mirrored axis still gives a positive
    // extent.
    static_cast<Transform*>(box->GetGameObject().QueryComponentByType(Transform::GetClassType()))->SetLocalScale(Vector3f(2.0f, -1.0f, 1.0f));
    const AABB bounds = box->GetWorldBounds();
    // The centre is the position plus the scaled local centre: x = 1 + 2 * 1 = 3, with y and z
    // unchanged. The half size of 1 is scaled by the absolute values 2, 1 and 1.
    EXPECT_EQ(bounds.m_Center, Vector3f(3.0f, 2.0f, 3.0f));
    EXPECT_EQ(bounds.m_Extent, Vector3f(2.0f, 1.0f, 1.0f));
}

TEST_F(PhysicsStandInTest, ValuesThatAreNotFiniteAreRefusedWithOneErrorAndTheBodyKeepsItsOwn)
{
    Rigidbody* body = NewOnObject<Rigidbody>(Vector3f(3.0f, 0.0f, 0.0f));
    body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body->SetAngularVelocity(Vector3f(0.0f, 1.0f, 0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        // Each call has one argument that isn't finite, so the message must name exactly that one.
        // The explosion cases pass a bad force, position and radius in turn.
        const char* error;
        std::function<void()> call;
    } cases[] = {
        {"Rigidbody.velocity is not finite", [&] { body->SetVelocity(Vector3f(nan, 0, 0)); }},
        {"Rigidbody.angularVelocity is not finite", [&] { body->SetAngularVelocity(Vector3f(0, 0, -inf)); }},
        {"Rigidbody.AddForce's force is not finite", [&] { body->AddForce(Vector3f(0, nan, 0), 1); }},
        {"Rigidbody.AddExplosionForce's force is not finite", [&] { body->AddExplosionForce(inf, Vector3f::zero, 5.0f, 0.0f, 0); }},
        {"Rigidbody.AddExplosionForce's position is not finite", [&] { body->AddExplosionForce(1.0f, Vector3f(nan, 0, 0), 5.0f, 0.0f, 0); }},
        {"Rigidbody.AddExplosionForce's radius is not finite", [&] { body->AddExplosionForce(1.0f, Vector3f::zero, nan, 0.0f, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Created inside the loop, so the count of one applies to a single call and errors from
        // earlier cases don't add up.
        ScopedLogCapture log;
        c.call();
        // ASSERT, because Entry(0) is read below and needs an entry.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining(c.error), 1u);
        EXPECT_EQ(log.Entry(0).instanceID, body->GetInstanceID());
    }
    EXPECT_EQ(body->GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0.0f, 1.0f, 0.0f));
    // Gravity would change y during the step; without it, the velocity can change only through a
    // force that should have been refused.
    body->SetUseGravity(false);
    // Forces act during a step, so reading the velocity before it couldn't show one that was kept.
    // If a NaN had slipped in, the comparisons below would fail, as NaN is near nothing.
    SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f);
    const Vector3f velocity = body->GetVelocity();
    EXPECT_NEAR(velocity.x, 1.0f, 1e-5f) << "no refused force moved it";
    EXPECT_NEAR(velocity.y, 2.0f, 1e-5f);
    EXPECT_NEAR(velocity.z, 3.0f, 1e-5f);
}

TEST_F(PhysicsStandInTest, BodiesKeepVelocitiesAndMassAndTheirForcesMoveThemInTheNextStep)
{
    Rigidbody* body = NewOnObject<Rigidbody>(Vector3f(3.0f, 0.0f, 0.0f));
    body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body->SetAngularVelocity(Vector3f(0.0f, 5.0f, 0.0f));
    body->SetMass(0.5f);
    EXPECT_EQ(body->GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(body->GetMass(), 0.5f);
    {
        // A body of its own for the bad mass, so that the mass of 0.5 used in the sums below stays
        // untouched. Zero is reported and the mass must remain positive, since forces are divided
        // by it.
        Rigidbody* light = NewOnObject<Rigidbody>(Vector3f(-3.0f, 0.0f, 0.0f));
        ScopedLogCapture log;
        light->SetMass(0.0f);
        EXPECT_EQ(log.CountContaining("Mass is out of range"), 1u);
        EXPECT_GT(light->GetMass(), 0.0f);
    }

    // The two forces add up to (1, 2, 0) and act together in the next step. Divided by the mass of
    // 0.5 they give an acceleration of (2, 4, 0).
    body->AddForce(Vector3f(1.0f, 0.0f, 0.0f), 0);
    body->AddForce(Vector3f(0.0f, 2.0f, 0.0f), 0);
    // An explosion 3 away with radius 6 pushes along +x with half its force; one beyond its radius not at all.
    Rigidbody* pushed = NewOnObject<Rigidbody>(Vector3f(3.0f, 10.0f, 0.0f));
    pushed->SetUseGravity(false);
    // The push falls off linearly with distance: 10 * (1 - 3 / 6) = 5. The next call has a radius
    // of 2 and the body is 3 away, so it adds nothing.
    pushed->AddExplosionForce(10.0f, Vector3f(0.0f, 10.0f, 0.0f), 6.0f, 0.0f, 0);
    pushed->AddExplosionForce(10.0f, Vector3f(0.0f, 10.0f, 0.0f), 2.0f, 0.0f, 0);
    SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f);
    // Forces over the mass of 0.5 for one step of 0.02, gravity on y.
    const Vector3f velocity = body->GetVelocity();
    // The x velocity becomes 1 + 2 * 0.02 = 1.04. On y the force and gravity join: 2 + (4 - 9.81)
    // * 0.02 = 1.8838. No force acts on z.
    EXPECT_NEAR(velocity.x, 1.0f + 2.0f * 0.02f, 1e-4f);
    EXPECT_NEAR(velocity.y, 2.0f + (4.0f - 9.81f) * 0.02f, 1e-4f);
    EXPECT_NEAR(velocity.z, 3.0f, 1e-4f);
    EXPECT_NEAR(pushed->GetVelocity().x, 5.0f * 0.02f, 1e-4f);
    // Compared exactly: the push is purely along x and gravity is off, so nothing may touch y.
    EXPECT_EQ(pushed->GetVelocity().y, 0.0f);
}

TEST_F(PhysicsStandInTest, AMeshColliderTakesTheFiltersMeshAndRebuildsWhenTheMeshIsSetAgain)
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    const Vector3f corners[] = {Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(1.0f, 1.0f, 1.0f)};
    mesh->SetVertices(corners, 2);
    // The bounds don't follow the vertices by themselves; they are worked out again after each
    // SetVertices here, before a collider builds from the mesh.
    mesh->RecalculateBounds();

    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    MeshFilter* filter = NewRegisteredObject<MeshFilter>();
    gameObject->AddComponentInternal(filter);
    // The filter holds its mesh before the collider is added, and the collider is never given one
    // by hand, so the mesh it reports below must come from the filter.
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshCollider* collider = NewRegisteredObject<MeshCollider>();
    gameObject->AddComponentInternal(collider);
    gameObject->Activate();

    EXPECT_EQ(collider->GetSharedMesh(), mesh);
    // Adding the collider and activating the object must build the shape once between them, not
    // once each.
    EXPECT_EQ(collider->GetShapeBuildCount(), 1);
    EXPECT_EQ(collider->GetWorldBounds().m_Extent, Vector3f::one);

    // The planet's reset: none, then the mesh with its new vertices.
    const Vector3f wider[] = {Vector3f(-2.0f, -2.0f, -2.0f), Vector3f(2.0f, 2.0f, 2.0f)};
    mesh->SetVertices(wider, 2);
    mesh->RecalculateBounds();
    EXPECT_EQ(collider->GetWorldBounds().m_Extent, Vector3f::one) << "the shape keeps the mesh as it was built";
    // The collider is cleared first because the mesh is the same object as before, with new
    // contents. Having no mesh isn't a build, so the count goes from 1 to 2 over both calls.
    collider->SetSharedMesh(nullptr);
    EXPECT_EQ(collider->GetSharedMesh(), nullptr);
    collider->SetSharedMesh(mesh);
    EXPECT_EQ(collider->GetShapeBuildCount(), 2);
    // The half size is now 2, taken from the wider vertices, which shows that the second build
    // read the mesh afresh.
    EXPECT_EQ(collider->GetWorldBounds().m_Extent, Vector3f(2.0f, 2.0f, 2.0f));
}
} // namespace PhysicsStandInTests
