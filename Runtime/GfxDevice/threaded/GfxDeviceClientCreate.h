#pragma once
// Creation of the device client that stands in front of the real device in
// threading modes 1-4.
#include <cstdint>
#include "Runtime/GfxDevice/GfxThreadingMode.h"

class GfxDevice;

// Modes 0 and 5: the real device of the type, which becomes the real device.
// Otherwise prints "GfxDevice: creating device client; threaded=%i" (1 for
// modes 2-4), makes the real device and the client in front of it, which
// adopts it, and in modes 2-4 starts the render thread, which then owns the
// real device. Null, with no device left, when the real device cannot be made
// or the render thread cannot start; the caller keeps its previous mode then.
GfxDevice* CreateClientGfxDevice(GfxThreadingMode mode, int32_t deviceType, uint32_t flags);
