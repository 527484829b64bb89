// The particle buffers: a new buffer, the trail rings, collision events, the
// per-particle random value and the shared release with the renderer.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleBuffersTests
{
using namespace ParticleSystemTestSupport;

// Pins the starting state that later code builds on: the creator holds the single reference, and
// the optional channels named here start off until a setter turns them on.
TEST(ParticleBuffers, ANewBufferHasOneReferenceAndNoOptionalChannel)
{
    ParticleSystemParticles particles(kMemTempAlloc);
    EXPECT_EQ(particles.refCount.load(), 1);
    EXPECT_EQ(particles.numEmitAccumulators, 0);
    // Collected into one array so a single loop can check them; a channel flag added to the class
    // is covered here after it is added to this list.
    const bool flags[] = {particles.usesAxisOfRotation, particles.usesRotationalSpeed, particles.usesSize, particles.uses3DRotation,
                          particles.uses3DSize, particles.usesEmitterVelocity, particles.usesAccumulatedNoise, particles.usesCurrentNoise,
                          particles.usesSpeedModifier, particles.usesLights, particles.usesTrails, particles.usesCustomData[0],
                          particles.usesCustomData[1], particles.usesCollisionEvents, particles.usesInsideBits, particles.usesRibbonSplitId,
                          particles.usesMeshIndex};
    for (const bool flag : flags)
        EXPECT_FALSE(flag);
    EXPECT_TRUE(particles.position[0].empty());
    // The label given to the constructor has to reach the inner arrays, or their memory would be
    // charged to a different allocator.
    EXPECT_EQ(particles.position[0].get_memory_label(), kMemTempAlloc);
}

// Points of particle i are (i, j) with j counting the points it was given.
void FillTrail(ParticleTrails& trails, uint64_t particle, uint64_t points)
{
    // k is the modulus for both head and start, so it is read after the caller's Resize and stays
    // fixed for the whole fill.
    const uint64_t k = trails.GetPointsPerParticle();
    for (uint64_t j = 0; j < points; ++j)
    {
        // The head is the slot of the newest point, so it advances before the write. An empty
        // ring's head at k - 1 wraps to 0, which puts the first point in slot 0.
        const uint64_t head = (trails.Heads()[particle] + 1) % k;
        trails.At(particle, head) = ParticleTrailPoint{float(particle), float(j), 0.0f, 0.0f};
        trails.Heads()[particle] = head;
        // The count grows until the ring is full; from then on each write replaces the oldest
        // point and the start moves on by one. With k = 4 and six points, points 4 and 5 land in
        // slots 0 and 1, leaving start 2, head 1 and count 4.
        if (trails.Counts()[particle] < k)
            ++trails.Counts()[particle];
        else
            trails.Starts()[particle] = (trails.Starts()[particle] + 1) % k;
    }
}

// Compares a ring from oldest to newest through Logical, so callers list values in age order
// whatever slot the ring starts at.
void ExpectTrail(const ParticleTrails& trails, uint64_t particle, std::vector<float> expected)
{
    // A wrong count leaves this helper at once, before the loop could ask for points the ring
    // doesn't hold. The cast is needed to call Counts() on a const reference; the value is just
    // read.
    ASSERT_EQ(const_cast<ParticleTrails&>(trails).Counts()[particle], expected.size());
    for (uint64_t j = 0; j < expected.size(); ++j)
    {
        // x carries the particle's index, so a point taken from a neighbour's ring fails here even
        // when its y happens to match.
        EXPECT_EQ(trails.Logical(particle, j).x, float(particle));
        EXPECT_EQ(trails.Logical(particle, j).y, expected[j]) << "point " << j;
    }
}

TEST(ParticleBuffers, ATrailResizeKeepsEachHistoryInOrder)
{
    ParticleTrails trails(kMemTempAlloc);
    trails.Resize(3, 4);
    FillTrail(trails, 0, 3);
    FillTrail(trails, 1, 6); // wrapped: holds 2..5
    FillTrail(trails, 2, 0);
    // A larger k changes the modulus, so slots can't be kept as they are. Ring 1 lies in memory as
    // 4, 5, 2, 3 with start 2 and has to be unrolled to 2, 3, 4, 5.
    trails.Resize(3, 8);
    EXPECT_EQ(trails.GetPointsPerParticle(), 8u);
    ExpectTrail(trails, 0, {0, 1, 2});
    ExpectTrail(trails, 1, {2, 3, 4, 5});
    ExpectTrail(trails, 2, {});
    for (uint64_t i = 0; i < 3; ++i)
        EXPECT_EQ(trails.Starts()[i], 0u);
    // Four points unrolled from slot 0 put the newest in slot 3, which is count - 1.
    EXPECT_EQ(trails.Heads()[1], 3u);
    // The next write goes to (7 + 1) % 8 = 0, the same slot as the ring's start.
    EXPECT_EQ(trails.Heads()[2], 7u) << "an empty ring's head sits before its first slot";

    const ParticleTrailPoint* before = &trails.At(0, 0);
    // A point count of -1 keeps the current k of 8. The address is compared because equal values
    // alone would not reveal a reallocation.
    trails.Resize(3, -1);
    EXPECT_EQ(&trails.At(0, 0), before) << "same capacity and k: nothing changes";
    EXPECT_EQ(trails.GetPointsPerParticle(), 8u);
    ExpectTrail(trails, 1, {2, 3, 4, 5});
}

TEST(ParticleBuffers, CopyingAWrappedTrailKeepsItsLogicalOrder)
{
    ParticleTrails trails(kMemTempAlloc);
    trails.Resize(2, 4);
    FillTrail(trails, 0, 7); // holds 3..6 from slot 3
    // The destination comes first: particle 0's ring goes to particle 1. Start 3 and head 2 are
    // copied unchanged, which is enough because both rings share the same k.
    trails.CopyParticle(1, 0);
    EXPECT_EQ(trails.Starts()[1], trails.Starts()[0]);
    EXPECT_EQ(trails.Heads()[1], trails.Heads()[0]);
    for (uint64_t j = 0; j < 4; ++j)
        EXPECT_EQ(trails.Logical(1, j).y, float(3 + j));
}

TEST(ParticleBuffers, CollisionEventsSortByKeyAndGoWhenTurnedOff)
{
    ParticleSystemParticles particles(kMemTempAlloc);
    particles.SetUsesCollisionEvents(true);
    // The keys are out of order and include a negative one, so a sort that compared them as
    // unsigned would put -2 last and fail.
    for (const int32_t key : {5, -2, 9, 0})
    {
        ParticleCollisionEvent event{};
        event.key = key;
        particles.collisionEvents.push_back(event);
    }
    particles.SortCollisionEvents();
    const int32_t sorted[] = {-2, 0, 5, 9};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(particles.collisionEvents[i].key, sorted[i]);
    // Setting the flag to the value it already has must not clear the list, or events gathered so
    // far would be lost.
    particles.SetUsesCollisionEvents(true);
    EXPECT_EQ(particles.collisionEvents.size(), 4u) << "the same value changes nothing";
    particles.SetUsesCollisionEvents(false);
    EXPECT_TRUE(particles.collisionEvents.empty());
}

TEST(ParticleBuffers, RandomFromSeedIsTheGeneratorsFirstOutputsForTheSeedPlusTheUse)
{
    // Seed 0: w = 1900727103 = 0x714ACB3F, t = 0, so r = (w ^ (w >> 19)) & 0x7FFFFF
    // = (0x714ACB3F ^ 0xE29) & 0x7FFFFF = 0x4AC516 = 4900118.
    EXPECT_EQ(RandomFromSeed(0), 4900118.0f * 1.1920930e-7f);
    EXPECT_FLOAT_EQ(RandomFromSeed(0, 0), 0.58413965f);
    EXPECT_FLOAT_EQ(RandomFromSeed(1), 0.999684691f);
    // Seed and use are simply added, so different pairs with the same sum draw the same number: 2
    // + 3 and 5 + 0.
    EXPECT_EQ(RandomFromSeed(2, 3), RandomFromSeed(5));
    EXPECT_EQ(RandomFromSeed(0xFFFFFFF0u, 0x15u), RandomFromSeed(5)) << "seed + K wraps";
    // Seed 7597963 draws r = 0x7FFFFF, the largest value.
    EXPECT_EQ(RandomFromSeed(7597963), 1.0f);

    // The first three outputs of seed 5 are 0x546DA7, 0x3751F9 and 0x4D4F66 in their low 23 bits.
    const Vector3f axes = RandomVectorFromSeed(0xFFFFFFF0u, 0x15u);
    EXPECT_EQ(axes.x, RandomFromSeed(5));
    EXPECT_EQ(axes.y, ParticleRandomToFloat(0x3751F9u));
    EXPECT_EQ(axes.z, ParticleRandomToFloat(0x4D4F66u));
}

class ParticleBufferSharingTest : public ParticleWorldTest
{
};

TEST_F(ParticleBufferSharingTest, TheRenderersLastReleaseFreesBuffersAndModulesOnce)
{
    ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
    ParticleSystemParticles* particles = &system->GetParticles();
    // The buffers carry a pointer to the system's module block, which lets the last release free
    // both without the system.
    EXPECT_EQ(particles->moduleBlock, &system->GetModules());
    // Raises the count to 2, so destroying the system below brings it to 1 and the buffers stay
    // readable.
    particles->AddRef(); // a geometry job reads them
    DestroySingleObject(system);
    EXPECT_EQ(particles->refCount.load(), 1);
    EXPECT_FALSE(particles->moduleBlock->collision.GetEnabled()) << "the module block outlives the system";
    // Read after the system is gone, so the difference below measures what the final release alone
    // gives back.
    const uint64_t held = GetMemoryManager()->GetTotalAllocatedMemory();
    ReleaseParticleBuffers(particles);
    // A lower bound, since arrays owned by the two blocks can give back more than the blocks' own
    // sizes.
    EXPECT_GE(held - GetMemoryManager()->GetTotalAllocatedMemory(), sizeof(ParticleSystemParticles) + sizeof(ParticleSystemModules));
    ReleaseParticleBuffers(nullptr);
}
} // namespace ParticleBuffersTests
