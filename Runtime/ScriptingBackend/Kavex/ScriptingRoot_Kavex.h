#pragma once
// Creation and shutdown of the root scripting domain, once per process.
#include <cstddef>
#include <cstdint>

// Registers every internal call, then starts the runtime from the folders with
// the domain "KAVEX Root Domain"; false when the runtime does not start (its
// metadata file is missing or does not match the compiled classes).
bool InitializeScriptingRoot(const char* configFolder, const char* dataFolder, int32_t argumentCount,
                             const char* const* arguments);
// Removes the log stack-trace provider, shuts the runtime down and frees the profiler record.
void ShutdownScriptingRoot();
// The runtime's class user-data offset read at start-up; 0 before.
size_t GetScriptingClassUserDataOffset();
