#pragma once
// Mip chains of texture sizes.
#include <cstdint>

// floor(log2(largest of the three)) + 1; 0 when all three are 0 or less.
int32_t GetMipLevelCount(int32_t width, int32_t height, int32_t depth = 1);
