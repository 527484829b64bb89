// Particles against the 2D world: the first collider each one hits during a
// step and the force on a dynamic body, the particles inside or crossing
// given colliders, the forces applied to bodies, and several particle jobs
// querying one world at once.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "Modules/Physics2D/PhysicsParticles2D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Modules/ParticlePhysics2D.h"
#include "tests/Modules/Physics2D/Physics2DWorldTest.h"

namespace PhysicsParticles2DTests
{
// One particle's straight path during a step. Blocks packs a list of lanes four to a block and
// Collide runs the query on them, so the particleIndex of a result is the position of its lane in
// the list that the test wrote.
struct Lane
{
    float fromX, fromY, toX, toY;
    float radius = 0.1f;
};

// Blocks of the lanes in order; the last block is padded with copies of its
// first lane whose index is the lane count.
std::vector<ParticleCollisionBlock2D> Blocks(const std::vector<Lane>& lanes)
{
    // Rounds up to whole blocks: 5 lanes give (5 + 3) / 4 = 2 blocks, no lanes give none.
    std::vector<ParticleCollisionBlock2D> blocks((lanes.size() + 3) / 4);
    for (size_t slot = 0; slot < 4 * blocks.size(); ++slot)
    {
        ParticleCollisionBlock2D& block = blocks[slot / 4];
        const size_t lane = slot % 4;
        // With 5 lanes, slots 5 to 7 copy lane 4 * (5 / 4) = 4. That index is in range because the
        // last block holds at least one real lane.
        const Lane& source = slot < lanes.size() ? lanes[slot] : lanes[4 * (slot / 4)];
        // Real lanes keep their own position; padding gets the lane count, 5 in the example for
        // slots 5 to 7. Collide passes the same count to the query, which makes an index equal to
        // it recognisable as no particle.
        block.index[lane] = static_cast<int32_t>(std::min(slot, lanes.size()));
        block.previousX[lane] = source.fromX;
        block.previousY[lane] = source.fromY;
        block.previousZ[lane] = 3.0f;
        block.currentX[lane] = source.toX;
        block.currentY[lane] = source.toY;
        block.currentZ[lane] = 3.0f;
        block.radius[lane] = source.radius;
    }
    return blocks;
}

// The colliders the world's broad phase reports for a box, in its order.
class ProxyOrder final : public r2QueryProxyCallback
{
public:
    bool ReportProxy(r2FixtureProxy* proxy) override
    {
        // The cast holds for fixtures that belong to a Collider2D, which keep it as their user
        // data. A fixture made directly through the library would need the same before this
        // callback may see it.
        order.push_back(static_cast<Collider2D*>(proxy->fixture->m_userData));
        // Returning true lets the query go on; false would end it after the first proxy and the
        // order would be incomplete.
        return true;
    }
    std::vector<Collider2D*> order;
};

class PhysicsParticles2DTest : public Physics2DWorldTest
{
protected:
    // Owns copies of the results, so that they outlive the temporary arrays which Collide hands to
    // the query.
    struct Found
    {
        std::vector<ParticleCollision2D> collisions;
        std::vector<ParticleCollisionForce> forces;
    };

