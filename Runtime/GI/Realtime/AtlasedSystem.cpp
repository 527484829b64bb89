/*
 * Passes a solver system's new output on to its shared atlas, and returns its atlas references on
 * destruction.
 */
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/QuarnGPUTexture.h"

AtlasedSystem::~AtlasedSystem()
{
    for (QuarnGPUTexture*& output : outputs)
    {
        // Counted per slot, even where the output pointer is null.
        if (atlas)
            atlas->referenceCount.fetch_sub(1, std::memory_order_acq_rel);
        if (output)
            output->Release();
        output = nullptr;
    }
}

void AtlasedSystem::UpdateTextures()
{
    GISolutionSpace* space = GetSolutionSpace();
    if (!space || !space->HasNewOutput())
        return;
    if (!atlas)
    {
        space->HandOutput();
        return;
    }
    // Covers the hand-over and the flags, so a holder of the lock sees both from the same step.
    Mutex::AutoLock lock(atlas->lock);
    space->HandOutput();
    for (int32_t kind = 0; kind < kGIOutputKindCount; ++kind)
    {
        atlas->dirty[kind].store(1, std::memory_order_release);
        atlas->valid[kind].store(space->IsOutputValid(GIOutputKind(kind)) ? 1 : 0, std::memory_order_release);
    }
}
