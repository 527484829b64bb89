/*
 * Runs small scenes through the job-based world step and compares the result with the serial step,
 * or calls single stages such as contact finding and colliding directly. Contacts are written as
 * pairs of body numbers, so two worlds with different pointers can be compared as text. The job
 * options are global settings: a JobOptionsScope sets them and restores them, and any further
 * tuning has to follow its construction. Where stages are called by hand, contacts are found
 * first, because colliding works on the contacts already in the manager's arrays.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "r2JobTestScenes.h"

namespace
{
// The name appears only in failure messages; the builder fills an empty scene.
struct NamedScene
{
    const char* name;
    SceneBuilder build;
};

// The order matters: the impact island test picks the bullet scene by its index, 3.
const NamedScene kEqualScenes[] = {
    {"stack", BuildStack},
    {"sensors", BuildSensors},
    {"joints", BuildJoints},
    {"bullets at a wall", BuildBulletsAtWall},
};

// Lists the discrete contacts first and then the continuous ones, each as fixture A's body before
// fixture B's, so a swapped pair shows up as a difference as well as a moved contact.
std::vector<std::string> ContactOrder(const r2World& world)
{
    std::vector<std::string> order;
    for (const dynamic_array<r2Contact*>* array :
         {&world.m_contactManager.m_discreteContacts, &world.m_contactManager.m_continuousContacts})
    {
        for (const r2Contact* contact : *array)
            order.push_back(std::to_string(BodyNumber(contact->GetFixtureA()->GetBody())) + "-" +
                            std::to_string(BodyNumber(contact->GetFixtureB()->GetBody())));
    }
    return order;
}

// Refuses every pair that involves the given body.
class RefusingFilter final : public r2ContactFilter
{
public:
    explicit RefusingFilter(int refused) : m_refused(refused) {}
    bool ShouldCollide(r2Fixture* a, r2Fixture* b) override
    {
        // The refused body may stand on either side of the pair, so both are compared.
        return BodyNumber(a->GetBody()) != m_refused && BodyNumber(b->GetBody()) != m_refused;
    }

private:
    int m_refused;
};

// Notes whether both bodies were awake when a contact ended.
class EndWatcher final : public r2ContactListener
{
public:
    // The awake state is read inside the callback, because a look after the step could not tell
    // whether the bodies woke before or after the contact ended.
    void EndContact(r2Contact* contact) override
    {
        ++ends;
        bothAwakeAtEnd = contact->GetFixtureA()->GetBody()->IsAwake() && contact->GetFixtureB()->GetBody()->IsAwake();
    }
    int ends = 0;
    bool bothAwakeAtEnd = false;
};
} // namespace

namespace
{
// Steps the scene serially and on the job path side by side, comparing
// bodies, listener calls and contact order after every step; the job
// options may be tuned before each job step.
void ExpectStepsAlike(const NamedScene& scene, int steps, void (*tune)(PhysicsJobOptions2D&), int fakeWorkers)
{
    JobScene serial;
    JobScene jobs;
    LoggingListener serialLog;
    LoggingListener jobLog;
    // Both worlds are built by the same function before the listeners are attached, so the logs
    // hold calls from the steps alone.
    scene.build(serial);
    scene.build(jobs);
    serial.world->SetContactListener(&serialLog);
    jobs.world->SetContactListener(&jobLog);
    for (int step = 0; step < steps; ++step)
    {
        {
            // Each scope closes before the other world steps, since both worlds read the same
            // global options.
            JobOptionsScope options(false);
            serial.Step(1);
        }
        {
            JobOptionsScope options(true, false, fakeWorkers);
            // Tuning comes after the scope has set its options, or it would be overwritten. The
            // scope undoes it again, so it is repeated for every step.
            if (tune != nullptr)
                tune(r2GetSettings().jobOptions);
            jobs.Step(1);
        }
        // The floats are compared with plain equality and no tolerance, so even a different order
        // of additions in the solver may fail here. The first difference ends the comparison, as
        // later steps would only carry it on.
        ASSERT_EQ(Snapshot(*serial.world), Snapshot(*jobs.world)) << scene.name << " step " << step;
        ASSERT_EQ(serialLog.calls, jobLog.calls) << scene.name << " step " << step;
        ASSERT_EQ(ContactOrder(*serial.world), ContactOrder(*jobs.world)) << scene.name << " step " << step;
    }
    // Two empty logs would also match, so the scene must have produced at least one call.
    EXPECT_FALSE(jobLog.calls.empty()) << scene.name;
}
} // namespace

TEST(R2WorldJobsTest, WithoutWorkersTheJobPathStepsExactlyAsTheSerialPath)
{
    // 120 steps are two seconds of simulated time. No queue exists and no worker count is
    // pretended.
    for (const NamedScene& scene : kEqualScenes)
        ExpectStepsAlike(scene, 120, nullptr, -1);
}

TEST(R2WorldJobsTest, AnImpactIslandIntegratedInBlocksStepsAsTheSerialPath)
{
    // One body per job and three pretended workers allow up to 2 x 3 + 2 = 8 blocks, so a small
    // island is split although no real thread runs. The lambda captures nothing and so converts to
    // the plain function pointer.
    ExpectStepsAlike(kEqualScenes[3], 20, [](PhysicsJobOptions2D& o) { o.m_IslandSolverBodiesPerJob = 1; }, 3);
}

// Island solvers on real workers, each chain run as one job (the default
// sizes) or as a chain of groups (post-solve reports in blocks of one contact;
// sleep stays decided per island), step as the serial path.
TEST(R2WorldJobsTest, OnWorkersIslandChainsAsOneJobOrAsGroupsStepAsTheSerialPath)
{
    CreateJobQueue("Rigid2D step test", "Rigid2D worker", 3);
    for (const NamedScene& scene : kEqualScenes)
    {
        // A worker count of -1 leaves the splitting to the real queue.
        ExpectStepsAlike(scene, 60, nullptr, -1);
        ExpectStepsAlike(scene, 60, [](PhysicsJobOptions2D& o) { o.m_IslandSolverContactsPerJob = 1; }, -1);
    }
    DestroyJobQueue();
}

TEST(R2WorldJobsTest, SwitchingTheJobPathOffBetweenStepsGoesOnFromTheSameState)
{
    JobScene mixed;
    JobScene serial;
    BuildStack(mixed);
    BuildStack(serial);
    {
        JobOptionsScope options(true, false, 3);
        mixed.Step(30);
        // The path changes while the world keeps its contacts and sleep times. 30 job steps and 30
        // serial ones must end where 60 steps in the other world do.
        options.SetUseJobs(false);
        mixed.Step(30);
    }
    serial.Step(60);
    EXPECT_EQ(Snapshot(*mixed.world), Snapshot(*serial.world));
}

TEST(R2WorldJobsTest, AStepOfZeroRunsContactFindingCollisionForceClearingAndTriggersButNoSolve)
{
    JobOptionsScope options(true);
    JobScene scene;
    LoggingListener log;
    scene.world->SetContactListener(&log);
    // The sensor's top is at 0.5 and the ball reaches down to 0.3 - 0.3 = 0, so they overlap from
    // the start.
    scene.Box(r2_staticBody, r2Vec2(0.0f, 0.0f), 2.0f, 0.5f, true);
    r2Body* ball = scene.Ball(r2Vec2(0.0f, 0.3f), r2Vec2(1.0f, 0.0f), 0.3f);
    ball->m_force = r2Vec2(5.0f, 5.0f);
    // An arbitrary mark: a solve would store its own island count over it, so a surviving 77 shows
    // that none ran.
    scene.world->m_islandCount = 77;

    scene.Step(1, 0.0f);

    EXPECT_EQ(scene.world->m_contactManager.m_contactCount, 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"Begin 0-1"}));
    EXPECT_EQ(ball->m_force.x, 0.0f);
    EXPECT_EQ(ball->m_force.y, 0.0f);
    // The ball has a velocity of 1 along x, so an unchanged position shows that nothing was
    // integrated.
    EXPECT_EQ(ball->GetPosition().x, 0.0f);
    EXPECT_EQ(scene.world->m_islandCount, 77);
}

TEST(R2WorldJobsTest, AWorldOfStaticBodiesOnlyClearsTheStaticBodiesForces)
{
    JobOptionsScope options(true, false, 3);
    JobScene scene;
    std::vector<r2Body*> statics;
    // The boxes are 1 wide and stand 3 apart, so no two of them touch.
    for (int i = 0; i < 600; ++i)
    {
        statics.push_back(scene.Box(r2_staticBody, r2Vec2(3.0f * static_cast<float>(i), 0.0f)));
        statics.back()->m_force = r2Vec2(1.0f, 2.0f);
        statics.back()->m_torque = 3.0f;
    }
    // Static bodies are not in this array, so clearing forces has to reach them in another way
    // than the moving bodies.
    ASSERT_TRUE(scene.world->m_bodies.empty());
    r2ClearForcesOnJobs(*scene.world);
    for (const r2Body* body : statics)
    {
        ASSERT_EQ(body->m_force.x, 0.0f);
        ASSERT_EQ(body->m_force.y, 0.0f);
        ASSERT_EQ(body->m_torque, 0.0f);
    }
}

TEST(R2WorldJobsTest, TheHoldAsleepFlagSurvivesAStepOfZeroAndGoesWithTheNextSolvingStep)
{
    JobOptionsScope options(true);
    JobScene scene;
    r2BodyDef def;
    def.type = r2_dynamicBody;
    def.awake = false;
    r2Body* sleeper = scene.world->CreateBody(&def);
    // Creating a body asleep sets the flag. The step of zero must leave it alone, and the first
    // step with a real time span removes it.
    ASSERT_NE(sleeper->m_flags & r2Body::kHoldAsleepFlag, 0);
    scene.Step(1, 0.0f);
    EXPECT_NE(sleeper->m_flags & r2Body::kHoldAsleepFlag, 0);
    scene.Step(1);
    EXPECT_EQ(sleeper->m_flags & r2Body::kHoldAsleepFlag, 0);
}

TEST(R2WorldJobsTest, ACollideJobSkipsAContactWhoseBodiesBothSleepAndKeepsItsManifoldAndFlags)
{
    JobOptionsScope options(true);
    JobScene scene;
    BuildStack(scene);
    // A few steps first, so that the contact exists and has been through collision.
    scene.Step(5);
    r2Contact* contact = scene.world->m_contactManager.m_discreteContacts[0];
    r2Body* bodyA = contact->GetFixtureA()->GetBody();
    r2Body* bodyB = contact->GetFixtureB()->GetBody();
    bodyA->SetAwake(false);
    bodyB->SetAwake(false);
    // The transforms are changed directly, after both bodies sleep. The bodies shift against each
    // other by 0.04, so a recomputed manifold would differ from the saved one.
    bodyB->m_xf.p.y += 0.02f;
    bodyA->m_xf.p.y -= 0.02f;
    r2Manifold before;
    // Copied byte by byte, so that padding also matches in the later memcmp.
    std::memcpy(&before, &contact->m_manifold, sizeof(before));
    const uint32_t flagsBefore = contact->m_flags;

    r2CollideOnJobs(*scene.world);

    EXPECT_EQ(std::memcmp(&before, &contact->m_manifold, sizeof(before)), 0);
    EXPECT_EQ(contact->m_flags, flagsBefore);
}

TEST(R2WorldJobsTest, ASensorThatStartsOverlappingBeginsWithoutPreSolveAndWakesNoBody)
{
    JobOptionsScope options(true);
    JobScene scene;
    LoggingListener log;
    scene.world->SetContactListener(&log);
    r2Body* sensorBody = scene.Box(r2_dynamicBody, r2Vec2(0.0f, 0.0f), 1.0f, 1.0f, true);
    scene.Ball(r2Vec2(0.5f, 0.0f), r2Vec2(0.0f, 0.0f), 0.3f);
    // Only the sensor's body sleeps. The ball stays awake, so the contact is still processed and
    // could wake the sensor if the rule were broken.
    sensorBody->SetAwake(false);
    r2FindNewContactsOnJobs(*scene.world);
    ASSERT_EQ(scene.world->m_contactManager.m_contactCount, 1);

    r2CollideOnJobs(*scene.world);

    EXPECT_EQ(log.calls, (std::vector<std::string>{"Begin 0-1"}));
    EXPECT_FALSE(sensorBody->IsAwake());
    EXPECT_TRUE(scene.world->m_contactManager.m_contactList->IsTouching());
}

TEST(R2WorldJobsTest, ARefusedFilteredContactIsDestroyedBeforeLaterContactsOfItsBlockReport)
{
    JobOptionsScope options(true);
    JobScene scene;
    LoggingListener log;
    scene.world->SetContactListener(&log);
    scene.Box(r2_staticBody, r2Vec2(0.0f, -0.5f), 10.0f, 0.5f);
    // The ground's top is at 0 and the box's bottom at 0.49 - 0.5 = -0.01, so the step makes
    // contact 0-1 touch. The ball added afterwards gives 0-2, which has not been collided yet.
    scene.Box(r2_dynamicBody, r2Vec2(0.0f, 0.49f));
    scene.Step(1);
    scene.Ball(r2Vec2(3.0f, 0.05f), r2Vec2(0.0f, 0.0f), 0.1f);
    r2FindNewContactsOnJobs(*scene.world);
    ASSERT_EQ(ContactOrder(*scene.world), (std::vector<std::string>{"0-1", "0-2"}));
    RefusingFilter filter(1);
    scene.world->SetContactFilter(&filter);
    // The flag makes the next collision pass ask the new filter about this contact.
    scene.world->m_contactManager.m_discreteContacts[0]->FlagForFiltering();
    log.calls.clear();

    r2CollideOnJobs(*scene.world);

    // The refused contact ends before 0-2 begins, so its destruction takes its turn in contact
    // order and is not put off until the block's other reports are out.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"End 0-1", "Begin 0-2", "Pre 0-2"}));
    EXPECT_EQ(ContactOrder(*scene.world), (std::vector<std::string>{"0-2"}));
    // The filter is declared after the scene and is destroyed before it, so the world must let go
    // of the pointer here.
    scene.world->SetContactFilter(nullptr);
}

TEST(R2WorldJobsTest, AContactThatStopsTouchingWakesBothBodiesBeforeItEnds)
{
    JobOptionsScope options(true);
    JobScene scene;
    EndWatcher watcher;
    scene.world->SetContactListener(&watcher);
    scene.Box(r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* upper = scene.Box(r2_dynamicBody, r2Vec2(0.0f, 0.99f));
    r2FindNewContactsOnJobs(*scene.world);
    r2CollideOnJobs(*scene.world);
    ASSERT_TRUE(scene.world->m_contactManager.m_contactList->IsTouching());
    // One body sleeps and the other stays awake, so the pair is still collided.
    scene.world->GetBodyList()->GetNext()->SetAwake(false);
    // The boxes overlapped by 0.01; raising the upper one by 0.05 leaves a gap of 0.04.
    upper->m_xf.p.y += 0.05f;

    r2CollideOnJobs(*scene.world);

    EXPECT_EQ(watcher.ends, 1);
    EXPECT_TRUE(watcher.bothAwakeAtEnd);
}

TEST(R2WorldJobsTest, ListenerCallsComeInBlockOrderWhichIsTheContactArrayOrder)
{
    JobOptionsScope options(true, false, 3);
    // With one contact per job and up to 8 blocks, the six contacts get a block each, so the order
    // between blocks is what is tested.
    r2GetSettings().jobOptions.m_CollideContactsPerJob = 1;
    JobScene scene;
    LoggingListener log;
    scene.world->SetContactListener(&log);
    scene.Box(r2_staticBody, r2Vec2(0.0f, -0.5f), 10.0f, 0.5f);
    for (int i = 0; i < 6; ++i)
        scene.Ball(r2Vec2(-5.0f + 2.0f * static_cast<float>(i), 0.05f), r2Vec2(0.0f, 0.0f), 0.1f);
    r2FindNewContactsOnJobs(*scene.world);
    std::vector<std::string> expected;
    for (const r2Contact* contact : scene.world->m_contactManager.m_discreteContacts)
    {
        // The ground is body 0, so the sum of both numbers is the ball's number whichever side it
        // is on: 0 + 4 gives 4.
        const std::string pair = "0-" + std::to_string(BodyNumber(contact->GetFixtureA()->GetBody()) +
                                                       BodyNumber(contact->GetFixtureB()->GetBody()));
        expected.push_back("Begin " + pair);
        expected.push_back("Pre " + pair);
    }
    // Six balls with two calls each. A missing contact would otherwise shorten both lists alike
    // and go unnoticed.
    ASSERT_EQ(expected.size(), 12u);

    r2CollideOnJobs(*scene.world);

    EXPECT_EQ(log.calls, expected);
}

TEST(R2WorldJobsTest, WithSortingOneAndEightWorkersMakeTheSameMovesAndContactsInTheSameOrder)
{
    auto run = [](bool realWorkers) {
        // One pretended worker allows 2 x 1 + 2 = 4 blocks, while eight real ones would allow 18,
        // cut to 16. The block borders therefore differ between the runs, and the sorted merge has
        // to hide that.
        JobOptionsScope options(true, true, realWorkers ? -1 : 1);
        // Small job sizes make even this scene split into many blocks.
        r2GetSettings().jobOptions.m_NewContactsPerJob = 2;
        r2GetSettings().jobOptions.m_SyncDiscreteFixturesPerJob = 2;
        r2GetSettings().jobOptions.m_CollideContactsPerJob = 4;
        if (realWorkers)
            CreateJobQueue("Rigid2D step test", "Rigid2D worker", 8);
        JobScene scene;
        BuildStack(scene);
        for (int i = 0; i < 30; ++i)
            scene.Ball(r2Vec2(-4.0f + 0.3f * static_cast<float>(i), 6.0f + 0.25f * static_cast<float>(i % 3)),
                       r2Vec2(0.0f, 0.0f), 0.12f);
        std::vector<std::vector<std::string>> orders;
        for (int step = 0; step < 90; ++step)
        {
            scene.Step(1);
            // The order is kept after every step, so a difference that later evens out is still
            // found.
            orders.push_back(ContactOrder(*scene.world));
        }
        std::vector<BodyState> last = Snapshot(*scene.world);
        if (realWorkers)
            DestroyJobQueue();
        return std::make_pair(orders, last);
    };
    const auto one = run(false);
    const auto eight = run(true);
    EXPECT_EQ(one.first, eight.first);
    EXPECT_EQ(one.second, eight.second);
}
