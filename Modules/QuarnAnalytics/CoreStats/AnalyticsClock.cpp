#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsClock.h"
#include <atomic>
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

// The start is taken once under the mutex; afterwards a reading needs only
// the published start and the monotonic source.
struct ClockState
{
    Mutex mutex;
    std::atomic<AnalyticsClockSource> wallMs{&SystemWallMs};
    std::atomic<AnalyticsClockSource> monotonicMs{&SystemMonotonicMs};
    std::atomic<bool> started{false};
    std::atomic<uint64_t> wallAtStart{0};
    std::atomic<uint64_t> monotonicAtStart{0};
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
    if (!state.started.load(std::memory_order_acquire))
    {
        Mutex::AutoLock lock(state.mutex);
        if (!state.started.load(std::memory_order_relaxed))
        {
            const uint64_t monotonic = state.monotonicMs.load(std::memory_order_relaxed)();
            const uint64_t wall = state.wallMs.load(std::memory_order_relaxed)();
            state.wallAtStart.store(wall, std::memory_order_relaxed);
            state.monotonicAtStart.store(monotonic, std::memory_order_relaxed);
            state.started.store(true, std::memory_order_release);
            return wall;
        }
    }
    const uint64_t monotonic = state.monotonicMs.load(std::memory_order_relaxed)();
    const uint64_t atStart = state.monotonicAtStart.load(std::memory_order_relaxed);
    const uint64_t elapsed = monotonic >= atStart ? monotonic - atStart : 0;
    return state.wallAtStart.load(std::memory_order_relaxed) + elapsed;
}

void SetAnalyticsClockSourcesForTests(AnalyticsClockSource wallMs, AnalyticsClockSource monotonicMs)
{
    ClockState& state = GetClockState();
    Mutex::AutoLock lock(state.mutex);
    state.wallMs.store(wallMs ? wallMs : &SystemWallMs, std::memory_order_relaxed);
    state.monotonicMs.store(monotonicMs ? monotonicMs : &SystemMonotonicMs, std::memory_order_relaxed);
    state.started.store(false, std::memory_order_release);
}
