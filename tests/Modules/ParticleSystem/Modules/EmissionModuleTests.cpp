// The emission module's counts: the rate over time with its carry and wrap,
// the pulses with their cycles, repeats and probabilities, the rate over
// distance, the consistency check and the upgrade of older stored layouts.
#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <utility>
#include <vector>
#include "Modules/ParticleSystem/Modules/EmissionModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "tests/Modules/ParticleSystem/ParticleOldLayouts.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace EmissionModuleTests
{
using namespace ParticleTransferSupport;

// Counts particles to emit for chosen stretches of a cycle and compares them with sums done by
// hand. The fixture pairs an EmissionModule with a ParticleEmissionState, whose generator is
// seeded alike for each test. The count calls change that state: they leave a fraction for the
// next call and advance the generator, so earlier calls in a test affect later ones unless the
// test resets the fraction. The layout tests do without the fixture; they write small structs that
// use older field names and read them into a fresh module at a chosen version.
class EmissionModuleTest : public ::testing::Test
{
protected:
    EmissionModuleTest() : emission(kMemTempAlloc) { SeedParticleRandom(state.random, 1u); }

    ParticleSystemEmissionData& Data() { return emission.GetEmissionData(); }
    // Takes the next slot and raises burstCount. Only the time and the count are set, so other
    // fields keep what the slot held; the returned reference lets the test set them. No test here
    // adds more than three.
    ParticleSystemEmissionBurst& AddBurst(float time, float count)
    {
        ParticleSystemEmissionBurst& burst = Data().bursts[Data().burstCount++];
        burst.time = time;
        burst.countCurve.Reset(kMinMaxCurveScalar, count);
        return burst;
    }
    // How many draws the call took from the emission generator.
    template <class Call>
    int DrawsOf(Call call)
    {
        // The generator is copied before the call, and the copy is then stepped until it matches
        // the state left by the call. The number of steps is the number of draws.
        const Rand before = state.random;
        call();
        Rand replay = before;
        // The match is tested before the first step, so a call without draws gives 0. Up to 15
        // draws can be found; beyond that the result is -1, which no expectation equals.
        for (int draws = 0; draws < 16; ++draws, replay.Get())
            if (replay.x == state.random.x && replay.w == state.random.w)
                return draws;
        return -1;
    }

    EmissionModule emission;
    // Holds the fraction carried between calls and the generator the draws come from.
    ParticleEmissionState state;
};

TEST_F(EmissionModuleTest, TheRateOverTimeCountsTheEndOfEachPartAndCarriesTheFraction)
{
    struct Case
    {
        const char* name;
        float duration, from, to, carry;
        uint64_t expected;
        // The fraction of a particle left for the next call.
        float carryAfter;
    } cases[] = {
        {"one tenth at 10 with a carry of 0.95", 1.0f, 0.2f, 0.3f, 0.95f, 1, 0.95f},
        {"a wrap counts the tail and the new start", 1.0f, 0.9f, 0.1f, 0.0f, 2, 0.0f},
        {"a negative start counts from 0", 1.0f, -0.5f, 0.25f, 0.0f, 2, 0.5f},
    };
    // At 10 per second the first case adds 1 to the carry of 0.95, giving 1 particle and 0.95
    // left. The second covers 0.1 s at each end of the cycle, so 2. The third covers only 0 to
    // 0.25, giving 2.5: 2 particles and 0.5 left.
    Data().rateOverTime.Reset(kMinMaxCurveScalar, 10.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The carry is set anew for each case, so that the cases do not depend on their order.
        state.timing.fractionOffset = c.carry;
        uint64_t continuous = 0;
        EXPECT_EQ(emission.CountOverTime(state, continuous, c.from, c.to, c.duration), c.expected);
        // No pulses are set up, so the whole count is the continuous part.
        EXPECT_EQ(continuous, c.expected);
        EXPECT_NEAR(state.timing.fractionOffset, c.carryAfter, 1e-5f);
    }
    state.timing.fractionOffset = 0.0f;
    uint64_t continuous = 0;
    emission.CountOverTime(state, continuous, 0.2f, 0.3f, 1.0f);
    EXPECT_NEAR(state.timing.fractionStep, 1.0f, 1e-5f) << "1 / the step's particles";

    // The tail takes the rate at the cycle's end, the new start at its own end.
    Data().rateOverTime.Reset(kMinMaxCurveCurve, 10.0f); // 0 at the start, 10 at the end
    state.timing.fractionOffset = 0.0f;
    // The step is split at the wrap. The tail gives 0.2 * 10 = 2 and the new start 0.1 * 1 = 0.1,
    // in all 2.1 and so 2. One rate for the whole 0.3 s would give 3 at the end's rate or 0.3 at
    // the start's.
    emission.CountOverTime(state, continuous, 0.8f, 0.1f, 1.0f);
    EXPECT_EQ(continuous, 2u) << "0.2 * 10 + 0.1 * 1";
}

TEST_F(EmissionModuleTest, EveryCallDrawsOnceForTheRateAndPulsesDrawOnlyWhatTheyNeed)
{
    uint64_t continuous = 0;
    EXPECT_EQ(DrawsOf([&] { emission.CountOverTime(state, continuous, 0.0f, 0.1f, 1.0f); }), 1);
    // Even a rate of 0 costs one draw, so switching the rate off does not shift the random
    // sequence seen by later calls.
    Data().rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
    AddBurst(0.05f, 3.0f);
    EXPECT_EQ(DrawsOf([&] { emission.CountOverTime(state, continuous, 0.0f, 0.1f, 1.0f); }), 1) << "a sure constant pulse draws nothing";

    ParticleSystemEmissionBurst& burst = Data().bursts[0];
    struct Case
    {
        float probability;
        uint16_t countState;
        // A probability of exactly 0 or 1 is settled without a draw. 0.999 takes one draw for the
        // chance and one for the two constants. A count given by a curve takes a draw too,
        // although a single curve does not mix two values.
        int draws;
    } cases[] = {
        {0.0f, kMinMaxCurveScalar, 0},
        {1.0f, kMinMaxCurveScalar, 0},
        {0.999f, kMinMaxCurveTwoScalars, 2},
        {1.0f, kMinMaxCurveCurve, 1},
    };
    for (const Case& c : cases)
    {
        burst.probability = c.probability;
        burst.countCurve.Reset(c.countState, 3.0f);
        EXPECT_EQ(DrawsOf([&] { EmissionModule::EvaluateBurstCount(state, burst, 0.5f); }), c.draws) << c.probability << " " << c.countState;
    }
    burst.probability = 0.0f;
    EXPECT_EQ(EmissionModule::EvaluateBurstCount(state, burst, 0.5f), 0u);
}

TEST_F(EmissionModuleTest, APulseFiresInTheStepsHoldingItsRepeatsWithinItsCycles)
{
    // Steps of 0.1 s from 0.05 to 2.05 in a cycle of 2 s, none starting on a repeat.
    auto firingSteps = [&](int32_t cycles) {
        Data().bursts[0].cycleCount = cycles;
        std::vector<float> holding;
        for (int k = 0; k < 20; ++k)
        {
            // Steps start halfway between tenths, which puts each repeat in the middle of a step.
            // Rounding in the float sums then cannot push a repeat into the neighbouring step.
            const float from = 0.05f + 0.1f * float(k);
            // The last step runs from 1.95 past the end, so its end wraps to 0.05.
            const float to = std::fmod(from + 0.1f, 2.0f);
            uint64_t continuous = 0;
            // The rate is 0 and the pulse counts 4, so a return of 4 means that the pulse fired
            // exactly once in this step.
            if (emission.CountOverTime(state, continuous, from, to, 2.0f) == 4u)
                holding.push_back(std::round(from * 10.0f + 0.5f) / 10.0f);
        }
        return holding;
    };
    Data().rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
    // Repeats lie at 0.5, 0.7, 0.9 and so on. The cycle count includes the first firing, so 3 ends
    // at 0.9. A count of 0 sets no limit: 1.9 is the last repeat, as 2.1 is past the cycle.
    AddBurst(0.5f, 4.0f).repeatInterval = 0.2f;
    EXPECT_EQ(firingSteps(3), (std::vector<float>{0.5f, 0.7f, 0.9f})) << "never 1.1";
    EXPECT_EQ(firingSteps(1), (std::vector<float>{0.5f}));
    EXPECT_EQ(firingSteps(0), (std::vector<float>{0.5f, 0.7f, 0.9f, 1.1f, 1.3f, 1.5f, 1.7f, 1.9f})) << "to the cycle's end";
}

TEST_F(EmissionModuleTest, AWrappingStepCountsAPulseTimedInTheTailOnceButNoRepeatThere)
{
    Data().rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
    // Its time lies in the tail from 0.9 to 1.0, and its next repeat would be at 1.45, outside the
    // cycle of 1 s.
    ParticleSystemEmissionBurst& inTail = AddBurst(0.95f, 2.0f);
    inTail.cycleCount = 0;
    inTail.repeatInterval = 0.5f;
    ParticleSystemEmissionBurst& repeating = AddBurst(0.5f, 5.0f);
    repeating.cycleCount = 3;
    repeating.repeatInterval = 0.45f; // a repeat at 0.95
    // Time 0 is reached only by the part after the wrap. Two cycles are asked for, yet the step
    // adds its 7 only once.
    ParticleSystemEmissionBurst& atStart = AddBurst(0.0f, 7.0f);
    atStart.cycleCount = 2;
    uint64_t continuous = 0;
    // The repeat at 0.95 is left out here, so the sum is 9 and not 14.
    EXPECT_EQ(emission.CountOverTime(state, continuous, 0.9f, 0.1f, 1.0f), 2u + 7u);
    // This step ends at 1.0 without wrapping. The pulse at 0 is not reached, and the sum is 2 + 5
    // = 7.
    EXPECT_EQ(emission.CountOverTime(state, continuous, 0.9f, 1.0f, 1.0f), 2u + 5u) << "without the wrap the repeat counts";
}

TEST_F(EmissionModuleTest, PulseCountsAreWholeNumbersNeverBelowZeroAndSaturate)
{
    ParticleSystemEmissionBurst& burst = AddBurst(0.0f, 0.0f);
    burst.countCurve.Reset(kMinMaxCurveTwoScalars, 5.0f);
    burst.countCurve.SetMinScalar(2.0f);
    std::set<uint64_t> seen;
    // Whole numbers are drawn with both ends included. Cutting off a float between 2 and 5 would
    // hardly ever give 5, and the set would then lack it. 200 tries are enough for all four to
    // turn up.
    for (int i = 0; i < 200; ++i)
        seen.insert(EmissionModule::EvaluateBurstCount(state, burst, 0.0f));
    EXPECT_EQ(seen, (std::set<uint64_t>{2, 3, 4, 5}));

    struct Case
    {
        const char* name;
        uint16_t countState;
        float scalar, minScalar;
        // Negative results and not-a-number give 0, values too large stop at the greatest 32-bit
        // signed number, and fractions are cut off, so 7.9 gives 7 and not 8.
        uint64_t expected;
    } cases[] = {
        {"a curve whose keys lie at -5", kMinMaxCurveCurve, 1.0f, 1.0f, 0},
        {"a constant of 1e12", kMinMaxCurveScalar, 1e12f, 1e12f, 2147483647u},
        {"two constants below 0", kMinMaxCurveTwoScalars, -3.0f, -8.0f, 0},
        {"not a number", kMinMaxCurveScalar, std::nanf(""), 0.0f, 0},
        {"7.9 whole", kMinMaxCurveScalar, 7.9f, 7.9f, 7},
    };
    for (const Case& c : cases)
    {
        burst.countCurve.Reset(c.countState, c.scalar);
        burst.countCurve.SetMinScalar(c.minScalar);
        if (c.countState == kMinMaxCurveCurve)
        {
            AnimationCurve& keys = burst.countCurve.GetMaxCurve().curve;
            const Keyframe flat[2] = {Keyframe(0.0f, -5.0f), Keyframe(1.0f, -5.0f)};
            keys.Assign(flat, flat + 2);
            // The keys were replaced directly, so the curve is rebuilt for the evaluation to
            // follow them.
            burst.countCurve.Rebuild();
        }
        EXPECT_EQ(EmissionModule::EvaluateBurstCount(state, burst, 0.5f), c.expected) << c.name;
    }
    Data().burstCount = 2;
    // The reference still has the last case, 7.9, so both slots count 7 and the sum is 14. Their
    // times do not matter to this call.
    Data().bursts[1] = burst;
    EXPECT_EQ(emission.CountPulsesAtOnce(state, 0.5f), 14u) << "every pulse once";
}

TEST_F(EmissionModuleTest, TheRateOverDistanceCountsTheWayTheEmitterWent)
{
    Data().rateOverDistance.Reset(kMinMaxCurveScalar, 1.0f);
    // A speed of 3 over 0.5 s is a way of 1.5. At one particle per unit that emits 1 and carries
    // 0.5.
    EXPECT_EQ(emission.CountOverDistance(state, Vector3f(0.0f, 3.0f, 0.0f), 0.0f, 0.5f, 0.5f, 1.0f), 1u);
    EXPECT_NEAR(state.timing.fractionOffset, 0.5f, 1e-6f);
    Data().rateOverDistance.Reset(kMinMaxCurveScalar, 0.0f);
    // Unlike the rate over time, a distance rate of 0 takes no draw at all.
    EXPECT_EQ(DrawsOf([&] { emission.CountOverDistance(state, Vector3f(0.0f, 3.0f, 0.0f), 0.0f, 0.5f, 0.5f, 1.0f); }), 0);
    EXPECT_NEAR(state.timing.fractionOffset, 0.5f, 1e-6f) << "no rate leaves the carry";
}

TEST_F(EmissionModuleTest, TheConsistencyCheckHoldsEverySlotToTheCycle)
{
    // One pulse is counted, yet slots 5, 6 and 7 are given bad values as well: the check must also
    // cover slots beyond the count, which a later rise of the count would bring into use.
    Data().burstCount = 1;
    Data().bursts[0].time = 3.0f;
    Data().bursts[5].time = -1.0f;
    Data().bursts[7].repeatInterval = 0.001f;
    Data().bursts[6].repeatInterval = std::nanf("");
    // With a cycle of 2 s, times are held to 0..2, so 3 becomes 2 and -1 becomes 0. Intervals have
    // a lower limit of 0.01, and not-a-number ends there too.
    emission.CheckConsistency(2.0f);
    EXPECT_EQ(Data().bursts[0].time, 2.0f);
    EXPECT_EQ(Data().bursts[5].time, 0.0f);
    EXPECT_EQ(Data().bursts[7].repeatInterval, 0.01f);
    EXPECT_EQ(Data().bursts[6].repeatInterval, 0.01f);
    EXPECT_EQ(Data().bursts[1].repeatInterval, 0.01f);
}

// Stored emission layouts of versions 1 to 3: one rate of a type and four
// fixed pulses.
struct OldEmission
{
    static const char* GetTypeString() { return "EmissionModule"; }
    bool enabled = true;
    int32_t type = 1;
    MinMaxCurve rate{kMemTempAlloc};
    int32_t burstCount = 3;
    // Only the counts listed here are written, so a test can leave out the fields of a slot and
    // see what the reader does without them.
    std::vector<std::pair<const char*, int32_t>> counts;
    float time2 = 0.25f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // The one-byte flag is followed by an alignment before the next field.
        transfer.Align();
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(rate, "rate");
        for (auto& [name, value] : counts)
            transfer.Transfer(value, name);
        // The digit in the name is the slot's index from 0: "time2" arrives in bursts[2].
        transfer.Transfer(time2, "time2");
    }
};

