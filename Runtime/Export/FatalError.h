#pragma once
// Fatal errors raised on behalf of the scripting API and the serialization
// code, for states the engine cannot continue from.
#include <cstdint>

enum FatalErrorKind : int32_t
{
    // Ends the process at once (after flushing the log).
    kFatalErrorExitImmediately = 2,
};

// Kind 2 flushes the log streams and ends the process with status 1; other
// kinds are not raised by the engine and do nothing.
void ProduceFatalError(int32_t kind);
