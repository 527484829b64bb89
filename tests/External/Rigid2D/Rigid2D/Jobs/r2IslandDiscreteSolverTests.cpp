/*
 * Tests the island solver at two levels. The fixture hands one batch of bodies and contacts
 * straight to r2IslandDiscreteSolver, then reads its fences and results to see which tasks were
 * scheduled. The later tests step whole worlds to check how islands are grouped into batches, how
 * sleep is decided by block and that the job path matches the serial one. Shared job settings
 * steer the splitting, so tests change them before solving.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RevoluteJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2TimeStep.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2IslandDiscreteSolver.h"
#include "Runtime/Jobs/Jobs.h"
#include "r2JobTestScenes.h"

namespace
{
// Every body and touching contact of a settled stack as one batch, solved
// directly on a queue with real workers.
class DirectSolverTest : public ::testing::Test
{
protected:
    // The scene is built and settled before the queue exists. The velocity and position arrays get
    // one entry for each body here, because the solver works on them through raw pointers.
    DirectSolverTest()
    {
        BuildStack(scene);
        scene.Step(3);
        for (r2Body* body = scene.world->GetBodyList(); body != nullptr; body = body->GetNext())
            bodies.push_back(body);
        for (r2Contact* contact : scene.world->m_contactManager.m_discreteContacts)
        {
            // Contacts whose shapes do not touch give the solver nothing to constrain, so they
            // stay out of the batch.
            if (contact->IsTouching())
                contacts.push_back(contact);
        }
        velocities.resize(bodies.size());
        positions.resize(bodies.size());
        CreateJobQueue("Rigid2D solver test", "Rigid2D worker", 3);
    }
    // This body runs before the members are destroyed, so the workers are gone before the world
    // and the arrays they used. Options is declared first and is therefore reset last.
    ~DirectSolverTest() override { DestroyJobQueue(); }

    // Solves once and hands back the finished solver for inspection.
    std::unique_ptr<r2IslandDiscreteSolver> Solve(const r2TimeStep& step)
    {
        // A body's island index must equal its place in the array. It is set before each solve
        // because the solve ends by putting it back to -1.
        for (size_t i = 0; i < bodies.size(); ++i)
            bodies[i]->m_islandIndex = static_cast<int32_t>(i);
        auto solver = std::make_unique<r2IslandDiscreteSolver>(
            static_cast<int32_t>(bodies.size()), static_cast<int32_t>(contacts.size()), 0, bodies.data(),
            contacts.data(), nullptr, velocities.data(), positions.data(), step, scene.world.get());
        solver->Solve();
        // Solve may leave jobs running, so nothing may read bodies or fences before Wait returns.
        solver->Wait();
        return solver;
    }

    JobOptionsScope options{true};
    JobScene scene;
    std::vector<r2Body*> bodies;
    std::vector<r2Contact*> contacts;
    std::vector<r2Velocity> velocities;
    std::vector<r2Position> positions;
};

// The parameters pick the branches under test: 0 position iterations leave positions unsolved, and
// false drops the warm start task.
r2TimeStep Step60(int positionIterations = 3, bool warmStarting = true)
{
    r2TimeStep step;
    step.dt = 1.0f / 60.0f;
    step.inv_dt = 60.0f;
    step.positionIterations = positionIterations;
    step.warmStarting = warmStarting;
    return step;
}

// Links three boxes one unit apart with two joints. Anchors at +0.5 and -0.5 meet halfway, as at x
// + 0.5 for the first pair, so the joints start without strain.
void Chain(JobScene& scene, float x)
{
    r2Body* a = scene.Box(r2_dynamicBody, r2Vec2(x, 0.0f));
    for (int i = 1; i < 3; ++i)
    {
        r2Body* b = scene.Box(r2_dynamicBody, r2Vec2(x + static_cast<float>(i), 0.0f));
        r2RevoluteJointDef joint;
        joint.bodyA = a;
        joint.bodyB = b;
        joint.localAnchorA = r2Vec2(0.5f, 0.0f);
        joint.localAnchorB = r2Vec2(-0.5f, 0.0f);
        scene.world->CreateJoint(&joint);
        a = b;
    }
}

// The stacks stand 10 apart and share nothing but the static ground, so they form separate islands
// that both refer to the ground body.
void TwoStacksOnOneGround(JobScene& scene)
{
    scene.Box(r2_staticBody, r2Vec2(0.0f, -0.5f), 20.0f, 0.5f);
    for (const float x : {-5.0f, 5.0f})
    {
        for (int i = 0; i < 3; ++i)
            scene.Box(r2_dynamicBody, r2Vec2(x, 0.49f + 0.99f * static_cast<float>(i)));
    }
}
} // namespace

// One item a job: the contact, joint and body index tasks split into many
// blocks on the workers, and each contact holds its bodies' batch indices.
TEST_F(DirectSolverTest, TheIndexTasksCacheEachContactsBatchIndicesAndFreeTheBodiesIndices)
{
    ASSERT_FALSE(contacts.empty());
    ASSERT_GE(bodies.size(), 3u) << "the bodies split into blocks";
    // A reference to the live setting, so assigning to it changes how the next solve splits.
    int32_t& perJob = r2GetSettings().jobOptions.m_ClearFlagsPerJob;
    const int32_t saved = perJob;
    perJob = 1;
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (const r2Contact* contact : contacts)
    {
        // The position in the array is the index Solve is about to assign, which makes the
        // expected pairs independent of the solver.
        const auto at = [&](const r2Body* body) { return int32_t(std::find(bodies.begin(), bodies.end(), body) - bodies.begin()); };
        expected.emplace_back(at(contact->GetFixtureA()->GetBody()), at(contact->GetFixtureB()->GetBody()));
    }
    const auto solved = Solve(Step60());
    perJob = saved;
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        EXPECT_EQ(contacts[i]->m_islandIndexA, expected[i].first) << i;
        EXPECT_EQ(contacts[i]->m_islandIndexB, expected[i].second) << i;
    }
    // -1 means the body belongs to no batch. A stale index would point into another batch's
    // arrays.
    for (const r2Body* body : bodies)
        EXPECT_EQ(body->m_islandIndex, -1);
}

// The chain's shape shows where it is a chain of groups: the velocities
// task splits into blocks of one body.
TEST_F(DirectSolverTest, WarmStartingOffSkipsItsTaskSoTheJointTaskFollowsTheVelocityConstraints)
{
    using S = r2IslandDiscreteSolver;
    // Without this split the chain would run as one job and leave the fences empty, and comparing
    // them would prove nothing.
    int32_t& perJob = r2GetSettings().jobOptions.m_IslandSolverBodiesPerJob;
    const int32_t saved = perJob;
    perJob = 1;
    const auto warm = Solve(Step60());
    EXPECT_NE(warm->scheduled[S::kWarmStart], warm->scheduled[S::kInitializeVelocityConstraints]);
    // A skipped task passes on its predecessor's fence, so equal fences show that no warm start
    // was scheduled, and the joint task then waits on the velocity constraints.
    const auto cold = Solve(Step60(3, false));
    EXPECT_EQ(cold->scheduled[S::kWarmStart], cold->scheduled[S::kInitializeVelocityConstraints]);
    EXPECT_NE(cold->scheduled[S::kInitializeJointVelocityConstraints], cold->scheduled[S::kWarmStart]);
    perJob = saved;
}

// With every task one job, the chain is one job: no task schedules a group
// of its own, and the solve reaches the same bodies as the chain of groups.
TEST_F(DirectSolverTest, AChainOfOneJobTasksRunsAsOneJobAndSolvesAsTheChainOfGroups)
{
    // The one-job shape depends on the whole body list fitting in a single block.
    ASSERT_LE(bodies.size(), static_cast<size_t>(r2GetSettings().jobOptions.m_IslandSolverBodiesPerJob));
    JobScene chained;
    BuildStack(chained);
    chained.Step(3);
    // Both worlds must start out identical, or the comparison after the two solves would say
    // nothing about the solver.
    ASSERT_EQ(Snapshot(*chained.world), Snapshot(*scene.world));
    std::vector<r2Body*> chainedBodies;
    for (r2Body* body = chained.world->GetBodyList(); body != nullptr; body = body->GetNext())
        chainedBodies.push_back(body);

    const auto oneJob = Solve(Step60());
    for (const JobFence& fence : oneJob->scheduled)
        EXPECT_EQ(fence, JobFence());

    // Solve reads the fixture's lists, so the second world's bodies and contacts take their place.
    // The velocity and position arrays still fit because both stacks have the same number of
    // bodies.
    std::swap(bodies, chainedBodies);
    contacts.clear();
    for (r2Contact* contact : chained.world->m_contactManager.m_discreteContacts)
    {
        if (contact->IsTouching())
            contacts.push_back(contact);
    }
    int32_t& perJob = r2GetSettings().jobOptions.m_IslandSolverBodiesPerJob;
    const int32_t saved = perJob;
    perJob = 1;
    const auto groups = Solve(Step60());
    perJob = saved;
    // Confirms that the second solve really took the split path, so the final comparison is
    // between two different shapes.
    EXPECT_NE(groups->scheduled[r2IslandDiscreteSolver::kVelocities], JobFence());
    EXPECT_EQ(Snapshot(*chained.world), Snapshot(*scene.world));
}

TEST_F(DirectSolverTest, WithoutSleepingNoSleepTaskRunsAndWithoutPositionIterationsNothingCountsAsSolved)
{
    using S = r2IslandDiscreteSolver;
    scene.world->m_allowSleep = false;
    // With sleeping off, the last fence stays empty too, while three position iterations still
    // bring the settled stack to solved.
    const auto noSleep = Solve(Step60());
    EXPECT_EQ(noSleep->scheduled[S::kBodySleep], JobFence());
    EXPECT_EQ(noSleep->doneFence, JobFence());
    EXPECT_EQ(noSleep->positionSolved, 1);

    scene.world->m_allowSleep = true;
    // A long sleep time rules out too little rest as the reason for staying awake. What holds the
    // bodies awake is that their positions do not count as solved.
    for (r2Body* body : bodies)
        body->m_sleepTime = 10.0f;
    const auto unsolved = Solve(Step60(0));
    EXPECT_EQ(unsolved->positionSolved, 0);
    for (const r2Body* body : bodies)
    {
        EXPECT_TRUE(body->GetType() == r2_staticBody || body->IsAwake());
    }
}

// A batch closes once its summed cost reaches the threshold. At 100 the two chains stay in one
// open batch, at 46 the second chain fills it exactly, and at 23 the first chain closes its own
// batch and the second starts another.
TEST(R2SolveOnJobsTest, CheapIslandsShareOneBatchAndACostlyIslandClosesItsBatchAtOnce)
{
    struct Case
    {
        int threshold;
        int batches;
    };
    // Each chain: 3 bodies and 2 joints, cost 23; the two together 46.
    for (const Case c : {Case{100, 1}, Case{46, 1}, Case{23, 2}})
    {
        JobOptionsScope options(true);
        r2GetSettings().jobOptions.m_IslandSolverCostThreshold = c.threshold;
        JobScene scene;
        scene.world->m_gravity = r2Vec2(0.0f, 0.0f);
        Chain(scene, 0.0f);
        Chain(scene, 10.0f);
        scene.Step(1);
        // On the job path m_islandCount counts batches, not islands, so two separate chains can
        // give 1.
        EXPECT_EQ(scene.world->m_islandCount, c.batches) << c.threshold;
    }
}

TEST(R2SolveOnJobsTest, AGroundSharedByTwoBatchesSolvesBothAsTheSerialPathAndReportsAfterBoth)
{
    JobScene serial;
    JobScene jobs;
    LoggingListener serialLog;
    LoggingListener jobLog;
    TwoStacksOnOneGround(serial);
    TwoStacksOnOneGround(jobs);
    serial.world->SetContactListener(&serialLog);
    jobs.world->SetContactListener(&jobLog);
    CreateJobQueue("Rigid2D batch test", "Rigid2D worker", 4);
    for (int step = 0; step < 90; ++step)
    {
        // The serial world steps outside the options scope. The scope's end resets the settings on
        // each pass, so the job options do not leak into this step.
        serial.Step(1);
        JobOptionsScope options(true);
        // Each stack (3 bodies, the ground, 3 contacts: cost 34) is a batch of its own.
        r2GetSettings().jobOptions.m_IslandSolverCostThreshold = 30;
        jobs.Step(1);
        ASSERT_EQ(Snapshot(*serial.world), Snapshot(*jobs.world)) << step;
        // The logs must agree in order as well as content, so contact reports may not depend on
        // which batch finishes first.
        ASSERT_EQ(serialLog.calls, jobLog.calls) << step;
        ASSERT_EQ(serial.world->m_islandCount, jobs.world->m_islandCount) << step;
        // Two batches are demanded at the first step, which proves that the ground was shared.
        // Later counts just have to match the serial world.
        EXPECT_TRUE(step > 0 || jobs.world->m_islandCount == 2);
    }
    DestroyJobQueue();
}

// The two bodies never touch but share a batch and a block. Sleep needs the whole block to have
// rested long enough, so the slow body stays awake past timeToSleep.
TEST(R2SolveOnJobsTest, OneFastBodyKeepsItsBlockAwakeWhileTheSlowBodiesSleepTimesGrow)
{
    JobOptionsScope options(true);
    JobScene scene;
    scene.world->m_gravity = r2Vec2(0.0f, 0.0f);
    r2Body* slow = scene.Box(r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* fast = scene.Ball(r2Vec2(10.0f, 0.0f), r2Vec2(3.0f, 0.0f));
    scene.Step(60);
    EXPECT_GT(slow->m_sleepTime, r2GetSettings().timeToSleep);
    EXPECT_TRUE(slow->IsAwake());
    EXPECT_TRUE(fast->IsAwake());
}

TEST(R2SolveOnJobsTest, ABodyPutToSleepWhileItsIslandMovesIsWokenByTheNextSolve)
{
    JobOptionsScope options(true, false, 3);
    // One body a block lets the resting pivot fall asleep by itself while the arm still swings.
    r2GetSettings().jobOptions.m_IslandSolverBodiesPerJob = 1;
    JobScene scene;
    scene.world->m_gravity = r2Vec2(0.0f, 0.0f);
    r2Body* pivot = scene.Box(r2_kinematicBody, r2Vec2(0.0f, 0.0f), 0.1f, 0.1f);
    r2Body* arm = scene.Box(r2_dynamicBody, r2Vec2(1.0f, 0.0f), 0.5f, 0.1f);
    // The arm's centre is 1 from the pivot, so 3 rad/s goes with a speed of 3. The motion already
    // fits the joint and is a plain rotation about the pivot.
    arm->m_linearVelocity = r2Vec2(0.0f, 3.0f);
    arm->m_angularVelocity = 3.0f;
    r2RevoluteJointDef joint;
    joint.bodyA = pivot;
    joint.bodyB = arm;
    joint.localAnchorB = r2Vec2(-1.0f, 0.0f);
    scene.world->CreateJoint(&joint);

    bool sleptWhileArmMoved = false;
    for (int step = 0; step < 120 && !sleptWhileArmMoved; ++step)
    {
        scene.Step(1);
        // Stops at the first step that shows the mixed state, so that the next step is the one
        // that has to wake the pivot.
        sleptWhileArmMoved = !pivot->IsAwake() && arm->IsAwake();
    }
    ASSERT_TRUE(sleptWhileArmMoved);
    scene.Step(1);
    EXPECT_TRUE(pivot->IsAwake());
}
