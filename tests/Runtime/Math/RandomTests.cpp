/*
 * Checks the Rand generator, its four-lane version, the seeding from system entropy and the
 * integer range mapping. A Rand is four 32-bit words x, y, z, w: each draw shifts them down by one
 * and stores the result in w, which is also the returned value. The lane tests compare against
 * separate Rand objects, and the range tests start from states prepared to draw a chosen word.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <climits>
#include "Runtime/Math/Random/Rand.h"
#include "tests/Runtime/Math/RandTestStates.h"

namespace
{
TEST(Rand, StepsMatchHandComputedValues)
{
    Rand r{1, 2, 3, 4};
    // With t = x ^ (x << 11), the new w is w ^ (w >> 19) ^ t ^ (t >> 8). For x = 1, t is 2049,
    // then 2049 ^ 8 = 2057, and 2057 ^ 4 = 2061.
    EXPECT_EQ(r.Get(), 2061u);
    EXPECT_EQ(r.Get(), 6175u);
    EXPECT_EQ(r.x, 3u);
    EXPECT_EQ(r.y, 4u);
    EXPECT_EQ(r.z, 2061u);
    EXPECT_EQ(r.w, 6175u);

    // The first outputs of the generator's published example state.
    Rand reference{123456789u, 362436069u, 521288629u, 88675123u};
    EXPECT_EQ(reference.Get(), 3701687786u);
    EXPECT_EQ(reference.Get(), 458299110u);
}

TEST(Rand, FloatConversionStaysBelowOne)
{
    // The low 23 bits are divided by 2^23 and the upper nine are dropped. The largest result is
    // 8388607 / 8388608, so 1 is not reached, and 0xFF800000 gives 0.
    EXPECT_EQ(Rand::RandomToFloat(0x007FFFFFu), 0.99999988f);
    EXPECT_LT(Rand::RandomToFloat(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(Rand::RandomToFloat(0xFF800000u), 0.0f);
    EXPECT_EQ(Rand::RandomToFloat(0x00400000u), 0.5f);
}

TEST(RandomLanes, SeedZeroGivesTheDocumentedWords)
{
    RandomLanes lanes;
    SeedRandomLanes(lanes, 0);
    // Lane i starts at seed + 367 * i, and each further word is the previous one times 1812433253,
    // plus 1, in wrapping arithmetic. So seed 0 still gives a nonzero y; an all-zero state would
    // yield zeros for ever.
    EXPECT_EQ(lanes.x[0], 0u);
    EXPECT_EQ(lanes.y[0], 1u);
    EXPECT_EQ(lanes.z[0], 1812433254u);
    EXPECT_EQ(lanes.w[0], 1900727103u);
    EXPECT_EQ(lanes.x[1], 367u);
    EXPECT_EQ(lanes.y[1], 1812433253u * 367u + 1u);
    EXPECT_EQ(lanes.x[2], 734u);
    EXPECT_EQ(lanes.x[3], 1101u);
}

TEST(RandomLanes, SeedsWrapAndEachLaneStepsLikeRand)
{
    RandomLanes lanes;
    // This seed is 256 below the 32-bit wrap, so lane 1 starts at 367 - 256 = 111.
    SeedRandomLanes(lanes, 0xFFFFFF00u);
    EXPECT_EQ(lanes.x[1], 0xFFFFFF00u + 367u);
    EXPECT_EQ(lanes.x[3], 0xFFFFFF00u + 1101u);

    Rand single[4];
    for (int i = 0; i < 4; ++i)
        single[i] = Rand{lanes.x[i], lanes.y[i], lanes.z[i], lanes.w[i]};
    for (int step = 0; step < 8; ++step)
    {
        uint32_t out[4];
        StepRandomLanes(lanes, out);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(out[i], single[i].Get()) << "lane " << i << " step " << step;
    }
    // Both sides have made eight draws by now, so the float draw must come from the same ninth
    // word.
    float floats[4];
    StepRandomLanesFloat(lanes, floats);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(floats[i], single[i].GetFloat());
}

TEST(RandomLanes, EqualSeedsGiveEqualStreams)
{
    RandomLanes a;
    RandomLanes b;
    SeedRandomLanes(a, 42);
    SeedRandomLanes(b, 42);
    uint32_t outA[4];
    uint32_t outB[4];
    StepRandomLanes(a, outA);
    StepRandomLanes(b, outB);
    EXPECT_EQ(std::memcmp(outA, outB, sizeof(outA)), 0);
}

bool FailingReader(void*, uint64_t)
{
    return false;
}

bool PatternReader(void* buffer, uint64_t size)
{
    for (uint64_t i = 0; i < size; ++i)
        static_cast<uint8_t*>(buffer)[i] = static_cast<uint8_t>(i + 1);
    return true;
}

// The reader hook outlives a single test, so TearDown clears it. Otherwise the system entropy test
// could run with a reader from an earlier one.
class RandomSeedTest : public ::testing::Test
{
protected:
    void TearDown() override { SetRandomBytesReaderForTests(nullptr); }
};

TEST_F(RandomSeedTest, EntropyBytesAreTheSeed)
{
    SetRandomBytesReaderForTests(&PatternReader);
    uint8_t seed[16];
    GenerateRandomSeed(seed);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(seed[i], i + 1);
}

TEST_F(RandomSeedTest, FallbackSeedsDifferWithinOneProcess)
{
    // A failing reader leaves the buffer unwritten, so the seeds come from the fallback, which
    // must change between two calls made close together.
    SetRandomBytesReaderForTests(&FailingReader);
    uint8_t first[16];
    uint8_t second[16];
    GenerateRandomSeed(first);
    GenerateRandomSeed(second);
    EXPECT_NE(std::memcmp(first, second, sizeof(first)), 0);
}

TEST_F(RandomSeedTest, SystemEntropyGivesDifferentSeeds)
{
    uint8_t first[16];
    uint8_t second[16];
    GenerateRandomSeed(first);
    GenerateRandomSeed(second);
    EXPECT_NE(std::memcmp(first, second, sizeof(first)), 0);
}

TEST(GlobalRandomState, ExistsAfterStartupAndSteps)
{
    Rand* state = GetGlobalRandomState();
    ASSERT_NE(state, nullptr);
    const Rand before = *state;
    const uint32_t value = state->Get();
    EXPECT_EQ(state->w, value);
    EXPECT_EQ(state->x, before.y);
}
} // namespace

namespace
{
TEST(RandomRangeInt, MapsOneDrawIntoTheHalfOpenRange)
{
    struct Case
    {
        int32_t min, max;
        uint32_t draw;
        int32_t expected;
    };
    // For min < max the result is min + draw % (max - min): 17 % 10 = 7. For min > max it counts
    // down: 10 - 17 % 10 = 3. The remainder is unsigned, as the last case shows: 0xFFFFFFFF % 3 is
    // 0, where a signed -1 would give -1.
    const Case cases[] = {
        {0, 10, 17, 7},
        {0, 10, 10, 0},                    // max is never returned
        {10, 0, 17, 3},
        {10, 0, 10, 10},                   // min > max: min can be returned, max cannot
        {-5, 5, 17, 2},
        {INT_MIN, INT_MAX, 17, INT_MIN + 17}, // the difference wraps in u32
        {INT_MAX, INT_MIN, 17, INT_MAX - 17},
        {0, 3, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases)
    {
        Rand state = RandStateDrawingNext(c.draw);
        Rand expectedAfter = state;
        ASSERT_EQ(expectedAfter.Get(), c.draw);
        EXPECT_EQ(RandomRangeInt(state, c.min, c.max), c.expected) << c.min << ".." << c.max << " draw " << c.draw;
        // The copy took exactly one Get, so equal bytes prove that the range call advanced the
        // generator by one step.
        EXPECT_EQ(std::memcmp(&state, &expectedAfter, sizeof(Rand)), 0) << "one draw consumed";
    }
}

TEST(RandomRangeInt, EqualEndsConsumeNoDraw)
{
    Rand state{1, 2, 3, 4};
    EXPECT_EQ(RandomRangeInt(state, 5, 5), 5);
    EXPECT_EQ(RandomRangeInt(state, INT_MIN, INT_MIN), INT_MIN);
    // Equal ends return before any remainder by a zero width and leave the state unchanged.
    EXPECT_EQ(state.x, 1u);
    EXPECT_EQ(state.w, 4u);
}
} // namespace
