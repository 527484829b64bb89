/*
 * Hands out and takes back sprite ids through one allocator shared by all callers.
 */
#include "Runtime/2D/Common/SpriteIDGenerator.h"
#include "Runtime/Utilities/IDAllocator.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
struct SpriteIDGenerator
{
    IDAllocator allocator{kMemResource};
};

RuntimeStatic<SpriteIDGenerator> gSpriteIDGenerator(kMemResource, "Rendering", "SpriteIDGenerator");
} // namespace

uint32_t AllocateSpriteID()
{
    return gSpriteIDGenerator->allocator.AllocateIndex();
}

void FreeSpriteID(uint32_t id)
{
    // Zero stands for no id, so callers may pass it without checking.
    if (id != 0)
        gSpriteIDGenerator->allocator.Free(id);
}
