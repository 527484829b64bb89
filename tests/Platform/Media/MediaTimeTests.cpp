/*
 * Pins down the arithmetic of MediaTime, a value counted in units of 1/timescale second: rounding
 * from seconds, comparison across timescales, multiplication, and how invalid and infinite times
 * behave in each.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Platform/Media/MediaTime.h"

TEST(MediaTimeTest, SecondsRoundToTheNearestUnitOfTheTimescale)
{
    // 2.7 becomes 3, where truncation would give 2. Below, 0.35 * 90000 is 31500 units, so that
    // time converts back without loss.
    const MediaTime whole = MediaTimeMakeWithSeconds(2.7, 1);
    EXPECT_EQ(whole.value, 3);
    EXPECT_EQ(whole.timescale, 1);
    EXPECT_DOUBLE_EQ(MediaTimeGetSeconds(MediaTimeMakeWithSeconds(0.35, 90000)), 0.35);
    EXPECT_FALSE(MediaTimeIsValid(MediaTimeMake(5, 0)));
    EXPECT_TRUE(std::isnan(MediaTimeGetSeconds(kMediaTimeInvalid)));
    EXPECT_TRUE(std::isinf(MediaTimeGetSeconds(kMediaTimePositiveInfinity)));
}

TEST(MediaTimeTest, ComparesAcrossTimescalesExactlyAndOrdersInvalidFirst)
{
    // 1/3 and 30000/90000 are the same time, and one more unit of 1/90000 must already compare as
    // later.
    EXPECT_EQ(MediaTimeCompare(MediaTimeMake(1, 3), MediaTimeMake(30000, 90000)), 0);
    EXPECT_LT(MediaTimeCompare(MediaTimeMake(1, 3), MediaTimeMake(30001, 90000)), 0);
    EXPECT_LT(MediaTimeCompare(kMediaTimeInvalid, kMediaTimeZero), 0);
    EXPECT_EQ(MediaTimeCompare(kMediaTimeInvalid, kMediaTimeInvalid), 0);
    EXPECT_GT(MediaTimeCompare(kMediaTimePositiveInfinity, MediaTimeMake(1000000, 1)), 0);
}

TEST(MediaTimeTest, MultiplyingKeepsTheTimescaleAndAnOverflowIsInvalid)
{
    const MediaTime doubled = MediaTimeMultiply(MediaTimeMake(7, 30), 2);
    EXPECT_EQ(doubled.value, 14);
    EXPECT_EQ(doubled.timescale, 30);
    // INT64_MAX / 2 + 1 is 2^62, and doubling it gives 2^63, one more than an int64_t holds.
    EXPECT_FALSE(MediaTimeIsValid(MediaTimeMultiply(MediaTimeMake(INT64_MAX / 2 + 1, 1), 2)));
    EXPECT_DOUBLE_EQ(MediaTimeGetSeconds(MediaTimeMultiplyByFloat64(MediaTimeMake(30, 10), 0.5)), 1.5);
    // Infinities and invalid times pass through.
    EXPECT_EQ(MediaTimeCompare(MediaTimeMultiply(kMediaTimePositiveInfinity, 2), kMediaTimePositiveInfinity), 0);
}
