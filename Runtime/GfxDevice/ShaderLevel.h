#pragma once
// The shader level a device reports (the shader model times ten), derived
// from the capability flags of its caps.
#include <cstdint>

constexpr int32_t kShaderLevelCount = 8;
// 20, 25, 30, 35, 40, 45, 46, 50 for the indices 0 to 7.
int32_t GetShaderLevelForIndex(int32_t index);
// Index 0 to 7 of the level the flags support.
int32_t ComputeShaderLevelIndex(uint32_t capabilityFlags);
// The level for the current caps' flags.
int32_t GetGraphicsShaderLevel();
