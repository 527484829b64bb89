/*
 * Keeps the time in one atomic that any thread may read; advancing is a separate load and store,
 * for one thread only.
 */
#include "Platform/Shell/ShellClock.h"
#include <atomic>

namespace
{
std::atomic<double> gNow{0.0};
} // namespace

double ShellClockNow()
{
    return gNow.load(std::memory_order_acquire);
}

void ShellClockAdvance(double seconds)
{
    gNow.store(gNow.load(std::memory_order_relaxed) + seconds, std::memory_order_release);
}

void ResetShellClockForTests()
{
    gNow.store(0.0, std::memory_order_release);
}
