#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct TextureIDState
{
    Mutex mutex;
    dynamic_array<TextureID> freed{kMemGfxDevice};
    TextureID next = 1;
};

TextureIDState& GetTextureIDState()
{
    static TextureIDState sState;
    return sState;
}
} // namespace

TextureID CreateTextureID()
{
    TextureIDState& state = GetTextureIDState();
    Mutex::AutoLock lock(state.mutex);
    if (!state.freed.empty())
    {
        const TextureID id = state.freed.back();
        state.freed.pop_back();
        return id;
    }
    return state.next++;
}

void FreeTextureID(TextureID id)
{
    if (id == 0)
        return;
    TextureIDState& state = GetTextureIDState();
    Mutex::AutoLock lock(state.mutex);
    state.freed.push_back(id);
}

void ResetTextureIDsForTests()
{
    TextureIDState& state = GetTextureIDState();
    Mutex::AutoLock lock(state.mutex);
    state.freed.clear();
    state.next = 1;
}
