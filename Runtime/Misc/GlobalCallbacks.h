#pragma once
// The engine-wide table of callback lists. Each list is a CallbackArray of at
// most 128 listeners; the table exists from program load (constant-initialised),
// so listeners may register at any time.
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"

struct LogEntry;
enum class LogType : int32_t;

struct GlobalCallbacks
{
    // Called for every written log entry: (entry, log type, is-main-thread).
    CallbackArray<const LogEntry&, LogType, bool> logHandlers;
    // Fired before the scripting domain unloads.
    CallbackArray<> beforeDomainUnload;

    static GlobalCallbacks& Get();
    // Drops every listener of every list (tests).
    static void ResetForTests();
};
