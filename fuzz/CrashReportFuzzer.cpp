// The crash report reader on arbitrary bytes: it reads or fails with a
// reason, and a report it reads turns into the module's record, whose
// document is one JSON object with its native crash block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <rapidjson/document.h>
#include "Modules/CrashReporting/CrashReport.h"
#include "Platform/CrashReporter/CrashReportReader.h"
#include "PlatformDependent/iPhonePlayer/PendingCrashReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CrashReportData report;
    core::string error;
    if (!ReadCrashReport(data, size, report, error))
    {
        if (error.empty() || report.hasSignal || !report.threads.empty())
            abort();
        return 0;
    }
    CrashReport record;
    FillCrashReport(report, record);
    if (!record.HasNativeCrash() || record.GetNativeCrash().threads.size() > kCrashReportMaxThreads)
        abort();
    const core::string text = record.ToJSON();
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("native_crash") ||
        document["native_crash"]["threads"].Size() != record.GetNativeCrash().threads.size())
        abort();
    return 0;
}
