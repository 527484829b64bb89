#pragma once
// Ending the process on an error the engine cannot continue from.
#include <cstdint>

enum FatalErrorKind : int32_t
{
    // Flush what was logged and end the process at once.
    kFatalErrorExitNow = 2,
};

// Kind 2 flushes the console and ends the process with status 1 (through
// ExitProcess, so tests can catch it); other kinds do nothing.
void ProduceFatalError(int32_t kind);
