/*
 * Checks the report for an unknown command id: it logs the id with the one before it, then stops
 * the process for the command ring but not for a display list.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/threaded/GfxCommandNotHandled.h"
#include "tests/Support/LogCapture.h"

namespace
{
int gGfxFatalStops = 0;

void CountGfxFatalStop()
{
    ++gGfxFatalStops;
}

TEST(GfxCommandNotHandled, LogsTheIdsAndStopsOnlyForTheRing)
{
    struct Case
    {
        GfxCommandSource source;
        int fatalStops;
    };
    const Case cases[] = {{GfxCommandSource::kCommandRing, 1}, {GfxCommandSource::kDisplayList, 0}};
    // The hook takes the place of the default stop, so the ring case can return and be counted.
    // Passing nullptr at the end removes it again.
    SetGfxFatalStopHook(&CountGfxFatalStop);
    for (const Case& c : cases)
    {
        gGfxFatalStops = 0;
        ScopedLogCapture log;
        ReportGfxCommandNotHandled(10044, 10043, c.source);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "Gfx command not handled: 10044 (Last command: 10043)");
        EXPECT_EQ(log.Entry(0).file, "Runtime/GfxDevice/threaded/GfxDeviceWorker");
        EXPECT_EQ(gGfxFatalStops, c.fatalStops);
    }
    SetGfxFatalStopHook(nullptr);
}

TEST(GfxCommandNotHandledDeathTest, TheDefaultStopEndsTheProcess)
{
    // The threadsafe style starts the test binary anew for the child process instead of going on
    // from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ReportGfxCommandNotHandled(1, 0, GfxCommandSource::kCommandRing), "");
}
} // namespace
