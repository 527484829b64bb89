// The physics kit on Bullet: resting, filtered, kinematic and continuous
// bodies in one table with tolerances; mass frames of offset shapes; refused
// non-finite values; steps run as a dispatched task; world regions; contact
// and trigger reports of touching pairs.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "Platform/Physics/PhysicsKit.h"
#include "tests/Platform/Physics/BulletKitScene.h"

using namespace PhysicsKit;

namespace
{

// One row of the table below. A yes-or-no question is answered as 1 or 0 with tolerance 0, which
// asks for an exact match; a measured position gets a tolerance wide enough for the error of
// stepping.
struct SimulatedCase
{
    const char* name;
    // Builds the scene, runs it and answers the measured value.
    std::function<double(KitScene&)> run;
    double expected;
    double tolerance;
};
} // namespace

TEST(BulletKit, BodiesRestPassKinematicTargetsAndContinuousSweepsWithinTolerances)
{
    const SimulatedCase cases[] = {
        {"a unit box dropped on the ground rests at y 0.5 after 2 s at 50 Hz",
         [](KitScene& t) {
             t.AddGround();
             DynamicActor* box = t.AddDynamic(Box(0.5f, 0.5f, 0.5f), At(0.0f, 1.5f, 0.0f));
             // 100 steps of the default 0.02 s make the 2 s. The box falls 1 m and its centre
             // comes to rest one half extent above the ground's top at y 0.
             t.Step(100);
             return static_cast<double>(box->GetGlobalPose().p.y);
         },
         0.5, 0.01},
        {"the rested box is asleep",
         [](KitScene& t) {
             t.AddGround();
             DynamicActor* box = t.AddDynamic(Box(0.5f, 0.5f, 0.5f), At(0.0f, 1.5f, 0.0f));
             t.Step(100);
             return box->IsSleeping() ? 1.0 : 0.0;
         },
         1.0, 0.0},
        {"a pair the filter suppresses passes through: the box falls below the ground",
         [](KitScene& t) {
             // The scene's default filter suppresses a pair only when both words are 1, so the
             // ground and the box each need it; with one of them left at 0 the box would land.
             t.AddGround(1);
             DynamicActor* box = t.AddDynamic(Box(0.5f, 0.5f, 0.5f), At(0.0f, 1.5f, 0.0f), 1);
             // Stepping does not give the closed formula exactly. Adding gravity to the velocity
             // before moving, for example, falls 9.81 × 0.02² × 100 × 101 / 2 = 19.82 m instead of
             // 19.62, well inside the tolerance of 0.5.
             t.Step(100);
             // Free fall for 2 s from 1.5: 1.5 - 9.81 × 2² / 2.
             return static_cast<double>(box->GetGlobalPose().p.y);
         },
         1.5 - 9.81 * 2.0, 0.5},
        {"a trigger gets no contact response: the box falls through the trigger ground",
         [](KitScene& t) {
             // kShapeTrigger replaces the default flags instead of joining them, so this ground is
             // neither a simulation nor a scene query shape. Both words stay 0, so the pair is not
             // suppressed and the missing response comes from the trigger alone.
             t.AddGround(0, kShapeTrigger);
             DynamicActor* box = t.AddDynamic(Box(0.5f, 0.5f, 0.5f), At(0.0f, 1.5f, 0.0f));
             t.Step(100);
             return static_cast<double>(box->GetGlobalPose().p.y);
         },
         1.5 - 9.81 * 2.0, 0.5},
        {"a kinematic body reaches its target in one step",
         [](KitScene& t) {
             DynamicActor* body = t.AddDynamic(Box(0.5f, 0.5f, 0.5f), At(0.0f, 2.0f, 0.0f));
             // The body has to be kinematic before it is given a target, and the target has to be
             // set before the step that carries it there.
             body->SetBodyFlag(kBodyKinematic, true);
             Pose target = At(3.0f, 4.0f, -1.0f);
             // A quaternion holds half the angle, so 0.25 here is a turn of 0.5 rad about y.
             target.q = {0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)};
             body->SetKinematicTarget(target);
             t.Step(1);
             const Pose pose = body->GetGlobalPose();
             // The absolute errors are summed, so an error in one part cannot cancel one in
             // another, and the single tolerance bounds them all.
             return std::fabs(pose.p.x - 3.0) + std::fabs(pose.p.y - 4.0) + std::fabs(pose.p.z + 1.0) + std::fabs(pose.q.y - std::sin(0.25));
         },
         0.0, 1e-4},
        {"a fast continuous sphere stops at a thin box",
         [](KitScene& t) {
             t.AddStatic(Box(0.01f, 5.0f, 5.0f), At(5.0f, 0.0f, 0.0f));
             DynamicActor* sphere = t.AddDynamic(Sphere(0.1f), At(0.0f, 0.0f, 0.0f));
             sphere->SetBodyFlag(kBodyEnableCcd, true);
             sphere->SetLinearDamping(0.0f);
             t.Step(1);
             // At 300 m/s a step of 0.02 s covers 6 m, far more than the box's thickness of 0.02,
             // so a check at the step's ends alone could miss it. The accepted range, 4.0 to 4.9,
             // lies wholly before the box and takes in the touching position 4.99 - 0.1 = 4.89.
             sphere->SetLinearVelocity({300.0f, 0.0f, 0.0f});
             t.Step(10);
             // Stopped at or in front of the box's near face (x 4.99), less the radius.
             return static_cast<double>(sphere->GetGlobalPose().p.x);
         },
         4.45, 0.45},
        {"a body made continuous before it had a shape sweeps that shape: passing just above the thin box, it catches its edge",
         [](KitScene& t) {
             t.AddStatic(Box(0.01f, 5.0f, 5.0f), At(5.0f, 0.0f, 0.0f));
             // Built by hand because AddDynamic makes the shape first, and this case needs the
             // continuous flag set while the body has none. At y 5.3 the centre passes 0.3 above
             // the box's top at 5, while the sphere of radius 0.5 reaches down to 4.8, so only a
             // sweep with the real radius meets the edge.
             DynamicActor* sphere = t.physics->CreateDynamicActor(At(0.0f, 5.3f, 0.0f));
             sphere->SetBodyFlag(kBodyEnableCcd, true);
             sphere->CreateShape(Sphere(0.5f), *t.material, kShapeSimulation | kShapeSceneQuery);
             sphere->SetMassAndUpdateInertia(1.0f);
             sphere->SetLinearDamping(0.0f);
             // Without gravity the height over the edge stays as set.
             sphere->SetBodyFlag(kBodyDisableGravity, true);
             t.world->AddActor(*sphere);
             // From here the scene's destructor releases the body, as it does those made by
             // AddDynamic.
             t.actors.push_back(sphere);
             // The sphere meets the edge when its centre is sqrt(0.5² - 0.3²) = 0.4 before the
             // near face, at about x 4.59. The range 4.25 to 5.25 holds that and leaves out the 6
             // of an unhindered step.
             sphere->SetLinearVelocity({300.0f, 0.0f, 0.0f});
             t.Step(1);
             // Held at the edge, not a whole step's 6 m on.
             return static_cast<double>(sphere->GetGlobalPose().p.x);
         },
         4.75, 0.5},
    };
    for (const SimulatedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so no body, setting or recorded error carries over to the
        // next.
        KitScene scene;
        ASSERT_NE(scene.world, nullptr);
        EXPECT_NEAR(c.run(scene), c.expected, c.tolerance);
        // An error reported during the run fails the case even when the measured value is right.
        EXPECT_TRUE(scene.errors.messages.empty());
    }
}

