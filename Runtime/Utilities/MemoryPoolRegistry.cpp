/*
 * Keeps the global list of pools and owns the fixed-size pools in gFixedPools. The static entries
 * at the end drive the life cycle: the list comes first, then each fixed pool is built and
 * registers itself. The list holds plain pointers and never destroys a pool, so whoever registers
 * one must unregister it before destroying it.
 */
#include "Runtime/Utilities/MemoryPoolRegistry.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/MemoryPool";
constexpr uint32_t kFixedPoolBlockSize = 32768;
constexpr int32_t kFixedPoolAlignment = 16;

using MemoryPoolList = dynamic_array<MemoryPool*>;
MemoryPoolList* gMemoryPools = nullptr;

void CreateMemoryPoolList(void*)
{
    if (gMemoryPools)
        return;
    // If this fails the list stays null, and RegisterMemoryPool then logs and drops whatever it is
    // given.
    void* memory = AllocateMemory(sizeof(MemoryPoolList), alignof(MemoryPoolList), kMemPoolAlloc, 0, kSourceFile, __LINE__);
    if (memory)
        gMemoryPools = new (memory) MemoryPoolList(kMemPoolAlloc);
}

void DestroyMemoryPoolList(void*)
{
    if (!gMemoryPools)
        return;
    // Placement new built the list in raw memory, so the destructor and FreeMemory are separate
    // steps.
    gMemoryPools->~MemoryPoolList();
    FreeMemory(gMemoryPools, kMemPoolAlloc);
    gMemoryPools = nullptr;
}

// One fixed-size pool: created at start-up, registered, destroyed at shut-down.
struct FixedSizePool
{
    uint32_t bubbleSize;
    // Null before creation, after destruction and when the memory for the pool could not be had.
    MemoryPool* pool;
};
FixedSizePool gFixedPools[] = {{kSmallFixedPoolBubbleSize, nullptr}, {kLargeFixedPoolBubbleSize, nullptr}};

void CreateFixedSizePool(void* userData)
{
    FixedSizePool& fixed = *static_cast<FixedSizePool*>(userData);
    if (fixed.pool)
        return;
    void* memory = AllocateMemory(sizeof(MemoryPool), alignof(MemoryPool), kMemPoolAlloc, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    // No block is allocated yet; the first Allocate brings it, with 32768 / 32 = 1024 bubbles for
    // the small pool.
    fixed.pool = new (memory) MemoryPool(kMemPoolAlloc, true, "MemPoolAlloc", fixed.bubbleSize, kFixedPoolBlockSize, kFixedPoolAlignment);
    RegisterMemoryPool(fixed.pool);
}

void DestroyFixedSizePool(void* userData)
{
    FixedSizePool& fixed = *static_cast<FixedSizePool*>(userData);
    if (!fixed.pool)
        return;
    // Must come before the destructor, so that the list never holds a pointer to a destroyed pool.
    UnregisterMemoryPool(fixed.pool);
    fixed.pool->~MemoryPool();
    FreeMemory(fixed.pool, kMemPoolAlloc);
    fixed.pool = nullptr;
}
}

void RegisterMemoryPool(MemoryPool* pool)
{
    if (!pool)
        return;
    if (!gMemoryPools)
    {
        SubmitLogEntry(MakeLogEntry("RegisterMemoryPool called before the pool list exists", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    gMemoryPools->push_back(pool);
}

void UnregisterMemoryPool(MemoryPool* pool)
{
    if (!gMemoryPools)
        return;
    for (uint64_t i = 0; i < gMemoryPools->size(); ++i)
    {
        if ((*gMemoryPools)[i] == pool)
        {
            // Only the first match goes, so a pool registered twice needs two calls. Indices
            // obtained earlier may name other pools afterwards.
            gMemoryPools->erase(gMemoryPools->begin() + i);
            return;
        }
    }
}

uint64_t GetRegisteredMemoryPoolCount()
{
    return gMemoryPools ? gMemoryPools->size() : 0;
}

MemoryPool* GetRegisteredMemoryPool(uint64_t index)
{
    if (!gMemoryPools || index >= gMemoryPools->size())
        return nullptr;
    return (*gMemoryPools)[index];
}

MemoryPool* GetFixedSizeMemoryPool(uint32_t bubbleSize)
{
    for (const FixedSizePool& fixed : gFixedPools)
    {
        // The match is exact, without rounding up: 33 finds nothing.
        if (fixed.bubbleSize == bubbleSize)
            return fixed.pool;
    }
    return nullptr;
}

static StaticInitCleanupEntry gMemoryPoolListStaticInit(&CreateMemoryPoolList, &DestroyMemoryPoolList, 0);
// The address of the array element arrives as userData, which lets both pools share one pair of
// callbacks.
static StaticInitCleanupEntry gSmallFixedPoolStaticInit(&CreateFixedSizePool, &DestroyFixedSizePool, 1, &gFixedPools[0]);
static StaticInitCleanupEntry gLargeFixedPoolStaticInit(&CreateFixedSizePool, &DestroyFixedSizePool, 1, &gFixedPools[1]);
