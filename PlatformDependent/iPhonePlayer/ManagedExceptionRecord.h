#pragma once
// The record of an unhandled managed exception for the crash report: its
// type, message and stack trace, kept in fixed buffers so a report writer can
// read them from a signal handler, and a flag that one was recorded. Then the
// trap that ends the process so the crash reporter runs.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

// Copies the texts (null reads as empty; longer texts are cut) and marks the
// record present.
void SetManagedExceptionInfo(const char* type, const char* message, const char* stackTrace);

struct ManagedExceptionInfo
{
    const char* type;
    const char* message;
    const char* stackTrace;
    bool present;
};
ManagedExceptionInfo GetManagedExceptionInfo();
void ClearManagedExceptionInfoForTests();

// The native body of QuarnEngine.UnhandledExceptionHandler's
// iOSNativeUnhandledExceptionHandler (type, message, stack trace; null texts
// read as empty): on the main thread the texts are recorded and the process
// trapped; on other threads nothing happens.
void ReportUnhandledManagedException(ScriptingStringPtr type, ScriptingStringPtr message, ScriptingStringPtr stackTrace);

// Ends the process at once with a trap instruction (SIGTRAP on Linux).
[[noreturn]] void TrapProcess();
