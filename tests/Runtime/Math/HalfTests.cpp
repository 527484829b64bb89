/*
 * Checks the conversions between float and 16-bit half, first against fixed values in each
 * direction, then by sending all 65536 half patterns to float and back. NaN inputs need only come
 * back as some NaN, while the others must return bit for bit.
 */
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include "Runtime/Math/Half.h"

namespace
{
bool IsHalfNaN(uint16_t h)
{
    // Exponent bits all set with a nonzero mantissa; a zero mantissa, as in 0x7C00, is infinity.
    return (h & 0x7C00) == 0x7C00 && (h & 0x03FF) != 0;
}

TEST(FloatToHalf, Cases)
{
    const struct
    {
        float value;
        uint16_t half;
    } cases[] = {
        {0.0f, 0x0000},          {-0.0f, 0x8000},         {1.0f, 0x3C00},      {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},      {65520.0f, 0x7C00},      {1e10f, 0x7C00},     {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},     {0x1p-25f, 0x0001},      {0x1p-26f, 0x0000},  {0x1p-24f, 0x0001},
        {0x1p-14f, 0x0400},      {0.5f + 0x1p-12f, 0x3801}, // half-way rounds away from zero
        {1e-30f, 0x0000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
    EXPECT_TRUE(IsHalfNaN(FloatToHalf(NAN)));
    // Only the lowest mantissa bit is set, so merely cutting the mantissa to 10 bits would turn
    // this NaN into infinity.
    EXPECT_TRUE(IsHalfNaN(FloatToHalf(std::bit_cast<float>(0x7F800001u))));
    EXPECT_TRUE(IsHalfNaN(FloatToHalf(std::bit_cast<float>(0xFF800001u))));
}

TEST(HalfToFloat, Cases)
{
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0x0001), 0x1p-24f);
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x7C00), INFINITY);
    EXPECT_EQ(HalfToFloat(0xFC00), -INFINITY);
    // -0.0f == 0.0f, so comparing values would not notice a lost sign.
    EXPECT_TRUE(std::signbit(HalfToFloat(0x8000)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

TEST(Half, EveryNonNaNHalfSurvivesTheRoundTrip)
{
    // A 16-bit counter would wrap from 0xFFFF to 0 and never leave the loop.
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
    {
        const uint16_t half = static_cast<uint16_t>(h);
        if (IsHalfNaN(half))
        {
            EXPECT_TRUE(IsHalfNaN(FloatToHalf(HalfToFloat(half))));
            continue;
        }
        ASSERT_EQ(FloatToHalf(HalfToFloat(half)), half) << std::hex << h;
    }
}
} // namespace
