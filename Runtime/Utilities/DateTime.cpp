#include "Runtime/Utilities/DateTime.h"
#include <ctime>

uint64_t GetCurrentTicks()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Microsecond resolution, as the tick clock has always had.
    return static_cast<uint64_t>(now.tv_sec) * kTicksPerSecond + static_cast<uint64_t>(now.tv_nsec / 1000) * 10 + kTicksAtUnixEpoch;
}

// Unsigned arithmetic: times before year 1 or after year 30000 wrap instead of overflowing.
uint64_t TimeToTicks(int64_t seconds) { return static_cast<uint64_t>(seconds) * kTicksPerSecond + kTicksAtUnixEpoch; }

int64_t TicksToTime(uint64_t ticks)
{
    const int64_t sinceEpoch = static_cast<int64_t>(ticks - kTicksAtUnixEpoch);
    return sinceEpoch / static_cast<int64_t>(kTicksPerSecond);
}
