#pragma once
// Log entries and their single entry point.
#include <cstdint>

struct LogEntry
{
    const char* message = "";
    const char* secondText = "";
    const char* strippedStackTrace = "";
    const char* stackTrace = "";
    const char* file = "";
    int32_t line = 0;
    int32_t instanceID = -1;
    int32_t mode = 0;
    int32_t identifier = 0;
    uint64_t reserved[2] = {0, 0};
    bool notifyHandlers = true;
};

// Mode bits used by the engine's callers.
enum LogMode : int32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeErrorWithFileLine = 0x100,
    kLogModeWarningWithFileLine = 0x200,
    kLogModeDontExtractStacktrace = 0x40000,
};

inline LogEntry MakeLogEntry(const char* message, int32_t mode, const char* file, int32_t line)
{
    LogEntry entry;
    entry.message = message;
    entry.mode = mode;
    entry.file = file;
    entry.line = line;
    return entry;
}

void SubmitLogEntry(const LogEntry& entry);

// Plain console output (stdout).
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test hook: receives every submitted entry before it is printed.
using LogCaptureHook = void (*)(const LogEntry& entry, void* userData);
void SetLogCaptureHook(LogCaptureHook hook, void* userData);
