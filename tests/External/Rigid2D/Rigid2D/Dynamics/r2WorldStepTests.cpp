/*
 * Checks what one world step does in its phases: finding contacts, solving islands, putting bodies
 * to sleep and handling impacts within the step. The helpers add boxes and balls to the fixture's
 * current world, and tests replace that world to change gravity or to start afresh. Results are
 * read partly from the bodies and partly from the world's own counters and flags, which describe
 * the latest step, so they must be read before stepping again. One test calls the impact phase
 * directly and has to prepare the state that a full step would have set.
 */
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2TimeStep.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"

namespace
{
class R2StepTest : public ::testing::Test
{
protected:
    R2StepTest() : world(std::make_unique<r2World>(r2Vec2(0.0f, -10.0f))) {}

    r2Body* Box(r2BodyType type, r2Vec2 position, float halfWidth = 0.5f, float halfHeight = 0.5f,
                bool awake = true)
    {
        r2BodyDef def;
        def.type = type;
        def.position = position;
        // An asleep start matters to the contact test below; sleeping itself stays at the
        // definition's default.
        def.awake = awake;
        r2Body* body = world->CreateBody(&def);
        r2PolygonShape box;
        box.SetAsBox(halfWidth, halfHeight);
        r2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
        return body;
    }

    r2Body* Ball(r2Vec2 position, r2Vec2 velocity, bool bullet, float angle = 0.0f)
    {
        r2BodyDef def;
        def.type = r2_dynamicBody;
        def.position = position;
        def.angle = angle;
        def.linearVelocity = velocity;
        def.bullet = bullet;
        r2Body* body = world->CreateBody(&def);
        r2CircleShape circle;
        // The ball is 0.2 across, small against the 10 units it covers in one step at speed 600.
        circle.m_radius = 0.1f;
        r2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
        return body;
    }

    void Steps(int count, int positionIterations = 3, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            world->Step(8, positionIterations, dt);
    }

    std::unique_ptr<r2World> world;
};
} // namespace

TEST_F(R2StepTest, AZeroTimeStepOnlyFindsAndUpdatesContacts)
{
    Box(r2_staticBody, {0.0f, 0.0f}, 5.0f);
    // The floor's top is at 0.5 and the box's bottom at 0.99 - 0.5 = 0.49, so they overlap by 0.01
    // and the contact must be touching.
    r2Body* box = Box(r2_dynamicBody, {0.0f, 0.99f});
    box->m_linearVelocity = {3.0f, 0.0f};
    world->Step(8, 3, 0.0f);
    EXPECT_EQ(box->GetPosition(), r2Vec2(0.0f, 0.99f));
    // Gravity and contact solving are both skipped at a zero step, so position and velocity
    // survive although the shapes overlap.
    EXPECT_FLOAT_EQ(box->m_linearVelocity.x, 3.0f);
    ASSERT_EQ(world->m_contactManager.m_contactCount, 1);
    EXPECT_TRUE(world->m_contactManager.m_contactList->IsTouching());
    EXPECT_FALSE(world->IsLocked());
    // A zero step has no inverse, and the stored value stays at zero instead of becoming infinite.
    EXPECT_FLOAT_EQ(world->m_inv_dt0, 0.0f);
}

TEST_F(R2StepTest, ARestingBoxSleepsAfterTheSleepTimeOnlyWithPositionsSolved)
{
    // With zero position iterations the solver never reports the positions as solved, and an
    // island may sleep only after that report.
    for (const int positionIterations : {3, 0})
    {
        world = std::make_unique<r2World>(r2Vec2(0.0f, -10.0f));
        Box(r2_staticBody, {0.0f, -0.5f}, 5.0f);
        r2Body* box = Box(r2_dynamicBody, {0.0f, 0.5f});
        Steps(60, positionIterations);
        // 60 steps are one second, longer than the sleep time, so the missing position solve is
        // the one thing that keeps the box awake.
        EXPECT_EQ(box->IsAwake(), positionIterations == 0) << positionIterations;
        if (positionIterations != 0)
        {
            EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.02f);
        }
    }
    // Not yet asleep before the sleep time has passed.
    world = std::make_unique<r2World>(r2Vec2(0.0f, -10.0f));
    Box(r2_staticBody, {0.0f, -0.5f}, 5.0f);
    r2Body* box = Box(r2_dynamicBody, {0.0f, 0.5f});
    // 20 steps are a third of a second, which is still short of the sleep time.
    Steps(20);
    EXPECT_TRUE(box->IsAwake());
}

