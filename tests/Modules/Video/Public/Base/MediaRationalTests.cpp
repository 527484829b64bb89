/*
 * Runs a table of fractions through MediaRational::Set and compares the stored numerator and
 * denominator.
 */
#include <gtest/gtest.h>
#include "Modules/Video/Public/Base/MediaRational.h"

TEST(MediaRationalTest, FractionsAreStoredInLowestTerms)
{
    const struct
    {
        // 60/24 is divided by 12 to give 5/2, and 0/25 becomes 0/1, but 7/0 stays as given.
        uint32_t n, d, numerator, denominator;
    } cases[] = {
        {1000000000, 1, 1000000000, 1},
        {30000, 1001, 30000, 1001},
        {60, 24, 5, 2},
        {0, 25, 0, 1},
        {7, 0, 7, 0},
    };
    for (const auto& entry : cases)
    {
        MediaRational rational;
        rational.Set(entry.n, entry.d);
        EXPECT_EQ(rational.numerator, entry.numerator) << entry.n << "/" << entry.d;
        EXPECT_EQ(rational.denominator, entry.denominator) << entry.n << "/" << entry.d;
    }
}
