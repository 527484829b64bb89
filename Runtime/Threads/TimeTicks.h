#pragma once
// The monotonic tick counter, its time base and the time since start-up.
#include <cstdint>

// Raw monotonic ticks; ticks times the time base give nanoseconds. Measured
// budgets read these: they keep running whatever source the start-up time uses.
uint64_t GetTimeTicks();
// Nanoseconds per tick (1 here: the ticks already are nanoseconds).
double GetTicksToNanosecondsRatio();
double TicksToSeconds(uint64_t ticks);
// The wall clock as 100-nanosecond ticks since the start of the year 1 (the
// system clock's microseconds; it moves when the system time is set).
int64_t GetSystemTimeTicks();

// Seconds on the monotonic clock (it does not run while the system is suspended).
double GetUptimeSeconds();
// Seconds since start-up: from the installed source, else from the monotonic
// clock counted from the first call (which start-up makes). The one time seam
// of the engine: every clock of game time reads it.
double GetTimeSinceStartup();

// Seconds since start-up as a source answers them; it must never go back.
using TimeSinceStartupSource = double (*)();
// Null returns to the monotonic clock. Any thread.
void SetTimeSinceStartupSource(TimeSinceStartupSource source);
TimeSinceStartupSource GetTimeSinceStartupSource();
