// The crash-reporting module's records: the report's limits, the log ring's
// slots, and the reporter that keeps recent log lines and the metadata.
#include <gtest/gtest.h>
#include <string>
#include "Modules/CrashReporting/CrashReport.h"
#include "Modules/CrashReporting/CrashReporter.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
TEST(CrashReport, ThreadsFramesAndTextsStopAtTheirLimits)
{
    CrashReport* report = CreateCrashReport();
    EXPECT_FALSE(report->HasNativeCrash());
    EXPECT_FALSE(report->HasManagedException());
    for (size_t i = 0; i < kCrashReportMaxThreads; ++i)
        ASSERT_TRUE(report->AddThread(CrashThreadInfo()));
    EXPECT_FALSE(report->AddThread(CrashThreadInfo()));
    EXPECT_EQ(report->GetNativeCrash().threads.size(), kCrashReportMaxThreads);
    DestroyCrashReport(report);

    CrashReport limits;
    CrashThreadInfo thread;
    thread.frames.resize(kCrashReportMaxFrames + 5);
    ASSERT_TRUE(limits.AddThread(std::move(thread)));
    EXPECT_EQ(limits.GetNativeCrash().threads[0].frames.size(), kCrashReportMaxFrames);

    const std::string longText(70000, 'x');
    limits.SetManagedException("T", longText.c_str(), longText.c_str());
    EXPECT_EQ(limits.GetManagedException().message.size(), kCrashLogMessageMaxBytes);
    EXPECT_EQ(limits.GetManagedException().stack_trace.size(), kCrashStackTraceMaxBytes);
    limits.AddLogMessage(longText.c_str(), 1, 2, 3);
    limits.AddLogMessage(nullptr, 0, 0, 0);
    ASSERT_EQ(limits.GetLogMessages().size(), 2u);
    EXPECT_EQ(limits.GetLogMessages()[0].message.size(), kCrashLogMessageMaxBytes);
    EXPECT_TRUE(limits.GetLogMessages()[1].message.empty());
    limits.ClearLogMessages();
    EXPECT_TRUE(limits.GetLogMessages().empty());
}

TEST(CrashReport, TheLogRingWrapsAtItsLastSlot)
{
    CrashLogBuffer ring;
    EXPECT_EQ(ring.GetCapacity(), CrashLogBuffer::kInitialSlots);
    CrashLogBuffer small(3);
    CrashLogMessage entry;
    for (int i = 0; i < 2; ++i)
        small.Add(entry);
    EXPECT_FALSE(small.IsWrapped());
    EXPECT_EQ(small.GetWritePosition(), 2);
    small.Add(entry);
    EXPECT_TRUE(small.IsWrapped());
    EXPECT_EQ(small.GetWritePosition(), 0);
    CrashLogBuffer none(0);
    none.Add(entry);
    EXPECT_FALSE(none.IsWrapped());
}

TEST(CrashReport, TheReporterKeepsLogLinesButNotExceptionsAndMetadataInKeyOrder)
{
    EXPECT_EQ(CrashReporter::Get(), nullptr);
    CrashReporter::Create();
    CrashReporter* reporter = CrashReporter::Get();
    ASSERT_NE(reporter, nullptr);
    SubmitLogEntry(MakeLogEntry("kept line", kLogModeLog, "CrashReportTests", __LINE__));
    SubmitLogEntry(MakeLogEntry("an exception", kLogModeException, "CrashReportTests", __LINE__));
    const CrashLogBuffer& ring = reporter->GetLogBuffer();
    ASSERT_EQ(ring.GetWritePosition(), 1);
    EXPECT_STREQ(ring.GetSlot(0).message.c_str(), "kept line");
    EXPECT_EQ(ring.GetSlot(0).type, static_cast<int16_t>(LogType::Log));

    reporter->SetUserMetadata("b", "2");
    reporter->SetUserMetadata("a", "1");
    reporter->SetUserMetadata("b", "3");
    std::string order;
    for (const auto& pair : reporter->GetUserMetadata())
        order += std::string(pair.first.c_str()) + "=" + pair.second.c_str() + ";";
    EXPECT_EQ(order, "a=1;b=3;");
    CrashReporter::Destroy();
    EXPECT_EQ(CrashReporter::Get(), nullptr);
    SubmitLogEntry(MakeLogEntry("after destruction", kLogModeLog, "CrashReportTests", __LINE__));
}
} // namespace
