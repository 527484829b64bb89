/*
 * Hands out texture ids from a mutex-guarded handle manager, shifted to start at kFirstTextureID,
 * and buffer ids from a separate atomic counter.
 */
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include <atomic>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/HandleManager.h"

namespace
{
struct TextureIDState
{
    Mutex mutex;
    HandleManager handles{kTextureIDReuseDelay};
};

TextureIDState& GetTextureIDState()
{
    // Built on first use, so it is ready even for calls made during static initialization.
    static TextureIDState sState;
    return sState;
}

std::atomic<int32_t> gLastBufferID{0};
} // namespace

TextureID CreateTextureID()
{
    TextureIDState& state = GetTextureIDState();
    Mutex::AutoLock lock(state.mutex);
    return state.handles.Allocate() + kFirstTextureID;
}

void FreeTextureID(TextureID id)
{
    // Ids below the first one would become negative handles.
    if (id < kFirstTextureID)
        return;
    TextureIDState& state = GetTextureIDState();
    Mutex::AutoLock lock(state.mutex);
    state.handles.Free(id - kFirstTextureID);
}

void ResetTextureIDsForTests()
{
    TextureIDState& state = GetTextureIDState();
    Mutex::AutoLock lock(state.mutex);
    state.handles.Reset();
}

int32_t CreateBufferID()
{
    // fetch_add returns the old value, so the first id is 1. Relaxed order suffices because only
    // uniqueness matters.
    return gLastBufferID.fetch_add(1, std::memory_order_relaxed) + 1;
}
