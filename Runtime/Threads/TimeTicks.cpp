/*
 * Reads the monotonic clock as nanosecond ticks, turns them into seconds, and answers the time
 * since start-up through a source that can be swapped at run time. The source pointer is the one
 * piece of state callers can change.
 */
#include "Runtime/Threads/TimeTicks.h"
#include <atomic>
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Utilities/DateTime.h"

namespace
{
constexpr double kTicksToNanoseconds = 1.0;
std::atomic<TimeSinceStartupSource> gTimeSinceStartupSource{nullptr};

double MonotonicTimeSinceStartup()
{
    // Becomes a runtime static filled at start-up once ordered static
    // initialisation exists; until then the first call sets it.
    static const double sStartSeconds = GetUptimeSeconds();
    // The start is read before this second reading, so the first call gives a value near zero.
    return GetUptimeSeconds() - sStartSeconds;
}
}

uint64_t GetTimeTicks() { return GetOsCalls().monotonicNanoseconds(); }
double GetTicksToNanosecondsRatio() { return kTicksToNanoseconds; }
// For example, 1500000000 ticks give 1.5 seconds.
double TicksToSeconds(uint64_t ticks) { return static_cast<double>(ticks) * kTicksToNanoseconds * 1e-9; }

int64_t GetSystemTimeTicks()
{
    return static_cast<int64_t>(GetCurrentTicks());
}

double GetUptimeSeconds() { return TicksToSeconds(GetTimeTicks()); }

double GetTimeSinceStartup()
{
    // Loaded once into a local, so a source set to null meanwhile cannot slip in between the test
    // and the call.
    if (const TimeSinceStartupSource source = gTimeSinceStartupSource.load(std::memory_order_acquire))
        return source();
    return MonotonicTimeSinceStartup();
}

void SetTimeSinceStartupSource(TimeSinceStartupSource source)
{
    gTimeSinceStartupSource.store(source, std::memory_order_release);
}

TimeSinceStartupSource GetTimeSinceStartupSource()
{
    return gTimeSinceStartupSource.load(std::memory_order_acquire);
}
