// The trail module: its stored settings with their limits and the points
// they discard, the trail lifetime of a particle, and the recording of trail
// points in the rings of the particle buffers.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include "Modules/ParticleSystem/Modules/TrailModule.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace TrailModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

// RandomFromSeed mixes a particle's seed with one of these two numbers. The tests recompute the
// module's draws with them, so both must equal the numbers the module passes. Two different
// numbers keep the lifetime draw apart from the ratio draw of the same particle.
constexpr uint32_t kLifetimeRandom = 884714267u;
constexpr uint32_t kRatioRandom = 2327835488u;

// Each case stores a value in one module, passes it through the binary and the tolerant reader,
// and checks the result in a newly built module. Limits are applied before the old and new mode
// are compared: 5 becomes 1, which is a change and discards the points, while -1 becomes 0 and
// discards nothing.
TEST(TrailModule, TheStoredSettingsHoldTheirLimitsAndAChangedModeOrSpaceDiscardsThePoints)
{
    struct Case
    {
        const char* name;
        std::function<void(TrailModule&)> store;
        std::function<bool(const TrailModule&)> read;
        // The expected m_NeedsReset of the reading module, which starts out with default settings.
        bool discards;
    } cases[] = {
        {"mode 5", [](TrailModule& t) { t.mode = 5; }, [](const TrailModule& t) { return t.mode == 1; }, true},
        {"mode -1", [](TrailModule& t) { t.mode = -1; }, [](const TrailModule& t) { return t.mode == 0; }, false},
        {"ribbon count 0", [](TrailModule& t) { t.ribbonCount = 0; }, [](const TrailModule& t) { return t.ribbonCount == 1; }, false},
        {"texture mode 7", [](TrailModule& t) { t.textureMode = 7; }, [](const TrailModule& t) { return t.textureMode == 3; }, false},
        {"ratio 2", [](TrailModule& t) { t.ratio = 2.0f; }, [](const TrailModule& t) { return t.ratio == 1.0f; }, false},
        {"lifetime scalars 2",
         [](TrailModule& t) {
             // Both ends of the random range must come down to 1, not just the upper one.
             t.lifetime.Reset(kMinMaxCurveTwoScalars, 2.0f);
         },
         [](const TrailModule& t) { return t.lifetime.GetScalar() == 1.0f && t.lifetime.GetMinScalar() == 1.0f; }, false},
        {"width min scalar -1",
         [](TrailModule& t) {
             // The width has a lower limit of 0 but lets 2 through, so the upper scalar must
             // survive while the lower one is raised.
             t.widthOverTrail.Reset(kMinMaxCurveTwoScalars, 2.0f);
             t.widthOverTrail.SetMinScalar(-1.0f);
         },
         [](const TrailModule& t) { return t.widthOverTrail.GetScalar() == 2.0f && t.widthOverTrail.GetMinScalar() == 0.0f; }, false},
        {"distance and bias -1",
         [](TrailModule& t) {
             t.m_MinVertexDistance = -1.0f;
             t.shadowBias = -1.0f;
         },
         [](const TrailModule& t) { return t.m_MinVertexDistance == 0.0f && t.shadowBias == 0.0f; }, false},
        {"world space", [](TrailModule& t) { t.worldSpace = true; }, [](const TrailModule& t) { return t.worldSpace; }, true},
        {"flags", [](TrailModule& t) { t.dieWithParticles = false, t.sizeAffectsLifetime = true, t.attachRibbonsToTransform = true; },
         [](const TrailModule& t) { return !t.dieWithParticles && t.sizeAffectsLifetime && t.attachRibbonsToTransform; }, false},
    };
    for (const Case& c : cases)
    {
        TrailModule source(kMemTempAlloc);
        c.store(source);
        // A new module for each read, since a reset flag left from an earlier case would hide a
        // missing or wrong one.
        TrailModule read(kMemTempAlloc);
        ReadBinary(read, WriteBinary(source, "TrailModule"), "TrailModule");
        EXPECT_TRUE(c.read(read)) << c.name;
        EXPECT_EQ(read.m_NeedsReset, c.discards) << c.name;
        TrailModule tolerant(kMemTempAlloc);
        ReadTolerant(source, 1, tolerant, "TrailModule");
        EXPECT_TRUE(c.read(tolerant)) << c.name << ", read tolerantly";
        EXPECT_EQ(tolerant.m_NeedsReset, c.discards) << c.name << ", read tolerantly";
    }
    TrailModule trail(kMemTempAlloc);
    // The clock and the flag are state of the running module, not stored settings. They are moved
    // off their defaults first so that Reset has something to clear.
    trail.trailTime = 3.0f;
    trail.m_NeedsReset = true;
    trail.Reset();
    EXPECT_EQ(trail.trailTime, 0.0f);
    EXPECT_FALSE(trail.m_NeedsReset);
    EXPECT_EQ(trail.m_MinVertexDistance, 0.2f);
    EXPECT_TRUE(trail.dieWithParticles);
}

