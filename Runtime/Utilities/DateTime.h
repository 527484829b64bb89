#pragma once
// Ticks: 100-nanosecond units since 0001-01-01 (UTC).
#include <cstdint>

struct DateTime
{
    uint64_t ticks = 0; // 0: unknown
};

inline constexpr uint64_t kTicksPerSecond = 10000000;
// Ticks at 1970-01-01.
inline constexpr uint64_t kTicksAtUnixEpoch = 621355968000000000;

// From the wall clock.
uint64_t GetCurrentTicks();
// Seconds since 1970 to ticks and back.
uint64_t TimeToTicks(int64_t seconds);
int64_t TicksToTime(uint64_t ticks);
