/*
 * Checks what the system-info functions report against independent sources: the shell's version
 * text, uname, and a plugin folder made on disk. Parsing and sizing rules are tested through
 * functions that take their input as an argument, so fixed tables cover their edge cases. The
 * getters that read the running machine are then compared with those same functions.
 */
#include <string>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Device/DeviceInfo.h"
#include "Platform/Device/PlatformPaths.h"
#include "PlatformDependent/iPhonePlayer/SystemInfo.h"

namespace
{
TEST(SystemInfo, TheOperatingSystemIsNamedWithItsReleaseAndNumbered)
{
    EXPECT_EQ(std::string(systeminfo::GetOperatingSystemString().c_str()), std::string("Linux ") + ShellDeviceSystemVersion());
    const struct
    {
        // The number is major * 10000 + minor * 100 + patch, so "11.0.3" gives 110003. Missing
        // parts count as 0, text after the third number is ignored, and text without a leading
        // number or null gives 0.
        const char* text;
        int32_t number;
    } versions[] = {{"12.4", 120400}, {"11.0.3", 110003}, {"6.1.0-18-amd64", 60100}, {"7", 70000}, {"", 0}, {"beta", 0}, {nullptr, 0}};
    for (const auto& version : versions)
        EXPECT_EQ(systeminfo::OSVersionNumberFromText(version.text), version.number) << (version.text ? version.text : "null");
    EXPECT_EQ(systeminfo::GetOSVersionNumber(), systeminfo::OSVersionNumberFromText(ShellDeviceSystemVersion()));

    utsname names;
    ASSERT_EQ(uname(&names), 0);
    EXPECT_STREQ(systeminfo::GetProcessorType().c_str(), names.machine);
    EXPECT_FALSE(systeminfo::IsARKitLoaded());
}

TEST(SystemInfo, MemorySizesComeFromTheSystemOrMeminfoWithoutOverflow)
{
    EXPECT_GT(GetPhysicalMemoryMB(), 0u);
    EXPECT_EQ(GetGraphicsMemoryMB(), GraphicsMemoryMBFor(GetPhysicalMemoryMB()));
    const struct
    {
        // The expected values fit the largest power of two strictly below half the physical size:
        // 4096 has the half 2048 and gives 1024, while 4097 just reaches 2048.
        uint32_t physical, graphics;
    } sizes[] = {{2000, 512}, {3000, 1024}, {4096, 1024}, {4097, 2048}, {1, 0}, {0, 0}, {UINT32_MAX, 1u << 30}};
    for (const auto& size : sizes)
        EXPECT_EQ(GraphicsMemoryMBFor(size.physical), size.graphics) << size.physical;

    // 16 GiB and 8 TiB in kilobytes: both overflow a 32-bit byte count.
    EXPECT_EQ(PhysicalMemoryMBFromMeminfo("MemTotal:       16777216 kB\nMemFree: 1 kB\n"), 16384u);
    EXPECT_EQ(PhysicalMemoryMBFromMeminfo("MemTotal: 8589934592 kB\n"), 8388608u);
    // This figure does not fit 64 bits either; the answer is 0, not a wrapped size.
    EXPECT_EQ(PhysicalMemoryMBFromMeminfo("MemTotal: 99999999999999999999999 kB\n"), 0u);
    EXPECT_EQ(PhysicalMemoryMBFromMeminfo("MemFree: 1024 kB\n"), 0u);
    EXPECT_EQ(PhysicalMemoryMBFromMeminfo("MemTotal: kB\n"), 0u);
    EXPECT_EQ(PhysicalMemoryMBFromMeminfo(nullptr), 0u);
}

TEST(SystemInfo, APluginBundleIsFoundInTheApplicationsFrameworksFolder)
{
    EXPECT_STREQ(systeminfo::GetPluginBundlePath("QuarnNoSuchPlugin").c_str(), "QuarnNoSuchPlugin");
    const std::string frameworks = std::string(PlatformBundlePath()) + "/Frameworks";
    const std::string bundle = frameworks + "/QuarnSystemInfoTestPlugin.bundle";
    // True only if this test made the folder, so a Frameworks folder that was already there is
    // left in place at the end.
    const bool madeFrameworks = mkdir(frameworks.c_str(), 0755) == 0;
    ASSERT_EQ(mkdir(bundle.c_str(), 0755), 0);
    EXPECT_EQ(std::string(systeminfo::GetPluginBundlePath("QuarnSystemInfoTestPlugin").c_str()), bundle);
    rmdir(bundle.c_str());
    if (madeFrameworks)
        rmdir(frameworks.c_str());
}
} // namespace
