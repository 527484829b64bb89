#pragma once
// Device facts the engine sizes itself by; each is queried once and cached.
#include <cstdint>

uint32_t GetPhysicalMemoryMB();
