// The start values of newborn particles: what the direct, queued and script
// births draw and in which order, what the same seed replays, the batches'
// ages and dead groups, the turning sense, the inherited values, the newborn
// channels and the lifetime floors.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemProcedural.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace InitialModuleStartValuesTests
{
using namespace ParticleSystemTestSupport;

// Serves as the emitter for births whose place and direction don't matter, so the tests below see
// only the values that the module itself chooses.
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// The argument order differs from the aggregate's: count comes first here but fifth in the struct,
// after a leading 0, the age and the two spacing values. With the default spacedCount of 0 the
// spacing has no effect, and each particle gets the batch's age.
ParticleEmissionBatch Batch(uint32_t count, float age, float spacingStart = 0.0f, float spacing = 0.0f, uint64_t spacedCount = 0)
{
    return ParticleEmissionBatch{0.0f, age, spacingStart, spacing, count, spacedCount};
}

class StartValuesTest : public ParticleRecordsTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the generator is seeded, and only then is the
        // reference copied. Copying before ResetSeed would leave the reference on another
        // sequence, and the draw counts would all fail.
        ParticleRecordsTest::SetUp();
        settings.randomSeed = 77u;
        initial().ResetSeed(settings);
        m_Reference = initial().random;
    }
    InitialModule& initial() { return modules.initial; }
    // The generator's lanes equal the reference stepped `draws` more times.
    void ExpectDraws(int draws, const char* what)
    {
        // The words themselves are thrown away; only the state that the steps leave behind
        // matters. Comparing whole states catches a missing draw as well as one too many.
        uint32_t words[4];
        for (int i = 0; i < draws; ++i)
            StepRandomLanes(m_Reference, words);
        EXPECT_EQ(std::memcmp(&m_Reference, &initial().random, sizeof(RandomLanes)), 0) << what;
        // Taking over the real state after the comparison keeps one wrong count from failing the
        // later checks in the same test.
        m_Reference = initial().random;
    }
    void Fresh(size_t n)
    {
        // Going through zero first drops the particles of an earlier step, so the n that follow
        // are new ones. Optional arrays that were switched on stay on, which the 3D size checks
        // after Fresh(0) rely on.
        particles.Resize(0);
        particles.Resize(n);
    }
    std::vector<ParticleScriptRecord> Script(const ParticleEmitParams& params, size_t n, const Matrix4x4f& emitter)
    {
        // Each record begins as a copy of the params' particle. StartScriptParticles then fills in
        // the properties whose "set" flag is off, so a flagged property keeps the value given
        // here.
        std::vector<ParticleScriptRecord> records(n, params.particle);
        initial().StartScriptParticles(settings, state, particles, emitter, params, records.data(), n);
        return records;
    }
    RandomLanes m_Reference;
};

TEST_F(StartValuesTest, TheSameSeedAndCountsReplayTheSameStartValues)
{
    // Two-value modes make lifetime, size, rotation and colour depend on the words drawn. With
    // constants the replay would match even if the draws differed.
    initial().startLifetime.Reset(kMinMaxCurveTwoScalars, 3.0f);
    initial().startLifetime.SetMinScalar(1.0f);
    initial().startSize.Reset(kMinMaxCurveTwoScalars, 2.0f);
    initial().startSize.SetMinScalar(0.5f);
    initial().startRotation.Reset(kMinMaxCurveTwoScalars, 1.0f);
    initial().startRotation.SetMinScalar(-1.0f);
    initial().startColor.SetMode(kMinMaxGradientTwoColors);
    initial().startColor.minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    // Reseeds, makes eight newborn particles and flattens five values for each into one vector of
    // 40, so one comparison covers the whole replay.
    auto run = [this] {
        initial().ResetSeed(settings);
        Fresh(8);
        initial().StartParticles(particles, Identity(), 0, 0.2f);
        std::vector<float> values;
        for (size_t i = 0; i < 8; ++i)
            values.insert(values.end(), {float(particles.randomSeed[i]), particles.invStartLifetime[i], particles.startSize[0][i],
                                         particles.rotation[2][i], float(particles.color[i])});
        return values;
    };
    const std::vector<float> first = run();
    EXPECT_EQ(run(), first);
    // With five values per particle, index 1 is particle 0's inverse lifetime and index 6 is
    // particle 1's.
    EXPECT_NE(first[1], first[6]) << "the particles differ among themselves";
}

