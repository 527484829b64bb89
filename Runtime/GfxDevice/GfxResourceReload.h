#pragma once
// Requests that the engine recreate its GPU resources, as a device asks after
// its context was lost. Bits: 1 textures and buffers, 2 shaders, 4 render
// textures (7 everything).
#include <cstdint>

void RequestGpuResourceReload(uint32_t flags);
// The bits asked for since the last take; taking clears them.
uint32_t TakeRequestedGpuResourceReload();
