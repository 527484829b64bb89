#pragma once
// What all systems sharing one output atlas share: the three atlas textures
// (irradiance, directionality, the copied RGBX texture), a dirty and a valid
// flag per texture, and the reference count (one per output of each system).
// The solver's thread writes the atlas pixels under the lock; the main
// thread holds it while it uploads them.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/Mutex.h"

constexpr int32_t kGIAtlasTextureCount = 3;

struct AtlasTextureRecord
{
    int32_t textureInstanceIDs[kGIAtlasTextureCount] = {0, 0, 0};
    // Written by the solver's thread, read by the main thread's per-frame step.
    std::atomic<uint8_t> dirty[kGIAtlasTextureCount] = {};
    std::atomic<uint8_t> valid[kGIAtlasTextureCount] = {};
    std::atomic<int32_t> referenceCount{0};
    int32_t secondCounter = 0;
    Mutex lock;
};
