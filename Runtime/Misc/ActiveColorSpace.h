#pragma once
// The player settings' active colour space: 1 linear, 0 gamma, -1 when there
// are no player settings (as in this build, where the class does not exist).
#include <cstdint>

int32_t GetActiveColorSpace();
