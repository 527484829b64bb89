/*
 * Tests the world's bookkeeping outside the solver: how bodies, fixtures, joints and contacts are
 * stored, linked and released, how mass is computed, and how queries and ray casts report. The
 * helpers create objects through the world, and the checks then read its arrays, lists, flags and
 * counts directly, since an error there would otherwise surface much later. A fake owner supplies
 * mass settings and records what the body writes back, while collecting callbacks record what the
 * world reports and decide when it stops. Creation and changes require an unlocked world, which
 * two tests break by locking it themselves.
 */
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2DistanceJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2BodyOwner.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"

namespace
{
// The component side of a body: mass settings and a count of constraint rebuilds.
struct R2FakeOwner : r2BodyOwner
{
    float GetMass() const override { return mass; }
    // Stores the value so that a test can see a mass the body writes back under automatic mass.
    void SetMass(float m) override { mass = m; }
    bool GetUseAutoMass() const override { return useAutoMass; }
    // The output is written in either case; the return value tells the body whether to use it.
    bool GetExplicitInertia(float* inertia) const override
    {
        *inertia = explicitInertia;
        return hasExplicitInertia;
    }
    bool GetExplicitCenterOfMass(r2Vec2* center) const override
    {
        *center = explicitCenter;
        return hasExplicitCenter;
    }
    void ApplyConstraints() override { ++constraintRebuilds; }

    // The defaults describe an owner with mass 1 and no overrides, so a test sets only what it
    // examines.
    float mass = 1.0f;
    bool useAutoMass = false;
    bool hasExplicitInertia = false;
    float explicitInertia = 0.0f;
    bool hasExplicitCenter = false;
    r2Vec2 explicitCenter;
    int constraintRebuilds = 0;
};

class R2WorldTest : public ::testing::Test
{
protected:
    R2WorldTest() : world(std::make_unique<r2World>(r2Vec2(0.0f, -9.81f))) {}

    r2Body* Body(r2BodyType type, r2Vec2 position = {}, R2FakeOwner* owner = nullptr)
    {
        r2BodyDef def;
        def.type = type;
        def.position = position;
        def.owner = owner;
        return world->CreateBody(&def);
    }

    // With resetMass false the body keeps its old mass until ResetMassData is called. The result
    // is null when the world refuses the fixture.
    r2Fixture* Box(r2Body* body, float halfWidth, float halfHeight, float density, bool resetMass = true)
    {
        r2PolygonShape box;
        box.SetAsBox(halfWidth, halfHeight);
        r2FixtureDef def;
        def.shape = &box;
        def.density = density;
        return body->CreateFixture(&def, resetMass);
    }

    std::unique_ptr<r2World> world;
};

// A contact between two fixtures linked into the world and both bodies by
// the contact manager.
r2Contact* R2LinkContact(r2World& world, r2Fixture* a, r2Fixture* b)
{
    // The memory comes from the world's own block allocator. Building the contact by hand skips
    // the pair search, so tests choose exactly which fixtures are linked. Child 0 is the only
    // child a box has.
    r2Contact* contact = r2Contact::Create(a, 0, b, 0, &world.m_blockAllocator);
    world.m_contactManager.AddContact(contact);
    return contact;
}

struct R2CollectFixtures : r2QueryCallback
{
    bool ReportFixture(r2Fixture* fixture) override
    {
        seen.push_back(fixture);
        // False ends the query. With stopAfter at 2, the first report gives 1 < 2 and goes on, and
        // the second gives 2 < 2 and stops, so exactly two are seen.
        return static_cast<int>(seen.size()) < stopAfter;
    }
    // Larger than the number of fixtures any query here can meet, so by default nothing is cut
    // short.
    int stopAfter = 1000;
    std::vector<r2Fixture*> seen;
};

struct R2CollectProxies : r2QueryProxyCallback
{
    bool ReportProxy(r2FixtureProxy* proxy) override
    {
        seen.push_back(proxy);
        // The same stop rule as for fixtures, applied to proxies.
        return static_cast<int>(seen.size()) < stopAfter;
    }
    int stopAfter = 1000;
    std::vector<r2FixtureProxy*> seen;
};

struct R2RayHit
{
    r2Fixture* fixture;
    r2Vec2 point;
    r2Vec2 normal;
    float fraction;
};

struct R2CollectHits : r2RayCastCallback
{
    float ReportFixture(r2Fixture* fixture, const r2Vec2& point, const r2Vec2& normal, float fraction) override
    {
        hits.push_back({fixture, point, normal, fraction});
        // Tells the ray cast to leave this fixture out and carry on at full length, so a near hit
        // does not hide those behind it. Hits therefore arrive in no promised order.
        return -1.0f;
    }
    std::vector<R2RayHit> hits;
};
} // namespace

