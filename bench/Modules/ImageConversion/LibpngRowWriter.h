#pragma once
// libpng's own row writer into memory, the baseline PNG encoders are held to:
// 8 bits a channel, RGB (3 components) or RGBA (4), the rows in memory order,
// at the zlib level given.
#include <cstdint>
#include <vector>

bool WritePNGWithLibpngRows(const uint8_t* pixels, uint32_t width, uint32_t height, int components, int level, std::vector<uint8_t>* out);
