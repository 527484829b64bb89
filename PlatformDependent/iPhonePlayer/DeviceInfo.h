#pragma once
// Device facts the engine sizes itself by; each is queried once and cached.
#include <cstdint>

uint32_t GetPhysicalMemoryMB();
// Processors this process may run on (its affinity mask, so a run restricted to
// two cores counts two), queried once; the main job queue takes one less as its
// worker count. Tests set a count to stand for another device.
uint32_t GetProcessorCount();
// The same count for the calling thread, queried now (at least 1).
uint32_t QueryUsableProcessorCount();
void SetProcessorCountForTests(uint32_t count);
void ResetProcessorCountForTests();
