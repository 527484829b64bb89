/*
 * Reduces a fraction to lowest terms with Euclid's algorithm.
 */
#include "Modules/Video/Public/Base/MediaRational.h"

void MediaRational::Set(uint32_t n, uint32_t d)
{
    if (d <= 1)
    {
        numerator = n;
        denominator = d;
        return;
    }
    uint32_t a = n, b = d;
    // For 50/20, a runs through 50, 20 and 10, so the result is 5/2.
    while (b != 0)
    {
        const uint32_t remainder = a % b;
        a = b;
        b = remainder;
    }
    numerator = n / a;
    denominator = d / a;
}
