#pragma once
// One error line of the device layer, with the device's source name.
#include <cstdint>

void LogGfxDeviceError(const char* message, int32_t line);
