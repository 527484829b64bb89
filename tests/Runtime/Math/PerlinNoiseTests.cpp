/*
 * Checks the properties of the 2D noise rather than sample values: zero at whole coordinates,
 * mirror symmetry, range, a period of 256 cells, and defined results for extreme inputs.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/PerlinNoise.h"

namespace
{
TEST(PerlinNoise2D, ZeroAtLatticePoints)
{
    for (int x = -5; x <= 300; x += 7)
        for (int y = -3; y <= 20; ++y)
            ASSERT_EQ(PerlinNoise2D(static_cast<float>(x), static_cast<float>(y)), 0.0f) << x << "," << y;
}

TEST(PerlinNoise2D, MirroredAboutBothAxes)
{
    for (float x = 0.1f; x < 20.0f; x += 1.37f)
    {
        const float y = x * 0.61f + 0.3f;
        EXPECT_EQ(PerlinNoise2D(x, y), PerlinNoise2D(-x, y));
        EXPECT_EQ(PerlinNoise2D(x, y), PerlinNoise2D(x, -y));
    }
}

TEST(PerlinNoise2D, VariesAndStaysInRange)
{
    // The extremes start swapped so that samples pull them apart; a constant noise would fail the
    // 0.1 checks.
    float low = 1.0f;
    float high = -1.0f;
    for (float x = 0.05f; x < 50.0f; x += 0.173f)
    {
        const float n = PerlinNoise2D(x, x * 0.37f + 0.11f);
        low = std::fmin(low, n);
        high = std::fmax(high, n);
    }
    EXPECT_LT(low, -0.1f);
    EXPECT_GT(high, 0.1f);
    EXPECT_GE(low, -1.0f);
    EXPECT_LE(high, 1.0f);
}

TEST(PerlinNoise2D, RepeatsEvery256Cells)
{
    // Quarters and halves are exact in a float at this size, so the fractions match bit for bit
    // after the shift by 256.
    EXPECT_EQ(PerlinNoise2D(3.25f, 7.5f), PerlinNoise2D(259.25f, 7.5f));
    EXPECT_EQ(PerlinNoise2D(3.25f, 7.5f), PerlinNoise2D(3.25f, 263.5f));
}

TEST(PerlinNoise2D, HugeAndNonFiniteInputsAreDefined)
{
    // Beyond 2^31 the cell is reduced modulo 256 before any integer conversion.
    EXPECT_EQ(PerlinNoise2D(4294967296.0f, 0.5f), PerlinNoise2D(0.0f, 0.5f));
    // Floats this large are whole numbers, hence lattice points, where the noise is 0.
    EXPECT_EQ(PerlinNoise2D(3e38f, -3e38f), 0.0f);
    EXPECT_EQ(PerlinNoise2D(NAN, 0.5f), 0.0f);
    EXPECT_EQ(PerlinNoise2D(0.5f, NAN), 0.0f);
    EXPECT_EQ(PerlinNoise2D(INFINITY, 0.5f), 0.0f);
}
} // namespace