// Runs the trail module directly on particle buffers, without a whole system update. Start creates
// the particles and their rings, Record moves them and runs one module update, and Count reads how
// many points a ring holds. Particle i starts at x = i, so after n moves of 1 its newest point
// lies at i + n.
class TrailRecordingTest : public ParticleRecordsTest
{
protected:
    TrailModule& Trail() { return modules.trails; }
    void SetUp() override
    {
        ParticleRecordsTest::SetUp();
        Trail().SetEnabled(true);
        // With no minimum distance, a particle that moves records a point at each step, so the
        // counts follow the number of steps.
        Trail().m_MinVertexDistance = 0.0f;
    }
    void Start(size_t count)
    {
        AddParticles(count, 0.0f);
        particles.SetUsesTrails(true);
    }
    // One step of recording with every particle moved by `move` in x first.
    void Record(float step, float move = 0.0f)
    {
        // The move comes before the update, so the recorded point has the new position: a first
        // move of 1 puts the first point of particle 0 at x = 1, not 0.
        for (int32_t i = 0; i < particles.count; ++i)
            particles.position[0][i] += move;
        Trail().Update(settings, state, particles, 0, size_t(particles.count), step);
    }
    uint64_t Count(size_t i) { return particles.trails.Counts()[i]; }
};

TEST_F(TrailRecordingTest, TheTrailLifetimeIsTheCurveTimesSizeOverTheInverseLifetime)
{
    Start(3);
    particles.SetUsesSize();
    for (size_t i = 0; i < 3; ++i)
    {
        particles.invStartLifetime[i] = 0.5f; // 2 s
        particles.size[0][i] = 3.0f;
        particles.startSize[0][i] = 5.0f;
    }
    // Reset sets the upper scalar and SetMinScalar the lower, so a draw r gives f = 0.25 + 0.5 r.
    // For r = 0.5 that is 0.5 of a 2 s life, a trail of 1 s; sizes 3 and 5 stretch it to 3 s and 5
    // s.
    Trail().lifetime.Reset(kMinMaxCurveTwoScalars, 0.75f);
    Trail().lifetime.SetMinScalar(0.25f);
    for (size_t i = 0; i < 3; ++i)
    {
        const float f = 0.25f + RandomFromSeed(particles.randomSeed[i], kLifetimeRandom) * 0.5f;
        EXPECT_FLOAT_EQ(Trail().GetTrailLifetime(particles, i, particles.size), f / 0.5f) << i;
        Trail().sizeAffectsLifetime = true;
        EXPECT_FLOAT_EQ(Trail().GetTrailLifetime(particles, i, particles.size), f * 3.0f / 0.5f) << i;
        // The caller chooses which sizes count, so one particle gives different lifetimes for its
        // current and its start size.
        EXPECT_FLOAT_EQ(Trail().GetTrailLifetime(particles, i, particles.startSize), f * 5.0f / 0.5f) << i;
        Trail().sizeAffectsLifetime = false;
    }
    // With 3D sizes the largest axis counts.
    particles.SetUses3DSize();
    // Only the z size is raised. The x size is still 3, so a lifetime taken from x alone would
    // fail here.
    particles.size[2][1] = 8.0f;
    Trail().sizeAffectsLifetime = true;
    const float f = 0.25f + RandomFromSeed(particles.randomSeed[1], kLifetimeRandom) * 0.5f;
    EXPECT_FLOAT_EQ(Trail().GetTrailLifetime(particles, 1, particles.size), f * 8.0f / 0.5f);
}

