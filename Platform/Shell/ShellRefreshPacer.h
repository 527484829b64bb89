#pragma once
// Paces a window's display refreshes on the monotonic clock: each wait sleeps
// until the next refresh at the given rate is due. A refresh that comes late
// (a long frame) starts the schedule anew from now, so late frames are not
// followed by a burst of catch-up refreshes. A headless run never waits.

class ShellRefreshPacer
{
public:
    using Clock = double (*)();
    using SleepUntil = void (*)(double seconds);

    // Seconds of CLOCK_MONOTONIC, and an absolute sleep on it.
    static double MonotonicNow();
    static void SleepUntilMonotonic(double seconds);

    explicit ShellRefreshPacer(Clock clock = &MonotonicNow, SleepUntil sleep = &SleepUntilMonotonic);

    // Rates below 1 are taken as 1.
    void WaitForNextRefresh(double framesPerSecond);

private:
    Clock m_Clock;
    SleepUntil m_Sleep;
    double m_NextRefresh = -1.0;
};
