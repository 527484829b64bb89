// The collision module: its stored settings and their limits in every
// transfer kind with the older layouts, the planes found before the job, the
// plane test and the one response with its random draws, sub-emitters and
// events, the world queries against recording physics (their lanes, budgets,
// windows and the voxel cache), and particles resting on real 3D and 2D
// colliders.
#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/ParticleEmitterTransform.h"
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSubEmitters.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/ParticleCollisionVoxelCache.h"
#include "tests/Modules/ParticleSystem/Modules/ParticlePhysicsFakes.h"
#include "tests/Modules/ParticleSystem/ParticleOldLayouts.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"

namespace CollisionModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;
using namespace ParticlePhysicsFakes;

// The bits of 100.0f are 0x42C80000, so this is the very next float above 100. An age of exactly
// 100 percent is a different value, which is why the tests compare with equality.
const float kDeadAge = std::bit_cast<float>(0x42C80001u);
// The update takes a step length for each of four lanes; here they all move by the same 0.1 s.
const float kSteps[4] = {0.1f, 0.1f, 0.1f, 0.1f};

// A recorded collision sub-emission: the child and the normalized age it got.
struct RecordedEmission
{
    ParticleSystem* system;
    float normEnd;
};
// A global, because the sink is a plain function pointer and can carry no state. TearDown clears
// it so that no test sees the emissions of another.
std::vector<RecordedEmission> gEmissions;
void RecordEmission(ParticleSystem& system, const ParticleSystemUpdateData*, const ParticleSubEmissionRequest& request, const ParticleSystemTimeSource&)
{
    gEmissions.push_back(RecordedEmission{&system, request.normEnd});
}

struct Particle
{
    Vector3f position;
    Vector3f velocity;
    // In percent of the lifetime, so 10 is a tenth of the way through.
    float age = 10.0f;
    float size = 1.0f; // radius 0.5 at radius scale 1
};

class CollisionModuleTest : public ParticleWorldTest
{
protected:
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        system = NewSystem();
        // World simulation makes particle positions equal to world positions. Tests about local
        // space switch this back themselves.
        system->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
        collision().SetEnabled(true);
        SetParticleSubEmissionSink(&RecordEmission);
    }
    void TearDown() override
    {
        // The sink goes first, so nothing can be recorded after the list is cleared and while the
        // base class takes the systems down.
        SetParticleSubEmissionSink(nullptr);
        gEmissions.clear();
        ParticleWorldTest::TearDown();
    }
    CollisionModule& collision() { return system->GetModules().collision; }
    ParticleSystemParticles& particles() { return system->GetParticles(); }

    void Place(const std::vector<Particle>& list)
    {
        ParticleSystemParticles& p = particles();
        // Replaces the whole particle list. Each field the collision tests rely on is written,
        // since Resize alone gives no promise about what the new entries hold.
        p.Resize(list.size());
        size_t i = 0;
        for (const Particle& particle : list)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                p.position[axis][i] = particle.position[axis];
                p.velocity[axis][i] = particle.velocity[axis];
                // No per-step motion, so the path of a step is the velocity times the step length
                // and nothing else.
                p.animatedVelocity[axis][i] = 0.0f;
            }
            p.startSize[0][i] = particle.size;
            p.agePercent[i] = particle.age;
            // The inverse of a two-second lifetime.
            p.invStartLifetime[i] = 0.5f;
            p.randomSeed[i] = uint32_t(i + 1);
            ++i;
        }
    }
    // A plane transform at the position, turned by the rotation, as plane `slot`.
    Transform* Plane(int slot, const Vector3f& position, const Quaternionf& rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f))
    {
        Transform* transform = NewActiveObject()->GetTransformPtr();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        // The module keeps a plane by its instance ID. It has no effect until Step runs
        // PrepareWorldQuery, which looks the transform up.
        collision().m_Planes[slot].instanceID = transform->GetInstanceID();
        return transform;
    }
    // One update's preparation and one step over every particle.
    void Step(const float (&steps)[4] = kSteps)
    {
        // One call stands for a whole update, in the order the module needs: gather the
        // sub-emitters, resolve planes and cache, then collide. No movement happens here: the
        // placed position is the end of the step, and the start is found backwards from the
        // velocity. With y = 0.2, velocity -3 and 0.1 s the start is 0.5.
        ParticleSystemUpdateData data(*system, system->GetReadOnlyState(), system->GetState(), 0, steps[0]);
        if (system->GetModules().sub.GetEnabled())
            system->GetModules().sub.GatherSubEmitters(data);
        // Must come before Update, which reads the planes from this data and cannot look up
        // transforms by itself.
        collision().PrepareWorldQuery(*system, data);
        ParticleStepContext context{system->GetReadOnlyState(), system->GetState(), system->GetModules(), particles()};
        // The context points at a local, so it must not outlive this call.
        context.update = &data;
        context.time = &clock;
        collision().Update(context, 0, size_t(particles().count), steps);
    }
    Vector3f Position(size_t i) { return Vector3f(particles().position[0][i], particles().position[1][i], particles().position[2][i]); }
    Vector3f Velocity(size_t i) { return Vector3f(particles().velocity[0][i], particles().velocity[1][i], particles().velocity[2][i]); }

    ParticleSystem* system = nullptr;
};

