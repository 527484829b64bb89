#pragma once
// The scripting bridge's own records (its caches, coroutine and job records,
// wrapped native values, serialization commands): the bridge cannot go on
// without one, so a request that the memory manager cannot meet ends the run
// with exit code 1, after the manager's out-of-memory report. Never null.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"

void* AllocateScriptingRecord(size_t size, size_t alignment, MemLabelId label, const char* file, int line);