TEST_F(R2WorldTest, BodiesGoToTheirArrayAndRemovalMovesTheLastIntoPlace)
{
    r2Body* a = Body(r2_dynamicBody);
    r2Body* b = Body(r2_kinematicBody);
    r2Body* c = Body(r2_dynamicBody);
    r2Body* ground = Body(r2_staticBody);
    ASSERT_EQ(world->m_bodies.size(), 3u);
    ASSERT_EQ(world->m_staticBodies.size(), 1u);
    EXPECT_EQ(a->m_arrayIndex, 0);
    EXPECT_EQ(b->m_arrayIndex, 1);
    EXPECT_EQ(c->m_arrayIndex, 2);
    // Static bodies are numbered in an array of their own, so the index starts again at 0;
    // kinematic bodies share the array of the dynamic ones.
    EXPECT_EQ(ground->m_arrayIndex, 0);
    EXPECT_FALSE(ground->IsAwake()); // created awake by its definition, but static
    EXPECT_TRUE(a->IsAwake());
    EXPECT_EQ(world->GetBodyList(), ground); // newest first
    EXPECT_EQ(world->GetBodyCount(), 4);

    // The freed slot 0 is filled by the last body, c from slot 2, whose index must follow. Body b
    // stays in slot 1, so removal does not keep creation order.
    world->DestroyBody(a);
    ASSERT_EQ(world->m_bodies.size(), 2u);
    EXPECT_EQ(world->m_bodies[0], c);
    EXPECT_EQ(c->m_arrayIndex, 0);
    EXPECT_EQ(world->m_bodies[1], b);
    EXPECT_EQ(world->GetBodyCount(), 3);
}

TEST_F(R2WorldTest, TypeChangesMoveArraysAndStaticBodiesAreNeverAwake)
{
    r2Body* body = Body(r2_dynamicBody);
    // A second body behind the first makes the move visible: when the first leaves the array, this
    // one goes from slot 1 to slot 0.
    Body(r2_dynamicBody);
    // Velocities are set so that their clearing can be seen; a static body must not keep any
    // motion.
    body->m_linearVelocity = {1.0f, 2.0f};
    body->m_angularVelocity = 3.0f;
    body->SetType(r2_staticBody);
    EXPECT_EQ(world->m_bodies.size(), 1u);
    ASSERT_EQ(world->m_staticBodies.size(), 1u);
    EXPECT_EQ(world->m_staticBodies[0], body);
    EXPECT_EQ(body->m_arrayIndex, 0);
    EXPECT_EQ(world->m_bodies[0]->m_arrayIndex, 0);
    EXPECT_EQ(body->m_linearVelocity, r2Vec2(0.0f, 0.0f));
    EXPECT_EQ(body->m_angularVelocity, 0.0f);
    EXPECT_FALSE(body->IsAwake());
    // Even an explicit request leaves a static body asleep.
    body->SetAwake(true);
    EXPECT_FALSE(body->IsAwake());

    body->SetType(r2_kinematicBody);
    EXPECT_TRUE(world->m_staticBodies.empty());
    EXPECT_EQ(world->m_bodies.size(), 2u);
    // The body returns at the end of the array and does not get its former slot 0 back.
    EXPECT_EQ(body->m_arrayIndex, 1);
    // Leaving the static type wakes the body without a separate call.
    EXPECT_TRUE(body->IsAwake());
}