TEST(BulletKit, AnOffsetBoxsMassFrameIsItsCentreWithTheBoxInertia)
{
    KitScene scene;
    DynamicActor* body = scene.physics->CreateDynamicActor(At(1.0f, 2.0f, 3.0f));
    Shape* shape = body->CreateShape(Box(0.5f, 1.0f, 1.5f), *scene.material, kShapeSimulation);
    // The offset has to be in place before SetMassAndUpdateInertia, which works the mass frame out
    // from the shapes as they then stand.
    shape->SetLocalPose(At(2.0f, 0.0f, 0.0f));
    body->SetMassAndUpdateInertia(3.0f);
    // The body never enters the world; it is listed only so that the scene releases it.
    scene.actors.push_back(body);

    // A box of half extents a, b, c: I = m (b² + c²) / 3 about x, and so on.
    const Vec3 inertia = body->GetMassSpaceInertiaTensor();
    // The values are 3.25, 2.5 and 1.25, taken about the box's own centre. Taken about the actor's
    // origin, the offset of 2 along x would add 3 × 2² = 12 to y and z.
    EXPECT_NEAR(inertia.x, 3.0 * (1.0 + 2.25) / 3.0, 1e-4);
    EXPECT_NEAR(inertia.y, 3.0 * (0.25 + 2.25) / 3.0, 1e-4);
    EXPECT_NEAR(inertia.z, 3.0 * (0.25 + 1.0) / 3.0, 1e-4);
    EXPECT_NEAR(body->GetCMassLocalPose().p.x, 2.0, 1e-5);
    EXPECT_NEAR(body->GetMass(), 3.0, 1e-6);
    // Moving the mass frame leaves the actor where it stands.
    EXPECT_NEAR(body->GetGlobalPose().p.x, 1.0, 1e-5);
    // Actor at 1, shape 2 further on, half extent 0.5: 1 + 2 - 0.5 = 2.5.
    EXPECT_NEAR(body->GetWorldBounds().minimum.x, 2.5, 1e-5);
}

