#pragma once
// Log entries, their single entry point, log-once deduplication, stack-trace
// settings and the console printers.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

// Passed by reference and never kept by the log system.
struct LogEntry
{
    const char* message = "";
    const char* secondText = ""; // handed to the log handlers untouched
    const char* strippedStackTrace = "";
    const char* stackTrace = "";
    const char* file = "";
    int32_t line = 0;
    int32_t instanceID = -1;
    int32_t mode = 0;
    int32_t identifier = 0; // part of the log-once key; 0 when unused
    uint64_t reserved[2] = {0, 0};
    bool notifyHandlers = true;
};

// Mode bits of a log entry.
enum LogMode : int32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeAssetError = 0x40,
    kLogModeAssetWarning = 0x80,
    kLogModeErrorWithFileLine = 0x100, // script errors: always printed with file and line
    kLogModeWarningWithFileLine = 0x200, // script warnings: always printed with file and line
    kLogModeScriptLog = 0x400,
    kLogModeCompileError = 0x800,
    kLogModeCompileWarning = 0x1000,
    kLogModeScriptDebug = 0x4000, // set by the scripting debug calls; no effect on output
    kLogModeException = 0x20000,
    kLogModeDontExtractStacktrace = 0x40000,
    kLogModeScriptAssert = 0x200000,
    kLogModeTracesAttached = 0x400000, // SubmitLogEntry passes the entry on unchanged
};

enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
    Debug = 5, // only exists in the stack-trace settings
};
constexpr int32_t kLogTypeCount = 6;

// "Error", "Assert", "Warning", "Log", "Exception", "Debug"; null outside 0-5.
const char* GetLogTypeName(int32_t index);
// The type an entry of these mode bits is written as.
LogType GetLogTypeForMode(int32_t mode);
// Mode bits for a log type coming from scripts, with 0x40000 when no trace is wanted.
int32_t LogTypeToMode(LogType type, bool noStackTrace);

inline LogEntry MakeLogEntry(const char* message, int32_t mode, const char* file, int32_t line)
{
    LogEntry entry;
    entry.message = message;
    entry.mode = mode;
    entry.file = file;
    entry.line = line;
    return entry;
}

// The only entry point for engine messages: attaches stack traces, then writes.
void SubmitLogEntry(const LogEntry& entry);
// Notifies the log handlers and the system log, then prints on the console.
// Entries logged from inside logging more than one level deep are dropped.
void WriteLogEntry(const LogEntry& entry);

// Logs unless the same (identifier, mode, message) was logged before; any thread.
void LogStringOnce(const char* message, int32_t mode, int32_t identifier);
// The same for a whole entry (its file and line kept), by its identifier, mode and message.
void SubmitLogEntryOnce(const LogEntry& entry);
void ClearLoggedOnceMessages();

// Stack-trace modes per log type.
enum StackTraceMode : int32_t
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};
constexpr int32_t kStackTraceNoOverride = -1;

void SetStackTraceModeForAll(int32_t mode);
void SetStackTraceMode(LogType type, int32_t mode);
// An override (not -1) also sets the effective mode and wins over later general settings.
void SetStackTraceModeOverride(LogType type, int32_t mode);
int32_t GetStackTraceMode(LogType type);
int32_t GetStackTraceModeOverride(LogType type);

// Sees every console print first: (level, format, arguments). Printing goes on
// only when bit 0 of the result is set.
using ConsolePrintHook = int (*)(int32_t level, const char* format, va_list args);
void SetConsolePrintHook(ConsolePrintHook hook);

// Where console prints go; null means standard output.
void SetConsoleStream(FILE* stream);
FILE* GetConsoleStream();

void ConsoleVPrintfAtLevel(int32_t level, const char* format, va_list args);
// Plain console print at level 5.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Straight to the stream, past the hook; flushed.
void ConsoleVPrintf(const char* format, va_list args);
// The printers of the four console levels.
void ConsoleLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2))); // 3
void ConsoleWarningPrintf(const char* format, ...) __attribute__((format(printf, 1, 2))); // 2
void ConsoleAssertPrintf(const char* format, ...) __attribute__((format(printf, 1, 2))); // 1
void ConsoleErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2))); // 0

// Platform system-log sinks; none is registered on Linux.
using SystemLogSink = void (*)(int32_t level, const char* message);
void RegisterSystemLogSink(SystemLogSink sink);
void UnregisterSystemLogSink(SystemLogSink sink);
uint32_t GetSystemLogSinkCount();
// Formats once and hands the text to every sink in registration order.
void SystemLogPrintf(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints the text line by line, each line cut to at most the limit (-1: 1023).
void PrintLongMessage(const char* text, int32_t maxLineLength);

// Restores the stack-trace settings, drops the console hook, stream, script
// stack-trace callback and system-log sinks, and forgets the log-once messages.
// The end of the process's log output: what is buffered is written out.
void ShutdownLogOutput();

void ResetLogSystemForTests();
