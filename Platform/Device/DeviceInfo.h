#pragma once
// Device facts the engine sizes itself by; each is queried once and cached.
#include <cstdint>

// The physical memory in MiB; from /proc/meminfo when the system query
// fails; 0 when neither answers.
uint32_t GetPhysicalMemoryMB();
// The "MemTotal:" line of /proc/meminfo's text in MiB; 0 without one.
uint32_t PhysicalMemoryMBFromMeminfo(const char* text);
// A quarter of the smallest power of two not below the physical memory.
uint32_t GetGraphicsMemoryMB();
uint32_t GraphicsMemoryMBFor(uint32_t physicalMB);
// Processors this process may run on (its affinity mask, so a run restricted to
// two cores counts two), queried once; the main job queue takes one less as its
// worker count. Tests set a count to stand for another device.
uint32_t GetProcessorCount();
// The same count for the calling thread, queried now (at least 1).
uint32_t QueryUsableProcessorCount();
void SetProcessorCountForTests(uint32_t count);
void ResetProcessorCountForTests();

// The engine's device-generation code of this device's hardware model (0 for
// a model outside the table, as every Linux machine is); tests set a code
// (0 clears it) to stand for another device.
uint32_t QueryDeviceGeneration();
void SetDeviceGenerationForTests(uint32_t generation);
// The interface orientations the device allows (mask of 1 << orientation):
// all four (30), or no upside-down portrait (26) on generations 39 to 42.
uint32_t QueryAllowedOrientationMask();