TEST_F(StartValuesTest, EachBirthDrawsInItsOrderAndTheGeneratorAgreesAfterEachCall)
{
    // Births work in groups of four, one draw giving a word to each lane. Eight particles are two
    // groups, and five properties each make 10 draws.
    Fresh(8);
    uint32_t seeds[4];
    // The seeds are looked up on a copy, because stepping m_Reference here would put the count in
    // ExpectDraws off by one.
    RandomLanes expectedSeeds = m_Reference;
    StepRandomLanes(expectedSeeds, seeds);
    initial().StartParticles(particles, Identity(), 0, 0.0f);
    ExpectDraws(10, "seed, lifetime, size, rotation and colour for each of two groups");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(particles.randomSeed[i], seeds[i]) << "the first draw's words are the seeds";

    // Having the 3D arrays and asking for separate axes are two different things: only size3D and
    // rotation3D cost draws. Particles 4 to 7 are one group, so the count goes from 5 to 5 + 2 + 2
    // = 9.
    particles.SetUses3DSize();
    particles.SetUses3DRotation();
    initial().StartParticles(particles, Identity(), 4, 0.0f);
    ExpectDraws(5, "3D arrays without size3D and rotation3D draw nothing more");
    initial().size3D = initial().rotation3D = true;
    initial().StartParticles(particles, Identity(), 4, 0.0f);
    ExpectDraws(9, "and with them two each");

    initial().size3D = initial().rotation3D = false;
    Fresh(0);
    // StartBatch reads and advances this running count. Six particles fill two groups, the second
    // only in part, yet both draw in full. The next batch of one therefore lands at index 6.
    size_t count = 0;
    initial().StartBatch(settings, particles, Identity(), Vector3f(0, 0, 0), Batch(6, 0.0f), count);
    EXPECT_EQ(count, 6u);
    ExpectDraws(10, "a batch: lifetime, seed, size, rotation and colour for each group");
    initial().startSize.Reset(kMinMaxCurveScalar, 1.5f);
    initial().StartBatch(settings, particles, Identity(), Vector3f(0, 0, 0), Batch(1, 0.0f), count);
    EXPECT_EQ(particles.startSize[1][6], 1.5f) << "3D sizes without size3D: the start size on every axis";
    EXPECT_EQ(particles.startSize[2][6], 1.5f);
    ExpectDraws(5, "one group");

    // Nothing is set, so each property is drawn. Five records take two groups of nine draws each,
    // 18 in all; the two sizes and rotations of the other axes are drawn here even though size3D
    // and rotation3D are off.
    ParticleEmitParams params{};
    Script(params, 5, Identity());
    ExpectDraws(18, "the script: rotation x, y and z, size x, y and z, colour, seed and lifetime for each group (3D arrays)");
    // Once every flag is on, the generator must not move at all, so a script that gives everything
    // leaves the later births' sequence as it was.
    params.positionSet = params.velocitySet = params.axisOfRotationSet = params.rotationSet = params.rotationalSpeedSet = 1;
    params.startSizeSet = params.startColorSet = params.randomSeedSet = params.startLifetimeSet = params.meshIndexSet = 1;
    Script(params, 5, Identity());
    ExpectDraws(0, "every property set: nothing drawn");
}

TEST_F(StartValuesTest, ABatchSkipsGroupsDeadAtTheirAgeAndNeverYieldsMoreThanItsCount)
{
    // Even a constant lifetime takes its draw, which is why the dead group below still costs one.
    initial().startLifetime.Reset(kMinMaxCurveScalar, 1.5f);
    // Ages 5, 4, 3, 2 (dead), then 1 and 0; the lanes past the batch take 5.
    const ParticleEmissionBatch batch = Batch(6, 5.0f, 0.0f, -1.0f, 6);
    Fresh(0);
    size_t count = 0;
    initial().StartBatch(settings, particles, Identity(), Vector3f(0, 0, 0), batch, count);
    EXPECT_EQ(count, 2u);
    ExpectDraws(1 + 5, "the dead group's lifetime, then the live one's five");
    // The survivors are packed to the front: index 0 holds the particle of age 1, at 100 * 1 / 1.5
    // = 66.7 percent, and index 1 the one of age 0.
    EXPECT_NEAR(particles.agePercent[0], 100.0f / 1.5f, 1e-4f);
    EXPECT_NEAR(particles.agePercent[1], 0.0f, 1e-4f);

    // Without spread ages every particle is as old as the batch.
    Fresh(0);
    count = 0;
    initial().StartBatch(settings, particles, Identity(), Vector3f(0, 0, 0), Batch(7, 0.6f, 0.0f, 0.1f, 0), count);
    ASSERT_EQ(count, 7u);
    // 0.6 of a lifetime of 1.5 is 40 percent. The spacing of 0.1 is ignored because the spaced
    // count is 0.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(particles.agePercent[i], 40.0f, 1e-4f) << i;
}

