#pragma once
// The job-compiler glue: the process-wide function registry that compiled job
// code resolves names against, and the switch that lets the job system run
// compiled entries.
#include <cstddef>

class TarnelCompilerService;

// The service, created at start-up by the static initialiser pass.
TarnelCompilerService* GetTarnelCompilerService();

// The name under which compiled code finds the job system's abort hook.
inline constexpr const char* kTarnelAbortFunctionName = "tarnel_abort";

// True from load; nothing in the engine clears it.
bool IsTarnelCompiledCodeEnabled();
void SetTarnelCompiledCodeEnabled(bool enabled);
