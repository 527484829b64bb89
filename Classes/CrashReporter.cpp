/*
 * Sets up crash reporting at start-up and writes extra records when the process dies. Installation
 * configures the reporter, hooks in the crash callback, enables the reporter, saves a report that
 * is still pending and finally takes over the terminate handler. In a crash, the callback relies
 * on a flag and a report path prepared earlier and appends its records to the live report. An
 * uncaught C++ exception takes a separate path, which logs type, message and stack and then passes
 * control on.
 */
#include "Classes/CrashReporter.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include "Platform/CrashReporter/CrashRecordWriter.h"
#include "Platform/CrashReporter/CrashReporter.h"
#include "Platform/Shell/ShellLog.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/ManagedExceptionRecord.h"
#include "PlatformDependent/iPhonePlayer/PendingCrashReport.h"
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The callback runs only while this is 1. It is set before the path below, so the callback tests
// both.
std::atomic<uint8_t> gCrashCallbackInstalled{0};
// Kept for the process: the handler must not build it.
const char* gCrashCallbackReportPath = nullptr;
// Stays null until InstallCrashReporter has replaced a handler other than our own.
std::terminate_handler gPreviousTerminateHandler = nullptr;
// Deeper stacks are cut here; the innermost calls are the ones kept.
constexpr int kUncaughtExceptionFrames = 64;

void WriteLogSlot(CrashRecordWriter& writer, const CrashLogSlot& slot)
{
    // The slot's size is capped at the message limit, so a larger value in the slot is never
    // passed on to the writer.
    const size_t size = slot.size < kCrashLogMessageMaxBytes ? slot.size : kCrashLogMessageMaxBytes;
    WriteLogEntryRecord(writer, slot.message, size, slot.ts, slot.frame, slot.type);
}

// Saves the pending report under a time-stamped name and as the copy that
// waits to be sent; the pending report itself goes once it is saved.
void SavePendingReport()
{
    const char* folder = QueryCrashReportsFolder();
    // Starts with the text for a null folder, because CreatePrivateFolder is then not called and
    // cannot set one.
    core::string error("there is no caches folder", kMemTempAlloc);
    if (!folder || !CreatePrivateFolder(folder, error))
    {
        printf("CrashReporter: could not create crash report directory: %s\n", error.c_str());
        return;
    }
    dynamic_array<uint8_t> data(kMemCrashReporter);
    if (!LoadPendingCrashReportData(data, error))
    {
        printf("CrashReporter: failed to load crash report data: %s\n", error.c_str());
        return;
    }
    // The stamp is in whole seconds since 1970, so at second 1700000000 the name starts with
    // crash-1700000000. Two saves within one second would share a name.
    const core::string stamped = Format("%s/crash-%llu%s", folder, static_cast<unsigned long long>(time(nullptr)), kCrashReportExtension);
    if (WriteFileAtomically(stamped.c_str(), data.data(), data.size(), error))
    {
        puts("CrashReporter: saved pending crash report.");
        // Purged only after the stamped file is written, so a failed save leaves the pending
        // report where it was. The data is already in memory, and the copy below is attempted in
        // both cases.
        if (!PurgePendingCrashReport(error))
            printf("CrashReporter: couldn't remove pending report: %s\n", error.c_str());
    }
    else
        puts("CrashReporter: couldn't save crash report.");
    const core::string pending = GetPendingCrashReportPath();
    if (WriteFileAtomically(pending.c_str(), data.data(), data.size(), error))
        puts("CrashReporter: saved copy of pending crash report.");
    else
        puts("CrashReporter: couldn't save copy of pending crash report.");
}

// Needs a current exception, since rethrowing a null one is undefined; OnUncaughtException checks
// this. The message is set only for types derived from std::exception: for a thrown int the name
// is "int" and the message stays as passed in.
core::string DescribeCurrentException(core::string& message)
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    int status = -1;
    char* demangled = type ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr;
    // Falls back from the readable name to the raw one, then to "unknown": St13runtime_error
    // becomes std::runtime_error. The string copies the text, so the demangler's buffer can be
    // freed right after.
    core::string name(demangled && status == 0 ? demangled : type ? type->name() : "unknown", kMemTempAlloc);
    free(demangled);
    try
    {
        std::rethrow_exception(std::current_exception());
    }
    catch (const std::exception& exception)
    {
        message = exception.what();
    }
    catch (...)
    {
    }
    return name;
}

core::string DescribeCallStack()
{
    void* frames[kUncaughtExceptionFrames];
    const int count = backtrace(frames, kUncaughtExceptionFrames);
    char** symbols = backtrace_symbols(frames, count);
    core::string text(kMemTempAlloc);
    for (int i = 0; symbols && i < count; ++i)
    {
        text += symbols[i];
        text += "\n";
    }
    // backtrace_symbols returns one block for all strings, so one free is enough. If it returned
    // null, the loop was skipped and the text is empty.
    free(symbols);
    return text;
}
} // namespace