TEST(BulletKit, NonFiniteValuesAreRefusedOneErrorEachAndTheOldValuesKept)
{
    KitScene scene;
    DynamicActor* body = scene.AddDynamic(Box(0.5f, 0.5f, 0.5f), At(0.0f, 2.0f, 0.0f));
    body->SetLinearVelocity({1.0f, 0.0f, 0.0f});
    const float nan = std::nanf("");
    const float infinity = INFINITY;
    // Each of these five calls has a single non-finite part, and that is enough to refuse the
    // whole value.
    body->SetLinearVelocity({nan, 0.0f, 0.0f});
    body->SetGlobalPose(At(0.0f, infinity, 0.0f));
    body->AddForce({0.0f, nan, 0.0f}, ForceMode::kImpulse);
    body->SetMass(nan);
    scene.world->SetGravity({0.0f, infinity, 0.0f});
    // Five calls, five errors: a call that reported twice or stayed silent would show here.
    ASSERT_EQ(scene.errors.codes.size(), 5u);
    for (int32_t code : scene.errors.codes)
        EXPECT_EQ(code, kErrorInvalidParameter);
    // The old values come from the valid calls before: velocity 1 from this test, height 2 and
    // mass 1 from AddDynamic, and the gravity from the default world description.
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 1.0f);
    EXPECT_FLOAT_EQ(body->GetGlobalPose().p.y, 2.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(scene.world->GetGravity().y, -9.81f);
    // The refused impulse has no getter to check. Had its NaN been taken in, the step would carry
    // it into the velocity and on into the position.
    scene.Step(1);
    EXPECT_TRUE(std::isfinite(body->GetGlobalPose().p.y));
}

