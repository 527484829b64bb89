/*
 * Drives the contact solver directly, without a world step. The fixture plays the part of an
 * island: it keeps bodies, positions, velocities and contacts in parallel arrays and hands these
 * to each solver it builds. Adding bodies comes first, then touching them, then building a solver,
 * since the solver works on the arrays as they stand. Results are read from the position and
 * velocity arrays, the solver's constraints and the manifolds, not from the bodies.
 */
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ContactSolver.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"

namespace
{
// Bodies in island order with their positions and velocities, and the
// contacts between them, as an island solve hands them to the solver.
class R2SolverTest : public ::testing::Test
{
protected:
    // Gravity is zero, so every velocity in these tests is one that a test set or the solver
    // produced.
    R2SolverTest() : world(std::make_unique<r2World>(r2Vec2(0.0f, 0.0f))) {}

    r2Body* Add(r2BodyType type, r2Vec2 position, const r2Shape& shape, float restitution = 0.0f)
    {
        r2BodyDef def;
        def.type = type;
        def.position = position;
        r2Body* body = world->CreateBody(&def);
        r2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1.0f;
        fixture.restitution = restitution;
        body->CreateFixture(&fixture);
        // The index must equal the body's slot in the position and velocity arrays, because the
        // solver finds both through it. It is therefore taken before the body is appended.
        body->m_islandIndex = static_cast<int32_t>(bodies.size());
        bodies.push_back(body);
        positions.push_back({body->m_sweep.c, body->m_sweep.a});
        velocities.push_back({});
        return body;
    }

    r2Body* Circle(r2BodyType type, r2Vec2 position, float restitution = 0.0f)
    {
        r2CircleShape circle;
        circle.m_radius = 0.5f;
        return Add(type, position, circle, restitution);
    }

    r2Body* Box(r2BodyType type, r2Vec2 position, float halfWidth = 0.5f)
    {
        r2PolygonShape box;
        box.SetAsBox(halfWidth, 0.5f);
        return Add(type, position, box);
    }

    // Makes a contact without the broad phase and fills its manifold at once. The world's manager
    // takes the contact over, so the fixture keeps a plain pointer to it.
    r2Contact* Touch(r2Body* a, r2Body* b)
    {
        r2Contact* contact =
            r2Contact::Create(a->GetFixtureList(), 0, b->GetFixtureList(), 0, &world->m_blockAllocator);
        world->m_contactManager.AddContact(contact);
        // Builds the manifold from the bodies' transforms, not from the positions array. Without
        // it the contact would have no points to solve.
        contact->Update(nullptr);
        // The indices are read back through the contact's own fixtures because Create may swap the
        // two sides; using a and b directly could cross them.
        contact->m_islandIndexA = contact->GetFixtureA()->GetBody()->m_islandIndex;
        contact->m_islandIndexB = contact->GetFixtureB()->GetBody()->m_islandIndex;
        contacts.push_back(contact);
        return contact;
    }

    // The solver gets raw pointers into the vectors, so adding a body or contact while one is
    // alive could leave them dangling. Solvers also share the world's stack allocator, which frees
    // in reverse order; the tests therefore let one go before building the next.
    std::unique_ptr<r2ContactSolver> Solver(bool warmStarting = true, float dtRatio = 1.0f)
    {
        r2ContactSolverDef def;
        def.world = world.get();
        def.step.dt = 1.0f / 60.0f;
        def.step.inv_dt = 60.0f;
        def.step.dtRatio = dtRatio;
        def.step.warmStarting = warmStarting;
        def.contacts = contacts.data();
        def.count = static_cast<int32_t>(contacts.size());
        def.positions = positions.data();
        def.velocities = velocities.data();
        def.allocator = &world->m_stackAllocator;
        return std::make_unique<r2ContactSolver>(&def);
    }

    // Declared first and so destroyed last: the bodies and contacts in the vectors below belong to
    // it.
    std::unique_ptr<r2World> world;
    std::vector<r2Body*> bodies;
    std::vector<r2Position> positions;
    std::vector<r2Velocity> velocities;
    std::vector<r2Contact*> contacts;
};
} // namespace

TEST_F(R2SolverTest, TheBlockSolverHoldsAStackWithNonNegativeImpulsesAndDropsADegeneratePair)
{
    Box(r2_staticBody, {0.0f, 0.0f}, 2.0f);
    // The boxes are 1 high and stand 0.99 apart, so each pair overlaps by 0.01 and yields a
    // two-point manifold.
    Box(r2_dynamicBody, {0.0f, 0.99f});
    Box(r2_dynamicBody, {0.0f, 1.98f});
    Touch(bodies[0], bodies[1]);
    Touch(bodies[1], bodies[2]);
    // Each box closes on the one below at 2. The ground has to stop the whole stack through the
    // lower box, so the two contacts depend on each other and need repeated iterations to settle.
    velocities[1].v = {0.0f, -2.0f};
    velocities[2].v = {0.0f, -4.0f};
    {
        auto solver = Solver();
        solver->InitializeVelocityConstraints();
        for (int i = 0; i < 20; ++i)
            solver->SolveVelocityConstraints();
        for (int c = 0; c < 2; ++c)
        {
            const r2ContactVelocityConstraint& vc = solver->m_velocityConstraints[c];
            ASSERT_EQ(vc.pointCount, 2);
            EXPECT_GT(vc.points[0].normalImpulse, 0.0f);
            EXPECT_GT(vc.points[1].normalImpulse, 0.0f);
        }
        EXPECT_NEAR(velocities[1].v.y, 0.0f, 1e-3f);
        EXPECT_NEAR(velocities[2].v.y, 0.0f, 1e-3f);
        EXPECT_NEAR(velocities[2].w, 0.0f, 1e-3f);
        // Writes the accumulated impulses back into the manifolds, where the next step's solver
        // picks them up for warm starting.
        solver->StoreImpulses();
        EXPECT_FLOAT_EQ(contacts[0]->GetManifold()->points[1].normalImpulse,
                        solver->m_velocityConstraints[0].points[1].normalImpulse);
    }

    // Two points a hair apart: the block matrix is ill-conditioned.
    r2Manifold* manifold = contacts[1]->GetManifold();
    manifold->points[1].localPoint = manifold->points[0].localPoint + r2Vec2(1e-5f, 0.0f);
    auto solver = Solver();
    solver->InitializeVelocityConstraints();
    // Two nearly identical rows cannot be solved as a pair, so setting up the constraints keeps
    // one point. The drop is per contact: the untouched first contact keeps both.
    EXPECT_EQ(solver->m_velocityConstraints[1].pointCount, 1);
    EXPECT_EQ(solver->m_velocityConstraints[0].pointCount, 2);
}

