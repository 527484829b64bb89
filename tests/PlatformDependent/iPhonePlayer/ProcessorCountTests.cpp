#include <gtest/gtest.h>
#include <unistd.h>
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

TEST(DeviceInfo, ProcessorCountIsCachedAndOverridable)
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    EXPECT_EQ(GetProcessorCount(), static_cast<uint32_t>(online > 0 ? online : 1));
    SetProcessorCountForTests(200);
    EXPECT_EQ(GetProcessorCount(), 200u);
    ResetProcessorCountForTests();
    EXPECT_EQ(GetProcessorCount(), static_cast<uint32_t>(online > 0 ? online : 1));
}