TEST(EmissionModuleLayouts, VersionTwoKeepsOneRateOfItsType)
{
    // Type 1 makes the one stored rate a rate over distance, type 0 a rate over time. The other
    // rate must come out as 0.
    for (const int32_t type : {1, 0})
    {
        SCOPED_TRACE(type);
        OldEmission old;
        old.type = type;
        old.rate.Reset(kMinMaxCurveScalar, 5.0f);
        EmissionModule read(kMemTempAlloc);
        ReadTolerant(old, 2, read, "EmissionModule");
        const ParticleSystemEmissionData& data = read.GetEmissionData();
        EXPECT_EQ(data.rateOverDistance.GetScalar(), type == 1 ? 5.0f : 0.0f);
        EXPECT_EQ(data.rateOverTime.GetScalar(), type == 1 ? 0.0f : 5.0f);
        EXPECT_EQ(data.burstCount, type == 1 ? 0 : 3) << "a distance rate had no pulses";
        // The pulse's time is still read for a distance rate; only the count of pulses is set to
        // 0.
        EXPECT_EQ(data.bursts[2].time, 0.25f);
    }
}

TEST(EmissionModuleLayouts, VersionsThreeAndOneFillTheFourFixedPulses)
{
    OldEmission old;
    old.type = 0;
    // Slot 1 has different limits, 4 and 9, and becomes two constants. Slot 2 has 6 twice and
    // becomes one constant. Slots 0 and 3 are left out.
    old.counts = {{"cnt1", 4}, {"cntmax1", 9}, {"cnt2", 6}, {"cntmax2", 6}};
    EmissionModule three(kMemTempAlloc);
    ReadTolerant(old, 3, three, "EmissionModule");
    const MinMaxCurve& range = three.GetEmissionData().bursts[1].countCurve;
    EXPECT_EQ(range.GetState(), kMinMaxCurveTwoScalars);
    EXPECT_EQ(range.GetMinScalar(), 4.0f);
    EXPECT_EQ(range.GetScalar(), 9.0f);
    EXPECT_EQ(three.GetEmissionData().bursts[2].countCurve.GetState(), kMinMaxCurveScalar);
    EXPECT_EQ(three.GetEmissionData().bursts[2].countCurve.GetScalar(), 6.0f);
    EXPECT_EQ(three.GetEmissionData().bursts[0].countCurve.GetScalar(), 30.0f) << "a slot the data lacks keeps its count";

    EmissionModule one(kMemTempAlloc);
    ReadTolerant(old, 1, one, "EmissionModule");
    const ParticleSystemEmissionData& first = one.GetEmissionData();
    // The same data read as version 1 ignores "cntmax1", so slot 1 is the constant 4 and not a
    // range up to 9.
    EXPECT_EQ(first.bursts[1].countCurve.GetState(), kMinMaxCurveScalar);
    EXPECT_EQ(first.bursts[1].countCurve.GetScalar(), 4.0f) << "version 1 had one count per pulse";
    // Version 1 gives a slot without a stored count 0, where version 3 left it at 30.
    EXPECT_EQ(first.bursts[0].countCurve.GetScalar(), 0.0f);
}