namespace
{
// Keeps the tasks handed to it.
class QueuedDispatcher final : public Dispatcher
{
public:
    // Stores the task without running it, so a step that waited for a submitted task could not
    // finish.
    void SubmitTask(Task& task) override { queued.push_back(&task); }
    // Two workers are offered, so an empty queue cannot be put down to having nobody to hand work
    // to.
    uint32_t GetWorkerCount() const override { return 2; }
    std::vector<Task*> queued;
};

// Lives on the test's stack, so Release only counts and frees nothing.
class CountingTask final : public Task
{
public:
    void Run() override { ++runs; }
    void Release() override { ++releases; }
    const char* GetName() const override { return "Counting"; }
    int runs = 0;
    int releases = 0;
};
} // namespace

TEST(BulletKit, AStepRunsOnTheCallingThreadHandsNoTaskOutCompletesAndIsFetchedOnce)
{
    AlignedAllocator allocator;
    RecordedErrors errors;
    // KitScene has no way to pass a dispatcher, so the set-up is done by hand, and the release at
    // the end of the test too.
    Foundation* foundation = CreateFoundation(allocator, errors);
    Physics* physics = CreatePhysics(*foundation, TolerancesScale{});
    QueuedDispatcher dispatcher;
    WorldDescriptor descriptor;
    descriptor.dispatcher = &dispatcher;
    World* world = physics->CreateWorld(descriptor);
    DynamicActor* body = physics->CreateDynamicActor(At(0.0f, 0.0f, 0.0f));
    PhysicsKit::Material* material = physics->CreateMaterial(0.6f, 0.6f, 0.0f);
    body->CreateShape(Sphere(0.5f), *material, kShapeSimulation);
    world->AddActor(*body);

    CountingTask completion;
    // The completion has run and the body has moved by the time Simulate returns; neither waits
    // for FetchResults.
    world->Simulate(0.02f, &completion);
    EXPECT_TRUE(dispatcher.queued.empty()) << "one serial pass: nothing worth a worker";
    EXPECT_EQ(completion.runs, 1);
    EXPECT_EQ(completion.releases, 0) << "the world never releases the completion";
    EXPECT_LT(body->GetGlobalPose().p.y, 0.0f);
    // A second step before the fetch is refused.
    world->Simulate(0.02f, &completion);
    EXPECT_EQ(completion.runs, 1);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("has not been fetched"), std::string::npos);
    // Cleared so that the check at the end covers the later steps and the release of all the
    // objects.
    errors.messages.clear();
    // True without blocking, as the step is already complete. This fetch is what lets the next
    // Simulate through.
    EXPECT_TRUE(world->FetchResults(false));
    world->Simulate(0.02f, &completion);
    EXPECT_EQ(completion.runs, 2);
    EXPECT_TRUE(world->FetchResults(true));
    EXPECT_GT(allocator.allocations, 0);

    // The body goes before its world, the world before the physics object and the foundation last.
    // The allocator and the error record are declared first and outlive them all.
    body->Release();
    world->Release();
    physics->Release();
    foundation->Release();
    EXPECT_TRUE(errors.messages.empty());
}

TEST(BulletKit, EightSubdivisionsOfTheWorldMakeSixtyFourFullHeightRegions)
{
    Bounds regions[64];
    const Bounds world{{-250.0f, -250.0f, -250.0f}, {250.0f, 250.0f, 250.0f}};
    // The count is required before the loop, which reads all 64 entries. The 500 wide world is cut
    // into 8 along x and 8 along z, 62.5 each, and left whole along y.
    ASSERT_EQ(CreateRegionsFromWorldBounds(world, 8, regions, 64), 64u);
    for (const Bounds& region : regions)
    {
        EXPECT_FLOAT_EQ(region.maximum.x - region.minimum.x, 62.5f);
        EXPECT_FLOAT_EQ(region.maximum.z - region.minimum.z, 62.5f);
        EXPECT_FLOAT_EQ(region.maximum.y - region.minimum.y, 500.0f);
    }
    // Entry 63 has to end exactly on the world's edge: -250 + 8 × 62.5 = 250.
    EXPECT_FLOAT_EQ(regions[63].maximum.x, 250.0f);
    EXPECT_FLOAT_EQ(regions[63].maximum.z, 250.0f);
}

