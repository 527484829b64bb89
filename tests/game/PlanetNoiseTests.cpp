// The planet's CPU noise: the floor rule, the fractal sum's term count, the
// range and smoothness of the simplex noise, and the noise layer defaults.
#include <gtest/gtest.h>
#include <cmath>
#include "game/PlanetNoise.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace Game
{
namespace
{
// Each test makes managed objects, so the domain must exist before its body runs; the fatal
// assertion in SetUp keeps the body from running without one.
class PlanetNoiseTest : public ::testing::Test
{
protected:
    // The noise lives on the stack of the test, where the collector sees it.
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

// The cases fit one rule: cut toward zero, then take one off unless the value is above zero. So
// 2.5 gives 2, -0.5 gives 0 - 1 = -1, and -2.0 gives -3 where std::floor gives -2.
TEST_F(PlanetNoiseTest, FastFloorGoesOneLowerAtZeroAndNegativeWholeNumbers)
{
    struct Case
    {
        float value;
        int32_t floor;
    };
    for (const Case& c : {Case{0.0f, -1}, Case{-2.0f, -3}, Case{2.0f, 2}, Case{2.5f, 2}, Case{-0.5f, -1},
                          Case{-2.5f, -3}})
        EXPECT_EQ(SimplexNoise::FastFloor(c.value), c.floor) << c.value;
    // The plain % operator gives -1 here, which cannot index a table; the wrapped result stays in
    // 0..255.
    EXPECT_EQ(SimplexNoise::Modulo(-1, 256), 255);
    EXPECT_EQ(SimplexNoise::Modulo(513, 256), 1);
}

TEST_F(PlanetNoiseTest, PermutationHoldsEveryByteTwice)
{
    SimplexNoise* noise = SimplexNoise::New();
    ASSERT_EQ(noise->permutation->Length(), 512u);
    int32_t counts[256] = {};
    // The second half repeats the first, so an index made of two bytes, at most 255 + 255 = 510,
    // needs no wrap. With 256 entries, a duplicate shows as a count of 2 and the value it
    // displaced as 0.
    for (int32_t i = 0; i < 256; ++i)
    {
        EXPECT_EQ((*noise->permutation)[i], (*noise->permutation)[i + 256]);
        ++counts[(*noise->permutation)[i]];
    }
    for (int32_t count : counts)
        EXPECT_EQ(count, 1);
}

TEST_F(PlanetNoiseTest, FractalNoiseWithUpToTwoOctavesEvaluatesOneTerm)
{
    SimplexNoise* noise = SimplexNoise::New();
    const float x = 1.3f, y = -0.7f, z = 2.9f, base = 0.5f, frequency = 1.7f;
    const float one = base * noise->Noise(frequency * x, frequency * y, frequency * z);
    // A zero term would let a sum that ignores its inputs pass the comparisons below.
    ASSERT_NE(one, 0.0f);
    for (int32_t octaves : {0, 1, 2})
        EXPECT_EQ(noise->FractalNoise(octaves, x, y, z, base, frequency), one) << octaves;
    // The base is both first amplitude and gain: the terms weigh 0.5 and 0.25, at frequencies 1.7
    // and 3.4. Three octaves add just these two.
    const float two = one + base * base * noise->Noise(2 * frequency * x, 2 * frequency * y, 2 * frequency * z);
    EXPECT_FLOAT_EQ(noise->FractalNoise(3, x, y, z, base, frequency), two);
}

TEST_F(PlanetNoiseTest, NoiseStaysInRangeMovesSmoothlyAndRepeats)
{
    // Steps of 0.02 on a grid across negative and positive cells: the value
    // stays within -1..1, neighbours differ by a small bound, and a second
    // instance gives the same values.
    SimplexNoise* noise = SimplexNoise::New();
    SimplexNoise* other = SimplexNoise::New();
    const float step = 0.02f;
    float lowest = 1.0f, highest = -1.0f, largestMove = 0.0f;
    for (int32_t a = -60; a < 60; ++a)
        for (int32_t b = -60; b < 60; b += 3)
        {
            const float x = a * step, y = b * step, z = 0.37f + 0.5f * a * step;
            const float value = noise->Noise(x, y, z);
            lowest = std::fmin(lowest, value);
            highest = std::fmax(highest, value);
            largestMove = std::fmax(largestMove, std::fabs(noise->Noise(x + step, y, z) - value));
            largestMove = std::fmax(largestMove, std::fabs(noise->Noise(x, y + step, z) - value));
            // Fatal, so a mismatch ends the scan instead of repeating over 4800 points. It also
            // catches a NaN, which fmin and fmax pass over but which never equals itself.
            ASSERT_EQ(other->Noise(x, y, z), value);
        }
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 1.0f);
    // Constant noise would meet the range and smoothness bounds; these two demand real variation.
    EXPECT_LT(lowest, -0.3f);
    EXPECT_GT(highest, 0.3f);
    EXPECT_LT(largestMove, 0.15f);
}

TEST_F(PlanetNoiseTest, NoiseLayerDefaultsAndTheFullConstructor)
{
    auto* layer = static_cast<PlanetNoiseLayer*>(KavexObjectNew(gKavexClassSlot<PlanetNoiseLayer>));
    layer->ctor();
    EXPECT_EQ(layer->kind, 1);
    EXPECT_EQ(layer->octaves, 1);
    EXPECT_EQ(layer->gain, 0.6f);
    EXPECT_EQ(layer->frequency, 0.001f);
    EXPECT_EQ(layer->lacunarity, 1.0f);
    EXPECT_EQ(layer->passParam2, 2);
    EXPECT_EQ(layer->passParam3, 1.0f);

    // No two arguments of the same type are equal, so a swapped pair shows up. passParam1 comes
    // between frequency and lacunarity, and the integer passParam2 before the offset.
    PlanetNoiseLayer* made = PlanetNoiseLayer::New(0, 5, 3, 1.0f, 2.0f, 3.0f, 0.4f, 0.2f, 7.0f, 2.5f, 9.0f);
    EXPECT_EQ(made->kind, 0);
    EXPECT_EQ(made->octaves, 5);
    EXPECT_EQ(made->passParam2, 3);
    EXPECT_EQ(made->offset, QuarnEngine::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(made->gain, 0.4f);
    EXPECT_EQ(made->frequency, 0.2f);
    EXPECT_EQ(made->passParam1, 7.0f);
    EXPECT_EQ(made->lacunarity, 2.5f);
    EXPECT_EQ(made->passParam3, 9.0f);

    PlanetNoiseLayer* planetDefault = PlanetNoiseLayer::NewDefault();
    // With amplitude starting at 1 and multiplied by the gain, the sixteenth octave weighs
    // 0.52^15, about 0.00006, at frequency 0.1 x 2^15 = 3276.8.
    EXPECT_EQ(planetDefault->octaves, 16);
    EXPECT_EQ(planetDefault->gain, 0.52f);
    EXPECT_EQ(planetDefault->frequency, 0.1f);
    EXPECT_EQ(planetDefault->lacunarity, 2.0f);
}
} // namespace
} // namespace Game
