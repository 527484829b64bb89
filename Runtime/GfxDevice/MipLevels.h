#pragma once
// Mip chains of texture sizes.
#include <cstdint>

// floor(log2(largest of the three)) + 1; 0 when all three are 0 or less.
int32_t GetMipLevelCount(int32_t width, int32_t height, int32_t depth = 1);
// False for 0 and negative sizes.
bool IsPowerOfTwoSize(int32_t size);
// The smallest power of two not below the size (1 for sizes below 2, at most 2^30).
int32_t NextPowerOfTwoSize(int32_t size);
// The size of a mip level: the base size halved per level, at least 1.
int32_t GetMipLevelSize(int32_t size, int32_t mip);