TEST_F(CollisionModuleTest, EveryKindHoldsTheStoredSettingsToTheirLimitsAndTheWriterStoresThemAsTheyWere)
{
    struct Case
    {
        const char* name;
        void (*set)(CollisionModule&);
        bool (*held)(const CollisionModule&);
    };
    const Case cases[] = {
        {"quality 7", [](CollisionModule& m) { m.quality = 7; }, [](const CollisionModule& m) { return m.quality == 2; }},
        {"quality -3", [](CollisionModule& m) { m.quality = -3; }, [](const CollisionModule& m) { return m.quality == 0; }},
        {"type 5", [](CollisionModule& m) { m.type = 5; }, [](const CollisionModule& m) { return m.type == 1; }},
        {"radius scale 0", [](CollisionModule& m) { m.radiusScale = 0.0f; }, [](const CollisionModule& m) { return m.radiusScale == 0.0001f; }},
        {"bounce 3", [](CollisionModule& m) { m.m_Bounce.SetScalar(3.0f); }, [](const CollisionModule& m) { return m.m_Bounce.GetScalar() == 2.0f; }},
        {"dampen -1", [](CollisionModule& m) { m.m_Dampen.SetScalar(-1.0f); }, [](const CollisionModule& m) { return m.m_Dampen.GetScalar() == 0.0f; }},
        {"voxel size -2, kill speeds negative",
         [](CollisionModule& m) {
             m.voxelSize = -2.0f;
             m.minKillSpeed = m.maxKillSpeed = -1.0f;
         },
         [](const CollisionModule& m) { return m.voxelSize == 0.0001f && m.minKillSpeed == 0.0f && m.maxKillSpeed == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CollisionModule written(kMemTempAlloc);
        c.set(written);
        // Kept apart from the written module, because writing holds the values to their limits in
        // the object itself. This one still has the wild values when the tolerant reader gets
        // them.
        CollisionModule raw(kMemTempAlloc);
        c.set(raw);
        const dynamic_array<uint8_t> bytes = WriteBinary(written, "CollisionModule");
        EXPECT_TRUE(c.held(written)) << "held after writing";
        CollisionModule binary(kMemTempAlloc), tolerant(kMemTempAlloc), remapped(kMemTempAlloc);
        ReadBinary(binary, bytes, "CollisionModule");
        // The tolerant reader meets the values as a writer elsewhere left them.
        ReadTolerant(raw, 3, tolerant, "CollisionModule");
        // The remap pass goes over an object in place and has no source to read from, so the bad
        // value is put straight into the object it visits.
        c.set(remapped);
        PPtrRemapTransfer remap;
        remap.TransferRoot(remapped, "CollisionModule");
        EXPECT_TRUE(c.held(binary));
        EXPECT_TRUE(c.held(tolerant));
        EXPECT_TRUE(c.held(remapped));
        // A second module given the same value must produce the same bytes, so nothing in the
        // stream depends on the instance.
        CollisionModule rewritten(kMemTempAlloc);
        c.set(rewritten);
        const dynamic_array<uint8_t> again = WriteBinary(rewritten, "CollisionModule");
        EXPECT_TRUE(again.size() == bytes.size() && std::equal(again.begin(), again.end(), bytes.begin()));
    }

    // The force multipliers go to the stream as size, speed, angle.
    CollisionModule flags(kMemTempAlloc);
    // Size alone is on at first, then the angle is added. Bytes 16, 17 and 18 read 1, 0, 0, and
    // then byte 18 turns to 1, which leaves the middle byte to the speed.
    flags.multiplyColliderForceByParticleSize = true;
    flags.multiplyColliderForceByParticleSpeed = false;
    flags.multiplyColliderForceByCollisionAngle = false;
    const dynamic_array<uint8_t> bytes = WriteBinary(flags, "CollisionModule");
    const size_t first = 4 + 4 + 4 + 4; // enabled and padding, type, mode, force
    EXPECT_EQ(bytes[first], 1);
    EXPECT_EQ(bytes[first + 1], 0);
    EXPECT_EQ(bytes[first + 2], 0);
    flags.multiplyColliderForceByCollisionAngle = true;
    EXPECT_EQ(WriteBinary(flags, "CollisionModule")[first + 2], 1);
}

TEST_F(CollisionModuleTest, OlderLayoutsGiveTheirFactorsAsScalarsAndThreeDimensionalWorldsAHundredthOfTheSize)
{
    OldCollisionLayout first;
    CollisionModule read(kMemTempAlloc);
    // The target starts in the two-scalar mode on purpose: an old file holds a bare number, which
    // must replace the scalar and not the mode.
    read.m_Bounce.Reset(kMinMaxCurveTwoScalars, 0.5f);
    ReadTolerant(first, 1, read, "CollisionModule");
    EXPECT_EQ(read.m_Dampen.GetScalar(), 0.25f);
    EXPECT_EQ(read.m_Bounce.GetScalar(), 1.5f);
    EXPECT_EQ(read.m_Bounce.GetState(), kMinMaxCurveTwoScalars) << "the curve keeps its mode";
    EXPECT_EQ(read.m_EnergyLossOnCollision.GetScalar(), 0.75f);
    EXPECT_EQ(read.radiusScale, 0.01f) << "version 1 is older than 2 too";
    first.bounce = 9.0f;
    ReadTolerant(first, 1, read, "CollisionModule");
    EXPECT_EQ(read.m_Bounce.GetScalar(), 2.0f) << "held to the curve's range";

    struct Case
    {
        int16_t version;
        int32_t type, mode;
        float radiusScale;
    };
    // The radius scale is overridden when all three hold: a version below 3, type 1 and mode 0. It
    // becomes a fixed 0.01, not a hundredth of the stored 0.7. Each of the other rows breaks one
    // condition and keeps 0.7.
    const Case cases[] = {{2, 1, 0, 0.01f}, {2, 1, 1, 0.7f}, {2, 0, 0, 0.7f}, {3, 1, 0, 0.7f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " type " << c.type << " mode " << c.mode);
        CollisionModule stored(kMemTempAlloc), loaded(kMemTempAlloc);
        stored.type = c.type;
        stored.collisionMode = c.mode;
        stored.radiusScale = 0.7f;
        ReadTolerant(stored, c.version, loaded, "CollisionModule");
        EXPECT_EQ(loaded.radiusScale, c.radiusScale);
    }
}

TEST_F(CollisionModuleTest, ResetRestoresTheSettingsButLeavesThePlanesTheCacheAndTheGenerator)
{
    CollisionModule& module = collision();
    module.type = kParticleCollisionWorld;
    // Quality 1 with the world type makes PrepareWorldQuery create the voxel cache, which quality
    // 0 does without.
    module.quality = 1;
    Plane(2, Vector3f::zero);
    ParticleSystemUpdateData data(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.1f);
    module.PrepareWorldQuery(*system, data);
    ASSERT_NE(module.GetCollisionCache(), nullptr);
    ParticleSystemReadOnlyState settings(kMemTempAlloc);
    settings.randomSeed = 99u;
    module.ResetSeed(settings);
    // A copy taken before the reset. The whole state is compared afterwards, so even a single
    // extra draw would be noticed.
    const RandomLanes random = module.GetRandom();
    const int32_t plane = module.m_Planes[2].instanceID;
    module.m_Bounce.SetScalar(0.3f);
    // Reset also switches the module off and returns the type to 0, so a caller that wants
    // collisions must set up both again.
    module.Reset();
    EXPECT_FALSE(module.GetEnabled());
    EXPECT_EQ(module.type, 0);
    EXPECT_EQ(module.quality, 0);
    EXPECT_EQ(module.m_Bounce.GetScalar(), 1.0f);
    EXPECT_EQ(module.maxKillSpeed, 10000.0f);
    EXPECT_EQ(module.collidesWith.m_Bits, 0xFFFFFFFFu);
    EXPECT_TRUE(module.multiplyColliderForceByCollisionAngle && module.collidesWithDynamic);
    EXPECT_EQ(module.m_Planes[2].instanceID, plane);
    EXPECT_NE(module.GetCollisionCache(), nullptr);
    EXPECT_EQ(std::memcmp(&module.GetRandom(), &random, sizeof(random)), 0);
}

TEST_F(CollisionModuleTest, PlanesResolveBeforeTheJobIntoTheEmittersSpace)
{
    // A local system whose emitter sits at (0, 5, 0).
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationLocal;
    system->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    // The particle code reads the emitter's place from the system state. Without this refresh
    // after moving the transform, the planes would be turned into the old space.
    UpdateParticleEmitterTransform(*system);
    Plane(0, Vector3f::zero);
    // An ID with no object is skipped and leaves no gap: the plane in slot 3 lands at index 1 of
    // the result.
    collision().m_Planes[1].instanceID = 424242; // resolves to nothing
    Transform* turned = Plane(3, Vector3f(0.0f, 0.0f, 2.0f), Quaternionf(0.70710678f, 0.0f, 0.0f, 0.70710678f));
    ParticleSystemUpdateData data(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.1f);
    collision().PrepareWorldQuery(*system, data);
    ASSERT_EQ(data.collisionPlaneCount, 2u);
    const CollisionPlane& floor = data.collisionPlanes[0];
    EXPECT_NEAR(floor.normal.y, 1.0f, 1e-6f);
    // The distance is the d in dot(normal, p) + d = 0. Locally the floor is y = -5, so d is 5. The
    // wall at z = 2 has d = -2, and the emitter's height does not enter since the wall's normal
    // has no y part.
    EXPECT_NEAR(floor.distance, 5.0f, 1e-5f) << "the world's origin is 5 below the emitter";
    const CollisionPlane& wall = data.collisionPlanes[1];
    EXPECT_NEAR(wall.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(wall.normal.y, 0.0f, 1e-6f);
    EXPECT_NEAR(wall.normal.z, 1.0f, 1e-6f) << "turned +90 degrees about x";
    EXPECT_NEAR(wall.distance, -2.0f, 1e-5f);
    EXPECT_EQ(wall.transformInstanceID, turned->GetInstanceID());
}

// The rule behind the table: a particle is turned if it moves into the plane during the step,
// wherever it starts. From behind, at y = -1 and going down, it is mirrored through the touching
// height of 0.5, so 0.5 + 1.5 = 2.
TEST_F(CollisionModuleTest, ThePlaneTestAndTheResponseFollowTheMotionIntoThePlaneAndTheFactors)
{
    struct Case
    {
        const char* name;
        Particle particle;
        void (*set)(CollisionModule&);
        // When false, the expected position and velocity are not read and the particle must stay
        // exactly as placed.
        bool hits;
        Vector3f position, velocity; // after the step
        float stepTime = 0.1f;
    };
    auto none = [](CollisionModule&) {};
    // Most rows end at y = 0.2 with speed -3, so they start at 0.5, just touching with radius 0.5.
    // The bounce then adds 0.1 s of the new velocity: 0.5 + 0.3 = 0.8, with bounce 2 it is 0.5 +
    // 0.6 = 1.1, and with dampen 0.5 it is 0.5 + 0.15 = 0.65. In that row x goes back to -0.2 and
    // forward by 0.1, to -0.1.
    const Case cases[] = {
        {"a step below 1e-6", {{0.0f, 0.2f, 0.0f}, {0.0f, -1.0f, 0.0f}}, none, false, {}, {}, 1e-7f},
        {"behind the plane moving deeper", {{0.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, none, true, {0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"behind the plane moving out", {{0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, none, false, {}, {}},
        {"born on the plane moving up", {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, none, false, {}, {}},
        {"parallel", {{0.0f, 0.2f, 0.0f}, {1.0f, 0.0f, 0.0f}}, none, false, {}, {}},
        {"an approach of 1e-30", {{0.0f, 0.2f, 0.0f}, {0.0f, -1e-30f, 0.0f}}, none, false, {}, {}},
        {"defaults: the normal part negated", {{0.0f, 0.2f, 0.0f}, {2.0f, -3.0f, 0.0f}}, none, true, {0.0f, 0.8f, 0.0f}, {2.0f, 3.0f, 0.0f}},
        {"bounce 0: the tangential part only", {{0.0f, 0.2f, 0.0f}, {2.0f, -3.0f, 0.0f}}, [](CollisionModule& m) { m.m_Bounce.SetScalar(0.0f); },
         true, {0.0f, 0.5f, 0.0f}, {2.0f, 0.0f, 0.0f}},
        {"bounce 2: twice the reflected normal part", {{0.0f, 0.2f, 0.0f}, {2.0f, -3.0f, 0.0f}},
         [](CollisionModule& m) { m.m_Bounce.SetScalar(2.0f); }, true, {0.0f, 1.1f, 0.0f}, {2.0f, 6.0f, 0.0f}},
        {"dampen 0.5 halves both", {{0.0f, 0.2f, 0.0f}, {2.0f, -3.0f, 0.0f}}, [](CollisionModule& m) { m.m_Dampen.SetScalar(0.5f); }, true,
         {-0.1f, 0.65f, 0.0f}, {1.0f, 1.5f, 0.0f}},
        {"a speed equal to the kill speeds lives", {{0.0f, 0.2f, 0.0f}, {0.0f, -3.0f, 0.0f}},
         [](CollisionModule& m) { m.minKillSpeed = m.maxKillSpeed = 3.0f; }, true, {0.0f, 0.8f, 0.0f}, {0.0f, 3.0f, 0.0f}},
    };
    // Placed once for the whole table, because the Reset in the loop leaves the planes alone.
    Plane(0, Vector3f::zero);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        collision().Reset();
        // Needed in each round, as Reset turned the module off.
        collision().SetEnabled(true);
        c.set(collision());
        Place({c.particle});
        const float steps[4] = {c.stepTime, c.stepTime, c.stepTime, c.stepTime};
        Step(steps);
        const Vector3f position = Position(0), velocity = Velocity(0);
        // A tiny approach speed is a divisor when the time of contact is worked out. Without its
        // lower bound, the 1e-30 row could run to infinity or NaN.
        EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
        EXPECT_EQ(particles().agePercent[0], 10.0f) << "not killed, no lifetime lost";
        if (!c.hits)
        {
            EXPECT_EQ(position, c.particle.position);
            EXPECT_EQ(velocity, c.particle.velocity);
            continue;
        }
        EXPECT_TRUE(CompareApproximately(position, c.position, 1e-5f)) << position.x << " " << position.y << " " << position.z;
        EXPECT_TRUE(CompareApproximately(velocity, c.velocity, 1e-5f)) << velocity.x << " " << velocity.y << " " << velocity.z;
    }
}

TEST_F(CollisionModuleTest, OnlyTheFirstPlaneTouchedIsHit)
{
    Plane(0, Vector3f::zero);                                                            // the floor, normal +y
    Plane(1, Vector3f::zero, Quaternionf(0.0f, 0.0f, -0.70710678f, 0.70710678f));       // a wall, normal +x
    // The particle is equally deep in both planes and moves into both. The floor in the lower slot
    // turns it, and the wall gets no second go within the same step, so x stays at -1.
    Place({{{0.1f, 0.1f, 0.0f}, {-1.0f, -1.0f, 0.0f}}});
    Step();
    EXPECT_TRUE(CompareApproximately(Velocity(0), Vector3f(-1.0f, 1.0f, 0.0f), 1e-5f)) << "off the floor, through the wall";
}

TEST_F(CollisionModuleTest, LostLifetimeKillsStillFireTheSubEmittersAtAgeOneWhileTheDeadOnlyBounce)
{
    ParticleSystem* child = NewSystem();
    // The child listens for collisions, and the burst below gives it something to emit. The
    // emissions themselves end in the recording sink.
    system->GetModules().sub.AddSubEmitter(*child, kSubEmitterCollision);
    system->GetModules().sub.SetEnabled(true);
    ParticleSystemEmissionData& emission = child->GetModules().emission.GetEmissionData();
    emission.burstCount = 1;
    emission.bursts[0].countCurve.Reset(kMinMaxCurveScalar, 3.0f);
    // Each hit costs a whole lifetime: the particle at 50 percent goes to 150 and is then set to
    // the dead marker.
    collision().m_EnergyLossOnCollision.SetScalar(1.0f);
    // Chosen to lie between the speeds of the particles: 1 passes and 0.5 is killed. The third
    // particle was just born, so it would be the youngest to die.
    collision().minKillSpeed = 0.75f;
    collision().collisionMessages = true;
    Plane(0, Vector3f::zero);
    // Halfway through its life; already dead; just born but slower than the least speed.
    Place({{{0.0f, 0.2f, 0.0f}, {0.0f, -1.0f, 0.0f}, 50.0f}, {{1.0f, 0.2f, 0.0f}, {0.0f, -1.0f, 0.0f}, 150.0f},
           {{2.0f, 0.2f, 0.0f}, {0.0f, -0.5f, 0.0f}, 0.0f}});
    Step();
    EXPECT_EQ(std::bit_cast<uint32_t>(particles().agePercent[0]), 0x42C80001u) << "150 percent becomes the dead marker";
    EXPECT_EQ(particles().agePercent[1], kDeadAge);
    EXPECT_EQ(particles().agePercent[2], kDeadAge) << "below the least speed";
    EXPECT_GT(particles().velocity[1][1], 0.0f) << "the dead one is still turned";
    // Two particles die in this step and each fires once. The emissions carry age 1 and not 0.5,
    // which shows that the loss of lifetime is applied before the sub-emitter is asked.
    ASSERT_EQ(gEmissions.size(), 2u) << "not for the one already dead";
    for (const RecordedEmission& emission : gEmissions)
    {
        EXPECT_EQ(emission.system, child);
        EXPECT_EQ(emission.normEnd, 1.0f);
    }
    ASSERT_EQ(particles().collisionEvents.size(), 2u) << "events for the two that were alive";
}

TEST_F(CollisionModuleTest, EveryFourHitsDrawTheGeneratorThreeTimes)
{
    ParticleSystemReadOnlyState settings(kMemTempAlloc);
    settings.randomSeed = 5u;
    collision().ResetSeed(settings);
    Plane(0, Vector3f::zero);
    // Hits are handled in groups of four, and each group takes three draws of four lanes. Four
    // hits cost 3 draws and five cost 2 * 3 = 6, as a part group draws like a full one.
    for (const size_t hits : {size_t(4), size_t(5)})
    {
        SCOPED_TRACE(hits);
        std::vector<Particle> list(hits + 2, Particle{{0.0f, 0.2f, 0.0f}, {0.0f, -1.0f, 0.0f}});
        // Moving away from the plane, these two are in the list but not among the hits, so they
        // must not raise the number of draws.
        list[hits].velocity = list[hits + 1].velocity = Vector3f(0.0f, 1.0f, 0.0f); // two that miss
        Place(list);
        // The generator is copied before the step and moved on by hand. Equal states afterwards
        // prove the number of draws and not merely similar results, which keeps seeded effects
        // repeatable.
        RandomLanes expected = collision().GetRandom();
        uint32_t words[4];
        for (size_t draw = 0; draw < 3 * ((hits + 3) / 4); ++draw)
            StepRandomLanes(expected, words);
        Step();
        EXPECT_EQ(std::memcmp(&collision().GetRandom(), &expected, sizeof(expected)), 0);
    }
}

TEST_F(CollisionModuleTest, EventsCarryThePreBounceVelocityInWorldSpaceSortedByTheirObjectAndGoWithTheMessages)
{
    // A local system turned a quarter about z and moved to (10, 0, 0).
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationLocal;
    Transform& emitter = *system->GetGameObject().GetTransformPtr();
    emitter.SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    emitter.SetRotation(Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    // Brings the new position and turn into the system state before the planes are resolved.
    UpdateParticleEmitterTransform(*system);
    collision().collisionMessages = true;
    // World planes y = 0 (normal +y) and x = 10 (normal -x); locally the emitter's -x and -y.
    Transform* floor = Plane(0, Vector3f(10.0f, 0.0f, 0.0f));
    // The same turn as the emitter's, which takes the plane's up direction to world -x.
    Transform* wall = Plane(1, Vector3f(10.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    // Locally the floor is x = 0 and the wall y = 0: one particle meets each.
    Place({{{0.2f, 3.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}, {{3.0f, 0.2f, 0.0f}, {0.0f, -1.0f, 0.0f}}});
    Step();
    // A reference to the particles' own list, so the check at the end of the test sees what the
    // later step did to it.
    dynamic_array<ParticleCollisionEvent>& events = particles().collisionEvents;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_LE(events[0].key, events[1].key) << "ascending by object";
    for (const ParticleCollisionEvent& event : events)
    {
        // For a plane the event's key is the instance ID of its transform. The two IDs may come in
        // either order, so each event is told apart by its key and not by its index.
        const bool onFloor = event.key == floor->GetInstanceID();
        EXPECT_TRUE(onFloor || event.key == wall->GetInstanceID());
        SCOPED_TRACE(onFloor ? "floor" : "wall");
        // World space: the particle came down onto the floor, or sideways into the wall, at speed 1.
        const Vector3f velocity(event.velocity[0], event.velocity[1], event.velocity[2]);
        const Vector3f normal(event.normal[0], event.normal[1], event.normal[2]);
        // Along the normal, -1 means moving into the surface. After the bounce it would be +1, so
        // the sign shows which velocity was stored.
        EXPECT_NEAR(Dot(velocity, normal), -1.0f, 1e-5f) << "the velocity before the bounce";
        EXPECT_NEAR(onFloor ? event.normal[1] : -event.normal[0], 1.0f, 1e-5f);
        // The event gives the particle's centre at contact, one radius of 0.5 from the surface: y
        // = 0.5 over the floor and x = 10 - 0.5 = 9.5 before the wall.
        EXPECT_NEAR(onFloor ? event.intersection[1] : event.intersection[0], onFloor ? 0.5f : 9.5f, 1e-4f);
    }
    collision().collisionMessages = false;
    // This particle hits the floor as before, so an empty list comes from the switch and not from
    // a miss.
    Place({{{0.2f, 3.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}});
    Step();
    EXPECT_TRUE(events.empty()) << "messages off empties the list";
    EXPECT_FALSE(particles().usesCollisionEvents);
}
// World collisions against the recording physics.
class CollisionWorldTest : public CollisionModuleTest
{
protected:
    void SetUp() override
    {
        CollisionModuleTest::SetUp();
        // Installed after the base set-up and, in TearDown, removed before the base tears down, so
        // the fakes never outlive the world they were put into.
        fakes = std::make_unique<InstalledPhysicsFakes>();
        collision().type = kParticleCollisionWorld;
    }
    void TearDown() override
    {
        fakes.reset();
        CollisionModuleTest::TearDown();
    }
    // count particles at (i, 2, 0) falling at 10 units a second, size 0.4.
    void Falling(size_t count)
    {
        // At 10 units a second a step of 0.1 s covers one unit, so a particle at y = 2 began its
        // step at 3. One unit between neighbours keeps each in a voxel of its own.
        std::vector<Particle> list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(Particle{{float(i), 2.0f, 0.0f}, {0.0f, -10.0f, 0.0f}, 10.0f, 0.4f});
        Place(list);
    }
    std::unique_ptr<InstalledPhysicsFakes> fakes;
};

TEST_F(CollisionWorldTest, TheQueryLanesRunFromAStepBackToTheParticleOrFourVoxelsAheadWithTheCache)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t quality;
        // Without the cache the ray covers just the step, from 3 to 2. With it the ray runs two
        // units from the start, to 1, so that a surface is known before the particle reaches it.
        float endY; // of a falling particle from y = 3
        uint8_t dynamic;
    };
    const Case cases[] = {{"3D, quality 0", 0, 0, 2.0f, 1}, {"3D, quality 1", 0, 1, 1.0f, 0}, {"2D, quality 2", 1, 2, 1.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        collision().collisionMode = c.mode;
        collision().quality = c.quality;
        collision().collidesWith.m_Bits = 0x30u;
        collision().maxCollisionShapes = 9;
        collision().colliderForce = 0.5f;
        fakes->raycast.queries.clear();
        fakes->physics2D.queries.clear();
        Falling(6);
        // With no velocity the ray has no direction to be lengthened along, so its start and end
        // must both stay at the particle.
        particles().velocity[1][5] = 0.0f; // at rest
        system->GetState().rayBudget = 100;
        // The step of the case before moved the window on; without this the second case would not
        // begin at particle 0.
        system->GetState().nextCollisionQuery = 0;
        Step();
        const std::vector<RecordedQuery>& queries = c.mode == 0 ? fakes->raycast.queries : fakes->physics2D.queries;
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_TRUE((c.mode == 0 ? fakes->physics2D.queries : fakes->raycast.queries).empty()) << "only the mode's physics";
        const RecordedQuery& query = queries[0];
        EXPECT_EQ(query.sceneHandle, c.mode == 0 ? 7 : 3) << "the scene of the system's game object";
        EXPECT_EQ(query.count, 6u);
        EXPECT_EQ(query.params.layerMask, 0x30);
        EXPECT_EQ(query.params.maxCollisionShapes, 9);
        EXPECT_EQ(query.params.forceMultiplier, 0.5f);
        EXPECT_EQ(c.mode == 0 ? query.params.collideWithDynamic : uint8_t(query.dynamic2D), c.dynamic) << "dynamic colliders at quality 0 only";
        ASSERT_EQ(query.groups.size(), 2u);
        // Six particles fill two groups of four. Lanes 6 and 7 carry index 6, the particle count,
        // which marks them as unused, but their ray is that of particle 4 so that they hold valid
        // numbers.
        for (int32_t i = 0; i < 8; ++i)
        {
            const ParticleLaneGroup& group = query.groups[size_t(i / 4)];
            const int lane = i % 4;
            const int32_t particle = i < 6 ? i : 4; // the spare lanes copy lane 0
            EXPECT_EQ(group.index[lane], std::min(i, 6)) << i;
            const bool atRest = particle == 5;
            EXPECT_EQ(LaneStart(group, lane), Vector3f(float(particle), atRest ? 2.0f : 3.0f, 0.0f)) << i;
            const Vector3f end(float(particle), atRest ? 2.0f : c.endY, 0.0f);
            EXPECT_TRUE(CompareApproximately(LaneEnd(group, lane), end, 1e-5f)) << i;
            EXPECT_EQ(group.radius[lane], 0.2f) << i;
        }
    }
}

// Six particles emitted at quality 0, no cache: the world is asked once for
// each group of four, every lane with its own particle's part of the step.
TEST_F(CollisionWorldTest, NewParticlesQueryTheWorldOnceAGroupOfFourWithTheirOwnPartSteps)
{
    system->GetModules().shape.SetEnabled(false);
    system->GetModules().initial.startSpeed.Reset(kMinMaxCurveScalar, 1.0f);
    // The parts of a step expected below follow 0.1 * 0.125 * (0.5 + k). The first particle gets
    // 0.00625 s and the sixth 0.06875 s, so no two are alike.
    system->GetState().emissionState.timing = EmissionTiming{0.5f, 0.125f, 0.0f};
    ParticleSystemUpdateData data(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.1f);
    // Prepared by hand, because the fixture's Step would update particles that exist, while here
    // the collisions must run from within the emission.
    collision().PrepareWorldQuery(*system, data);
    ParticleStepContext context{system->GetReadOnlyState(), system->GetState(), system->GetModules(), particles()};
    context.update = &data;
    context.time = &clock;
    EmitParticles(context, 6, 6, 0.1f, 0.1f, 0.0f);
    ASSERT_EQ(particles().count, 6);
    const std::vector<RecordedQuery>& queries = fakes->raycast.queries;
    ASSERT_EQ(queries.size(), 2u);
    for (size_t q = 0; q < 2; ++q)
    {
        SCOPED_TRACE(q);
        EXPECT_EQ(queries[q].Queried(), q == 0 ? (std::vector<int32_t>{0, 1, 2, 3}) : (std::vector<int32_t>{4, 5}));
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t k = q * 4 + size_t(lane);
            // The two spare lanes of the second group must have a step of 0, so nothing moves or
            // collides in them.
            const float part = k < 6 ? 0.1f * 0.125f * (0.5f + float(k)) : 0.0f;
            EXPECT_NEAR(queries[q].steps[lane], part, 1e-7f) << lane;
        }
    }
}

TEST_F(CollisionWorldTest, LocalSystemsSendWorldRaysAndBounceOffHitsBroughtIntoTheirSpace)
{
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationLocal;
    Transform& emitter = *system->GetGameObject().GetTransformPtr();
    emitter.SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    emitter.SetRotation(Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f)); // local +x is world +y
    UpdateParticleEmitterTransform(*system);
    // The answer is given in world space, as a real physics world would. The normal has length 2,
    // so a bounce without normalizing would come out with the wrong speed.
    fakes->raycast.answer = [](int32_t, const Vector3f&, const Vector3f&, ParticleCollisionHit& hit) {
        hit.point = Vector3f(0.0f, 0.15f, 0.0f);
        hit.normal = Vector3f(0.0f, 2.0f, 0.0f); // normalized on the way in
        hit.colliderInstanceID = hit.bodyInstanceID = 5;
        return true;
    };
    // The emitter's turn and offset put local (-4.8, 0, 0) at world (0, 0.2, 0), falling. The step
    // began at local -4.7, which is world 0.3. The hit at 0.15 is local -4.85, and -4.8 mirrored
    // through it is -4.9.
    Place({{{-4.8f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}});
    Step();
    ASSERT_EQ(fakes->raycast.queries.size(), 1u);
    const ParticleLaneGroup& group = fakes->raycast.queries[0].groups[0];
    EXPECT_TRUE(CompareApproximately(LaneStart(group, 0), Vector3f(0.0f, 0.3f, 0.0f), 1e-5f)) << "in world space";
    EXPECT_TRUE(CompareApproximately(LaneEnd(group, 0), Vector3f(0.0f, 0.2f, 0.0f), 1e-5f));
    // The surface is x = -4.85 locally: mirrored through it and turned back.
    EXPECT_TRUE(CompareApproximately(Position(0), Vector3f(-4.9f, 0.0f, 0.0f), 1e-5f));
    EXPECT_TRUE(CompareApproximately(Velocity(0), Vector3f(1.0f, 0.0f, 0.0f), 1e-5f));
}

TEST_F(CollisionWorldTest, TheBudgetedWindowWalksRoundTheParticlesAcrossUpdatesAndSteps)
{
    collision().quality = 1;
    ParticleSystemState& state = system->GetState();
    // A grant of 8 for 20 particles, one step an update.
    Falling(20);
    const std::vector<std::vector<int32_t>> windows = {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}, {16, 17, 18, 19}, {0, 1, 2, 3, 4, 5, 6, 7}};
    // The window moves on by what was granted and not by what was used. The third update takes 16
    // to 19, spends 4 of its 8 and leaves 24, which is past the 20 particles, so the fourth starts
    // again at 0.
    const uint64_t next[] = {8, 16, 24, 8};
    const uint64_t left[] = {0, 0, 4, 0};
    for (size_t update = 0; update < windows.size(); ++update)
    {
        SCOPED_TRACE(update);
        // Just the budget is renewed for each update. The position of the window stays in the
        // state, which is how all the particles get their turn.
        state.rayBudget = 8;
        fakes->raycast.queries.clear();
        Step();
        ASSERT_EQ(fakes->raycast.queries.size(), 1u);
        EXPECT_EQ(fakes->raycast.queries[0].Queried(), windows[update]);
        EXPECT_EQ(state.nextCollisionQuery, next[update]);
        EXPECT_EQ(state.rayBudget, left[update]);
    }
    // A budget of 12 from particle 16 of 19: [16, 19) leaves roundUp4(9) = 12,
    // the next step starts again at 0 and spends it, a third queries nothing.
    Falling(19);
    state.rayBudget = 12;
    state.nextCollisionQuery = 16;
    const std::vector<std::vector<int32_t>> steps = {{16, 17, 18}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    // Set once and then spent over three steps, unlike the updates above. The first step goes from
    // 16 to 28 and keeps 12 after rounding, the second uses those 12, and the third finds nothing
    // left and keeps its window at 12.
    const uint64_t budgets[] = {12, 0, 0};
    const uint64_t nexts[] = {28, 12, 12};
    for (size_t step = 0; step < 3; ++step)
    {
        SCOPED_TRACE(step);
        fakes->raycast.queries.clear();
        Step();
        if (step < 2)
        {
            ASSERT_EQ(fakes->raycast.queries.size(), 1u);
            EXPECT_EQ(fakes->raycast.queries[0].Queried(), steps[step]);
        }
        else
        {
            EXPECT_TRUE(fakes->raycast.queries.empty()) << "cached surfaces only";
        }
        EXPECT_EQ(state.rayBudget, budgets[step]);
        EXPECT_EQ(state.nextCollisionQuery, nexts[step]);
    }
}

TEST_F(CollisionWorldTest, ACachedSurfaceAheadStopsAParticleOnlyInTheStepThatCrossesIt)
{
    collision().quality = 1;
    collision().collisionMessages = true;
    // The surface y = 0.05 under the particle's ray.
    fakes->raycast.answer = [](int32_t, const Vector3f& start, const Vector3f&, ParticleCollisionHit& hit) {
        hit.start = start;
        // The answer includes the ray's start and direction, since the cache keeps the surface for
        // later steps in which no ray is sent.
        hit.direction = Vector3f(0.0f, -1.0f, 0.0f);
        hit.point = Vector3f(start.x, 0.05f, start.z);
        hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
        hit.colliderInstanceID = hit.bodyInstanceID = 8;
        return true;
    };
    Place({{{0.25f, 1.0f, 0.25f}, {0.0f, -1.0f, 0.0f}, 10.0f, 0.02f}});
    // Enough for one group of four, which covers the single particle. The ray runs from 1.1 down
    // to -0.9 and so finds the surface at 0.05 well before the particle arrives.
    system->GetState().rayBudget = 4;
    Step();
    ASSERT_EQ(fakes->raycast.queries.size(), 1u);
    ASSERT_NE(collision().GetCollisionCache(), nullptr);
    EXPECT_EQ(collision().GetCollisionCache()->Size(), 1u);
    EXPECT_EQ(Velocity(0).y, -1.0f) << "the surface lies two units ahead of the step";
    for (int k = 1; k <= 10; ++k)
    {
        SCOPED_TRACE(k);
        // Moved by hand, as the collision step does not advance particles. For k = 9 the step ends
        // at 0.1, still above the surface; for k = 10 it runs from 0.1 to 0 and crosses 0.05, and
        // 0 mirrored through 0.05 is 0.1.
        particles().position[1][0] = 1.0f - 0.1f * float(k); // the particle moved on
        // No budget means no query, so each bounce from here on can come from the cache alone.
        system->GetState().rayBudget = 0;
        Step();
        const bool crosses = k == 10; // from 0.1 to 0
        EXPECT_EQ(Velocity(0).y, crosses ? 1.0f : -1.0f);
        EXPECT_EQ(particles().collisionEvents.size(), crosses ? 1u : 0u);
        if (crosses)
        {
            EXPECT_NEAR(Position(0).y, 0.1f, 1e-6f) << "mirrored through the crossing";
        }
    }
    EXPECT_EQ(fakes->raycast.queries.size(), 1u) << "no further query";

    // A particle resting on the surface starts its step on it, or by
    // rounding a hair behind it: it stays; one that started behind it by
    // more than its radius (0.01) passed it long ago.
    struct Case
    {
        float behind;
        bool stays;
    };
    for (const Case c : {Case{1e-6f, true}, Case{0.02f, false}})
    {
        SCOPED_TRACE(c.behind);
        // At -0.1 units a second a step covers 0.01. Taking that off again makes the step start
        // exactly `behind` below the surface: by 1e-6, within the radius, or by 0.02, beyond it.
        particles().position[1][0] = 0.05f - c.behind - 0.01f;
        particles().velocity[1][0] = -0.1f;
        system->GetState().rayBudget = 0;
        Step();
        EXPECT_EQ(Velocity(0).y, c.stays ? 0.1f : -0.1f);
        if (c.stays)
        {
            // The start is 0.05 - behind, and the 0.01 of motion now goes up from there. Lifting
            // the particle onto the surface first would add a little height in each step.
            EXPECT_NEAR(Position(0).y, 0.06f - c.behind, 1e-6f) << "the step's motion mirrored from where it started";
        }
    }
}

TEST_F(CollisionWorldTest, TheCacheIsEmptiedWhenItsCellsChangeMeaningAndBeforeItWouldPassItsBound)
{
    collision().quality = 1;
    fakes->raycast.answer = [](int32_t index, const Vector3f& start, const Vector3f&, ParticleCollisionHit& hit) {
        hit.start = start;
        hit.direction = Vector3f(0.0f, -1.0f, 0.0f);
        // So far below that no particle reaches it. The surfaces fill the cache without turning
        // anything, and the particles stay where they were placed.
        hit.point = Vector3f(start.x, -100.0f, start.z);
        hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
        hit.colliderInstanceID = hit.bodyInstanceID = index + 1;
        return true;
    };
    Falling(3);
    system->GetState().rayBudget = 8;
    Step();
    ASSERT_EQ(collision().GetCollisionCache()->Size(), 3u);
    struct Change
    {
        const char* name;
        void (*apply)(CollisionModule&);
    };
    const Change changes[] = {{"voxel size", [](CollisionModule& m) { m.voxelSize = 0.25f; }}, {"quality", [](CollisionModule& m) { m.quality = 2; }}};
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        change.apply(collision());
        // With no answers nothing can be put back in the same step. A size of 0 then shows that
        // the old entries were dropped, and not replaced.
        fakes->raycast.answer = nullptr;
        system->GetState().rayBudget = 8;
        Step();
        EXPECT_EQ(collision().GetCollisionCache()->Size(), 0u);
        // Fills the cache again, so the next change also has three entries to throw away.
        fakes->raycast.answer = [](int32_t, const Vector3f& start, const Vector3f&, ParticleCollisionHit& hit) {
            hit.start = start;
            hit.point = start;
            hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
            return true;
        };
        system->GetState().rayBudget = 8;
        Step();
        EXPECT_EQ(collision().GetCollisionCache()->Size(), 3u);
    }

    // One query of 65,537 particles in cells of their own: the last insert
    // finds the cache full and starts it again.
    const size_t many = CollisionModule::kMaximumCacheEntries + 1;
    std::vector<Particle> list(many);
    // A grid of 512 columns with a spacing of one unit, so that no two particles share a cell and
    // each hit needs an entry of its own.
    for (size_t i = 0; i < many; ++i)
        list[i] = Particle{{float(i % 512), 2.0f, float(i / 512)}, {0.0f, -10.0f, 0.0f}, 10.0f, 0.4f};
    Place(list);
    // The budget counts whole groups of four: 65,537 rounds up to 65,540, which is three more.
    // With the window at 0 all the particles then fit into one query.
    system->GetState().rayBudget = many + 3;
    system->GetState().nextCollisionQuery = 0;
    Step();
    // The cache is cleared as a whole when full, so the entry that did not fit is the one that
    // remains.
    EXPECT_EQ(collision().GetCollisionCache()->Size(), 1u);
}

// Particles falling onto the top of a real box at y = 0.
class CollisionPhysicsTest : public ParticleWorldTest
{
protected:
    void RegisterTestClasses() override { RegisterTestColliders2D(); }
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        // A fixed 0.02 s makes 60 frames last 1.2 s. The highest particle has 1.45 units to fall
        // to the floor at 0, which takes about 0.55 s at a gravity of 9.81.
        clock.deltaTime = clock.unscaledDeltaTime = 0.02f;
    }
    ParticleSystem& Falling(int32_t mode, int32_t quality)
    {
        ParticleSystem& system = *NewSystem();
        system.GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
        system.GetModules().initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
        // With emission and shape off, the twelve particles added below are the whole population,
        // which ExpectResting counts on.
        system.GetModules().emission.SetEnabled(false);
        system.GetModules().shape.SetEnabled(false);
        CollisionModule& collision = system.GetModules().collision;
        collision.SetEnabled(true);
        collision.type = kParticleCollisionWorld;
        collision.collisionMode = mode;
        collision.quality = quality;
        // No bounce, so that a particle settles at its first contact and does not hop through the
        // frames in which it is checked.
        collision.m_Bounce.SetScalar(0.0f);
        system.Play(true);
        for (int32_t i = 0; i < 12; ++i)
        {
            ParticleScriptRecord record{};
            // Spread over x from -1.8 to 1.5 and over heights from 1.0 to 1.55, so they land in
            // different frames and not all in one query.
            record.position = Vector3f(float(i) * 0.3f - 1.8f, 1.0f + 0.05f * float(i), 0.0f);
            record.startSize = Vector3f(0.2f, 0.2f, 0.2f);
            // Far longer than the 1.2 s of a run, so a particle that is gone was killed and did
            // not die of age.
            record.startLifetime = record.remainingLifetime = 100.0f;
            record.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
            record.meshIndex = -1;
            system.EmitParticle(record);
        }
        return system;
    }
    void Frames(int32_t count)
    {
        for (int32_t frame = 0; frame < count; ++frame)
        {
            Manager().BeginUpdateAll();
            EndFrame();
        }
    }
    // Every particle on the surface y = top (radius 0.1), moving no more.
    static void ExpectResting(ParticleSystem& system, float top)
    {
        // Rest is judged by height: a centre at top + 0.1 touches the surface, and the bounds
        // leave 0.1 on either side. The assert on the count returns from this helper alone, so the
        // clean-up at the end of the calling test still runs.
        const ParticleSystemParticles& p = system.GetParticles();
        ASSERT_EQ(p.count, 12);
        for (int32_t i = 0; i < p.count; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_GT(p.position[1][i], top);
            EXPECT_LT(p.position[1][i], top + 0.2f);
        }
    }
};

size_t gForcesHandedOver = 0;
void CountForces(const ParticleCollisionForce*, size_t count)
{
    gForcesHandedOver += count;
}

TEST_F(CollisionPhysicsTest, ParticlesComeToRestOnABoxColliderInThreeDimensionsAtQualityZeroAndOne)
{
    SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    // Remembered and put back at the end, because this flag is global and other tests share it.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    Manager().SetForceHandOff3D(&CountForces);
    // The counter is global and may hold the sum of an earlier run.
    gForcesHandedOver = 0;
    // A static floor under the particles at z = 0 and one on a free body under those at z = 20.
    for (const bool onBody : {false, true})
    {
        GameObject* floor = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        floor->AddComponentInternal(transform);
        // The box is one unit high around -0.5, which puts its top at y = 0. The two floors are 10
        // deep and 20 apart, so neither system can land on the other's.
        transform->SetPosition(Vector3f(0.0f, -0.5f, onBody ? 20.0f : 0.0f));
        transform->SetLocalScale(Vector3f(10.0f, 1.0f, 10.0f));
        floor->AddComponentInternal(NewRegisteredObject<BoxCollider>());
        if (onBody)
        {
            Rigidbody* body = NewRegisteredObject<Rigidbody>();
            // The body is free to move, so with gravity on the floor itself would fall away from
            // under the particles.
            body->SetUseGravity(false);
            floor->AddComponentInternal(body);
        }
        // Activated after its components are attached, so collider and body take part together
        // from the start.
        floor->Activate();
    }
    ParticleSystem& high = Falling(kParticleCollision3D, 0);
    ParticleSystemParticles& p = high.GetParticles();
    // Moved over the floor with the body before the first frame runs, while the system at quality
    // 1 stays over the static one.
    for (int32_t i = 0; i < p.count; ++i)
        p.position[2][i] = 20.0f;
    ParticleSystem& medium = Falling(kParticleCollision3D, 1);
    Frames(60);
    {
        SCOPED_TRACE("quality 0, on the free body");
        ExpectResting(high, 0.0f);
    }
    {
        SCOPED_TRACE("quality 1");
        ExpectResting(medium, 0.0f);
    }
    EXPECT_EQ(gForcesHandedOver, 0u) << "no force without a collider force";
    // Set after the particles came to rest. Gravity keeps pressing them into the floor, so the
    // next two frames already have contacts that can push.
    high.GetModules().collision.colliderForce = 1.0f;
    Frames(2);
    EXPECT_GT(gForcesHandedOver, 0u) << "pushes on the free body";
    // The hand-off, the playing flag and the manager all reach beyond this test, so each is put
    // back before it ends.
    Manager().SetForceHandOff3D(nullptr);
    SetIsWorldPlaying(wasPlaying);
    SetManagerAtIndex(kManagerPhysicsManager, nullptr);
}

TEST_F(CollisionPhysicsTest, ParticlesComeToRestOnABoxColliderInTwoDimensionsAtQualityZeroAndOne)
{
    CreatePhysicsManager2D();
    GetPhysicsManager2DPtr()->RegisterSystems();
    TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
    // One unit high around the origin, which is why the particles are expected to rest over 0.5
    // here and not over 0.
    box->size = Vector2f(100.0f, 1.0f);
    OnNewActiveObject(box);
    ParticleSystem& high = Falling(kParticleCollision2D, 0);
    ParticleSystem& medium = Falling(kParticleCollision2D, 1);
    Frames(60);
    ExpectResting(high, 0.5f);
    ExpectResting(medium, 0.5f);
    DestroyPhysicsManager2D();
}
TEST_F(CollisionPhysicsTest, SystemsWithSubEmittersQueryOneWorldOfEachKindFromTheirJobsAtOnce)
{
    SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    CreatePhysicsManager2D();
    GetPhysicsManager2DPtr()->RegisterSystems();
    GameObject* floor = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    floor->AddComponentInternal(transform);
    transform->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
    transform->SetLocalScale(Vector3f(10.0f, 1.0f, 10.0f));
    floor->AddComponentInternal(NewRegisteredObject<BoxCollider>());
    TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
    box->size = Vector2f(10.0f, 1.0f);
    // One object carries both the 3D and the 2D collider, so systems of either kind fall onto the
    // same floor while their queries go to separate physics worlds.
    floor->AddComponentInternal(box);
    floor->Activate();
    // A queue that exists already is used and left alone. It is destroyed at the end only if this
    // test made it.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Particle worker", 3);
    // The fixture's scheduler is taken out for this run and put back before the queue is
    // destroyed.
    Manager().SetScheduler(nullptr);
    std::vector<ParticleSystem*> children;
    for (int32_t s = 0; s < 8; ++s)
    {
        // The eight systems cover each pairing of physics kind and quality twice: s = 0 is 3D at
        // quality 0, 1 is 2D at 0, 2 is 3D at 1, 3 is 2D at 1, and then it repeats.
        ParticleSystem& parent = Falling(s % 2 == 0 ? kParticleCollision3D : kParticleCollision2D, s % 4 < 2 ? 0 : 1);
        parent.GetModules().collision.collisionMessages = true;
        ParticleSystemParticles& p = parent.GetParticles();
        // At 10 units a second a frame covers 0.2. The lowest particle has 0.9 to go and lands in
        // the fifth frame, within the eight that are run.
        for (int32_t i = 0; i < p.count; ++i)
            p.velocity[1][i] = -10.0f; // on the floor within a few frames
        SubModule& sub = parent.GetModules().sub;
        sub.SetEnabled(true);
        for (const int32_t type : {int32_t(kSubEmitterBirth), int32_t(kSubEmitterCollision)})
        {
            ParticleSystem* child = NewSystem();
            child->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
            child->GetModules().shape.SetEnabled(false);
            ParticleSystemEmissionData& emission = child->GetModules().emission.GetEmissionData();
            // Both kinds of child get a rate and a burst. The rate gives 50 * 0.02 = 1 particle a
            // frame over a parent's life, and the burst gives a collision something to emit at
            // once.
            emission.rateOverTime.Reset(kMinMaxCurveScalar, 50.0f);
            emission.burstCount = 1;
            emission.bursts[0].countCurve.Reset(kMinMaxCurveScalar, 2.0f);
            sub.AddSubEmitter(*child, type);
            children.push_back(child);
        }
    }
    Frames(8);
    // The children were added in pairs, birth before collision, so an even index is a birth child
    // and k / 2 is its parent. Only their presence is checked, as the exact number depends on when
    // the parents land.
    for (size_t k = 0; k < children.size(); ++k)
        EXPECT_GT(children[k]->GetParticleCount(), 0) << (k % 2 == 0 ? "birth" : "collision") << " child " << k / 2;
    Manager().SetScheduler(&scheduler);
    if (ownQueue)
        DestroyJobQueue();
    DestroyPhysicsManager2D();
    SetManagerAtIndex(kManagerPhysicsManager, nullptr);
}
} // namespace CollisionModuleTests
