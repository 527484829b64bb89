#pragma once
// The analytics services' clock: milliseconds since 1970, taken from the
// wall clock once and then advanced by the monotonic clock, so that ids and
// timestamps never jump when the system time is changed during a run.
#include <cstdint>

uint64_t GetAnalyticsClockMs();

// Tests give both clocks (wall milliseconds since 1970, monotonic
// milliseconds) and start the clock afresh; nulls go back to the system's.
using AnalyticsClockSource = uint64_t (*)();
void SetAnalyticsClockSourcesForTests(AnalyticsClockSource wallMs, AnalyticsClockSource monotonicMs);