TEST_F(TrailRecordingTest, TheRatioPicksTheSameParticlesAndTheDistanceGatesNewPoints)
{
    Start(200);
    Trail().ratio = 0.0f;
    Record(0.1f, 1.0f);
    for (size_t i = 0; i < 200; ++i)
        ASSERT_EQ(Count(i), 0u) << "ratio 0 records nothing";
    Trail().ratio = 0.5f;
    Record(0.1f, 1.0f);
    Record(0.1f, 1.0f);
    size_t recording = 0;
    for (size_t i = 0; i < 200; ++i)
    {
        // The choice depends on the seed alone, so a particle records at both steps or at neither;
        // a count of 1 would mean it was drawn anew.
        const bool picked = RandomFromSeed(particles.randomSeed[i], kRatioRandom) <= 0.5f;
        EXPECT_EQ(Count(i), picked ? 2u : 0u) << i;
        recording += picked;
    }
    // Wide bounds around the expected 100 of 200, which catch a draw that is stuck or strongly
    // skewed.
    EXPECT_GT(recording, 70u);
    EXPECT_LT(recording, 130u);

    // Moves of 0.05 against a distance of 0.2: the birth point alone until
    // the particle is more than 0.2 away from it.
    particles.Resize(0);
    Start(1);
    Trail().ratio = 1.0f;
    Trail().m_MinVertexDistance = 0.2f;
    // Records the birth point at x = 0. Four moves then reach 0.2, which is not enough, and the
    // fifth reaches 0.25 and records.
    Record(0.0f);
    for (int s = 0; s < 4; ++s)
        Record(0.02f, 0.05f);
    EXPECT_EQ(Count(0), 1u) << "0.2 is not beyond 0.2";
    Record(0.02f, 0.05f);
    EXPECT_EQ(Count(0), 2u);
    // Heads gives the slot of the newest point and At reads by slot, whereas Logical counts from
    // the oldest point.
    EXPECT_FLOAT_EQ(particles.trails.At(0, particles.trails.Heads()[0]).x, 0.25f);
}

TEST_F(TrailRecordingTest, APointLivesUntilTheNextIsOlderThanTheTrail)
{
    Start(1);
    // One-second trails: lifetime scalar 1 of a 1 s particle.
    Record(0.0f, 1.0f); // point at time 0
    Record(0.5f, 1.0f); // 0.5
    Record(0.5f, 1.0f); // 1.0
    EXPECT_EQ(Count(0), 3u);
    Record(0.4f, 1.0f); // time 1.4: the second point (0.5) is not older than 1 s yet
    EXPECT_EQ(Count(0), 4u);
    EXPECT_EQ(particles.trails.Logical(0, 0).w, 0.0f);
    // The w of a point is the trail time at which it was recorded. The oldest point is judged by
    // the age of its successor, so the trail still reaches back over its full length: at 1.4 the
    // successor is 0.9 s old and the oldest stays. Here one point goes and one comes, so the count
    // remains 4.
    Record(0.2f, 1.0f); // 1.6: the second point is 1.1 s old, so the first goes
    EXPECT_EQ(Count(0), 4u);
    EXPECT_EQ(particles.trails.Logical(0, 0).w, 0.5f);
    EXPECT_EQ(particles.trails.Logical(0, 3).w, 1.6f);

    // A lone point goes once it is older than the trail.
    Trail().ratio = 0.0f;
    Record(5.0f);
    EXPECT_EQ(Count(0), 0u);
}

TEST_F(TrailRecordingTest, AFullRingDoublesForAllUpToTheLimitThenDropsItsOldest)
{
    Start(2);
    EXPECT_EQ(particles.trails.GetPointsPerParticle(), 4u);
    // All 2,000 steps together last 0.2 s, well within the trail lifetime, so points can be lost
    // here only through the size of the ring.
    Trail().lifetime.Reset(kMinMaxCurveScalar, 1.0f);
    for (int s = 0; s < 5; ++s)
        Record(0.0001f, 1.0f);
    EXPECT_EQ(particles.trails.GetPointsPerParticle(), 8u);
    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ(Count(i), 5u);
        // Growing must unwind the ring so that Logical still runs from oldest to newest. For
        // particle 1 the first point is at 1 + 1 = 2 and the fifth at 6.
        for (uint64_t j = 0; j < 5; ++j)
            EXPECT_FLOAT_EQ(particles.trails.Logical(i, j).x, float(i) + float(j + 1)) << "repacked in order";
    }
    // 2,000 recorded steps keep the newest 1,024.
    for (int s = 5; s < 2000; ++s)
        Record(0.0001f, 1.0f);
    EXPECT_EQ(particles.trails.GetPointsPerParticle(), TrailModule::kMaxPointsPerParticle);
    ASSERT_EQ(Count(0), 1024u);
    // The newest of the 1,024 points is at x = 2000, so the oldest one kept is 1,023 steps behind
    // it, at 977.
    EXPECT_FLOAT_EQ(particles.trails.Logical(0, 0).x, 2000.0f - 1023.0f);
    EXPECT_FLOAT_EQ(particles.trails.At(0, particles.trails.Heads()[0]).x, 2000.0f);
}

