/*
 * Keeps reference-counted instance blocks, header and values in one allocation; each retain needs
 * its own release.
 */
#include "Runtime/GfxDevice/GfxInstancedDrawData.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

GfxSharedInstanceData* CreateGfxSharedInstanceData(uint32_t instanceCount, uint32_t elementSize, MemLabelId label)
{
    // Widened first: 65536 instances of 65536 bytes make 2^32, which 32 bits would wrap to 0.
    const uint64_t bytes = static_cast<uint64_t>(instanceCount) * elementSize;
    if (bytes > (uint64_t(1) << 31))
        return nullptr;
    void* memory = AllocateMemory(sizeof(GfxSharedInstanceData) + static_cast<size_t>(bytes), alignof(GfxSharedInstanceData), label, 0,
                                  "Runtime/GfxDevice/GfxInstancedDrawData", __LINE__);
    if (!memory)
        return nullptr;
    GfxSharedInstanceData* block = new (memory) GfxSharedInstanceData();
    block->instanceCount = instanceCount;
    block->elementSize = elementSize;
    block->label = label;
    return block;
}

void RetainGfxSharedInstanceData(GfxSharedInstanceData* block)
{
    if (block)
        block->references.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseGfxSharedInstanceData(GfxSharedInstanceData* block)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder.
    if (!block || block->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out because the label lives in the block destroyed next.
    const MemLabelId label = block->label;
    block->~GfxSharedInstanceData();
    FreeMemory(block, label);
}