namespace
{
// Contact pairs ask for every touch event and their points; trigger pairs for found and lost.
uint16_t ReportEverythingFilter(uint32_t attributes0, const FilterData&, uint32_t attributes1, const FilterData&, uint16_t& flags)
{
    // One trigger shape is enough to make the pair a trigger pair, whichever side it is on.
    const bool trigger = ((attributes0 | attributes1) & kFilterObjectTrigger) != 0;
    // A trigger pair is detected but not solved, so it raises no contact response, and it does not
    // ask for persisting touches.
    flags = trigger ? uint16_t(kPairNotifyTouchFound | kPairNotifyTouchLost | kPairDetectDiscreteContact)
                    : uint16_t(kPairSolveContact | kPairDetectDiscreteContact | kPairNotifyTouchFound | kPairNotifyTouchPersists |
                               kPairNotifyTouchLost | kPairNotifyContactPoints);
    return kFilterDefault;
}

// One pair of one report. headerRemoved speaks for the actors and removed for the pair's shapes.
// The points are copied, so they can be read after the callback has returned.
struct RecordedContact
{
    // For comparing addresses only: one test releases the box's actor before it looks at these.
    Actor* actors[2];
    uint32_t headerRemoved;
    uint32_t events;
    uint32_t removed;
    std::vector<ContactPoint> points;
};

class RecordedReports final : public SimulationEventCallback
{
public:
    void OnContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) override
    {
        // A report may hold several pairs under one header, so the header's fields are repeated in
        // each record.
        for (uint32_t i = 0; i < count; ++i)
            contacts.push_back({{header.actors[0], header.actors[1]}, header.removed, pairs[i].events, pairs[i].removed,
                                std::vector<ContactPoint>(pairs[i].points, pairs[i].points + pairs[i].pointCount)});
    }
    void OnTrigger(const TriggerPair* pairs, uint32_t count) override { triggers.insert(triggers.end(), pairs, pairs + count); }
    // Compares the whole event word, so a record with a further bit set beside the wanted one is
    // not counted.
    int Count(uint32_t events) const
    {
        int count = 0;
        for (const RecordedContact& contact : contacts)
            count += contact.events == events ? 1 : 0;
        return count;
    }
    std::vector<RecordedContact> contacts;
    std::vector<TriggerPair> triggers;
};

// A scene reporting to `reports` with a unit box resting on the ground after 1 s.
struct RestingBoxScene : KitScene
{
    RestingBoxScene() : KitScene(&ReportEverythingFilter)
    {
        // Set before anything is added, so the first touch cannot be missed.
        world->SetSimulationEventCallback(&reports);
        AddGround();
        // The box starts with its underside 0.5 above the ground and lands after about 0.32 s,
        // some 16 steps, which leaves more than 30 steps of resting contact.
        box = AddDynamic(Box(0.5f, 0.5f, 0.5f), At(0.0f, 1.0f, 0.0f));
        Step(50);
    }
    RecordedReports reports;
    DynamicActor* box = nullptr;
};
} // namespace

