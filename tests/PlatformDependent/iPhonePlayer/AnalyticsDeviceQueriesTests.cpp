// The device answers the player installs for the analytics device
// information: this machine as the platform layer sees it.
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceIdentity.h"

using namespace QuarnEngine::Analytics;

// The expected texts come from uname at run time, so they follow the machine's kernel release and
// architecture instead of fixed values.
TEST(AnalyticsDeviceQueriesTest, TheInstalledTableAnswersFromThisMachine)
{
    ASSERT_NE(GetAnalyticsDeviceQueries(), nullptr) << "installed at static init";
    utsname names;
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(GetOSVersionText(), core::string("Linux ") + names.release);
    EXPECT_EQ(GetDeviceModelText(), core::string(names.machine));
    EXPECT_EQ(GetProcessorArchitectureName(), core::string(names.machine));
    // The name, processor count and memory differ between machines, so they are only checked for
    // being present.
    EXPECT_FALSE(GetDeviceNameText().empty());
    EXPECT_GT(GetDeviceProcessorCount(), 0u);
    EXPECT_GT(GetDevicePhysicalMemoryMB(), 0u);
    // Mode 1 is the store mode, as its name on the next line shows, yet the store's own name stays
    // empty.
    EXPECT_EQ(GetInstallMode(), 1);
    EXPECT_STREQ(GetInstallModeName(GetInstallMode()), "store");
    EXPECT_STREQ(GetInstallStoreName(), "");
    EXPECT_FALSE(HasARKitPlugin());
    EXPECT_FALSE(IsIPhoneModel());
    EXPECT_FALSE(IsGyroAvailable());
    EXPECT_FALSE(IsTouchPressureSupported());
}
