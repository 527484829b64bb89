#pragma once
// Fatal errors raised on behalf of the scripting API and the serialization
// code, for states the engine cannot continue from.
#include <cstdint>

enum FatalErrorKind : int32_t
{
    // Ends the process at once, through ForceCrash.
    kFatalErrorExitImmediately = 2,
};

// The code ForceCrash hands the fatal-stop path.
constexpr int kFatalStopForceCrash = 0x2000001;

// Ends the process through an abort: the log streams are flushed, the
// fatal-stop path runs (an installed fatal-stop callback sees the stop), and
// the process aborts even when that callback reports the stop handled.
[[noreturn]] void ForceCrash();

// Kind 2 is ForceCrash; other kinds are not raised by the engine and do nothing.
void ProduceFatalError(int32_t kind);
