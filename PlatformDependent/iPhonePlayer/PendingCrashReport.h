#pragma once
// The crash report the previous run left, saved in the crash-reports folder
// (the caches folder's "CrashReports") as "crash-pending.qcr", turned into
// the crash-reporting module's report record.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class CrashReport;
struct CrashReportData;

// The caches folder's "CrashReports"; null without a caches folder.
const char* QueryCrashReportsFolder();
core::string GetPendingCrashReportPath();

// The record of the saved pending report (the caller frees it with
// DestroyCrashReport); null when there is none or it cannot be read, with
// the reason printed on the console. The file stays until it is removed.
CrashReport* LoadPendingCrashReport();
// Deletes the pending report once it has reached the server; the outcome is
// printed on the console.
void RemovePendingCrashReport();

// Fills the record from a parsed report (signal, threads with their frames
// placed in the report's images, managed exception, log messages, metadata).
void FillCrashReport(const CrashReportData& data, CrashReport& report);

// Instruction addresses may carry tag bits above the address bits; the image
// lookup ignores them.
uint64_t StripInstructionAddress(uint64_t address);
