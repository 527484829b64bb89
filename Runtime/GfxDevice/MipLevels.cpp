/*
 * Integer arithmetic on texture sizes, where halving is a right shift and odd sizes round down.
 */
#include "Runtime/GfxDevice/MipLevels.h"

int32_t GetMipLevelCount(int32_t width, int32_t height, int32_t depth)
{
    int32_t largest = width > height ? width : height;
    largest = largest > depth ? largest : depth;
    if (largest <= 0)
        return 0;
    // A largest side of 300 goes 150, 75, 37, 18, 9, 4, 2, 1: eight halvings, nine levels.
    int32_t levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

bool IsPowerOfTwoSize(int32_t size)
{
    return size > 0 && (size & (size - 1)) == 0;
}

int32_t NextPowerOfTwoSize(int32_t size)
{
    int32_t result = 1;
    while (result < size && result < (1 << 30))
        result <<= 1;
    return result;
}

int32_t GetMipLevelSize(int32_t size, int32_t mip)
{
    // Shifting an int32_t by 32 or more is undefined, hence the limit.
    const int32_t level = size >> (mip < 31 ? mip : 31);
    return level > 1 ? level : 1;
}
