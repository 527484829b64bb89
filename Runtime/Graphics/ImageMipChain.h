#pragma once
// Builds levels 1 … mipCount−1 of a tightly packed mip chain from level 0.
#include <cstdint>

void BuildMipChain(uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t mipCount, int32_t format);
