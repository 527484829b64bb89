/*
 * Counts levels by halving the largest size, rounding down, until 1: 5, 2, 1 makes 3 levels.
 */
#include "Runtime/Graphics/MipLevels.h"

int32_t GetMipLevelCount(int32_t width, int32_t height, int32_t depth)
{
    int32_t largest = width > height ? width : height;
    largest = largest > depth ? largest : depth;
    if (largest <= 0)
        return 0;
    int32_t levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}
