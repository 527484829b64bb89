#pragma once
// Our crash-reporter package. Once enabled, a fatal signal (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT, SIGTRAP) is caught on an alternate stack and the
// live report is written: the signal, the crashing thread's frames and the
// loaded images, as varint records (CrashRecordWriter.h). Then the registered
// callback runs, the default action of the signal ends the process, and the
// next start finds the report pending. Report files and folders are private
// to the user (0600, 0700).
#include <csignal>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Runs inside the crash handler, after the live report is written and closed.
using CrashReporterSignalCallback = void (*)(const siginfo_t* info, void* userContext, void* context);

struct CrashReporterCallbacks
{
    uint32_t version;
    void* context;
    CrashReporterSignalCallback handleSignal;
};

// The report files' extension.
inline constexpr const char* kCrashReportExtension = ".qcr";

// Sets where the live report is kept: `cachesPath` + "/CrashReporter/" + the
// bundle identifier with every "/" turned into "_" + "/live_report.qcr".
// Done before enabling; the path is kept for the process.
void ConfigureCrashReporter(const char* cachesPath, const char* bundleIdentifier);
const char* GetCrashReporterLiveReportPath();

// Installs the signal handlers. False with the reason when the path is not
// configured or a handler could not be installed.
bool EnableCrashReporter(core::string& error);
bool IsCrashReporterEnabled();
// Restores the handlers that were there before (tests).
void DisableCrashReporterForTests();

bool HasPendingCrashReport();
bool LoadPendingCrashReportData(dynamic_array<uint8_t>& data, core::string& error);
bool PurgePendingCrashReport(core::string& error);

// One callback; a later call replaces it.
void SetCrashReporterCallbacks(const CrashReporterCallbacks& callbacks);

// Reads the whole file; false with the reason.
bool ReadCrashReportFile(const char* path, dynamic_array<uint8_t>& data, core::string& error);

// Creates the folder and its missing parents, each private to the user.
bool CreatePrivateFolder(const char* path, core::string& error);
// Writes the bytes to a private temporary file beside `path`, syncs it and
// renames it over `path`, so the file is either whole or absent.
bool WriteFileAtomically(const char* path, const void* data, size_t size, core::string& error);
