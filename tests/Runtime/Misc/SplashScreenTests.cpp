// The splash screen's course without player settings, and its clock held
// while the first scene waits.
#include <gtest/gtest.h>
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
double gNow = 0.0;

TEST(SplashScreen, OffAndDoneWithoutSettingsAndItsClockSkipsHeldTime)
{
    ResetSplashScreenForTests();
    SetTimeSinceStartupSource([] { return gNow; });
    EXPECT_FALSE(IsSplashScreenEnabled());
    EXPECT_TRUE(IsSplashScreenPastLogos());
    EXPECT_TRUE(IsSplashScreenFinished());

    gNow = 1.0;
    EXPECT_EQ(GetSplashScreenElapsedTime(), 1.0);
    SetSplashScreenClockFrozen(true);
    gNow = 3.0;
    SetSplashScreenClockFrozen(true); // repeated: the first hold counts
    EXPECT_EQ(GetSplashScreenElapsedTime(), 1.0);
    SetSplashScreenClockFrozen(false);
    gNow = 4.5;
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