TEST_F(StartValuesTest, ABatchParticleOlderThanItsLifetimeIsRemovedByTheCore)
{
    modules.shape.SetEnabled(false);
    // With this lifetime the four ages are 0, 40, 80 and 120 percent. The group as a whole is
    // alive, so StartBatch can't skip it, and the last particle has to go in a later step of the
    // rebuild.
    initial().startLifetime.Reset(kMinMaxCurveScalar, 2.5f);
    // Ages 0, 1, 2 and 3: the last is past its lifetime, its group is not.
    state.emissionBatches.push_back(Batch(4, 0.0f, 0.0f, 1.0f, 4));
    ParticleStepContext context = Context();
    RebuildProcedural(context);
    ASSERT_EQ(particles.count, 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LE(particles.agePercent[i], 100.0f) << i;
}

TEST_F(StartValuesTest, TheTurnThresholdNegatesNewbornRotationsButNotTheScripts)
{
    initial().startRotation.Reset(kMinMaxCurveScalar, 0.5f);
    struct Case
    {
        float threshold;
        float born;
    };
    // The two ends of the threshold make the outcome certain whatever is drawn: at 0 no rotation
    // is negated, at 1 all of them are.
    for (const Case& c : {Case{0.0f, 0.5f}, Case{1.0f, -0.5f}})
    {
        initial().randomizeRotationDirection = c.threshold;
        Fresh(8);
        initial().StartParticles(particles, Identity(), 0, 0.0f);
        // The batch counts from 0 again, so it rewrites particles 0 to 3 while 4 to 7 keep their
        // direct births. The loop below checks both paths at once.
        size_t count = 0;
        initial().StartBatch(settings, particles, Identity(), Vector3f(0, 0, 0), Batch(4, 0.0f), count);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(particles.rotation[2][i], c.born) << c.threshold << ", particle " << i;
        const std::vector<ParticleScriptRecord> records = Script(ParticleEmitParams{}, 3, Identity());
        for (const ParticleScriptRecord& record : records)
            EXPECT_EQ(record.rotation.z, 0.5f) << c.threshold;
    }
}

TEST_F(StartValuesTest, InheritedValuesShapeDirectBirths)
{
    initial().startLifetime.Reset(kMinMaxCurveCurve, 4.0f); // the ramp times 4
    initial().startRotation.Reset(kMinMaxCurveScalar, 0.25f);
    Fresh(4);
    particles.SetUses3DSize();
    InheritedParticleValues& inherited = initial().inherited;
    inherited.color = 0xFFFFFF80u; // (128, 255, 255, 255)
    inherited.size = Vector3f(2.0f, 3.0f, 4.0f);
    inherited.rotation = Vector3f(0.0f, 0.0f, 1.0f);
    inherited.lifetime = 2.0f;
    inherited.time = 0.5f;
    // The time passed in, 0.9, must lose to the inherited 0.5. The ramp gives 4 * 0.5 = 2, and the
    // inherited lifetime doubles it to 4; with 0.9 the result would be 7.2.
    initial().StartParticles(particles, Identity(), 0, 0.9f);
    EXPECT_EQ(particles.color[0], 0xFFFFFF80u) << "on white it stays";
    EXPECT_FLOAT_EQ(1.0f / particles.invStartLifetime[0], 2.0f * 4.0f * 0.5f) << "at the inherited time, times its lifetime";
    EXPECT_EQ(particles.startSize[0][0], 2.0f);
    EXPECT_EQ(particles.startSize[1][0], 3.0f) << "without size3D the start size on every axis";
    EXPECT_EQ(particles.startSize[2][0], 4.0f);
    // Rotation is added, 0.25 + 1, while size and lifetime are multiplied.
    EXPECT_EQ(particles.rotation[2][0], 1.25f);
}

TEST_F(StartValuesTest, NewbornChannelsStartNeutral)
{
    Fresh(4);
    // Each optional channel has to be switched on before its array is written or read below.
    particles.SetUsesAxisOfRotation();
    particles.SetNumEmitAccumulators(2);
    particles.SetUsesLights();
    particles.SetUsesInsideBits(true);
    particles.SetUsesRibbonSplitId();
    particles.SetUsesCustomData(0);
    particles.SetUsesMeshIndex();
    particles.SetUsesTrails(true);
    // Fills the channels with values no birth gives, so a neutral value found afterwards was
    // written by the birth and isn't left over.
    auto dirty = [this] {
        for (size_t i = 0; i < 4; ++i)
        {
            particles.emitAccumulator[1][i] = 5.0f;
            particles.customData[0][2][i] = 9.0f;
            particles.meshIndex[i] = 3;
            particles.ribbonSplitId[i] = 8u;
            particles.trails.Counts()[i] = 2;
        }
        particles.hasLight[0] = particles.insideBits[0] = 0xFFFFFFFFu;
    };
    dirty();
    initial().inherited.randomSeed = 1234u;
    initial().StartParticles(particles, Identity(), 0, 0.0f);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(particles.axisOfRotation[2][i], 1.0f) << "the inherited axis, (0, 0, 1)";
        EXPECT_EQ(particles.axisOfRotation[1][i], 0.0f);
        EXPECT_EQ(particles.emitAccumulator[1][i], 0.0f);
        EXPECT_EQ(particles.customData[0][2][i], 0.0f);
        EXPECT_EQ(particles.meshIndex[i], -1);
        EXPECT_EQ(particles.ribbonSplitId[i], 1234u) << "the inherited seed";
        EXPECT_EQ(particles.trails.Counts()[i], 0u);
        EXPECT_EQ(particles.trails.Heads()[i], particles.trails.GetPointsPerParticle() - 1) << "an empty ring";
    }
    // One word holds the bits of 32 particles, and dirty() set them all. Only the low four belong
    // to these particles.
    EXPECT_EQ(particles.hasLight[0] & 0xFu, 0u);
    EXPECT_EQ(particles.insideBits[0] & 0xFu, 0u);

    // The same leftovers again, now for the batch path, which resets fewer channels than the
    // direct one.
    dirty();
    size_t count = 0;
    initial().StartBatch(settings, particles, Identity(), Vector3f(1, 2, 3), Batch(4, 0.0f), count);
    EXPECT_EQ(particles.hasLight[0] & 0xFu, 0u);
    EXPECT_EQ(particles.emitAccumulator[1][0], 0.0f);
    EXPECT_EQ(particles.meshIndex[0], 3) << "a batch leaves the mesh index";
    EXPECT_EQ(particles.insideBits[0] & 0xFu, 0xFu) << "and the inside bits";
}

