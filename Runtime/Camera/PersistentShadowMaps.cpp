/*
 * Keeps shadow results in an ordered map, allocated under the shadow memory label. The functions
 * take the store as a pointer and accept null, so a camera without one needs no checks. Clear has
 * to run before Destroy for the textures to return to the pool.
 */
#include "Runtime/Camera/PersistentShadowMaps.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/RenderBufferManager.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/PersistentShadowMaps.cpp";
}

PersistentShadowMaps* PersistentShadowMaps::Create()
{
    void* memory = AllocateMemory(sizeof(PersistentShadowMaps), alignof(PersistentShadowMaps), kMemShadow, 0, kSourceFile, __LINE__);
    return new (memory) PersistentShadowMaps();
}

void PersistentShadowMaps::Destroy(PersistentShadowMaps* store)
{
    if (!store)
        return;
    // The object was built with placement new, so its destructor is called by hand before the
    // memory is freed.
    store->~PersistentShadowMaps();
    FreeMemory(store, kMemShadow);
}

const ShadowMapRecord* PersistentShadowMaps::Find(const PersistentShadowMaps* store, int32_t lightInstanceID)
{
    if (!store)
        return nullptr;
    const auto found = store->m_Records.find(lightInstanceID);
    // The pointer leads into the map's node: adding other lights leaves it valid, Clear and
    // Destroy don't.
    return found != store->m_Records.end() ? &found->second : nullptr;
}

void PersistentShadowMaps::Add(PersistentShadowMaps* store, const ShadowMapRecord& record, int32_t lightInstanceID)
{
    if (store)
        store->m_Records.emplace(lightInstanceID, record);
}

void PersistentShadowMaps::Clear(PersistentShadowMaps* store)
{
    if (!store)
        return;
    RenderBufferManager* pool = GetRenderBufferManager();
    for (const auto& entry : store->m_Records)
    {
        if (entry.second.shadowMap && pool)
            pool->ReleaseTempBuffer(entry.second.shadowMap);
    }
    store->m_Records.clear();
}
