// A parsed report turned into the module's record: frames placed in the
// report's images, "Unknown" outside them, the first image as the user's.
#include <gtest/gtest.h>
#include "Modules/CrashReporting/CrashReport.h"
#include "Platform/CrashReporter/CrashReportReader.h"
#include "PlatformDependent/iPhonePlayer/PendingCrashReport.h"

namespace
{
CrashReportImage PendingReportImage(uint64_t base, uint64_t size, const char* name)
{
    CrashReportImage image;
    image.base = base;
    image.size = size;
    image.name = name;
    image.uuid = "00ff";
    return image;
}

TEST(PendingCrashReport, FramesArePlacedInTheImageThatHoldsThem)
{
    CrashReportData data;
    data.signalName = "SIGSEGV";
    data.signalCode = "SEGV_MAPERR";
    data.signalAddress = 8;
    data.images.push_back(PendingReportImage(0x555500000000, 0x10000, "/usr/bin/quarn-player"));
    data.images.push_back(PendingReportImage(0x7f0000000000, 0x2000, "/lib/libc.so.6"));
    CrashReportThread thread;
    thread.crashed = true;
    const uint64_t tagged = 0x7f0000001000 | (uint64_t(0xA5) << 56);
    for (uint64_t address : {uint64_t(0x555500000010), uint64_t(0x7f0000001fff), tagged, uint64_t(0x7f0000002000), uint64_t(0)})
        thread.frames.push_back(address);
    data.threads.push_back(thread);

    CrashReport report;
    FillCrashReport(data, report);
    ASSERT_TRUE(report.HasNativeCrash());
    EXPECT_FALSE(report.HasManagedException());
    const NativeCrashInfo& crash = report.GetNativeCrash();
    EXPECT_STREQ(crash.signal_code.c_str(), "SEGV_MAPERR");
    EXPECT_EQ(crash.signal_address, 8u);
    EXPECT_EQ(crash.signal_pc, 0u);
    ASSERT_EQ(crash.threads.size(), 1u);
    const dynamic_array<CrashFrameInfo>& frames = crash.threads[0].frames;
    ASSERT_EQ(frames.size(), 5u);

    EXPECT_STREQ(frames[0].image_name.c_str(), "/usr/bin/quarn-player");
    EXPECT_TRUE(frames[0].is_user_image);
    EXPECT_EQ(frames[0].relative_pc, 0x10u);
    EXPECT_STREQ(frames[1].image_name.c_str(), "/lib/libc.so.6");
    EXPECT_FALSE(frames[1].is_user_image);
    EXPECT_EQ(frames[1].relative_pc, 0x1fffu);
    EXPECT_STREQ(frames[1].image_uuid.c_str(), "00ff");
    // Tag bits above the address bits do not move a frame out of its image.
    EXPECT_STREQ(frames[2].image_name.c_str(), "/lib/libc.so.6");
    EXPECT_EQ(frames[2].absolute_pc, tagged);
    EXPECT_EQ(frames[2].relative_pc, 0x1000u);
    // One past an image's end, and nowhere at all.
    for (size_t i : {size_t(3), size_t(4)})
    {
        EXPECT_STREQ(frames[i].image_name.c_str(), "Unknown") << i;
        EXPECT_EQ(frames[i].relative_pc, 0u) << i;
        EXPECT_EQ(frames[i].image_base_address, 0u) << i;
        EXPECT_TRUE(frames[i].image_uuid.empty()) << i;
    }
    EXPECT_EQ(frames[3].absolute_pc, 0x7f0000002000u);
}
} // namespace