TEST_F(TrailRecordingTest, WorldSpacePointsOfALocalSystemGoThroughLocalToWorld)
{
    Start(1);
    state.localToWorld.SetTranslate(Vector3f(10.0f, 20.0f, 30.0f));
    Trail().worldSpace = true;
    // The same trail is recorded under both simulation spaces: the local position 0 becomes 10
    // through the translation, while the world position 1 must not be shifted to 11.
    settings.moveWithTransform = kParticleSimulationLocal;
    Record(0.0f);
    settings.moveWithTransform = kParticleSimulationWorld;
    Record(0.01f, 1.0f);
    const ParticleTrailPoint& first = particles.trails.Logical(0, 0);
    const ParticleTrailPoint& second = particles.trails.Logical(0, 1);
    EXPECT_EQ(first.x, 10.0f);
    EXPECT_EQ(first.z, 30.0f);
    EXPECT_EQ(second.x, 1.0f) << "a world-space system records as it is";

    // A changed space discards every point at the next update.
    Trail().m_NeedsReset = true;
    // Without this the same update could record a new birth point after the discard, and the count
    // would not show that the ring was emptied.
    Trail().ratio = 0.0f;
    Record(0.0f);
    EXPECT_EQ(Count(0), 0u);
    EXPECT_FALSE(Trail().m_NeedsReset);
}

TEST_F(TrailRecordingTest, DisabledOrRibbonTrailsEmptyTheRingsAtTheNextPass)
{
    for (bool ribbons : {false, true})
    {
        particles.Resize(0);
        Start(3);
        Trail().SetEnabled(true);
        Trail().mode = 0;
        Record(0.0f);
        ASSERT_EQ(Count(2), 1u);
        // The first round switches the module off in mode 0; the second leaves it on and changes
        // the mode to 1.
        Trail().SetEnabled(ribbons);
        Trail().mode = ribbons ? 1 : 0;
        ParticleStepContext context = Context();
        // Runs the whole pass instead of Record, because the rings must be emptied even when the
        // module is off.
        RunParticlePostSimulationPass(context, 0, 3, 0.1f);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(Count(i), 0u) << (ribbons ? "ribbons" : "disabled");
    }
}

TEST_F(TrailRecordingTest, AParticleOutlivedByItsTrailStopsAndGoesWithItsLastPoint)
{
    Trail().dieWithParticles = false;
    Trail().lifetime.Reset(kMinMaxCurveScalar, 0.5f); // half a second of the 1 s life
    Start(1);
    particles.velocity[0][0] = 1.0f;
    // Each step of 0.1 s adds 10 percent of the 1 s life, so three steps take the age from 80 to
    // about 110, past the end of the life while the half-second trail still has points.
    particles.agePercent[0] = 80.0f;
    Record(0.0f);
    ParticleStepContext context = Context();
    for (int s = 0; s < 3; ++s)
        UpdateParticleModules(context, 0, 1, nullptr, 0.1f);
    ASSERT_EQ(particles.count, 1);
    EXPECT_GT(particles.agePercent[0], 100.0f);
    const uint64_t points = Count(0);
    // The velocity is still 1, so a particle that had not stopped would move on by 0.1 in the next
    // step.
    const float x = particles.position[0][0];
    UpdateParticleModules(context, 0, 1, nullptr, 0.1f);
    ASSERT_EQ(particles.count, 1) << "its points have not expired";
    EXPECT_EQ(particles.position[0][0], x) << "it stopped";
    // Not an equality, because old points may expire during the step.
    EXPECT_LE(Count(0), points) << "and records nothing";
    // Ten steps cover 1 s, twice the trail lifetime. The loop ends on removal, so the update is
    // not run on an empty range.
    for (int s = 0; s < 10 && particles.count > 0; ++s)
        UpdateParticleModules(context, 0, size_t(particles.count), nullptr, 0.1f);
    EXPECT_EQ(particles.count, 0) << "removed once its last point expired";
}
} // namespace TrailModuleTests