TEST_F(StartValuesTest, LifetimesFloorAndSizesOfCurvesThatAreNotNumbersGiveZero)
{
    // A stored key whose slope is not a number makes the curve's values not numbers.
    MinMaxCurve& lifetime = initial().startLifetime;
    lifetime.Reset(kMinMaxCurveCurve, 1.0f);
    // Both keys have the value 1, so only the slope between them spoils the curve.
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)};
    keys[0].outSlope = std::numeric_limits<float>::quiet_NaN();
    lifetime.GetMaxCurve().curve.Assign(keys, keys + 2);
    lifetime.Rebuild();
    initial().startSize.Reset(kMinMaxCurveCurve, 1.0f);
    initial().startSize.GetMaxCurve().curve.Assign(keys, keys + 2);
    initial().startSize.Rebuild();
    Fresh(4);
    // Time 0.5 lies between the keys, where the slope enters the result.
    initial().StartParticles(particles, Identity(), 0, 0.5f);
    EXPECT_FLOAT_EQ(particles.invStartLifetime[0], 1.0f / 0.00001f);
    EXPECT_EQ(particles.startSize[0][0], 0.0f);

    // A negative constant reaches the floors by the other way. They differ: a batch stops at
    // 0.000001, the direct and script births at 0.00001.
    lifetime.Reset(kMinMaxCurveScalar, -3.0f);
    Fresh(0);
    size_t count = 0;
    initial().StartBatch(settings, particles, Identity(), Vector3f(0, 0, 0), Batch(4, 0.0f), count);
    EXPECT_FLOAT_EQ(particles.invStartLifetime[0], 1.0f / 0.000001f) << "a batch's floor";
    const std::vector<ParticleScriptRecord> records = Script(ParticleEmitParams{}, 1, Identity());
    EXPECT_FLOAT_EQ(records[0].startLifetime, 0.00001f);
    EXPECT_EQ(records[0].remainingLifetime, records[0].startLifetime);
}

TEST_F(StartValuesTest, TheScriptTakesTheEmittersAxisAsItIsAndAGivenLifetimeStartsFull)
{
    // The matrix is stored by columns: element 10 is the z axis's own z and element 12 the x of
    // the position.
    Matrix4x4f emitter = Identity();
    emitter.m_Data[10] = 2.0f; // z scaled by 2
    emitter.m_Data[12] = 5.0f;
    ParticleEmitParams params{};
    params.startLifetimeSet = 1;
    params.particle.startLifetime = 3.0f;
    // A remaining lifetime of 1 is given on purpose. The record must come back with 3, since a
    // given start lifetime overwrites it.
    params.particle.remainingLifetime = 1.0f;
    const std::vector<ParticleScriptRecord> records = Script(params, 2, emitter);
    EXPECT_EQ(records[1].velocity, Vector3f(0.0f, 0.0f, 2.0f)) << "not normalized";
    EXPECT_EQ(records[1].position, Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(records[1].remainingLifetime, 3.0f);
    EXPECT_EQ(records[1].meshIndex, -1);
    Fresh(4);
    initial().StartParticles(particles, emitter, 0, 0.0f);
    EXPECT_EQ(particles.velocity[2][0], 1.0f) << "the other births normalize it";
}
} // namespace InitialModuleStartValuesTests
