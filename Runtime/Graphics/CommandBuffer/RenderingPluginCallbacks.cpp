/*
 * Keeps a process-wide table of plug-in callbacks that commands reach by number. The four typed
 * register functions funnel into one template, which stores the pointer under a common function
 * type with a kind tag. The typed find functions cast it back only when the tag matches.
 * Registering, finding and unregistering take the same mutex, while the callback itself is called
 * by whoever looked it up, outside the lock.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingPluginCallbacks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
enum CallbackKind : uint8_t
{
    kEvent,
    kEventAndData,
    kCustomBlit,
    kTextureUpdate,
};

struct RegisteredCallback
{
    uint64_t id;
    CallbackKind kind;
    void (*function)();
};

struct Registry
{
    Mutex mutex;
    dynamic_array<RegisteredCallback> callbacks{kMemRenderer};
    // Ids stay within 32 bits: plug-in events carry theirs beside the event id.
    uint64_t nextID = 1;
};

Registry& GetRegistry()
{
    // A function-local static is built on first use, so code that registers during static
    // initialization still finds a constructed table.
    static Registry registry;
    return registry;
}

template <class Function>
uint64_t Register(CallbackKind kind, Function callback)
{
    if (!callback)
        return 0;
    Registry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    // UINT32_MAX is the last id handed out; after it nextID is 4294967296 and each further
    // registration returns 0.
    if (registry.nextID > UINT32_MAX)
        return 0;
    const uint64_t id = registry.nextID++;
    registry.callbacks.push_back(RegisteredCallback{id, kind, reinterpret_cast<void (*)()>(callback)});
    return id;
}

template <class Function>
Function Find(CallbackKind kind, uint64_t id)
{
    Registry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    for (const RegisteredCallback& entry : registry.callbacks)
    {
        // Ids are unique, so the first match decides: an id registered for another kind yields
        // null rather than a pointer of the wrong signature.
        if (entry.id == id)
            return entry.kind == kind ? reinterpret_cast<Function>(entry.function) : nullptr;
    }
    return nullptr;
}
} // namespace

uint64_t RegisterRenderingPluginEvent(RenderingPluginEventCallback callback)
{
    return Register(kEvent, callback);
}

uint64_t RegisterRenderingPluginEventAndData(RenderingPluginEventAndDataCallback callback)
{
    return Register(kEventAndData, callback);
}

uint64_t RegisterRenderingPluginCustomBlit(RenderingPluginCustomBlitCallback callback)
{
    return Register(kCustomBlit, callback);
}

uint64_t RegisterRenderingPluginTextureUpdate(RenderingPluginTextureUpdateCallback callback)
{
    return Register(kTextureUpdate, callback);
}

void UnregisterRenderingPluginCallback(uint64_t id)
{
    Registry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    for (RegisteredCallback& entry : registry.callbacks)
    {
        if (entry.id == id)
        {
            // The last entry may move into the gap, which is harmless because lookups go by id,
            // not position. The loop must end here, since its range has just changed.
            registry.callbacks.erase_swap_back(&entry);
            return;
        }
    }
}

RenderingPluginEventCallback FindRenderingPluginEvent(uint64_t id)
{
    return Find<RenderingPluginEventCallback>(kEvent, id);
}

RenderingPluginEventAndDataCallback FindRenderingPluginEventAndData(uint64_t id)
{
    return Find<RenderingPluginEventAndDataCallback>(kEventAndData, id);
}

RenderingPluginCustomBlitCallback FindRenderingPluginCustomBlit(uint64_t id)
{
    return Find<RenderingPluginCustomBlitCallback>(kCustomBlit, id);
}

RenderingPluginTextureUpdateCallback FindRenderingPluginTextureUpdate(uint64_t id)
{
    return Find<RenderingPluginTextureUpdateCallback>(kTextureUpdate, id);
}