TEST_F(R2WorldTest, ABodyCreatedAsleepHoldsItsSleep)
{
    r2BodyDef def;
    def.type = r2_dynamicBody;
    def.awake = false;
    r2Body* body = world->CreateBody(&def);
    EXPECT_FALSE(body->IsAwake());
    // Being asleep is not the whole state: the flag also records that the sleep came from the
    // definition, so a new contact does not end it at once.
    EXPECT_NE(body->m_flags & r2Body::kHoldAsleepFlag, 0);
}

TEST_F(R2WorldTest, ShouldCollideRefusesTwoStaticBodiesAndUnconnectedJointPartners)
{
    r2Body* k1 = Body(r2_kinematicBody);
    r2Body* k2 = Body(r2_kinematicBody);
    r2Body* s1 = Body(r2_staticBody);
    r2Body* s2 = Body(r2_staticBody);
    r2Body* d1 = Body(r2_dynamicBody);
    r2Body* d2 = Body(r2_dynamicBody);
    // Two kinematic bodies pass this test even though neither reacts to the other; a pair is
    // refused for its types only when both are static.
    EXPECT_TRUE(k1->ShouldCollide(k2));
    EXPECT_TRUE(k1->ShouldCollide(s1));
    EXPECT_FALSE(s1->ShouldCollide(s2));
    EXPECT_TRUE(d1->ShouldCollide(d2));

    r2DistanceJointDef joint;
    joint.bodyA = d1;
    joint.bodyB = d2;
    joint.collideConnected = false;
    r2Joint* j = world->CreateJoint(&joint);
    ASSERT_NE(j, nullptr);
    EXPECT_FALSE(d1->ShouldCollide(d2));
    // Asked from both sides, because the joint is linked into the lists of both bodies and either
    // may be the one that is searched.
    EXPECT_FALSE(d2->ShouldCollide(d1));
    world->DestroyJoint(j);
    // The refusal lives in the joint, so removing the joint restores the pair.
    EXPECT_TRUE(d1->ShouldCollide(d2));
    EXPECT_EQ(world->GetJointCount(), 0);

    // The same definition is used again with this one change, so the different answer comes from
    // the flag alone.
    joint.collideConnected = true;
    world->CreateJoint(&joint);
    EXPECT_TRUE(d1->ShouldCollide(d2));
    world->DestroyBody(d1); // takes its joint with it
    EXPECT_EQ(world->GetJointCount(), 0);
    // The surviving partner must not keep an edge to the destroyed joint.
    EXPECT_EQ(d2->m_jointList, nullptr);
}

TEST_F(R2WorldTest, JointsAndRefilteringFlagContactsAndBodyChangesDestroyThem)
{
    r2Fixture* a = Box(Body(r2_dynamicBody), 1.0f, 1.0f, 1.0f);
    r2Fixture* b = Box(Body(r2_dynamicBody), 1.0f, 1.0f, 1.0f);
    r2Fixture* c = Box(Body(r2_dynamicBody), 1.0f, 1.0f, 1.0f);
    // The contacts form a chain a-b-c, so b holds two edges and each change below can be checked
    // for touching the right one.
    r2Contact* ab = R2LinkContact(*world, a, b);
    r2Contact* bc = R2LinkContact(*world, b, c);

    r2DistanceJointDef joint;
    joint.bodyA = a->GetBody();
    joint.bodyB = b->GetBody();
    // The definition leaves connected bodies not colliding, so the existing contact between the
    // two must be filtered again. The contact to c has nothing to do with the joint and stays
    // unflagged.
    world->CreateJoint(&joint);
    EXPECT_NE(ab->m_flags & r2Contact::kFilterFlag, 0u);
    EXPECT_EQ(bc->m_flags & r2Contact::kFilterFlag, 0u);
    c->Refilter();
    EXPECT_NE(bc->m_flags & r2Contact::kFilterFlag, 0u);

    // A type change drops the body's contacts from every list.
    a->GetBody()->SetType(r2_kinematicBody);
    EXPECT_EQ(a->GetBody()->m_contactList, nullptr);
    EXPECT_EQ(world->m_contactManager.m_contactCount, 1);
    ASSERT_NE(b->GetBody()->m_contactList, nullptr);
    EXPECT_EQ(b->GetBody()->m_contactList->contact, bc);
    // Only the edge to c is left, so the edge to a was unlinked from the middle body as well as
    // from a.
    EXPECT_EQ(b->GetBody()->m_contactList->next, nullptr);

    // Destroying a body takes its last contact out of the world's list and out of the other
    // body's.
    world->DestroyBody(c->GetBody());
    EXPECT_EQ(world->m_contactManager.m_contactCount, 0);
    EXPECT_EQ(world->m_contactManager.m_contactList, nullptr);
    EXPECT_EQ(b->GetBody()->m_contactList, nullptr);
}

