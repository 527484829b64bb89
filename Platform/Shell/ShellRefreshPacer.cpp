#include "Platform/Shell/ShellRefreshPacer.h"
#include <cerrno>
#include <cmath>
#include <ctime>

double ShellRefreshPacer::MonotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void ShellRefreshPacer::SleepUntilMonotonic(double seconds)
{
    timespec until;
    double whole = 0.0;
    const double fraction = std::modf(seconds, &whole);
    until.tv_sec = static_cast<time_t>(whole);
    until.tv_nsec = static_cast<long>(fraction * 1e9);
    // A signal wakes the sleep early; sleep on until the refresh is due.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
    {
    }
}

ShellRefreshPacer::ShellRefreshPacer(Clock clock, SleepUntil sleep) : m_Clock(clock), m_Sleep(sleep) {}

void ShellRefreshPacer::WaitForNextRefresh(double framesPerSecond)
{
    const double interval = 1.0 / (framesPerSecond < 1.0 ? 1.0 : framesPerSecond);
    const double now = m_Clock();
    if (m_NextRefresh < 0.0 || now >= m_NextRefresh)
    {
        // The first refresh, or a late one: it is due now.
        m_NextRefresh = now + interval;
        return;
    }
    m_Sleep(m_NextRefresh);
    m_NextRefresh += interval;
}
