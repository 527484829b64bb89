// A window's refreshes on a fake monotonic clock: sleeps to the rate, a late
// refresh starts the schedule anew; and one real short sleep.
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Shell/ShellRefreshPacer.h"

namespace
{
double gPacerNow = 0.0;
std::vector<double> gPacerSleeps;

TEST(ShellRefreshPacer, SleepsToTheRateAndALateRefreshStartsTheScheduleAnew)
{
    gPacerNow = 10.0;
    gPacerSleeps.clear();
    ShellRefreshPacer pacer([] { return gPacerNow; },
                            [](double until) {
                                gPacerSleeps.push_back(until);
                                gPacerNow = until;
                            });
    pacer.WaitForNextRefresh(4.0); // the first is due at once
    EXPECT_TRUE(gPacerSleeps.empty());
    gPacerNow += 0.1; // a short frame
    pacer.WaitForNextRefresh(4.0);
    pacer.WaitForNextRefresh(4.0);
    EXPECT_EQ(gPacerSleeps, (std::vector<double>{10.25, 10.5}));

    gPacerNow = 11.0; // a long frame: no catch-up burst
    pacer.WaitForNextRefresh(4.0);
    pacer.WaitForNextRefresh(0.0); // taken as 1 a second
    EXPECT_EQ(gPacerSleeps, (std::vector<double>{10.25, 10.5, 11.25}));
}

TEST(ShellRefreshPacer, TheMonotonicSleepReturnsOnceTheTimeHasCome)
{
    const double start = ShellRefreshPacer::MonotonicNow();
    ShellRefreshPacer::SleepUntilMonotonic(start + 0.002);
    EXPECT_GE(ShellRefreshPacer::MonotonicNow(), start + 0.002);
}
} // namespace