TEST_F(R2WorldTest, WhileLockedCreationReturnsNullAndChangesDoNothing)
{
    r2Body* body = Body(r2_dynamicBody, {1.0f, 2.0f});
    r2Body* other = Body(r2_dynamicBody);
    // Puts the world in the state it has during a step, when lists and arrays are being walked and
    // must not change.
    world->SetLocked(true);
    r2BodyDef def;
    EXPECT_EQ(world->CreateBody(&def), nullptr);
    EXPECT_EQ(Box(body, 1.0f, 1.0f, 1.0f), nullptr);
    r2DistanceJointDef joint;
    joint.bodyA = body;
    joint.bodyB = other;
    EXPECT_EQ(world->CreateJoint(&joint), nullptr);
    // These calls return nothing that would tell of the refusal, so it shows only in the unchanged
    // state below.
    world->DestroyBody(body);
    body->SetType(r2_staticBody);
    body->SetTransform({5.0f, 5.0f}, 1.0f);
    world->SetLocked(false);

    // The checks run after unlocking, which also shows that refused calls are dropped and not
    // carried out later.
    EXPECT_EQ(world->GetBodyCount(), 2);
    EXPECT_EQ(body->GetType(), r2_dynamicBody);
    EXPECT_EQ(body->GetPosition(), r2Vec2(1.0f, 2.0f));
    EXPECT_EQ(body->m_fixtureCount, 0);
}

#ifndef NDEBUG
TEST_F(R2WorldTest, MassActiveAndRotationChangesWhileLockedTripTheDebugCheck)
{
    // In this style the test program is started anew for each death check, so the child does not
    // inherit threads in an unknown state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    r2Body* body = Body(r2_dynamicBody);
    world->SetLocked(true);
    EXPECT_DEATH(body->ResetMassData(), "ResetMassData while the world steps");
    EXPECT_DEATH(body->SetActive(false), "SetActive while the world steps");
    EXPECT_DEATH(body->SetFixedRotation(true), "SetFixedRotation while the world steps");
    // The failing calls died in child processes, so in this process the world is intact and still
    // locked.
    world->SetLocked(false);
}
#endif

TEST_F(R2WorldTest, ABodyWithoutFixturesTakesItsOwnersMassAndUnitInertia)
{
    R2FakeOwner owner;
    owner.mass = 2.0f;
    r2Body* body = Body(r2_dynamicBody, {3.0f, 4.0f}, &owner);
    // Without a fixture nothing has triggered the mass computation yet, so it is asked for
    // directly.
    body->ResetMassData();
    EXPECT_EQ(body->GetMass(), 2.0f);
    EXPECT_EQ(body->m_invMass, 0.5f);
    // The inertia is 1 whatever the mass: the mass here is 2.
    EXPECT_EQ(body->m_I, 1.0f);
    EXPECT_EQ(body->GetLocalCenter(), r2Vec2(0.0f, 0.0f));
    // A mass reset changes what the constraints were built from, so the owner is told once per
    // reset.
    EXPECT_EQ(owner.constraintRebuilds, 1);

    owner.hasExplicitInertia = true;
    owner.explicitInertia = 7.0f;
    body->ResetMassData();
    // An explicit inertia replaces the unit value and is taken as it is, without scaling by the
    // mass.
    EXPECT_EQ(body->m_I, 7.0f);
}