TEST(BulletKit, ABoxDroppedOnAnotherIsFoundOnceWithPointsPersistsWhileRestingAndIsLostWhenLifted)
{
    RestingBoxScene scene;
    // Exactly one also means that the box did not bounce clear and land again.
    ASSERT_EQ(scene.reports.Count(kPairNotifyTouchFound), 1);
    // Refers into a vector that grows with each report, so it must not be read after the next
    // Step.
    const RecordedContact& found = scene.reports.contacts.front();
    ASSERT_FALSE(found.points.empty());
    // The normal points from the second actor towards the first.
    const float towardsFirst = found.actors[0] == scene.box ? 1.0f : -1.0f;
    for (const ContactPoint& point : found.points)
    {
        EXPECT_NEAR(point.normal.y * towardsFirst, 1.0f, 1e-3f);
        EXPECT_NEAR(point.position.y, 0.0f, 0.05f);
        EXPECT_LT(std::fabs(point.separation), 0.05f);
    }
    // Several points share the load, so only their sum can be compared with the weight: 1 × 9.81 ×
    // 0.02 = 0.196.
    float impulse = 0.0f;
    for (const ContactPoint& point : scene.reports.contacts.back().points)
        impulse += point.impulse.y * towardsFirst;
    // Resting: the step's impulses carry the box's weight, m g dt.
    EXPECT_NEAR(impulse, 9.81f * 0.02f, 0.05f);

    const size_t restingReports = scene.reports.contacts.size();
    scene.Step(10);
    // One pair reported once a step gives ten records for ten steps.
    EXPECT_EQ(scene.reports.contacts.size(), restingReports + 10);
    EXPECT_EQ(scene.reports.contacts.back().events, uint32_t(kPairNotifyTouchPersists));

    // Puts the underside 4.5 above the ground. The six steps that follow are a fall of less than
    // 0.1 m, so no second touch can be found.
    scene.box->SetGlobalPose(At(0.0f, 5.0f, 0.0f));
    scene.Step(1);
    EXPECT_EQ(scene.reports.contacts.back().events, uint32_t(kPairNotifyTouchLost));
    // Both shapes are still there; the touch ended by movement alone, so no removed bit may be
    // set.
    EXPECT_EQ(scene.reports.contacts.back().removed, 0u);
    EXPECT_TRUE(scene.reports.contacts.back().points.empty());
    scene.Step(5);
    EXPECT_EQ(scene.reports.Count(kPairNotifyTouchFound), 1);
    EXPECT_EQ(scene.reports.Count(kPairNotifyTouchLost), 1);
    EXPECT_TRUE(scene.reports.triggers.empty());
    EXPECT_TRUE(scene.errors.messages.empty());
}

namespace
{
// As ReportEverythingFilter, but pairs with a shape whose word 0 is 2 ask for no points.
uint16_t PointsUnlessWordTwoFilter(uint32_t attributes0, const FilterData& data0, uint32_t attributes1, const FilterData& data1, uint16_t& flags)
{
    // Fills flags first; the points bit can only be cleared once it has been written.
    ReportEverythingFilter(attributes0, data0, attributes1, data1, flags);
    if (data0.word0 == 2 || data1.word0 == 2)
        flags = static_cast<uint16_t>(flags & ~kPairNotifyContactPoints);
    return kFilterDefault;
}
} // namespace

TEST(BulletKit, EachShapeOfABodyIsItsOwnPairWithItsOwnPointsAndAPairAskingNoPointsGetsNone)
{
    KitScene scene(&PointsUnlessWordTwoFilter);
    RecordedReports reports;
    scene.world->SetSimulationEventCallback(&reports);
    scene.AddGround();
    // A dumbbell of two boxes, the right one asking for no points.
    DynamicActor* body = scene.physics->CreateDynamicActor(At(0.0f, 1.0f, 0.0f));
    // Two shapes of one actor, each touching the ground, so reports merged by actor would show one
    // pair instead of two.
    Shape* shapes[2] = {body->CreateShape(Box(0.5f, 0.5f, 0.5f), *scene.material, kShapeSimulation),
                        body->CreateShape(Box(0.5f, 0.5f, 0.5f), *scene.material, kShapeSimulation)};
    shapes[0]->SetLocalPose(At(-2.0f, 0.0f, 0.0f));
    shapes[1]->SetLocalPose(At(2.0f, 0.0f, 0.0f));
    // The word is set before the actor joins the world, so the filter sees it from the pair's
    // first step.
    shapes[1]->SetSimulationFilterData({2, 0, 0, 0});
    body->SetMassAndUpdateInertia(2.0f);
    scene.world->AddActor(*body);
    scene.actors.push_back(body);
    scene.Step(60);

    ASSERT_EQ(reports.Count(kPairNotifyTouchFound), 2) << "one pair per shape";
    // Records are told apart by having points or not. This works because the body stays down: a
    // lost touch has no points either and would be counted as right.
    int left = 0, right = 0;
    for (const RecordedContact& contact : reports.contacts)
    {
        if (contact.points.empty())
        {
            ++right;
            continue;
        }
        ++left;
        // The left box covers x -2.5 to -1.5, which the tolerance widens by 0.05. A point of the
        // right box would be near x 2.
        for (const ContactPoint& point : contact.points)
            EXPECT_NEAR(point.position.x, -2.0f, 0.55f) << "the left box's points only";
    }
    EXPECT_GT(left, 0);
    EXPECT_EQ(left, right) << "both pairs report every step";
    EXPECT_TRUE(scene.errors.messages.empty());
}

