#pragma once
// Device facts the engine sizes itself by; each is queried once and cached.
#include <cstdint>

uint32_t GetPhysicalMemoryMB();
// Processors online, queried once; the main job queue takes one less as its
// worker count. Tests set a count to stand for another device.
uint32_t GetProcessorCount();
void SetProcessorCountForTests(uint32_t count);
void ResetProcessorCountForTests();