    // Runs one query over the lanes with the same step for all of them. A null scene stands for
    // the default scene, so a missing scene cannot be tested through this helper.
    Found Collide(const std::vector<Lane>& lanes, const ParticleCollisionParameters2D& parameters = ParticleCollisionParameters2D(),
                  float step = 0.02f, const PhysicsScene2D* scene = nullptr)
    {
        const std::vector<ParticleCollisionBlock2D> blocks = Blocks(lanes);
        dynamic_array<ParticleCollision2D> collisions(kMemTempAlloc);
        dynamic_array<ParticleCollisionForce> forces(kMemTempAlloc);
        // The output refers to the two arrays and does not hold its own, which is why the results
        // are read from them after the call.
        ParticleCollisionOutput2D output{collisions, forces};
        // One step length for each of the four lanes of a block.
        const float steps[4] = {step, step, step, step};
        FindParticleCollisions2D(scene ? scene : &DefaultScene(), steps, blocks.data(), blocks.size(), static_cast<int32_t>(lanes.size()),
                                 parameters, output);
        return Found{{collisions.begin(), collisions.end()}, {forces.begin(), forces.end()}};
    }
    // A box of the size on a body of the type (-1: none) centred at (x, y).
    TestBoxCollider2D& Box(float x, float y, float width, float height, int32_t bodyType = -1)
    {
        // Without a body the collider stands alone, and a hit on it then reports the collider's
        // own ID in place of a body's.
        GameObject& object = bodyType >= 0 ? NewBody(bodyType, x, y).GetGameObject() : NewObject2D(x, y);
        return AddBox(object, width, height);
    }
    // Lets a test learn the candidate order from the world instead of assuming that it follows the
    // order of creation. The box passed in must cover the path of the particle, or colliders the
    // query considers would be left out.
    std::vector<Collider2D*> BroadPhaseOrder(float minX, float minY, float maxX, float maxY)
    {
        ProxyOrder order;
        DefaultScene().GetWorld()->QueryAABBProxies(&order, r2AABB{r2Vec2(minX, minY), r2Vec2(maxX, maxY)});
        return order.order;
    }
};

// The wall reaches from x = -0.05 to 0.05 while the particle travels 10 units in one step, so
// neither end of the path touches it. Only a sweep along the path can find this hit.
TEST_F(PhysicsParticles2DTest, AParticleThroughAThinBoxIsStoppedAtItsNearSide)
{
    TestBoxCollider2D& wall = Box(0.0f, 0.0f, 0.1f, 4.0f);
    const Found found = Collide({{-5.0f, 0.0f, 5.0f, 0.0f}});
    ASSERT_EQ(found.collisions.size(), 1u);
    const ParticleCollision2D& hit = found.collisions[0];
    EXPECT_EQ(hit.particleIndex, 0);
    // The centre stops one radius before the near side: -0.05 - 0.1 = -0.15. The tolerance leaves
    // room for the small push-out away from the surface.
    EXPECT_NEAR(hit.position[0], -0.05f - 0.1f, 0.02f) << "at the wall, not where the step ended";
    EXPECT_NEAR(hit.position[1], 0.0f, 1e-4f);
    EXPECT_EQ(hit.position[2], 3.0f) << "the previous z";
    EXPECT_NEAR(hit.normal[0], -1.0f, 1e-4f) << "towards the particle";
    EXPECT_FLOAT_EQ(hit.direction[0], 1.0f);
    EXPECT_FLOAT_EQ(hit.previous[0], -5.0f);
    EXPECT_EQ(hit.colliderInstanceID, wall.GetInstanceID());
    EXPECT_EQ(hit.rigidbodyOrColliderInstanceID, wall.GetInstanceID()) << "no rigid body: the collider";
    EXPECT_TRUE(found.forces.empty());
}

// Each limit is tried from both sides. A radius has to be greater than 0.0001 to be swept, so the
// limit itself gives no hit, whereas a step of exactly 1e-6 still counts.
TEST_F(PhysicsParticles2DTest, LanesThatCannotHitAreNotSwept)
{
    Box(0.0f, 0.0f, 0.1f, 4.0f);
    struct Case
    {
        const char* name;
        float radius, step;
        size_t hits;
    } cases[] = {
        {"a radius of 0.0001", 0.0001f, 0.02f, 0},
        {"a radius just above", 0.00011f, 0.02f, 1},
        {"a step below 1e-6", 0.1f, 0.9e-6f, 0},
        {"a step of 1e-6", 0.1f, 1e-6f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Collide({{-5.0f, 0.0f, 5.0f, 0.0f, c.radius}}, ParticleCollisionParameters2D(), c.step).collisions.size(), c.hits) << c.name;
    // Padding lanes hit the wall like the particle they copy, yet only the particle is reported.
    const Found padded = Collide({{-5.0f, 0.0f, 5.0f, 0.0f}});
    // The single lane fills a block with the indices 0, 1, 1, 1 and the count is 1, so four equal
    // hits have to shrink to one result.
    ASSERT_EQ(padded.collisions.size(), 1u);
    EXPECT_EQ(padded.collisions[0].particleIndex, 0);
}

// Both walls have the same place and size, so their impacts tie. The later candidate wins, which
// means that a candidate replaces the best one so far on an equal impact too.
TEST_F(PhysicsParticles2DTest, OfTwoCollidersHitAtOnceTheLaterCandidateIsReported)
{
    TestBoxCollider2D& first = Box(0.0f, 0.0f, 0.1f, 4.0f);
    TestBoxCollider2D& second = Box(0.0f, 0.0f, 0.1f, 4.0f);
    // The path from -5 to 5 grown by 0.2, a little more than the radius of 0.1, so both walls are
    // certain to be listed.
    const std::vector<Collider2D*> order = BroadPhaseOrder(-5.2f, -0.2f, 5.2f, 0.2f);
    ASSERT_EQ(order.size(), 2u);
    const Found found = Collide({{-5.0f, 0.0f, 5.0f, 0.0f}});
    ASSERT_EQ(found.collisions.size(), 1u);
    EXPECT_EQ(found.collisions[0].colliderInstanceID, order[1]->GetInstanceID());
    // Makes the check above meaningful: with equal IDs it could not tell which wall was reported.
    EXPECT_NE(first.GetInstanceID(), second.GetInstanceID());
}

// The limit cuts the candidate list before impacts are compared. With a limit of 1 the reported
// wall is whichever the broad phase lists first, even if the other one stands nearer to the start.
TEST_F(PhysicsParticles2DTest, TheMaximumShapesBoundsTheCandidatesInBroadPhaseOrder)
{
    TestBoxCollider2D& near = Box(0.0f, 0.0f, 0.1f, 4.0f);
    Box(2.0f, 0.0f, 0.1f, 4.0f);
    const std::vector<Collider2D*> order = BroadPhaseOrder(-5.2f, -0.2f, 5.2f, 0.2f);
    ASSERT_EQ(order.size(), 2u);
    ParticleCollisionParameters2D one;
    one.maxCollisionShapes = 1;
    const Found limited = Collide({{-5.0f, 0.0f, 5.0f, 0.0f}}, one);
    ASSERT_EQ(limited.collisions.size(), 1u);
    // Compared with order[0] and not with the near wall, since the tree may list either of them
    // first.
    EXPECT_EQ(limited.collisions[0].colliderInstanceID, order[0]->GetInstanceID());
    const Found both = Collide({{-5.0f, 0.0f, 5.0f, 0.0f}});
    ASSERT_EQ(both.collisions.size(), 1u);
    EXPECT_EQ(both.collisions[0].colliderInstanceID, near.GetInstanceID()) << "the earlier impact of the two";
}

// Covers a limit of zero or less, a scene without colliders, and a handle that belongs to no
// scene. Each of them yields an empty result and no failure.
TEST_F(PhysicsParticles2DTest, NothingIsFoundWithoutAWorldToQueryOrShapesToTake)
{
    Box(0.0f, 0.0f, 0.1f, 4.0f);
    const std::vector<Lane> lane = {{-5.0f, 0.0f, 5.0f, 0.0f}};
    for (int32_t maximum : {0, -1})
    {
        ParticleCollisionParameters2D parameters;
        parameters.maxCollisionShapes = maximum;
        EXPECT_TRUE(Collide(lane, parameters).collisions.empty()) << maximum;
    }
    // The wall lives in the default scene, so a hit here would mean that the query looked at the
    // wrong world.
    const int32_t empty = m_Manager->CreatePhysicsScene();
    EXPECT_TRUE(Collide(lane, ParticleCollisionParameters2D(), 0.02f, m_Manager->FindScene(empty)).collisions.empty());
    m_Manager->DestroyPhysicsScene(empty);
    const std::vector<ParticleCollisionBlock2D> blocks = Blocks(lane);
    dynamic_array<ParticleCollision2D> collisions(kMemTempAlloc);
    dynamic_array<ParticleCollisionForce> forces(kMemTempAlloc);
    ParticleCollisionOutput2D output{collisions, forces};
    const float steps[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    // Goes through the manager because a handle can be unknown there, whereas Collide takes a
    // pointer and replaces null with the default scene.
    m_Manager->FindParticleCollisions(9999, steps, blocks.data(), blocks.size(), 1, ParticleCollisionParameters2D(), output);
    EXPECT_TRUE(collisions.empty()) << "an unknown scene";
}

// Takes one lane through the conditions in turn: dynamic bodies excluded, then included while the
// world is stopped, then included while it plays. A collision is reported in both of the last two,
// a force only in the last.
TEST_F(PhysicsParticles2DTest, ADynamicBodysColliderIsHitOnlyWhenAskedAndThenPushedWhileTheWorldPlays)
{
    TestBoxCollider2D& box = Box(0.0f, 0.0f, 0.1f, 4.0f, kRigidbodyDynamic2D);
    const Rigidbody2D& body = *box.GetAttachedRigidbody(false);
    const std::vector<Lane> lane = {{-5.0f, 0.0f, 5.0f, 0.0f}};
    ParticleCollisionParameters2D parameters;
    parameters.collideWithDynamic = false;
    parameters.colliderForce = 2.0f;
    EXPECT_TRUE(Collide(lane, parameters).collisions.empty());
    parameters.collideWithDynamic = true;
    const Found stopped = Collide(lane, parameters);
    ASSERT_EQ(stopped.collisions.size(), 1u);
    EXPECT_EQ(stopped.collisions[0].rigidbodyOrColliderInstanceID, body.GetInstanceID());
    EXPECT_TRUE(stopped.forces.empty()) << "no force while the world is stopped";

    // From here on the query may record forces. The flag outlives the calls below and is put back
    // at the end of the test.
    SetIsWorldPlaying(true);
    const Found playing = Collide(lane, parameters);
    ASSERT_EQ(playing.forces.size(), 1u);
    const ParticleCollisionForce& force = playing.forces[0];
    EXPECT_EQ(force.bodyInstanceID, body.GetInstanceID());
    // The path runs along +x and the normal points along -x, so the body is pushed in the
    // direction of travel and not along the normal.
    EXPECT_NEAR(force.force[0], 2.0f, 1e-4f) << "straight into the surface: the whole force";
    EXPECT_NEAR(force.force[1], 0.0f, 1e-4f);
    parameters.colliderForce = 0.0f;
    // A force of 0 produces no entry at all, unlike a path along the surface, which gives an entry
    // holding zeros.
    EXPECT_TRUE(Collide(lane, parameters).forces.empty());
    parameters.colliderForce = 2.0f;
    // The two factors multiply the base force together: 2 * 500 * 0.0314159 is about 31.416.
    parameters.multiplyBySpeed = true;
    parameters.multiplyBySize = true;
    // 10 units in 0.02 s: speed 500; pi r^2 = 0.0314159.
    EXPECT_NEAR(Collide(lane, parameters).forces[0].force[0], 2.0f * 500.0f * 3.14159265f * 0.01f, 0.01f);
    SetIsWorldPlaying(false);
}

TEST_F(PhysicsParticles2DTest, TheForceActsAtTheSurfaceUnderTheCentreAndNotAlongIt)
{
    // The top of the box lies at y = 0.9.
    Box(2.0f, 0.4f, 4.0f, 1.0f, kRigidbodyDynamic2D);
    ParticleCollisionParameters2D parameters;
    parameters.colliderForce = 1.0f;
    SetIsWorldPlaying(true);
    // A particle of radius 0.5 falls 3 units onto the middle of the top. It meets the surface with
    // its centre near y = 1.4, so the point under the centre is (2, 0.9).
    const Found falling = Collide({{2.0f, 3.0f, 2.0f, 0.0f, 0.5f}}, parameters);
    ASSERT_EQ(falling.forces.size(), 1u);
    const ParticleCollisionForce& down = falling.forces[0];
    EXPECT_FLOAT_EQ(down.point[0], 2.0f);
    EXPECT_NEAR(down.point[1], 0.9f, 0.01f);
    // The push-out moved the particle's centre up from where it met the box; the point stayed.
    EXPECT_NEAR(falling.collisions[0].position[1] - down.point[1], 0.5f + 0.2f * (0.015f - 0.005f), 5e-4f);
    // The path is straight down onto a horizontal face, so the whole force of 1 arrives, pointing
    // down into the box.
    EXPECT_NEAR(down.force[1], -1.0f, 1e-4f);

    // Sliding along the top, already touching it.
    const Found sliding = Collide({{0.5f, 1.39f, 1.0f, 1.39f, 0.5f}}, parameters);
    // The centre at y = 1.39 with radius 0.5 reaches down to 0.89, already 0.01 below the top, so
    // there is a contact from the start. The entry is still recorded; the path (1, 0) and the
    // normal (0, 1) are perpendicular, which makes its force zero.
    ASSERT_EQ(sliding.forces.size(), 1u);
    EXPECT_NEAR(sliding.collisions[0].normal[1], 1.0f, 1e-4f);
    EXPECT_EQ(sliding.forces[0].force[0], 0.0f) << "the angle factor of a path along the surface is 0";
    EXPECT_EQ(sliding.forces[0].force[1], 0.0f);
    SetIsWorldPlaying(false);
}

// Five lanes fill two blocks. The last lane does not move at all, so it is found only if the start
// point is tested as well as the path. The third passes at y = 2 above an edge at 0.5, which its
// radius of 5 would reach if it counted.
TEST_F(PhysicsParticles2DTest, LanesInsideOrCrossingASolidColliderAreMarked)
{
    TestBoxCollider2D& solid = Box(0.0f, 0.0f, 1.0f, 1.0f);
    TestBoxCollider2D& trigger = Box(10.0f, 0.0f, 1.0f, 1.0f);
    trigger.SetIsTrigger(true);
    std::vector<ParticleTriggerBlock2D> blocks(2);
    const std::vector<ParticleCollisionBlock2D> lanes = Blocks({
        {0.1f, 0.1f, 3.0f, 3.0f},       // starts inside
        {-3.0f, 0.0f, 3.0f, 0.0f},      // crosses
        {-3.0f, 2.0f, 3.0f, 2.0f, 5.0f}, // misses: the radius is not used
        {10.0f, 0.0f, 10.1f, 0.0f},     // inside the trigger only
        {0.0f, 0.0f, 0.0f, 0.0f},       // padding beyond it, inside
    });
    for (size_t b = 0; b < 2; ++b)
    {
        blocks[b].particles = lanes[b];
        std::fill(blocks[b].inside, blocks[b].inside + 4, 0u);
    }
    // A value other than 0 or 1 shows that a miss writes nothing. Flags therefore have to be
    // cleared before the first call, as the loop above does.
    blocks[0].inside[2] = 7;
    // The trigger comes before the solid box, so passing over it must not end the loop. The
    // Transform is a component that is no collider and has to be passed over as well.
    Component* colliders[] = {&trigger, &solid, NewObject2D().GetTransformPtr()};
    FindParticlesInside2D(blocks.data(), blocks.size(), colliders, 3);
    EXPECT_EQ(blocks[0].inside[0], 1u);
    EXPECT_EQ(blocks[0].inside[1], 1u);
    EXPECT_EQ(blocks[0].inside[2], 7u) << "left as it was";
    EXPECT_EQ(blocks[0].inside[3], 0u) << "triggers are not tested";
    EXPECT_EQ(blocks[1].inside[0], 1u);
    for (int32_t lane = 1; lane < 4; ++lane)
        EXPECT_EQ(blocks[1].inside[lane], 1u) << "padding lanes are tested too";
}

// Four entries go in and two count: those for the dynamic body. The entry for the kinematic body
// and the one for a destroyed body change nothing.
TEST_F(PhysicsParticles2DTest, ForcesWakeAndPushDynamicBodiesOnly)
{
    Rigidbody2D& dynamic = NewBody(kRigidbodyDynamic2D, 0.0f, 0.0f);
    AddBox(dynamic.GetGameObject());
    Rigidbody2D& kinematic = NewBody(kRigidbodyKinematic2D, 5.0f, 0.0f);
    // The body starts asleep so that the awake check after the call proves that the force woke it.
    dynamic.Sleep();
    ASSERT_FALSE(dynamic.GetBody()->IsAwake());
    // The ID is kept and the object is destroyed, which leaves an entry whose body can no longer
    // be looked up.
    const int32_t gone = NewBody(kRigidbodyDynamic2D, 9.0f, 0.0f).GetInstanceID();
    DestroySingleObject(Object::IDToPointer(gone));
    ParticleCollisionForce forces[4] = {};
    forces[0].force[0] = 1.0f;
    forces[0].point[1] = 1.0f;
    forces[0].bodyInstanceID = dynamic.GetInstanceID();
    // A second, equal entry for the same body shows that forces add up and do not replace each
    // other: 1 + 1 = 2.
    forces[1] = forces[0];
    forces[2] = forces[0];
    forces[2].bodyInstanceID = kinematic.GetInstanceID();
    forces[3] = forces[0];
    forces[3].bodyInstanceID = gone;
    m_Manager->ApplyParticleForces(forces, 4);
    // The library's totals are read before any step runs, because a step would use them up. The
    // torque of one push is x * Fy - y * Fx = 0 * 0 - 1 * 1 = -1, and two pushes give -2.
    const r2Body& body = *dynamic.GetBody();
    EXPECT_TRUE(body.IsAwake());
    EXPECT_FLOAT_EQ(body.m_force.x, 2.0f);
    EXPECT_FLOAT_EQ(body.m_force.y, 0.0f);
    // Pushed at (0, 1) to the right, about the centre at the origin.
    EXPECT_FLOAT_EQ(body.m_torque, -2.0f);
    EXPECT_EQ(kinematic.GetBody()->m_force.x, 0.0f);
}

// Shared by the jobs without a lock: they only read the scene, the blocks and the count, and each
// writes to its own entry of found. The size of found must match the number of iterations
// scheduled.
struct ParallelQuery
{
    const PhysicsScene2D* scene;
    std::vector<ParticleCollisionBlock2D> blocks;
    int32_t count = 0;
    std::vector<ParticleCollision2D> found[4];
};

// Each job has its own output arrays from the job allocator, so two jobs never append to the same
// one.
void QueryOnJob(void* userData, uint32_t index)
{
    auto& query = *static_cast<ParallelQuery*>(userData);
    dynamic_array<ParticleCollision2D> collisions(kMemTempJobAlloc);
    dynamic_array<ParticleCollisionForce> forces(kMemTempJobAlloc);
    ParticleCollisionOutput2D output{collisions, forces};
    const float steps[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    FindParticleCollisions2D(query.scene, steps, query.blocks.data(), query.blocks.size(), query.count, ParticleCollisionParameters2D(), output);
    // Copied out because the job's arrays end with this function.
    query.found[index].assign(collisions.begin(), collisions.end());
}

TEST_F(PhysicsParticles2DTest, SeveralJobsQueryOneWorldAtOnceAndFindWhatOneQueryFinds)
{
    // Boxes 0.5 wide stand one unit apart, so some lanes hit and others pass through a gap. The
    // lane at x = 0.5 runs between edges at 0.25 and 0.75 with a radius of 0.1 and misses.
    for (int32_t i = 0; i < 20; ++i)
        Box(static_cast<float>(i), 0.0f, 0.5f, 0.5f, i % 2 == 0 ? kRigidbodyDynamic2D : -1);
    std::vector<Lane> lanes;
    for (int32_t i = 0; i < 200; ++i)
        lanes.push_back({0.1f * static_cast<float>(i), 3.0f, 0.1f * static_cast<float>(i), -3.0f});
    ParallelQuery query;
    query.scene = &DefaultScene();
    query.blocks = Blocks(lanes);
    query.count = static_cast<int32_t>(lanes.size());
    // A queue that already exists is used and left running; only one created here is destroyed
    // again.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Particle query worker", 3);
    JobFence fence;
    // The jobs hold a pointer to the local query, so the fence must be waited for before found is
    // read and before query goes out of scope.
    ScheduleJobForEach(fence, &QueryOnJob, &query, 4, nullptr);
    SyncFence(fence);
    if (ownQueue)
        DestroyJobQueue();
    const Found alone = Collide(lanes);
    // Without this check, five empty results would agree with each other and the test would prove
    // nothing.
    ASSERT_FALSE(alone.collisions.empty());
    for (const std::vector<ParticleCollision2D>& found : query.found)
    {
        ASSERT_EQ(found.size(), alone.collisions.size());
        for (size_t i = 0; i < found.size(); ++i)
        {
            EXPECT_EQ(found[i].particleIndex, alone.collisions[i].particleIndex);
            EXPECT_EQ(found[i].colliderInstanceID, alone.collisions[i].colliderInstanceID);
            // Compared exactly: the same lanes against the same unchanged world must give the same
            // result on whatever thread they run.
            EXPECT_EQ(found[i].position[1], alone.collisions[i].position[1]);
        }
    }
}
} // namespace PhysicsParticles2DTests