TEST_F(R2WorldTest, AutoMassClampsTinyShapeMassAndWritesItBack)
{
    R2FakeOwner owner;
    owner.useAutoMass = true;
    owner.mass = 5.0f;
    r2Body* body = Body(r2_dynamicBody, {}, &owner);
    Box(body, 0.5f, 0.5f, 0.000005f); // area 1
    Box(body, 0.5f, 0.5f, 0.000005f); // total 0.00001
    // Two shapes of 0.000005 add up to 0.00001, a tenth of the smallest mass allowed, so 0.0001 is
    // used. The floor keeps the inverse mass within bounds.
    EXPECT_FLOAT_EQ(body->GetMass(), 0.0001f);
    // The owner's 5 is overwritten by the clamped value, not by the raw sum, so owner and body
    // agree.
    EXPECT_FLOAT_EQ(owner.mass, 0.0001f);
}

TEST_F(R2WorldTest, ShapesScaleTheirInertiaToTheOwnersMass)
{
    R2FakeOwner owner;
    owner.mass = 8.0f;
    r2Body* body = Body(r2_dynamicBody, {}, &owner);
    Box(body, 1.0f, 1.0f, 1.0f); // mass 4, I about the centre 4·8/12
    EXPECT_FLOAT_EQ(body->GetMass(), 8.0f);
    // The shape's own mass is 4 and the owner asks for 8, so the inertia is doubled as well: 4 × 8
    // / 12 = 2.667 becomes 5.333.
    EXPECT_FLOAT_EQ(body->m_I, 4.0f * 8.0f / 12.0f * 2.0f);
    EXPECT_FLOAT_EQ(body->m_invI, 1.0f / body->m_I);

    body->SetFixedRotation(true);
    EXPECT_EQ(body->m_I, 0.0f);
    // The inverse is set to zero instead of being computed as 1/0; zero is what makes the solver
    // treat the rotation as immovable.
    EXPECT_EQ(body->m_invI, 0.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 8.0f);
}

TEST_F(R2WorldTest, CreateFixtureWithoutMassResetKeepsTheMass)
{
    r2Body* body = Body(r2_dynamicBody);
    r2Fixture* fixture = Box(body, 2.0f, 2.0f, 3.0f, false);
    ASSERT_NE(fixture, nullptr);
    // The body still has its initial mass, and the fixture's own mass stays at 0 until the reset
    // works it out.
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(fixture->m_mass, 0.0f);
    EXPECT_EQ(body->m_fixtureCount, 1);
    // The flag is set regardless of the mass, because the new fixture still needs a search for
    // pairs.
    EXPECT_NE(world->m_flags & r2World::kNewFixtureFlag, 0);
    body->ResetMassData();
    // The box is 4 by 4, so its area is 16, and with density 3 its mass is 48.
    EXPECT_FLOAT_EQ(body->GetMass(), 48.0f);
    EXPECT_FLOAT_EQ(fixture->m_mass, 48.0f);
    EXPECT_FLOAT_EQ(fixture->m_area, 16.0f);
}