TEST_F(R2SolverTest, RestitutionBiasStartsAboveTheVelocityThreshold)
{
    // One circle has restitution 0.5 and the other 0. The contact takes the larger, so the pair
    // bounces with 0.5.
    Circle(r2_dynamicBody, {0.0f, 0.0f}, 0.5f);
    Circle(r2_dynamicBody, {0.99f, 0.0f});
    Touch(bodies[0], bodies[1]);
    const float threshold = r2GetSettings().velocityThreshold;
    struct Case
    {
        float approach;
        float bias;
    };
    // An approach at exactly the threshold gets no bounce. With a threshold of 1, an approach of
    // 1.01 gives a bias of 0.5 * 1.01 = 0.505, taken from the full speed and not from the excess.
    for (const Case c : {Case{threshold, 0.0f}, Case{threshold * 1.01f, 0.5f * threshold * 1.01f}})
    {
        velocities[0].v = {c.approach, 0.0f};
        velocities[1].v = {0.0f, 0.0f};
        auto solver = Solver();
        solver->InitializeVelocityConstraints();
        EXPECT_NEAR(solver->m_velocityConstraints[0].points[0].velocityBias, c.bias, 1e-5f) << c.approach;
    }
}

TEST_F(R2SolverTest, WarmStartingScalesStoredImpulsesByTheStepRatioOrStartsFromZero)
{
    Circle(r2_dynamicBody, {0.0f, 0.0f});
    Circle(r2_dynamicBody, {0.99f, 0.0f});
    Touch(bodies[0], bodies[1]);
    // Stands in for impulses stored by an earlier step, which the constructor reads from the
    // manifold.
    contacts[0]->GetManifold()->points[0].normalImpulse = 2.0f;
    contacts[0]->GetManifold()->points[0].tangentImpulse = 0.5f;

    // The ratio rescales the impulse to the new step length: 2 * 0.5 = 1, and for the tangent 0.5
    // * 0.5 = 0.25. Both are in place right after construction.
    EXPECT_FLOAT_EQ(Solver(true, 0.5f)->m_velocityConstraints[0].points[0].normalImpulse, 1.0f);
    EXPECT_FLOAT_EQ(Solver(true, 0.5f)->m_velocityConstraints[0].points[0].tangentImpulse, 0.25f);
    auto cold = Solver(false);
    EXPECT_FLOAT_EQ(cold->m_velocityConstraints[0].points[0].normalImpulse, 0.0f);
    cold->InitializeVelocityConstraints();
    // Applying zero impulses must leave the bodies at rest, although the manifold still holds 2
    // and 0.5.
    cold->WarmStart();
    EXPECT_FLOAT_EQ(velocities[0].v.x, 0.0f);
    EXPECT_FLOAT_EQ(velocities[1].v.x, 0.0f);
}

TEST_F(R2SolverTest, PositionCorrectionIgnoresTheSlopAndMovesOnlyTheEventBodiesOfASubStep)
{
    Circle(r2_dynamicBody, {0.0f, 0.0f});
    // The radii add up to 1, so the overlap is 0.005. That is within the tolerated slop: the
    // solver reports success and moves nothing.
    Circle(r2_dynamicBody, {0.995f, 0.0f});
    Touch(bodies[0], bodies[1]);
    {
        auto solver = Solver();
        EXPECT_TRUE(solver->SolvePositionConstraints());
        EXPECT_FLOAT_EQ(positions[0].c.x, 0.0f);
        EXPECT_FLOAT_EQ(positions[1].c.x, 0.995f);
    }

    // Changing the array is enough, since the solver works out the overlap from these positions.
    // It is now 0.1, too deep for one pass, hence the false result while both bodies are pushed
    // apart.
    positions[1].c.x = 0.9f;
    {
        auto solver = Solver();
        EXPECT_FALSE(solver->SolvePositionConstraints());
        EXPECT_LT(positions[0].c.x, 0.0f);
        EXPECT_GT(positions[1].c.x, 0.9f);
    }

    // A third body pressed into the second: a sub-step for the first two
    // leaves it where it is.
    Circle(r2_dynamicBody, {1.8f, 0.0f});
    Touch(bodies[1], bodies[2]);
    const r2Vec2 third = positions[2].c;
    const r2Vec2 second = positions[1].c;
    auto solver = Solver();
    // The arguments are the island indices of the two bodies in the event. The contact with the
    // third body is still solved, but that body is treated as immovable, so the second one yields
    // alone.
    solver->SolveTOIPositionConstraints(0, 1);
    EXPECT_EQ(positions[2].c, third);
    EXPECT_NE(positions[1].c, second);
}