TEST(BulletKit, AShapeOrActorLeavingBetweenStepsIsReportedLostAndFlaggedRemovedAtTheNextFetch)
{
    struct Case
    {
        const char* name;
        bool releaseActor;
    };
    for (const Case c : {Case{"the box's shape is released", false}, Case{"the box's actor is released", true}})
    {
        SCOPED_TRACE(c.name);
        RestingBoxScene scene;
        // Drops the landing and resting records, so that whatever is in the list afterwards comes
        // from the removal.
        scene.reports.contacts.clear();
        if (c.releaseActor)
        {
            // Taken off the list first, otherwise the scene's destructor would release the actor a
            // second time.
            scene.actors.erase(std::find(scene.actors.begin(), scene.actors.end(), scene.box));
            scene.box->Release();
        }
        else
            scene.box->GetShape(0)->Release();
        // Releasing does not call back at once; the loss waits for the next step.
        EXPECT_TRUE(scene.reports.contacts.empty());
        scene.Step(1);
        ASSERT_EQ(scene.reports.contacts.size(), 1u);
        const RecordedContact& lost = scene.reports.contacts.front();
        EXPECT_EQ(lost.events, uint32_t(kPairNotifyTouchLost));
        // The box may be either actor of the pair. After the release its pointer is only compared,
        // never followed.
        const uint32_t expected = lost.actors[0] == scene.box ? kRemovedFirst : kRemovedSecond;
        EXPECT_EQ(lost.removed, expected);
        // The pair is flagged in both cases, since the shape is gone either way; the header is
        // flagged only when the actor itself went.
        EXPECT_EQ(lost.headerRemoved, c.releaseActor ? expected : 0u);
        // Two more steps add nothing: the loss is told once.
        scene.Step(2);
        EXPECT_EQ(scene.reports.contacts.size(), 1u);
    }
}

TEST(BulletKit, ASphereFallingThroughATriggerIsFoundThenLostOnlyWithTheTriggerShapeFirst)
{
    KitScene scene(&ReportEverythingFilter);
    RecordedReports reports;
    scene.world->SetSimulationEventCallback(&reports);
    // The trigger fills y -0.5 to 0.5. The sphere's underside starts at 1.75, so it enters and
    // leaves within the 2 s.
    StaticActor* trigger = scene.AddStatic(Box(5.0f, 0.5f, 5.0f), At(0.0f, 0.0f, 0.0f), 0, kShapeTrigger);
    DynamicActor* sphere = scene.AddDynamic(Sphere(0.25f), At(0.0f, 2.0f, 0.0f));
    scene.Step(100);
    // Exactly two, so the steps spent inside the trigger report nothing.
    ASSERT_EQ(reports.triggers.size(), 2u);
    EXPECT_EQ(reports.triggers[0].status, uint32_t(kPairNotifyTouchFound));
    EXPECT_EQ(reports.triggers[1].status, uint32_t(kPairNotifyTouchLost));
    for (const TriggerPair& pair : reports.triggers)
    {
        EXPECT_EQ(pair.triggerShape, trigger->GetShape(0));
        EXPECT_EQ(pair.otherShape, sphere->GetShape(0));
    }
    EXPECT_TRUE(reports.contacts.empty());
    EXPECT_LT(sphere->GetGlobalPose().p.y, -1.0f);
}

