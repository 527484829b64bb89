#pragma once
// The player settings' active colour space: 1 linear, 0 gamma, -1 while no
// player settings are loaded.
#include <cstdint>

int32_t GetActiveColorSpace();
