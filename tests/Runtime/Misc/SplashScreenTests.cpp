// The splash screen's course without player settings, and its clock held
// while the first scene waits.
#include <gtest/gtest.h>
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
double gSplashNow = 0.0;

TEST(SplashScreen, OffAndDoneWithoutSettingsAndItsClockSkipsHeldTime)
{
    ResetSplashScreenForTests();
    SetTimeSinceStartupSource([] { return gSplashNow; });
    EXPECT_FALSE(IsSplashScreenEnabled());
    EXPECT_TRUE(IsSplashScreenPastLogos());
    EXPECT_TRUE(IsSplashScreenFinished());

    gSplashNow = 1.0;
    EXPECT_EQ(GetSplashScreenElapsedTime(), 1.0);
    SetSplashScreenClockFrozen(true);
    gSplashNow = 3.0;
    SetSplashScreenClockFrozen(true); // repeated: the first hold counts
    EXPECT_EQ(GetSplashScreenElapsedTime(), 1.0);
    SetSplashScreenClockFrozen(false);
    gSplashNow = 4.5;
    EXPECT_EQ(GetSplashScreenElapsedTime(), 2.5);
    SetSplashScreenClockFrozen(false);
    EXPECT_EQ(GetSplashScreenElapsedTime(), 2.5);

    SetSplashScreenScriptForTests(true, false, false);
    EXPECT_TRUE(IsSplashScreenEnabled());
    EXPECT_FALSE(IsSplashScreenPastLogos());
    EXPECT_FALSE(IsSplashScreenFinished());
    SetTimeSinceStartupSource(nullptr);
    ResetSplashScreenForTests();
}
} // namespace
