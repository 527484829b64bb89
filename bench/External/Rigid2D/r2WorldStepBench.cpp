// Serial world steps against baselines in the same run:
// - 2,000 separated falling circles (one island each), 300 steps, against a
//   plain loop doing the same integration (gravity, damping, speed clamp)
//   over arrays; the goal is at most 15 times the loop. Beside them, the
//   tree's share alone: the same proxies moved through the broad phase with
//   the boxes and displacements the world's steps hand it, and the pair
//   update after each step.
// - a 20-row pyramid of 210 boxes on static ground, 300 steps at 8 velocity
//   and 3 position iterations, against Bullet's rigid-body world on the same
//   boxes held in the plane; the goal is at most 1.0 times Bullet, and the
//   pyramid must stand in both (the counters give the top box's height).
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2BroadPhase.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#ifdef QUARN_HAVE_BULLET_DYNAMICS
#include <btBulletDynamicsCommon.h>
#endif

namespace
{
// Times each world, tree and Bullet run around its step loop only: the scene is built, its
// counters read and its objects torn down with the timer paused. The circle benchmarks share one
// scene. MakeCircleWorld builds it for the full step, RecordCircleTreeMoves steps it once to
// capture what each body gives the broad phase, and the tree benchmark replays that capture in the
// same body order through a bare broad phase. The plain loop starts its arrays from the same grid.
// Both pyramid benchmarks take their boxes from PyramidCentres and rely on its last entry being
// the top box.
constexpr int kCircleCount = 2000;
constexpr int kSteps = 300;
// 300 steps of this length simulate 5 seconds.
constexpr float kWorldStepTime = 1.0f / 60.0f;
constexpr float kGravity = -9.81f;
constexpr float kDamping = 0.1f;
constexpr int kPyramidRows = 20;
constexpr float kBoxHalf = 0.5f;

std::unique_ptr<r2World> MakeCircleWorld()
{
    auto world = std::make_unique<r2World>(r2Vec2(0.0f, kGravity));
    r2CircleShape circle;
    circle.m_radius = 0.5f;
    for (int i = 0; i < kCircleCount; ++i)
    {
        r2BodyDef def;
        def.type = r2_dynamicBody;
        // A grid of 50 columns and 40 rows at a pitch of 3. Circle 123 stands in column 23, row 2,
        // at (69, 6). With radius 0.5 the gap between neighbours is 2, and since all circles start
        // at rest and fall alike, the gaps stay and no contacts form.
        def.position = {3.0f * static_cast<float>(i % 50), 3.0f * static_cast<float>(i / 50)};
        // The plain loop divides by the same damping, so both integrate the same motion.
        def.linearDamping = kDamping;
        r2Body* body = world->CreateBody(&def);
        r2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
    }
    return world;
}

void BM_SeparatedCircles_World(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each iteration needs a new world: one that has already fallen for 300 steps would start
        // the next run at other positions and speeds.
        std::unique_ptr<r2World> world = MakeCircleWorld();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            world->Step(8, 3, kWorldStepTime);
        benchmark::DoNotOptimize(world->GetBodyList()->GetPosition());
        state.PauseTiming();
        state.counters["islands"] = static_cast<double>(world->m_islandCount);
        // Creating the circles inserts each proxy once, so those 2,000 insertions are taken off
        // before dividing. A count of 2,600 would give 600 / 300 = 2 re-insertions a step.
        state.counters["reinsertsPerStep"] =
            static_cast<double>(world->m_contactManager.m_broadPhase.GetTree().GetInsertionCount() - kCircleCount) / kSteps;
        // The world is destroyed while the timer is paused, so freeing 2,000 bodies does not
        // count.
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SeparatedCircles_World)->Unit(benchmark::kMillisecond);

// The boxes and displacements the circles' steps give the broad phase, body
// by body in the order the step moves them, and the world's tree at the end.
struct CircleTreeMoves
{
    // One box per body in m_bodies order. The replay creates its proxies in this order.
    std::vector<r2AABB> startBoxes;
    std::vector<r2AABB> boxes; // kSteps * kCircleCount
    // Runs parallel to boxes: body b in step s is at s * kCircleCount + b, so body 5 of step 2 is
    // entry 4005.
    std::vector<r2Vec2> displacements;
    // The whole node pool up to its capacity, free nodes included, so that indices in the replayed
    // tree can be compared one to one.
    std::vector<r2TreeNode> finalNodes;
    int32_t finalRoot = r2_nullNode;
    // Counts the insertions at creation as well as the later re-insertions.
    int32_t insertions = 0;
};

// The recording runs on the first call and is kept in a static, so later calls return the same
// data without stepping a world again. It holds 600,000 boxes and as many displacements.
const CircleTreeMoves& RecordCircleTreeMoves()
{
    static const CircleTreeMoves moves = [] {
        CircleTreeMoves recorded;
        std::unique_ptr<r2World> world = MakeCircleWorld();
        // Must run before the first step, while the fixtures still hold the boxes they were
        // created with.
        for (r2Body* body : world->m_bodies)
            recorded.startBoxes.push_back(body->GetFixtureList()->m_proxies[0].aabb);
        for (int i = 0; i < kSteps; ++i)
        {
            world->Step(8, 3, kWorldStepTime);
            // A circle centred on its body: the box's start transform is its sweep's start.
            for (r2Body* body : world->m_bodies)
            {
                recorded.boxes.push_back(body->GetFixtureList()->m_proxies[0].aabb);
                // The circle's centre is the body's origin, so the transform's position is also
                // the centre of mass, and subtracting the sweep's start gives the movement of this
                // step.
                recorded.displacements.push_back(body->GetTransform().p - body->m_sweep.c0);
            }
        }
        const r2DynamicTree& tree = world->m_contactManager.m_broadPhase.GetTree();
        // The nodes are copied because the world, and the tree inside it, is destroyed when this
        // lambda returns.
        recorded.finalNodes.assign(tree.GetNodes(), tree.GetNodes() + tree.GetNodeCapacity());
        recorded.finalRoot = tree.GetRoot();
        recorded.insertions = tree.GetInsertionCount();
        return recorded;
    }();
    return moves;
}

// Counts the reported pairs and makes no contacts, so the replay pays for the pair search but not
// for contact handling.
struct NoPairs : r2PairCallback
{
    void AddPair(void*, void*) override { ++pairs; }
    int pairs = 0;
};

// Whether the replayed tree has the world's nodes, links and boxes.
bool SameTreeAsTheWorlds(const r2DynamicTree& tree, const CircleTreeMoves& moves)
{
    // Equal capacities are checked first because the loop below indexes the recorded nodes with
    // the replayed tree's range.
    if (tree.GetRoot() != moves.finalRoot || tree.GetNodeCapacity() != static_cast<int32_t>(moves.finalNodes.size()))
        return false;
    for (int32_t i = 0; i < tree.GetNodeCapacity(); ++i)
    {
        const r2TreeNode& a = tree.GetNodes()[i];
        const r2TreeNode& b = moves.finalNodes[static_cast<size_t>(i)];
        if (a.height != b.height || a.parent != b.parent)
            return false;
        // Links and boxes are compared only for nodes in use, those with a height of 0 or more.
        // The boxes are compared bit by bit, so even 0.0 against -0.0 counts as a difference: the
        // replay must reproduce the world's floats exactly.
        if (a.height >= 0 && (a.child1 != b.child1 || a.child2 != b.child2 || std::memcmp(&a.aabb, &b.aabb, sizeof a.aabb) != 0))
            return false;
    }
    return true;
}

// The tree work the circles' steps cannot avoid: every move the world makes,
// the re-insertions they force and the pair update of each moved proxy.
void BM_SeparatedCircles_TreeMovesOnly(benchmark::State& state)
{
    // Fetched before the timing loop, so stepping the recording world is not measured.
    const CircleTreeMoves& moves = RecordCircleTreeMoves();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto broadPhase = std::make_unique<r2BroadPhase>();
        std::vector<int32_t> ids;
        // The order of creation decides which node each proxy gets. Keeping the recorded order
        // makes ids[b] stand for body b and lets the final trees match node for node.
        for (const r2AABB& box : moves.startBoxes)
            ids.push_back(broadPhase->CreateProxy(box, nullptr));
        NoPairs pairs;
        state.ResumeTiming();
        // Handles the newly created proxies before any move. With the update after each step this
        // makes 301 pair updates for 300 steps.
        broadPhase->UpdatePairs(&pairs);
        // Runs on through all steps without a reset, so it stays equal to step * kCircleCount plus
        // the body's index and ends at 600,000.
        size_t k = 0;
        for (int step = 0; step < kSteps; ++step)
        {
            for (int32_t id : ids)
            {
                broadPhase->MoveProxy(id, moves.boxes[k], moves.displacements[k]);
                ++k;
            }
            broadPhase->UpdatePairs(&pairs);
        }
        state.PauseTiming();
        const r2DynamicTree& tree = broadPhase->GetTree();
        state.counters["reinsertsPerStep"] = static_cast<double>(tree.GetInsertionCount() - kCircleCount) / kSteps;
        // Is 1 only if both the number of insertions and the final tree agree with the recording.
        // The count also catches a replay that reached the same tree by a different number of
        // re-insertions.
        state.counters["sameTree"] = tree.GetInsertionCount() == moves.insertions && SameTreeAsTheWorlds(tree, moves) ? 1 : 0;
        state.counters["pairs"] = pairs.pairs;
        state.counters["height"] = tree.GetHeight();
        // The tree is a reference into the broad phase, so the counters above have to be read
        // before this.
        broadPhase.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SeparatedCircles_TreeMovesOnly)->Unit(benchmark::kMillisecond);

// The lower bound for the work: four float arrays with no bodies, tree or islands. Allocating and
// filling the arrays is inside the timed part, next to 600,000 circle updates.
void BM_SeparatedCircles_PlainLoop(benchmark::State& state)
{
    const float maxTranslation = r2GetSettings().maxTranslation;
    for (auto _ : state)
    {
        std::vector<float> x(kCircleCount), y(kCircleCount), vx(kCircleCount, 0.0f), vy(kCircleCount, 0.0f);
        for (int i = 0; i < kCircleCount; ++i)
        {
            x[i] = 3.0f * static_cast<float>(i % 50);
            y[i] = 3.0f * static_cast<float>(i / 50);
        }
        for (int step = 0; step < kSteps; ++step)
        {
            for (int i = 0; i < kCircleCount; ++i)
            {
                vx[i] = vx[i] / (1.0f + kWorldStepTime * kDamping);
                // Gravity is added before the damping divides. From rest the first step gives (0 -
                // 0.1635) / 1.001667, about -0.1632. Dividing by 1 + dt * damping can only shrink
                // a speed and never turns its sign, however large the damping.
                vy[i] = (vy[i] + kWorldStepTime * kGravity) / (1.0f + kWorldStepTime * kDamping);
                const float tx = kWorldStepTime * vx[i], ty = kWorldStepTime * vy[i];
                const float squared = tx * tx + ty * ty;
                // Comparing squares keeps the square root for the circles that exceed the limit,
                // and a circle at rest never reaches the division below.
                if (squared > maxTranslation * maxTranslation)
                {
                    // Scales both components alike, so the direction is kept: a move twice as long
                    // as the limit gets a scale of 0.5.
                    const float scale = maxTranslation / std::sqrt(squared);
                    vx[i] *= scale;
                    vy[i] *= scale;
                }
                // Uses the velocity already updated and clamped in this step, so no circle moves
                // further than the limit.
                x[i] += kWorldStepTime * vx[i];
                y[i] += kWorldStepTime * vy[i];
            }
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_SeparatedCircles_PlainLoop)->Unit(benchmark::kMillisecond);

// Box centres of the pyramid, bottom row first, resting on ground whose top is y = 0.
std::vector<r2Vec2> PyramidCentres()
{
    std::vector<r2Vec2> centres;
    for (int row = 0; row < kPyramidRows; ++row)
    {
        const int count = kPyramidRows - row;
        // Centres each row on x = 0. Row 0 has 20 boxes from -9.5 to 9.5, row 1 has 19 from -9 to
        // 9, so each box rests across two below it. Row 19 is a single box at (0, 19.5).
        const float left = -static_cast<float>(count - 1) * kBoxHalf;
        for (int i = 0; i < count; ++i)
            centres.push_back({left + 2.0f * kBoxHalf * static_cast<float>(i), kBoxHalf + 2.0f * kBoxHalf * row});
    }
    // The top box has to stay last: both pyramid benchmarks read its start height with back().
    return centres;
}

void BM_Pyramid_World(benchmark::State& state)
{
    const std::vector<r2Vec2> centres = PyramidCentres();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<r2World>(r2Vec2(0.0f, kGravity));
        r2BodyDef groundDef;
        r2Body* ground = world->CreateBody(&groundDef);
        r2PolygonShape groundBox;
        // Half extents of 40 by 1 around y = -1 put the ground's top at y = 0, where the bottom
        // row rests. It reaches from -40 to 40, well past the pyramid's -10 to 10.
        groundBox.SetAsBox(40.0f, 1.0f, {0.0f, -1.0f}, 0.0f);
        r2FixtureDef groundFixture;
        groundFixture.shape = &groundBox;
        ground->CreateFixture(&groundFixture);
        r2PolygonShape box;
        box.SetAsBox(kBoxHalf, kBoxHalf);
        // Overwritten for each box, so after the loop it points to the last one, the top of the
        // pyramid.
        r2Body* top = nullptr;
        for (const r2Vec2& centre : centres)
        {
            r2BodyDef def;
            def.type = r2_dynamicBody;
            def.position = centre;
            top = world->CreateBody(&def);
            r2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1.0f;
            fixture.friction = 0.6f;
            top->CreateFixture(&fixture);
        }
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            world->Step(8, 3, kWorldStepTime);
        state.PauseTiming();
        // Read before the world is reset, since the body belongs to it. The start height is 19.5,
        // so a much lower value means that the pyramid fell.
        state.counters["topY"] = top->GetPosition().y;
        state.counters["topStartY"] = centres.back().y;
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Pyramid_World)->Unit(benchmark::kMillisecond);

#ifdef QUARN_HAVE_BULLET_DYNAMICS
void BM_Pyramid_Bullet(benchmark::State& state)
{
    const std::vector<r2Vec2> centres = PyramidCentres();
    for (auto _ : state)
    {
        state.PauseTiming();
        // The world keeps pointers to the four objects declared before it. Locals are destroyed in
        // reverse order, so they outlive it.
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0.0f, kGravity, 0.0f));
        // Matches the 8 velocity iterations of the other world's step.
        world.getSolverInfo().m_numIterations = 8;
        btBoxShape groundShape(btVector3(40.0f, 1.0f, 1.0f));
        btBoxShape boxShape(btVector3(kBoxHalf, kBoxHalf, kBoxHalf));
        // The bodies point to their motion states, so they are declared after them and would be
        // destroyed first.
        std::vector<std::unique_ptr<btDefaultMotionState>> motions;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        auto add = [&](btCollisionShape* shape, float mass, const btVector3& at) {
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            // Bullet treats a body of mass 0 as static, and the inertia then stays zero.
            if (mass > 0.0f)
                shape->calculateLocalInertia(mass, inertia);
            motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
            btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shape, inertia);
            info.m_friction = 0.6f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            if (mass > 0.0f)
            {
                // Lets the box move in x and y and turn about z only, which holds the 3D
                // simulation in the plane.
                bodies.back()->setLinearFactor(btVector3(1.0f, 1.0f, 0.0f));
                bodies.back()->setAngularFactor(btVector3(0.0f, 0.0f, 1.0f));
            }
            world.addRigidBody(bodies.back().get());
        };
        add(&groundShape, 0.0f, btVector3(0.0f, -1.0f, 0.0f));
        // A mass of 1 equals density 1 over a box of 1 by 1, as in the other world.
        for (const r2Vec2& centre : centres)
            add(&boxShape, 1.0f, btVector3(centre.x, centre.y, 0.0f));
        state.ResumeTiming();
        // With 0 substeps Bullet advances once by exactly the given time, instead of collecting
        // time and dividing it into fixed steps.
        for (int i = 0; i < kSteps; ++i)
            world.stepSimulation(kWorldStepTime, 0);
        state.PauseTiming();
        state.counters["topY"] = bodies.back()->getCenterOfMassPosition().y();
        state.counters["topStartY"] = centres.back().y;
        // The Bullet world holds raw pointers, so each body has to leave it before clear()
        // destroys the bodies.
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        bodies.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Pyramid_Bullet)->Unit(benchmark::kMillisecond);
#endif
} // namespace
