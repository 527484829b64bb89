#pragma once
// The transport's log entries: errors, warnings and plain messages with the
// source file and line. Texts that end in a line break go to the console
// with ConsolePrintf instead.
#include <cstdint>

enum PYLNLogKind : int32_t
{
    kPYLNLogError = 0x1,
    kPYLNLogWarning = 0x200,
    kPYLNLogMessage = 0x4,
};

void PYLNLog(PYLNLogKind kind, const char* file, int32_t line, const char* format, ...) __attribute__((format(printf, 4, 5)));
