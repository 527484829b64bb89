#pragma once
// One error line of the device layer, with the device's source name, and
// the checks every device shares before it reads a caller's data.
#include <cstddef>
#include <cstdint>

struct GfxBuffer;

void LogGfxDeviceError(const char* message, int32_t line);

// UpdateBufferData reads the buffer's whole description size from the
// data: a caller that says it passes less is refused with one error (false).
bool CheckWholeBufferData(const GfxBuffer& buffer, size_t size);