TEST_F(R2StepTest, KinematicContactsWithStaticOrKinematicBodiesJoinNoIsland)
{
    Box(r2_staticBody, {0.0f, 0.0f});
    // Each box is 1 high and they stand 0.9 apart, so neighbours overlap by 0.1 while the lowest
    // and highest stay clear: exactly two contacts.
    Box(r2_kinematicBody, {0.0f, 0.9f});
    Box(r2_kinematicBody, {0.0f, 1.8f});
    Steps(2);
    ASSERT_EQ(world->m_contactManager.m_contactCount, 2);
    for (r2Contact* c = world->m_contactManager.m_contactList; c != nullptr; c = c->GetNext())
    {
        EXPECT_TRUE(c->IsTouching());
        // The contacts do touch, so it is the body types that keep them out of an island, not a
        // lack of overlap.
        EXPECT_EQ(c->m_flags & r2Contact::kIslandFlag, 0u);
    }
    // Each kinematic body forms an island of its own. A joined contact between them would have
    // merged the two, and the static body starts none.
    EXPECT_EQ(world->m_islandCount, 2);
}

TEST_F(R2StepTest, ABodyCreatedAsleepStaysAsleepAtANewContactAndTheNextStepWakesIt)
{
    Box(r2_dynamicBody, {0.0f, 0.9f});
    r2Body* sleeper = Box(r2_dynamicBody, {0.0f, 0.0f}, 0.5f, 0.5f, false);
    // Runs the pair search without a step, which separates creating the contact from the waking
    // that a step performs.
    world->m_contactManager.FindNewContacts();
    ASSERT_EQ(world->m_contactManager.m_contactCount, 1);
    EXPECT_FALSE(sleeper->IsAwake());
    Steps(1);
    EXPECT_TRUE(sleeper->IsAwake());
    // Waking also drops the hold, so the body is treated like any other from then on.
    EXPECT_EQ(sleeper->m_flags & r2Body::kHoldAsleepFlag, 0);
}

TEST_F(R2StepTest, ABulletStopsAtAThinWallThatAnOrdinaryBodyPasses)
{
    world = std::make_unique<r2World>(r2Vec2(0.0f, 0.0f));
    for (const bool bullet : {true, false})
    {
        // The two runs share one world; lanes 10 apart and walls reaching 2 up and down keep them
        // from meeting.
        const float y = bullet ? 0.0f : 10.0f;
        Box(r2_staticBody, {5.0f, y}, 0.05f, 2.0f);
        // At 600 units per second the ball covers 10 units in a step, while the wall spans only
        // 4.95 to 5.05.
        r2Body* ball = Ball({0.0f, y}, {600.0f, 0.0f}, bullet);
        Steps(1);
        if (bullet)
        {
            EXPECT_LT(ball->GetPosition().x, 5.0f);
            // The ball should stop near 4.95 - 0.1 = 4.85. The lower bound shows that it travelled
            // up to the wall and was not simply held at its start.
            EXPECT_GT(ball->GetPosition().x, 4.7f);
            EXPECT_EQ(world->m_toiIslandCount, 1);
        }
        else
        {
            EXPECT_GT(ball->GetPosition().x, 9.0f);
        }
    }
}

TEST_F(R2StepTest, AContactPastEightImpactEventsIsNoLongerExamined)
{
    world = std::make_unique<r2World>(r2Vec2(0.0f, 0.0f));
    Box(r2_staticBody, {5.0f, 0.0f}, 0.05f, 2.0f);
    Ball({0.0f, 0.0f}, {600.0f, 0.0f}, true);
    world->m_continuousPhysics = false;
    Steps(1); // passes the wall and leaves the continuous contact for the phase below
    r2ContactManager& manager = world->m_contactManager;
    ASSERT_EQ(manager.m_continuousContacts.size(), 1u);
    r2Contact* contact = manager.m_continuousContacts[0];

    // A direct call to the impact phase needs its own step data, and inv_dt must be the inverse of
    // dt.
    r2TimeStep step;
    step.dt = 1.0f / 60.0f;
    step.inv_dt = 60.0f;
    // Nine comes first because it leaves the contact unresolved; the run with eight resolves the
    // impact and moves the ball.
    for (const int32_t events : {9, 8})
    {
        world->m_stepComplete = false; // resume without resetting the counts
        contact->m_toiCount = events;
        // Without this the contact could reuse an impact time cached by an earlier pass.
        contact->m_flags &= ~r2Contact::kToiFlag;
        world->SolveTOI(step);
        EXPECT_EQ(world->m_toiIslandCount, events == 8 ? 1 : 0) << events;
    }
}

