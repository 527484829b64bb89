#pragma once
// Bits of a contact's flags that a collide job sets for the stepping thread
// to apply; they are clear outside the collide phase.
#include <cstdint>

namespace r2ContactDeferred
{
inline constexpr uint32_t kDestroy = 0x10000;
inline constexpr uint32_t kWake = 0x20000;
inline constexpr uint32_t kBegin = 0x40000;
inline constexpr uint32_t kPreSolve = 0x80000;
inline constexpr uint32_t kEnd = 0x100000;
inline constexpr uint32_t kAll = kDestroy | kWake | kBegin | kPreSolve | kEnd;
} // namespace r2ContactDeferred
