/*
 * Holds the normalising functions of the transform math to a plain division by the length, down to
 * the last bit. A reference here does that division, a case builder supplies edge values and
 * repeatable random ones, and the one test compares both results for each case, for a single and
 * for a double normalisation.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Transform/TransformMath.h"

namespace
{
// The normalisation as a division by the length, whatever the length.
Quaternionf DividedByLength(const Quaternionf& q)
{
    const float sq = Dot(q, q);
    // Written as a negated comparison so that a NaN sum takes the identity too; 1e-16 in one
    // component gives 1e-32 and also ends here.
    if (!(sq > 1e-30f))
        return Quaternionf::identity;
    return q / std::sqrt(sq);
}

// Stricter than comparing floats: 0.0f equals -0.0f as a value but differs in its sign bit.
bool SameBits(const Quaternionf& a, const Quaternionf& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// Edge lengths (zero, below the threshold, 1 and its neighbours, huge, a
// negative zero), then 2D rotations and random ones as the setters get them.
std::vector<Quaternionf> NormalisationCases()
{
    const float below = std::nextafter(1.0f, 0.0f), above = std::nextafter(1.0f, 2.0f);
    std::vector<Quaternionf> cases = {
        Quaternionf(0, 0, 0, 0),        Quaternionf(1e-16f, 0, 0, 0),      Quaternionf(0, 0, 0, 1),
        Quaternionf(-0.0f, 0, 0, 1),    Quaternionf(0, 0, 0, below),       Quaternionf(0, 0, 0, above),
        Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Quaternionf(3e18f, -2e18f, 1e18f, 5e18f), Quaternionf(0, 0, 0.6f, 0.8f),
        Quaternionf(1, 2, 3, 4),
    };
    // The fixed seed starts the same random sequence on each run, so a failing case comes back.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float angle = value(random);
        cases.emplace_back(0.0f, 0.0f, std::sin(angle), std::cos(angle));
        cases.push_back(DividedByLength(Quaternionf(value(random), value(random), value(random), value(random))));
        cases.emplace_back(value(random), value(random), value(random), value(random));
    }
    return cases;
}

TEST(TransformMathTest, NormalizeSafeGivesTheDivisionByTheLengthBitForBit)
{
    for (const Quaternionf& q : NormalisationCases())
    {
        EXPECT_TRUE(SameBits(NormalizeSafe(q), DividedByLength(q))) << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_TRUE(SameBits(NormalizeSafeTwice(q), DividedByLength(DividedByLength(q)))) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}
} // namespace
