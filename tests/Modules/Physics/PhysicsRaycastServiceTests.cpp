// The raycast service on Bullet: its publication, particles swept against
// colliders (their hits and pushes), particle triggers, rays and the game
// object of a hit, and particle sweeps from several threads at once.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsRaycastService.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Modules/Physics/OwnJobQueue.h"
#include "tests/Modules/Physics/PhysicsObjectsTest.h"

namespace PhysicsRaycastServiceTests
{
// At this step a particle that moves 1.5 units travels at 1.5 / 0.02 = 75 units per second, the
// speed factor the push test expects.
constexpr float kStep = 0.02f;
// One time step per lane, not per group. None is zero, so with these steps the count alone decides
// which lanes are swept.
const float kSteps[4] = {kStep, kStep, kStep, kStep};

struct Particle
{
    Vector3f start;
    Vector3f end;
    float radius = 0.5f;
};

// Up to four particles in one group's lanes, indices 0.. in order; empty lanes stay far away.
ParticleTriggerLaneGroup Group(std::initializer_list<Particle> particles)
{
    // Value initialisation zeroes the y and z the loop below doesn't set, so an unused lane rests
    // at (1000, 0, 0).
    ParticleTriggerLaneGroup group{};
    for (int lane = 0; lane < 4; ++lane)
    {
        group.index[lane] = lane;
        // Start and end get the same value, so an unused lane has no movement and lies far from
        // the colliders of these tests. Sweeping all four lanes then yields hits for the listed
        // particles alone.
        group.startX[lane] = group.endX[lane] = 1000.0f;
        group.radius[lane] = 0.1f;
        // The 7 is a marker. The trigger test reads 0 or 1 as an answer, so a 7 that survives
        // shows that the service left the row alone.
        group.touches[lane] = 7;
    }
    int lane = 0;
    // The list must hold at most four particles: nothing here checks its length, and a fifth would
    // be written past the end of the lane arrays.
    for (const Particle& particle : particles)
    {
        group.startX[lane] = particle.start.x, group.startY[lane] = particle.start.y, group.startZ[lane] = particle.start.z;
        group.endX[lane] = particle.end.x, group.endY[lane] = particle.end.y, group.endZ[lane] = particle.end.z;
        group.radius[lane] = particle.radius;
        ++lane;
    }
    return group;
}

class PhysicsRaycastServiceTest : public PhysicsObjectsTest
{
protected:
    // Builds one object with a collider of type T at `position`. `body` is both the request and
    // the result: null gives a collider without a body, while a pointer gets the new Rigidbody,
    // kinematic or not as asked.
    template <class T = BoxCollider>
    T* AddCollider(const Vector3f& position, Rigidbody** body = nullptr, bool kinematic = false)
    {
        GameObject* gameObject = NewPhysicsObject(position);
        if (body)
        {
            *body = AddBody(gameObject, false);
            (*body)->SetIsKinematic(kinematic);
        }
        T* collider = NewRegisteredObject<T>();
        gameObject->AddComponentInternal(collider);
        // Activation comes last, so the body and the collider are both in place when the object
        // goes live.
        gameObject->Activate();
        return collider;
    }
    static PhysicsRaycast& Service()
    {
        PhysicsRaycast* service = GetPhysicsRaycast();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // don't compile in a function that returns a reference.
        EXPECT_NE(service, nullptr);
        return *service;
    }
    struct Collided
    {
        // Both arrays take their memory from the temp allocator, so a Collided is meant to be read
        // and dropped within the test that made it.
        dynamic_array<ParticleCollisionHit> hits{kMemTempAlloc};
        dynamic_array<ParticleCollisionForce> forces{kMemTempAlloc};
    };
    // Sweeps a single group through the default scene and returns what the service appended.
    // `count` is the number of lanes in use, and `steps` is a reference to an array of exactly
    // four, so a shorter array doesn't compile.
    static Collided Collide(const ParticleLaneGroup& group, const ParticleCollisionParams& params, uint32_t count = 4,
                            const float (&steps)[4] = kSteps)
    {
        Collided result;
        Service().CollideParticles(PhysicsManager::GetDefaultPhysicsSceneHandle(), steps, {&group, 1}, count, params, result.hits, result.forces);
        return result;
    }
    // With a multiplier of 1 the reported force is just the product of the factors a test turns
    // on, such as the volume. Fields not set here keep the defaults of the struct.
    static ParticleCollisionParams Params(int32_t maxShapes = 16)
    {
        ParticleCollisionParams params;
        params.maxCollisionShapes = maxShapes;
        params.forceMultiplier = 1.0f;
        params.collideWithDynamic = 1;
        return params;
    }
};

TEST_F(PhysicsRaycastServiceTest, TheServiceIsPublishedWithThePhysicsClassesAndWithdrawnOnlyWhenItIsTheOnePublished)
{
    // Kept so that the end of the test can show that registering again publishes this very object
    // and not a new one.
    PhysicsRaycast* service = GetPhysicsRaycast();
    ASSERT_NE(dynamic_cast<PhysicsRaycastService*>(service), nullptr);
    UnregisterPhysicsRaycast();
    EXPECT_EQ(GetPhysicsRaycast(), nullptr);
    PhysicsRaycastService other;
    SetPhysicsRaycast(&other);
    // The published object is now `other`, so this call has to compare before it clears. Clearing
    // blindly would withdraw a service that someone else had put in place.
    UnregisterPhysicsRaycast();
    EXPECT_EQ(GetPhysicsRaycast(), &other) << "another module's object stays";
    // This also puts things right for what runs later: `other` lives on this stack frame, and the
    // published pointer would dangle after the test if it still named it.
    RegisterPhysicsRaycast();
    EXPECT_EQ(GetPhysicsRaycast(), service);
}

TEST_F(PhysicsRaycastServiceTest, ParticlesHitTheFirstSolidColliderAlongTheirSegmentOrTheOneTheyStartIn)
{
    // The default box spans -0.5 to 0.5 on each axis, so the face that the cases approach along x
    // lies at -0.5.
    BoxCollider* box = AddCollider(Vector3f::zero);
    // It lies across the path of the last case, which falls from y 8 to y 2. That path ends well
    // above the solid box, whose top is at 0.5, so a hit there could come from the trigger alone.
    BoxCollider* trigger = AddCollider(Vector3f(0.0f, 5.0f, 0.0f));
    trigger->SetIsTrigger(true);
    // `point` and `normal` matter only where `hit` is true. Each expected point is at x -1, a full
    // radius of 0.5 before the face. "Still and apart" starts right there: its sphere of 0.4245
    // reaches -0.5755 and misses the face by 0.0755.
    struct Case
    {
        const char* name;
        Particle particle;
        int32_t maxShapes;
        bool hit;
        Vector3f point;
        Vector3f normal;
    } cases[] = {
        // Radius 0.5: the sphere of 0.4245 meets the face at x -0.5 after 3.5755, the point 0.0755 back.
        {"moving onto the face", {{-5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, 16, true, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
        {"no shapes to collide with", {{-5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, 0, false, {}, {}},
        {"stopping short", {{-5.0f, 0.0f, 0.0f}, {-4.0f, 0.0f, 0.0f}}, 16, false, {}, {}},
        // Inside by 0.2245: out by that and 0.0755 along -x, the normal reversed.
        {"starting inside", {{-0.7f, 0.0f, 0.0f}, {-0.6f, 0.0f, 0.0f}}, 16, true, {-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"still and touching", {{-0.7f, 0.0f, 0.0f}, {-0.7f, 0.0f, 0.0f}}, 16, true, {-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"still and apart", {{-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}, 16, false, {}, {}},
        {"through a trigger", {{0.0f, 8.0f, 0.0f}, {0.0f, 2.0f, 0.0f}}, 16, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ParticleLaneGroup group = Group({c.particle});
        const Collided result = Collide(group, Params(c.maxShapes));
        // ASSERT, because hits[0] is read below and must exist. A miss leaves the loop turn early,
        // before that read.
        ASSERT_EQ(result.hits.size(), c.hit ? 1u : 0u);
        EXPECT_TRUE(result.forces.empty()) << "a static collider takes no push";
        if (!c.hit)
            continue;
        const ParticleCollisionHit& hit = result.hits[0];
        EXPECT_EQ(hit.particleIndex, 0);
        EXPECT_EQ(hit.colliderInstanceID, box->GetInstanceID());
        EXPECT_EQ(hit.bodyInstanceID, box->GetInstanceID()) << "without a body, the collider";
        EXPECT_EQ(hit.start, c.particle.start);
        EXPECT_NEAR(hit.point.x, c.point.x, 2e-3f);
        EXPECT_NEAR(hit.point.y, c.point.y, 2e-3f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f);
    }
}

TEST_F(PhysicsRaycastServiceTest, OnlyBodiesThatAreNotKinematicTakePushesAndOnlyWhileTheWorldPlays)
{
    Rigidbody* dynamicBody = nullptr;
    Rigidbody* kinematicBody = nullptr;
    BoxCollider* dynamicBox = AddCollider(Vector3f(0.0f, 0.0f, 0.0f), &dynamicBody);
    // Ten units along z keep the two boxes apart, so each lane can meet just one of them.
    AddCollider(Vector3f(0.0f, 0.0f, 10.0f), &kinematicBody, true);
    // Along x at 50 m/s onto the dynamic box, and onto the kinematic one.
    const ParticleLaneGroup group = Group({{{-2.0f, 0.0f, 0.0f}, {-1.0f + 0.5f, 0.0f, 0.0f}}, {{-2.0f, 0.0f, 10.0f}, {-0.5f, 0.0f, 10.0f}}});
    ParticleCollisionParams params = Params();
    params.multiplyByVolume = 1;
    // Hits are still expected while the world isn't playing and only the pushes are held back, so
    // the same group is swept in both states.
    SetIsWorldPlaying(false);
    Collided still = Collide(group, params);
    EXPECT_EQ(still.hits.size(), 2u);
    EXPECT_TRUE(still.forces.empty());

    SetIsWorldPlaying(true);
    const Collided playing = Collide(group, params);
    ASSERT_EQ(playing.hits.size(), 2u);
    EXPECT_EQ(playing.hits[0].bodyInstanceID, dynamicBody->GetInstanceID());
    EXPECT_EQ(playing.hits[0].colliderInstanceID, dynamicBox->GetInstanceID());
    ASSERT_EQ(playing.forces.size(), 1u) << "the kinematic body takes none";
    // The volume of a sphere of radius 0.5 is 4/3 * pi * 0.125 = 0.5236, and with the multiplier
    // at 1 that is the whole force, directed along +x.
    const ParticleCollisionForce& force = playing.forces[0];
    EXPECT_EQ(force.bodyInstanceID, dynamicBody->GetInstanceID());
    EXPECT_NEAR(force.force[0], 0.5236f, 1e-4f) << "the multiplier by the volume of a particle of radius 0.5";
    EXPECT_EQ(Vector3f(force.point[0], force.point[1], force.point[2]), playing.hits[0].point);

    // The two factors join the volume: the speed is 75 and the angle factor is 1 for a head-on
    // hit, so the force becomes 0.5236 * 75, about 39.27.
    params.multiplyBySpeed = 1;
    params.multiplyByAngle = 1;
    const Collided faster = Collide(group, params);
    ASSERT_EQ(faster.forces.size(), 1u);
    EXPECT_NEAR(faster.forces[0].force[0], 0.5236f * 75.0f, 1e-2f) << "1.5 in a step of 0.02, head on";

    // A sweep merely reports forces; this call hands them to the bodies. The count of one below
    // also proves that the two playing sweeps before it pushed nothing by themselves.
    Service().ApplyParticleForces(faster.forces);
    EXPECT_EQ(dynamicBody->GetForceCount(), 1);
    EXPECT_NEAR(dynamicBody->GetAccumulatedForce().x, faster.forces[0].force[0], 1e-4f);
}

TEST_F(PhysicsRaycastServiceTest, LanesPastTheCountOrWithoutTimeAreNotSwept)
{
    AddCollider(Vector3f::zero);
    const Particle onto{{-5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // Three identical lanes that would each hit the box, so any difference between their results
    // must come from the time step or the count.
    const ParticleLaneGroup group = Group({onto, onto, onto});
    const float steps[4] = {kStep, 0.0f, kStep, kStep};
    const Collided result = Collide(group, Params(), 2, steps);
    ASSERT_EQ(result.hits.size(), 1u) << "lane 1 has no time step, lane 2 is past the count";
    EXPECT_EQ(result.hits[0].particleIndex, 0);
}

TEST_F(PhysicsRaycastServiceTest, TriggerRowsTellWhichLanesTouchTheListedActiveCollidersAndInactiveOnesLeaveTheRows)
{
    BoxCollider* trigger = AddCollider(Vector3f::zero);
    trigger->SetIsTrigger(true);
    // Lane 0 moves inside the box. Lane 1 ends at x -2.5 with a radius of 0.5, so it reaches -2
    // and stays 1.5 short of the face. Lanes 2 and 3 are unused.
    ParticleTriggerLaneGroup group = Group({{{-0.4f, 0.0f, 0.0f}, {-0.3f, 0.0f, 0.0f}}, {{-3.0f, 0.0f, 0.0f}, {-2.5f, 0.0f, 0.0f}}});
    Collider* colliders[] = {trigger};
    // The collider stays in the list while its object is inactive, so the service itself has to
    // pass over it. The rows must then keep their 7 rather than turn to 0.
    trigger->GetGameObject().Deactivate(0);
    Service().TestParticleTriggers({&group, 1}, colliders, 1);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(group.touches[lane], 7) << lane;

    trigger->GetGameObject().Activate();
    Service().TestParticleTriggers({&group, 1}, colliders, 1);
    EXPECT_EQ(group.touches[0], 1);
    EXPECT_EQ(group.touches[1], 0);
    EXPECT_EQ(group.touches[2], 0) << "every lane of a group that meets a collider is told";
}

TEST_F(PhysicsRaycastServiceTest, RaysAnswerTheirHitsAndAHitOnAChildColliderBelongsToTheBodyAbove)
{
    Rigidbody* body = nullptr;
    AddCollider(Vector3f(0.0f, 0.0f, 20.0f), &body);
    GameObject* child = NewPhysicsObject(Vector3f(0.0f, 0.0f, 5.0f));
    // Destroyed with its parent.
    m_Objects.pop_back();
    // The child was placed at z 5 before it got its parent at z 20. The hit distance expected
    // below relies on it keeping that world position.
    child->GetTransformPtr()->SetParent(body->GetGameObject().GetTransformPtr());
    child->AddComponentInternal(NewRegisteredObject<SphereCollider>());
    child->Activate();
    BoxCollider* alone = AddCollider(Vector3f(0.0f, 0.0f, 10.0f));

    // The ray runs along +z through the child sphere at 5, the lone box at 10 and the parent's box
    // at 20. The nearest surface is the sphere's, at 5 - 0.5 = 4.5.
    const Ray ray(Vector3f::zero, Vector3f(0.0f, 0.0f, 1.0f));
    PhysicsRaycastHit hit;
    ASSERT_TRUE(Service().Raycast(0, ray, -1, 0, hit, 100.0f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_EQ(Service().GetHitGameObject(hit), &body->GetGameObject()) << "the child's collider hangs on the parent's body";
    dynamic_array<PhysicsRaycastHit> all(kMemTempAlloc);
    Service().RaycastAll(0, ray, -1, 0, all, 100.0f);
    ASSERT_EQ(all.size(), 3u);
    bool sawAlone = false;
    // The hits are searched rather than indexed, so the test doesn't depend on the order in which
    // RaycastAll returns them.
    for (const PhysicsRaycastHit& each : all)
        sawAlone |= Service().GetHitGameObject(each) == &alone->GetGameObject();
    EXPECT_TRUE(sawAlone);
    // The game object is found through the collider's instance ID, so a hit whose ID is 0 must
    // answer null even though its other fields are still filled.
    hit.colliderInstanceID = 0;
    EXPECT_EQ(Service().GetHitGameObject(hit), nullptr);
}

// What one job sweeps, and how many hits each of its runs found.
struct SweepJobs
{
    // Shared by all the jobs and only read by them, so it needs no lock.
    ParticleLaneGroup group;
    size_t hits[16] = {};
};

// Runs on several threads at once. The result arrays are local to each run, and each index adds to
// its own slot of `hits`, so the jobs write no common data. Twenty runs with two hits each leave
// 40 in a slot.
void SweepFromJob(void* userData, uint32_t index)
{
    auto* jobs = static_cast<SweepJobs*>(userData);
    for (int i = 0; i < 20; ++i)
    {
        dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
        dynamic_array<ParticleCollisionForce> forces(kMemTempAlloc);
        ParticleCollisionParams params;
        params.maxCollisionShapes = 16;
        GetPhysicsRaycast()->CollideParticles(0, kSteps, {&jobs->group, 1}, 4, params, hits, forces);
        jobs->hits[index] += hits.size();
    }
}

TEST_F(PhysicsRaycastServiceTest, JobWorkersSweepParticlesAtOneWorldAtOnce)
{
    OwnJobQueue workers(4);
    // Boxes stand at x 0, 3, 6 and so on up to 21. All are added before the jobs are scheduled, so
    // the world doesn't change during the sweeps.
    for (int i = 0; i < 8; ++i)
        AddCollider(Vector3f(static_cast<float>(i) * 3.0f, 0.0f, 0.0f));
    SweepJobs jobs;
    // The two particles fall from y 5 to y -1 at x 0 and x 9, onto the first and the fourth box,
    // so every sweep should find two hits.
    jobs.group = Group({{{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, {{9.0f, 5.0f, 0.0f}, {9.0f, -1.0f, 0.0f}}});
    JobFence fence;
    // The 16 indices match the size of SweepJobs::hits. A higher count would need a larger array,
    // since the job uses its index unchecked.
    ScheduleJobForEach(fence, &SweepFromJob, &jobs, 16, nullptr);
    // The jobs hold a pointer to the local `jobs`, so the fence must be waited for before the
    // counts are read and before this frame ends.
    SyncFence(fence);
    for (size_t count : jobs.hits)
        EXPECT_EQ(count, 40u);
}
} // namespace PhysicsRaycastServiceTests
