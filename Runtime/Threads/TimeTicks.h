#pragma once
// The monotonic tick counter, its time base and the time since start-up.
#include <cstdint>

// Raw monotonic ticks; ticks times the time base give nanoseconds.
uint64_t GetTimeTicks();
// Nanoseconds per tick (1 here: the ticks already are nanoseconds).
double GetTicksToNanosecondsRatio();
double TicksToSeconds(uint64_t ticks);

// Seconds on the monotonic clock (it does not run while the system is suspended).
double GetUptimeSeconds();
// Seconds since the first call, which start-up makes; from the installed
// source when there is one.
double GetTimeSinceStartup();

// Another clock for GetTimeSinceStartup: seconds since start-up (the player's
// virtual clock, a test's fake). Null goes back to the monotonic clock.
using TimeSinceStartupSource = double (*)();
void SetTimeSinceStartupSource(TimeSinceStartupSource source);