// The current module layout with pulses of version 1.
struct StoredBursts
{
    static const char* GetTypeString() { return "EmissionModule"; }
    int32_t burstCount = 0;
    dynamic_array<OldBurstLayout> bursts{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The module's layout is marked as version 4 while the elements use the old pulse layout,
        // so the elements' own upgrade is what gets tested.
        transfer.SetVersion(4);
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Transfer(bursts, "m_Bursts");
    }
};

TEST(EmissionModuleLayouts, StoredPulseListsKeepAtMostEightAndCountedSlotsTheyLackAreDefaults)
{
    StoredBursts stored;
    // Five pulses are counted but only two are stored, so slots 2 to 4 have no data.
    stored.burstCount = 5;
    stored.bursts.resize(2);
    for (OldBurstLayout& burst : stored.bursts)
    {
        burst.time = 0.5f;
        burst.minCount = 3;
        burst.maxCount = 8;
    }
    // Equal limits must become one constant, next to slot 0 with its range from 3 to 8.
    stored.bursts[1].minCount = stored.bursts[1].maxCount = 6;
    EmissionModule read(kMemTempAlloc);
    // Slot 3 gets a time before the read. Finding 0 there afterwards shows that the slot was reset
    // and not just left alone.
    read.GetEmissionData().bursts[3].time = 1.0f;
    ReadTolerant(stored, 4, read, "EmissionModule");
    const ParticleSystemEmissionData& data = read.GetEmissionData();
    ASSERT_EQ(data.burstCount, 5);
    EXPECT_EQ(data.bursts[0].time, 0.5f);
    EXPECT_EQ(data.bursts[0].countCurve.GetState(), kMinMaxCurveTwoScalars);
    EXPECT_EQ(data.bursts[0].countCurve.GetMinScalar(), 3.0f);
    EXPECT_EQ(data.bursts[0].countCurve.GetScalar(), 8.0f);
    EXPECT_EQ(data.bursts[1].countCurve.GetState(), kMinMaxCurveScalar);
    EXPECT_EQ(data.bursts[1].countCurve.GetScalar(), 6.0f);
    EXPECT_EQ(data.bursts[3].time, 0.0f) << "a counted slot the list lacks is a default pulse";
    EXPECT_EQ(data.bursts[3].countCurve.GetScalar(), 30.0f);

    stored.burstCount = 10;
    stored.bursts.resize(10);
    // Slot 7 is the last one kept of the ten stored, so its time shows that the cut falls after
    // it. The count is lowered to 8 together with the list.
    stored.bursts[7].time = 1.75f;
    ReadTolerant(stored, 4, read, "EmissionModule");
    EXPECT_EQ(read.GetEmissionData().burstCount, 8);
    EXPECT_EQ(read.GetEmissionData().bursts[7].time, 1.75f);
}
} // namespace EmissionModuleTests
