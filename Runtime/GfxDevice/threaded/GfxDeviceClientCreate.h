#pragma once
// Creation of the device client that stands in front of the real device in
// threading modes 1-4.
#include <cstdint>
#include "Runtime/GfxDevice/GfxThreadingMode.h"

class GfxDevice;

// Prints "GfxDevice: creating device client; threaded=%i" (1 for modes 2-4)
// and makes the real device of the type, which becomes the real device. Until
// the client exists the real device runs the client's part itself and is the
// result. Null, with no device left, when the real device cannot be made.
GfxDevice* CreateClientGfxDevice(GfxThreadingMode mode, int32_t deviceType, uint32_t flags);