void InstallCrashReporter()
{
    // Configuration comes first because InstallCrashCallback then asks for the live report path.
    // The callback is in place before the reporter is enabled, so no report is taken without it.
    ConfigureCrashReporter(PlatformCachesPath(), GetApplicationBundleIdentifier().c_str());
    InstallCrashCallback();
    core::string error(kMemTempAlloc);
    if (EnableCrashReporter(error))
        ShellTraceLine("CrashReporter: initialized");
    else
        ShellLog("CrashReporter: could not enable crash reporter: %s", error.c_str());
    // Runs even if enabling failed: a report left behind does not depend on this run's reporter.
    if (HasPendingCrashReport())
        SavePendingReport();
    // SavePendingReport prints through buffered stdout, and a later crash would lose lines that
    // were not flushed.
    fflush(stdout);
    std::terminate_handler previous = std::set_terminate(&OnUncaughtException);
    // On a second installation the previous handler is our own. Storing it would make
    // OnUncaughtException call itself without end.
    if (previous != &OnUncaughtException)
        gPreviousTerminateHandler = previous;
}

void InstallCrashCallback()
{
    if (gCrashCallbackInstalled.load())
    {
        ShellLog("Crash callback already added!");
        return;
    }
    gCrashCallbackInstalled.store(1);
    gCrashCallbackReportPath = GetCrashReporterLiveReportPath();
    SetCrashReporterCallbacks({0, nullptr, &CrashCallback});
}

void CrashCallback(const siginfo_t*, void*, void*)
{
    if (gCrashCallbackInstalled.load() != 1 || !gCrashCallbackReportPath)
        return;
    // Opened without O_CREAT, so the live report has to exist already; O_APPEND puts the records
    // after what it holds.
    const int fd = open(gCrashCallbackReportPath, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
    {
        // The system log takes locks; standard error is one write.
        static constexpr char kOpenFailed[] = "Could not open the crashlog output file\n";
        ssize_t ignored = write(STDERR_FILENO, kOpenFailed, sizeof(kOpenFailed) - 1);
        (void)ignored;
        return;
    }
    {
        CrashRecordWriter writer(fd);
        const ManagedExceptionInfo exception = GetManagedExceptionInfo();
        if (exception.present)
            WriteManagedExceptionRecord(writer, exception.type, exception.message, exception.stackTrace);
        // There may be no engine-side reporter yet in an early crash; the report then gets no log
        // or metadata records.
        if (const CrashReporter* reporter = CrashReporter::Get())
        {
            WriteLogBufferRecords(writer, reporter->GetLogBuffer());
            WriteMetadataRecords(writer, reporter->GetUserMetadata());
        }
    }
    // The writer's scope has ended by now, so nothing more goes through the descriptor before it
    // is synced and closed.
    fsync(fd);
    close(fd);
}

void WriteLogBufferRecords(CrashRecordWriter& writer, const CrashLogBuffer& log)
{
    const uint32_t capacity = log.GetCapacity();
    // A position past the end is clamped to the capacity, which keeps the slot indexes below in
    // range.
    const uint32_t next = static_cast<uint32_t>(log.GetWritePosition()) < capacity ? static_cast<uint32_t>(log.GetWritePosition()) : capacity;
    if (log.IsWrapped())
    {
        // In a full ring the oldest slot is the one to be written next. With capacity 4 and
        // position 1 the order is 1, 2, 3, then 0; an unwrapped ring at position 3 gives 0, 1, 2.
        for (uint32_t i = next; i < capacity; ++i)
            WriteLogSlot(writer, log.GetSlot(i));
    }
    for (uint32_t i = 0; i < next; ++i)
        WriteLogSlot(writer, log.GetSlot(i));
}

void WriteMetadataRecords(CrashRecordWriter& writer, const CrashReporter::UserMetadata& metadata)
{
    for (const auto& pair : metadata)
        WriteMetadataRecord(writer, pair.first.c_str(), pair.first.size(), pair.second.c_str(), pair.second.size());
}

namespace
{
// Asked before anything is allocated: memory is what is missing.
bool CurrentExceptionIsOutOfMemory()
{
    try
    {
        std::rethrow_exception(std::current_exception());
    }
    catch (const std::bad_alloc&)
    {
        // Types derived from std::bad_alloc, such as std::bad_array_new_length, count as well.
        return true;
    }
    catch (...)
    {
    }
    return false;
}
} // namespace

void OnUncaughtException()
{
    // Engine code that ran out of memory in a `new` it did not guard: the
    // memory manager has printed its report, and the run ends as a start-up
    // without memory does, with exit code 1 rather than a crash.
    if (std::current_exception() && CurrentExceptionIsOutOfMemory())
        EndFailedStartUp();
    // std::terminate can also run without an exception, for example when a joinable std::thread is
    // destroyed; there is nothing to describe then.
    if (std::current_exception())
    {
        core::string message(kMemTempAlloc);
        const core::string type = DescribeCurrentException(message);
        const core::string stack = DescribeCallStack();
        ShellLog("Uncaught exception: %s: %s\n%s", type.c_str(), message.c_str(), stack.c_str());
    }
    if (gPreviousTerminateHandler)
        gPreviousTerminateHandler();
    // A terminate handler must not return, so this ends the process if there is no previous
    // handler or it came back.
    abort();
}

// Lets InstallCrashCallback run again. The terminate handler is left in place.
void ResetCrashCallbackForTests()
{
    gCrashCallbackInstalled.store(0);
    gCrashCallbackReportPath = nullptr;
    SetCrashReporterCallbacks({0, nullptr, nullptr});
}
