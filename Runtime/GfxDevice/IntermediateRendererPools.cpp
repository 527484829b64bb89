/*
 * Hands out fixed-size blocks for two kinds of renderer, each from its own pool with its own
 * mutex, so work on one kind does not wait for the other. The static-init entry at the end creates
 * and destroys both pools, and the public functions only choose between them. A block must go back
 * through the Deallocate function of the kind it came from.
 */
#include "Runtime/GfxDevice/IntermediateRendererPools.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr uint32_t kIntermediateRenderersPerBubble = 64;

struct LockedPool
{
    // The second size is that of 64 blocks: 224 * 64 = 14336 bytes for the instanced pool, 240 *
    // 64 = 15360 for the indirect one.
    LockedPool(const char* name, size_t blockSize)
        : pool(kMemPoolAlloc, true, name, static_cast<uint32_t>(blockSize),
               static_cast<uint32_t>(blockSize * kIntermediateRenderersPerBubble), 16)
    {
    }

    Mutex mutex;
    MemoryPool pool;
};

LockedPool* gInstancedRendererPool = nullptr;
LockedPool* gIndirectRendererPool = nullptr;

LockedPool* NewLockedPool(const char* name, size_t blockSize)
{
    return new (AllocateMemory(sizeof(LockedPool), alignof(LockedPool), kMemPoolAlloc, 0, __FILE__, __LINE__))
        LockedPool(name, blockSize);
}

// Mirrors the placement new in NewLockedPool: explicit destructor, then FreeMemory with the same
// label. Taking the pointer by reference clears the global, so later calls see no pool.
void DeleteLockedPool(LockedPool*& pool)
{
    if (!pool)
        return;
    pool->~LockedPool();
    FreeMemory(pool, kMemPoolAlloc);
    pool = nullptr;
}

void* AllocateFrom(LockedPool* pool)
{
    // Tested before locking because the mutex lives inside the pool.
    if (!pool)
        return nullptr;
    Mutex::AutoLock lock(pool->mutex);
    return pool->pool.Allocate();
}

void DeallocateTo(LockedPool* pool, void* block)
{
    if (!pool || !block)
        return;
    Mutex::AutoLock lock(pool->mutex);
    pool->pool.Deallocate(block);
}

void CreateIntermediateRendererPools(void*)
{
    gInstancedRendererPool = NewLockedPool("InstancedMeshIntermediateRenderer", kInstancedMeshIntermediateRendererSize);
    gIndirectRendererPool = NewLockedPool("IndirectMeshIntermediateRenderer", kIndirectMeshIntermediateRendererSize);
}

void DestroyIntermediateRendererPools(void*)
{
    DeleteLockedPool(gInstancedRendererPool);
    DeleteLockedPool(gIndirectRendererPool);
}
} // namespace

void* AllocateInstancedMeshIntermediateRenderer()
{
    return AllocateFrom(gInstancedRendererPool);
}

void DeallocateInstancedMeshIntermediateRenderer(void* block)
{
    DeallocateTo(gInstancedRendererPool, block);
}

void* AllocateIndirectMeshIntermediateRenderer()
{
    return AllocateFrom(gIndirectRendererPool);
}

void DeallocateIndirectMeshIntermediateRenderer(void* block)
{
    DeallocateTo(gIndirectRendererPool, block);
}

static StaticInitCleanupEntry gIntermediateRendererPoolsStaticInit(&CreateIntermediateRendererPools, &DestroyIntermediateRendererPools, 0);
