#pragma once
// Ending the process with a status. Tests and fuzz targets install a hook that
// records the request instead; when the hook returns, so does ExitProcess and
// the caller carries on as after a refused operation.
#include <cstdint>

using ProcessExitHook = void (*)(int32_t status);

// Calls the installed hook; without one, std::exit with the status.
void ExitProcess(int32_t status);
// Returns the previous hook; null restores std::exit.
ProcessExitHook SetProcessExitHook(ProcessExitHook hook);
// Back to std::exit (tests).
void ResetProcessExitHookForTests();