TEST_F(R2StepTest, SubSteppingResolvesOneEventPerStepAndTheNextSkipsTheDiscreteSolve)
{
    world = std::make_unique<r2World>(r2Vec2(0.0f, 0.0f));
    world->m_subStepping = true;
    Box(r2_staticBody, {5.0f, 0.0f}, 0.05f, 2.0f);
    Box(r2_staticBody, {5.0f, 10.0f}, 0.05f, 2.0f);
    Ball({0.0f, 0.0f}, {600.0f, 0.0f}, true);
    Ball({0.0f, 10.0f}, {600.0f, 0.0f}, true);
    // Nothing lies in this ball's path, so its position shows whether the discrete solve ran: 1/60
    // unit for each time it did.
    r2Body* drifter = Ball({0.0f, 30.0f}, {1.0f, 0.0f}, false);
    Steps(1);
    EXPECT_EQ(world->m_toiIslandCount, 1);
    // One of the two impacts is still open, so the step stays unfinished and the next call resumes
    // it.
    EXPECT_FALSE(world->m_stepComplete);
    const r2Vec2 drifted = drifter->GetPosition();
    Steps(1);
    EXPECT_EQ(drifter->GetPosition(), drifted);
    // The count covers the latest call alone: one event again, not two in total.
    EXPECT_EQ(world->m_toiIslandCount, 1);
}

TEST_F(R2StepTest, OneStepMovesNoFartherThanTheLargestTranslation)
{
    world = std::make_unique<r2World>(r2Vec2(0.0f, 0.0f));
    r2Body* fast = Ball({0.0f, 0.0f}, {10000.0f, 0.0f}, false);
    Steps(1, 3, 0.02f);
    // The velocity asks for 10000 × 0.02 = 200 units, which the step cuts down to the limit.
    EXPECT_NEAR(fast->GetPosition().x, r2GetSettings().maxTranslation, 1e-3f);
    // The velocity is scaled down along with the movement, so it agrees with the distance actually
    // covered.
    EXPECT_FLOAT_EQ(fast->m_linearVelocity.x, r2GetSettings().maxTranslation / 0.02f);
}

TEST_F(R2StepTest, ABodyWithoutContactsIsAnIslandOfItsOwnThatSleepsOnlyWithPositionsSolved)
{
    for (const int positionIterations : {3, 0})
    {
        world = std::make_unique<r2World>(r2Vec2(0.0f, 0.0f));
        r2Body* resting = Box(r2_dynamicBody, {0.0f, 0.0f});
        r2Body* drifting = Box(r2_dynamicBody, {10.0f, 0.0f});
        drifting->m_linearVelocity = {1.0f, 0.0f};
        Steps(60, positionIterations);
        // Once the resting box sleeps it no longer starts an island, leaving just the drifting
        // one.
        EXPECT_EQ(world->m_islandCount, positionIterations == 0 ? 2 : 1) << positionIterations;
        EXPECT_EQ(resting->IsAwake(), positionIterations == 0) << positionIterations;
        EXPECT_TRUE(drifting->IsAwake());
        // The index has meaning during a step only and is back at -1 afterwards.
        EXPECT_EQ(drifting->m_islandIndex, -1);
        // Speed 1 over 60 steps of 1/60 s adds 1 to the start at 10.
        EXPECT_NEAR(drifting->GetPosition().x, 11.0f, 1e-4f);
    }
}

TEST_F(R2StepTest, AStepKeepsEachTransformRotationTheSineAndCosineOfTheAngle)
{
    world = std::make_unique<r2World>(r2Vec2(0.0f, 0.0f));
    // -0 turns into +0 after a step without spin: the rotation's sine must follow it.
    r2Body* still = Ball({0.0f, 0.0f}, {0.0f, 0.0f}, false, -0.0f);
    r2Body* spinning = Box(r2_dynamicBody, {5.0f, 0.0f});
    spinning->m_angularVelocity = 2.0f;
    for (int i = 0; i < 5; ++i)
    {
        Steps(1);
        for (const r2Body* body : {still, spinning})
        {
            const r2Rot expected(body->GetAngle());
            // Compares bits because -0 and +0 are equal as floats, and a stale sign would go
            // unnoticed.
            EXPECT_EQ(std::bit_cast<uint32_t>(body->GetTransform().q.s), std::bit_cast<uint32_t>(expected.s));
            EXPECT_EQ(std::bit_cast<uint32_t>(body->GetTransform().q.c), std::bit_cast<uint32_t>(expected.c));
        }
    }
    EXPECT_FALSE(std::signbit(still->GetTransform().q.s));
    // The box has turned by 2 × 5/60, about 0.17 rad, so its tight bounds have grown; the stored
    // fat bounds must still enclose them.
    const r2AABB& box = world->m_contactManager.m_broadPhase.GetFatAABB(spinning->GetFixtureList()->m_proxies[0].proxyId);
    r2AABB now;
    spinning->GetFixtureList()->GetShape()->ComputeAABB(&now, spinning->GetTransform(), 0, true);
    EXPECT_TRUE(r2Contains(box, now));
}
