#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsClock.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/DateTime.h"

namespace
{
constexpr int64_t kTicksPerMs = 10000;

uint64_t SystemWallMs()
{
    const int64_t ticks = GetSystemTimeTicks() - static_cast<int64_t>(kTicksAtUnixEpoch);
    return ticks > 0 ? static_cast<uint64_t>(ticks / kTicksPerMs) : 0;
}

uint64_t SystemMonotonicMs()
{
    return static_cast<uint64_t>(TicksToSeconds(GetTimeTicks()) * 1000.0);
}

struct ClockState
{
    Mutex mutex;
    AnalyticsClockSource wallMs = &SystemWallMs;
    AnalyticsClockSource monotonicMs = &SystemMonotonicMs;
    bool started = false;
    uint64_t wallAtStart = 0;
    uint64_t monotonicAtStart = 0;
};

ClockState& GetClockState()
{
    static ClockState sState;
    return sState;
}
} // namespace

uint64_t GetAnalyticsClockMs()
{
    ClockState& state = GetClockState();
    Mutex::AutoLock lock(state.mutex);
    const uint64_t monotonic = state.monotonicMs();
    if (!state.started)
    {
        state.wallAtStart = state.wallMs();
        state.monotonicAtStart = monotonic;
        state.started = true;
    }
    const uint64_t elapsed = monotonic >= state.monotonicAtStart ? monotonic - state.monotonicAtStart : 0;
    return state.wallAtStart + elapsed;
}

void SetAnalyticsClockSourcesForTests(AnalyticsClockSource wallMs, AnalyticsClockSource monotonicMs)
{
    ClockState& state = GetClockState();
    Mutex::AutoLock lock(state.mutex);
    state.wallMs = wallMs ? wallMs : &SystemWallMs;
    state.monotonicMs = monotonicMs ? monotonicMs : &SystemMonotonicMs;
    state.started = false;
}