namespace
{
// Counts live blocks and the large requests (256 KiB or more), and
// refuses the large request of the given number (counted from 1; 0 refuses none).
class RefusingLargeBlocksAllocator final : public AllocatorCallback
{
public:
    // 256 × 1024 = 262144 bytes; a request of exactly this size already counts as large.
    static constexpr size_t kLarge = size_t(256) << 10;
    void* Allocate(size_t size, const char*, const char*, int32_t) override
    {
        // The size test comes first, so small requests do not move the count. The count is raised
        // before it is compared, so the first large request is 1 and a refuseLarge of 0 never
        // matches. A refused request is not added to live.
        if (size >= kLarge && ++largeRequests == refuseLarge)
            return nullptr;
        ++live;
        // The size is rounded up to a multiple of the alignment, as aligned_alloc asks: 100
        // becomes 112.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void Deallocate(void* pointer) override
    {
        // A null pointer was never counted as live, so it must not lower the count.
        if (pointer)
            --live;
        std::free(pointer);
    }
    int refuseLarge = 0;
    int largeRequests = 0;
    int live = 0;
};
} // namespace

// Bullet writes into its collision pools unchecked: a world whose pools
// cannot be had used to crash inside Bullet's set-up.
TEST(BulletKit, AWorldWhoseCollisionPoolsCannotBeHadIsRefusedWithAnOutOfMemoryReportAndKeepsNothing)
{
    // Run 0 refuses nothing and shows that there are two large requests; runs 1 and 2 then refuse
    // each of them in turn.
    for (const int refused : {0, 1, 2})
    {
        RefusingLargeBlocksAllocator allocator;
        RecordedErrors errors;
        Foundation* foundation = CreateFoundation(allocator, errors);
        ASSERT_NE(foundation, nullptr);
        Physics* physics = CreatePhysics(*foundation, TolerancesScale{});
        ASSERT_NE(physics, nullptr);
        // Taken after the foundation and the physics object exist, so the comparison below is
        // about the world's blocks alone.
        const int before = allocator.live;
        allocator.refuseLarge = refused;
        World* world = physics->CreateWorld(WorldDescriptor{});
        if (refused == 0)
        {
            ASSERT_NE(world, nullptr);
            EXPECT_EQ(allocator.largeRequests, 2) << "the set-up asks for no large block beyond the two it reserved";
            EXPECT_TRUE(errors.codes.empty());
            world->Release();
        }
        else
        {
            EXPECT_EQ(world, nullptr) << "large request " << refused << " refused";
            // The set-up stops at the refusal: with the first request refused, the second is never
            // made.
            EXPECT_EQ(allocator.largeRequests, refused);
            EXPECT_EQ(errors.codes, std::vector<int32_t>{kErrorOutOfMemory});
            EXPECT_EQ(errors.messages, std::vector<std::string>{"Physics::CreateWorld: out of memory for the world's collision pools."});
        }
        // Holds for a world made and released and for a refused one. When the second request
        // fails, the block already granted for the first must have been given back.
        EXPECT_EQ(allocator.live, before) << "large request " << refused << " refused";
        allocator.refuseLarge = 0;
        if (refused != 0)
        {
            // A failed attempt must leave the physics object fit for use.
            World* later = physics->CreateWorld(WorldDescriptor{});
            EXPECT_NE(later, nullptr) << "a later world, with the memory there, is made";
            if (later)
                later->Release();
        }
        physics->Release();
        foundation->Release();
    }
}
