/*
 * Creates and destroys culling group records in renderer memory and keeps an atomic count of those
 * alive.
 */
#include "Runtime/Camera/CullingGroup.h"
#include <atomic>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
std::atomic<int32_t> gLiveCullingGroups{0};
}

CullingGroup* CreateCullingGroup()
{
    void* memory = AllocateMemory(sizeof(CullingGroup), alignof(CullingGroup), kMemRenderer, 0, "Runtime/Camera/CullingGroup", __LINE__);
    if (!memory)
        return nullptr;
    // Counted only once memory is obtained, so a failed allocation leaves the total unchanged.
    gLiveCullingGroups.fetch_add(1, std::memory_order_relaxed);
    return new (memory) CullingGroup();
}

void DestroyCullingGroup(CullingGroup* group)
{
    if (!group)
        return;
    // Placement new built the object, so its destructor runs explicitly before the memory is
    // freed.
    group->~CullingGroup();
    FreeMemory(group, kMemRenderer);
    gLiveCullingGroups.fetch_sub(1, std::memory_order_relaxed);
}

int32_t GetLiveCullingGroupCount()
{
    return gLiveCullingGroups.load(std::memory_order_relaxed);
}
