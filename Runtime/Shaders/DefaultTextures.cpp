/*
 * Keeps one texture id per dimension code in a table of atomics, so readers take no lock. Both
 * accessors map the code through Slot first, and the release store pairs with the acquire load.
 */
#include "Runtime/Shaders/DefaultTextures.h"
#include <atomic>

namespace
{
constexpr int32_t kAnyDimension = 1;
constexpr int32_t kTwoDimensional = 2;
constexpr int32_t kLastDimension = 7;

// Read by render jobs while the main thread may register.
std::atomic<uint32_t> gDefaultTextures[kLastDimension + 1] = {};

int32_t Slot(int32_t dimension)
{
    if (dimension == kAnyDimension)
        return kTwoDimensional;
    // Codes such as 0, 8 or -1 give -1, which reads as texture 0 and turns a registration into a
    // no-op.
    return dimension >= kTwoDimensional && dimension <= kLastDimension ? dimension : -1;
}
} // namespace

uint32_t GetDefaultTextureForDimension(int32_t dimension)
{
    const int32_t slot = Slot(dimension);
    return slot < 0 ? 0 : gDefaultTextures[slot].load(std::memory_order_acquire);
}

void SetDefaultTextureForDimension(int32_t dimension, uint32_t textureID)
{
    const int32_t slot = Slot(dimension);
    if (slot >= 0)
        gDefaultTextures[slot].store(textureID, std::memory_order_release);
}
