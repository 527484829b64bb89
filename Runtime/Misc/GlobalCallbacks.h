#pragma once
// The engine-wide table of callback lists. Each list is a CallbackArray of at
// most 128 listeners; the table exists from program load (constant-initialised),
// so listeners may register at any time.
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"

struct LogEntry;

struct GlobalCallbacks
{
    // Called for every written log entry: (entry, log type, is-main-thread).
    CallbackArray<const LogEntry&, int32_t, bool> logHandlers;

    static GlobalCallbacks& Get();
    // Drops every listener of every list (tests).
    static void ResetForTests();
};