TEST_F(R2WorldTest, AnExplicitCentreReplacesTheComputedOneAndTheVelocityFollowsTheSpin)
{
    R2FakeOwner owner;
    r2Body* body = Body(r2_dynamicBody, {1.0f, 0.0f}, &owner);
    Box(body, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(body->GetWorldCenter(), r2Vec2(1.0f, 0.0f));

    // Written straight to the fields, so the body has a known spin and no movement before the
    // centre changes.
    body->m_angularVelocity = 2.0f;
    body->m_linearVelocity = {0.0f, 0.0f};
    owner.hasExplicitCenter = true;
    owner.explicitCenter = {0.0f, 0.5f};
    body->ResetMassData();
    EXPECT_EQ(body->GetLocalCenter(), r2Vec2(0.0f, 0.5f));
    // The body stands at (1, 0) without rotation, so the local centre (0, 0.5) lies at (1, 0.5) in
    // the world.
    EXPECT_FLOAT_EQ(body->GetWorldCenter().y, 0.5f);
    // ω × (new − old centre) = 2 × (0, 0.5) = (−1, 0).
    EXPECT_FLOAT_EQ(body->m_linearVelocity.x, -1.0f);
    // The y part is the spin times the shift in x, 2 × 0. Without this correction, moving the
    // centre would change the speed of the material points of a turning body.
    EXPECT_FLOAT_EQ(body->m_linearVelocity.y, 0.0f);
}

TEST_F(R2WorldTest, NewFixturesReachTheContactManagerAsPairs)
{
    std::vector<std::pair<r2FixtureProxy*, r2FixtureProxy*>> pairs;
    // The lambda captures nothing and reaches the vector through the context pointer, so the
    // vector must live as long as the observer is called.
    world->m_contactManager.SetPairObserver(
        [](void* context, r2FixtureProxy* a, r2FixtureProxy* b) {
            static_cast<std::vector<std::pair<r2FixtureProxy*, r2FixtureProxy*>>*>(context)->emplace_back(a, b);
        },
        &pairs);
    r2Fixture* a = Box(Body(r2_dynamicBody, {0.0f, 0.0f}), 1.0f, 1.0f, 1.0f);
    // The first box spans -1 to 1 in x and this one 0.5 to 2.5, so they overlap by half a unit.
    // The third stands at 20 and must not appear in a pair.
    r2Fixture* b = Box(Body(r2_staticBody, {1.5f, 0.0f}), 1.0f, 1.0f, 1.0f);
    Box(Body(r2_staticBody, {20.0f, 0.0f}), 1.0f, 1.0f, 1.0f);
    world->m_contactManager.FindNewContacts();
    ASSERT_EQ(pairs.size(), 1u);
    // The order within a pair is not part of the contract, so both are accepted.
    EXPECT_TRUE((pairs[0].first->fixture == a && pairs[0].second->fixture == b) ||
                (pairs[0].first->fixture == b && pairs[0].second->fixture == a));

    // An inactive body takes its proxies out; active again, the pair returns.
    a->GetBody()->SetActive(false);
    EXPECT_EQ(a->m_proxyCount, 0);
    // The proxy record stays with the fixture, and -1 marks it as absent from the broad phase.
    EXPECT_EQ(a->m_proxies[0].proxyId, -1);
    pairs.clear();
    world->m_contactManager.FindNewContacts();
    EXPECT_TRUE(pairs.empty());
    a->GetBody()->SetActive(true);
    world->m_contactManager.FindNewContacts();
    // Activation creates the proxies anew, so the pair is reported again even though neither body
    // has moved.
    EXPECT_EQ(pairs.size(), 1u);
}

TEST_F(R2WorldTest, QueriesStopWhenTheCallbackSays)
{
    for (int i = 0; i < 5; ++i)
        Box(Body(r2_staticBody, {static_cast<float>(i) * 3.0f, 0.0f}), 1.0f, 1.0f, 0.0f);
    // The boxes stand at x = 0, 3, 6, 9 and 12 and reach from -1 to 13, so this area holds all
    // five.
    const r2AABB everything{{-10.0f, -10.0f}, {30.0f, 10.0f}};
    R2CollectFixtures all;
    world->QueryAABB(&all, everything);
    EXPECT_EQ(all.seen.size(), 5u);
    R2CollectFixtures two;
    two.stopAfter = 2;
    world->QueryAABB(&two, everything);
    // Exactly two: the query must not report another fixture after the callback has said stop.
    EXPECT_EQ(two.seen.size(), 2u);

    R2CollectProxies proxies;
    proxies.stopAfter = 3;
    world->QueryAABBProxies(&proxies, everything);
    ASSERT_EQ(proxies.seen.size(), 3u);
    EXPECT_EQ(proxies.seen[0]->childIndex, 0);
    // The pointer refers to the fixture's own proxy entry, not to a copy, so a caller can get from
    // one to the other.
    EXPECT_EQ(&proxies.seen[0]->fixture->m_proxies[0], proxies.seen[0]);

    R2CollectFixtures one;
    // Lies inside the box at 6, and the neighbours' edges at 4 and 8 are 1.5 away, beyond the
    // reach of their fattened bounds.
    world->QueryAABB(&one, {{5.5f, -0.5f}, {6.5f, 0.5f}});
    ASSERT_EQ(one.seen.size(), 1u);
    EXPECT_EQ(one.seen[0]->GetBody()->GetPosition().x, 6.0f);
}

TEST_F(R2WorldTest, RayCastsReportInterpolatedPointsWithShapeNormalsAndGoOnPastMisses)
{
    // A circle whose fat box the ray crosses but whose shape it misses, then two boxes.
    r2CircleShape circle;
    circle.m_radius = 0.5f;
    r2FixtureDef circleDef;
    circleDef.shape = &circle;
    // The circle's lowest point is 0.58 - 0.5 = 0.08 above the ray. Its widened bounds reach
    // further down, so the exact shape test has to reject it without ending the cast.
    Body(r2_staticBody, {2.0f, 0.58f})->CreateFixture(&circleDef);
    r2Fixture* near = Box(Body(r2_staticBody, {5.0f, 0.0f}), 1.0f, 1.0f, 0.0f);
    r2Fixture* far = Box(Body(r2_staticBody, {9.0f, 0.0f}), 1.0f, 1.0f, 0.0f);

    R2CollectHits hits;
    world->RayCast(&hits, {0.0f, 0.0f}, {10.0f, 0.0f});
    ASSERT_EQ(hits.hits.size(), 2u);
    // Hits come in the order the tree is walked, so they are sorted by fixture before being
    // compared.
    const R2RayHit& first = hits.hits[0].fixture == near ? hits.hits[0] : hits.hits[1];
    const R2RayHit& second = hits.hits[0].fixture == near ? hits.hits[1] : hits.hits[0];
    EXPECT_EQ(second.fixture, far);
    // The near face is at 5 - 1 = 4 on a ray of length 10, hence 0.4; the far box's face at 9 - 1
    // = 8 gives 0.8.
    EXPECT_NEAR(first.fraction, 0.4f, 1e-6f);
    EXPECT_NEAR(first.point.x, (1.0f - first.fraction) * 0.0f + first.fraction * 10.0f, 1e-5f);
    // The normal points out of the face that was hit, back towards the start of the ray.
    EXPECT_NEAR(first.normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(second.fraction, 0.8f, 1e-6f);
    EXPECT_NEAR(second.point.x, 8.0f, 1e-5f);
}

TEST_F(R2WorldTest, DestroyingAWorldLeavesNothingUnderPhysics2D)
{
    // The fixture's own world must be gone before the first count, or its blocks would be part of
    // the baseline and the comparison would be off.
    world.reset();
    const r2AllocationCounters before = r2GetAllocationCounters(kMemPhysics2D);
    world = std::make_unique<r2World>(r2Vec2(0.0f, -10.0f));
    // Many bodies with two fixtures each make the pools grow past a single small allocation; every
    // third body is static, so both body arrays are filled.
    for (int i = 0; i < 300; ++i)
    {
        r2Body* body = Body(i % 3 == 0 ? r2_staticBody : r2_dynamicBody, {static_cast<float>(i), 0.0f});
        Box(body, 0.5f, 0.5f, 1.0f);
        Box(body, 0.25f, 0.25f, 1.0f);
    }
    // One body is destroyed by itself, so the world is torn down with freed slots as well as used
    // ones.
    world->DestroyBody(world->GetBodyList());
    // Confirms that the counters do see this world's memory; otherwise equal counts at the end
    // would prove nothing.
    EXPECT_GT(r2GetAllocationCounters(kMemPhysics2D).liveBlocks, before.liveBlocks);
    world.reset();
    const r2AllocationCounters after = r2GetAllocationCounters(kMemPhysics2D);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    // Bytes are compared as well as blocks, since a release booked with the wrong size would leave
    // the block count right.
    EXPECT_EQ(after.liveBytes, before.liveBytes);
}
