#pragma once
// The shell's side of crash reporting: installs our crash-reporter package
// first at start-up, saves a report left by the previous run into the
// crash-reports folder, appends the engine's own records (the managed
// exception that trapped the process, the recent log lines and the user
// metadata) to the live report from inside the crash, and logs uncaught C++
// exceptions before the previous terminate handler runs.
#include <csignal>
#include "Modules/CrashReporting/CrashReporter.h"

class CrashRecordWriter;

void InstallCrashReporter();
// A second call logs "Crash callback already added!" and changes nothing.
void InstallCrashCallback();
// Runs inside the crash handler: open, write, fsync and close only.
void CrashCallback(const siginfo_t* info, void* userContext, void* context);
// The terminate handler: logs the exception, then calls the previous one.
void OnUncaughtException();

// The records appended to a live report after the managed exception: the
// log ring oldest first, then the metadata pairs in key order.
void WriteLogBufferRecords(CrashRecordWriter& writer, const CrashLogBuffer& log);
void WriteMetadataRecords(CrashRecordWriter& writer, const CrashReporter::UserMetadata& metadata);

void ResetCrashCallbackForTests();
