/*
 * Finds, reads and deletes the crash report an earlier run saved, and converts it into the
 * crash-reporting module's record. LoadPendingCrashReport reads the bytes, parses them into
 * CrashReportData and lets FillCrashReport copy that into a new record; the file stays until
 * RemovePendingCrashReport unlinks it. The module reaches these functions through a table of
 * pointers that a static entry's install function sets and its remove function takes away. The
 * folder path lives in one shared buffer.
 */
#include "PlatformDependent/iPhonePlayer/PendingCrashReport.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include "Modules/CrashReporting/CrashReport.h"
#include "Modules/CrashReporting/CrashReporter.h"
#include "Platform/CrashReporter/CrashReportReader.h"
#include "Platform/CrashReporter/CrashReporter.h"
#include "Platform/Device/PlatformPaths.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// User-space addresses use the low 48 bits on the 64-bit targets we build.
constexpr uint64_t kInstructionAddressMask = (uint64_t(1) << 48) - 1;

// QueryCrashReportsFolder rewrites this buffer on each call and returns a pointer into it, so the
// callers share one text.
char gCrashReportsFolder[PATH_MAX];

const CrashReportImage* FindImage(const CrashReportData& data, uint64_t address)
{
    const uint64_t stripped = StripInstructionAddress(address);
    for (const CrashReportImage& image : data.images)
    {
        // The base is compared first so that the unsigned subtraction cannot wrap. The end is
        // exclusive: base 0x1000 with size 0x200 covers 0x1000 to 0x11FF.
        if (image.base <= stripped && stripped - image.base < image.size)
            return &image;
    }
    return nullptr;
}

CrashFrameInfo DescribeFrame(const CrashReportData& data, uint64_t address)
{
    CrashFrameInfo frame;
    // The address is kept with its tag bits; only the lookup and relative_pc use the stripped
    // value.
    frame.absolute_pc = address;
    const CrashReportImage* image = FindImage(data, address);
    if (!image)
    {
        frame.image_name = "Unknown";
        return frame;
    }
    frame.image_uuid = image->uuid;
    frame.image_name = image->name;
    frame.image_base_address = image->base;
    // The first image of the report counts as the user's. Comparing pointers works because
    // FindImage returns the element itself, not a copy.
    frame.is_user_image = image == data.images.begin();
    // With base 0x1000, the address 0x0001000000001234 strips to 0x1234 and gives 0x234.
    frame.relative_pc = StripInstructionAddress(address) - image->base;
    return frame;
}
} // namespace

uint64_t StripInstructionAddress(uint64_t address)
{
    return address & kInstructionAddressMask;
}

const char* QueryCrashReportsFolder()
{
    const char* caches = PlatformCachesPath();
    if (!caches)
        return nullptr;
    const int written = snprintf(gCrashReportsFolder, sizeof(gCrashReportsFolder), "%s/CrashReports", caches);
    // A folder whose name does not fit is no folder to write reports into.
    if (written < 0 || size_t(written) >= sizeof(gCrashReportsFolder))
        return nullptr;
    return gCrashReportsFolder;
}

core::string GetPendingCrashReportPath()
{
    // Without a folder the result would be a path at the root, so the load and remove functions
    // test QueryCrashReportsFolder before they touch the file.
    const char* folder = QueryCrashReportsFolder();
    return Format("%s/crash-pending%s", folder ? folder : "", kCrashReportExtension);
}

void FillCrashReport(const CrashReportData& data, CrashReport& report)
{
    // The record is switched to a native crash before its native part is filled.
    report.SetNativeCrash(true);
    NativeCrashInfo& crash = report.GetNativeCrash();
    crash.signal_name = data.signalName;
    crash.signal_code = data.signalCode;
    crash.signal_address = data.signalAddress;
    crash.signal_pc = 0;
    for (const CrashReportThread& source : data.threads)
    {
        CrashThreadInfo thread;
        thread.number = source.number;
        thread.crashed = source.crashed;
        // Each frame is resolved on its own against the whole image list, in the order the report
        // gives the frames.
        for (uint64_t address : source.frames)
            thread.frames.push_back(DescribeFrame(data, address));
        report.AddThread(std::move(thread));
    }
    if (data.hasManagedException)
        report.SetManagedException(data.exceptionType, data.exceptionMessage, data.exceptionStackTrace);
    // Messages, and below them the metadata, are cleared before filling, so the record ends with
    // those of the parsed report alone, whatever it held before.
    report.ClearLogMessages();
    for (const CrashReportLogMessage& message : data.logMessages)
        report.AddLogMessage(message.message.c_str(), message.timestamp, message.frameCount, message.type);
    report.ClearMetadata();
    for (const CrashReportMetadataPair& pair : data.metadata)
        report.AddMetadata(pair.key, pair.value);
}

CrashReport* LoadPendingCrashReport()
{
    const core::string path = GetPendingCrashReportPath();
    struct stat status;
    if (!QueryCrashReportsFolder() || stat(path.c_str(), &status) != 0)
    {
        ConsolePrintf("CrashReporter: No pending report exists at %s\n", path.c_str());
        return nullptr;
    }
    dynamic_array<uint8_t> bytes(kMemCrashReporter);
    core::string error(kMemTempAlloc);
    if (!ReadCrashReportFile(path.c_str(), bytes, error))
    {
        ConsolePrintf("CrashReporter: failed to load crash report data: %s\n", error.c_str());
        return nullptr;
    }
    CrashReportData data;
    if (!ReadCrashReport(bytes.data(), bytes.size(), data, error))
    {
        ConsolePrintf("CrashReporter: Could not parse crash report: %s\n", error.c_str());
        return nullptr;
    }
    // The record is created only once the file has parsed, so the early returns above have nothing
    // to free.
    CrashReport* report = CreateCrashReport();
    FillCrashReport(data, *report);
    return report;
}

void RemovePendingCrashReport()
{
    const core::string path = GetPendingCrashReportPath();
    if (!QueryCrashReportsFolder())
        return;
    if (unlink(path.c_str()) == 0)
        ConsolePrintf("CrashReporter: Successfully deleted pending crash report after sending it: %s\n", path.c_str());
    else
        ConsolePrintf("CrashReporter: Failed to delete pending crash report after sending it: %s - Error: %s\n", path.c_str(), strerror(errno));
}

namespace
{
// The crash-reporting module reads the previous run's report through this table.
const CrashReportPlatform kCrashReportPlatform = {&LoadPendingCrashReport, &GetApplicationBuildVersion, &RemovePendingCrashReport};

void InstallCrashReportPlatform(void*)
{
    SetCrashReportPlatform(&kCrashReportPlatform);
}

void RemoveCrashReportPlatform(void*)
{
    SetCrashReportPlatform(nullptr);
}
} // namespace

static StaticInitCleanupEntry gCrashReportPlatformStaticInit(&InstallCrashReportPlatform, &RemoveCrashReportPlatform, 0);
