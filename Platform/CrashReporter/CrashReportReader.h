#pragma once
// Reads a saved crash report: the records the crash handler writes (signal,
// threads, images) and the ones the engine appends (managed exception, log
// entries, metadata). Every length is checked against the bytes left; a
// malformed report fails with a message, never a partial record.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CrashReportThread
{
    uint32_t number = 0;
    bool crashed = false;
    dynamic_array<uint64_t> frames{kMemCrashReporter};
};
template <>
struct IsTriviallyRelocatable<CrashReportThread> : std::true_type
{
};

struct CrashReportImage
{
    uint64_t base = 0;
    uint64_t size = 0;
    core::string name{kMemCrashReporter};
    core::string uuid{kMemCrashReporter};
};
template <>
struct IsTriviallyRelocatable<CrashReportImage> : std::true_type
{
};

struct CrashReportLogMessage
{
    core::string message{kMemCrashReporter};
    uint64_t timestamp = 0;
    int32_t frameCount = 0;
    int16_t type = 0;
};
template <>
struct IsTriviallyRelocatable<CrashReportLogMessage> : std::true_type
{
};

struct CrashReportMetadataPair
{
    core::string key{kMemCrashReporter};
    core::string value{kMemCrashReporter};
};
template <>
struct IsTriviallyRelocatable<CrashReportMetadataPair> : std::true_type
{
};

struct CrashReportData
{
    core::string signalName{kMemCrashReporter};
    core::string signalCode{kMemCrashReporter};
    uint64_t signalAddress = 0;
    bool hasSignal = false;
    dynamic_array<CrashReportThread> threads{kMemCrashReporter};
    dynamic_array<CrashReportImage> images{kMemCrashReporter};
    bool hasManagedException = false;
    core::string exceptionType{kMemCrashReporter};
    core::string exceptionMessage{kMemCrashReporter};
    core::string exceptionStackTrace{kMemCrashReporter};
    dynamic_array<CrashReportLogMessage> logMessages{kMemCrashReporter};
    dynamic_array<CrashReportMetadataPair> metadata{kMemCrashReporter};
};

// False with the reason in `error` when the bytes are not a report (a report
// without its signal record is none).
bool ReadCrashReport(const uint8_t* data, size_t size, CrashReportData& report, core::string& error);
