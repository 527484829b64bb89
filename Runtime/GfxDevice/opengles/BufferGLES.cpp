/*
 * Picks a pool usage for a buffer from its targets and update mode, and borrows its storage from
 * the shared pool in SetData, not in the constructor. The destructor hands it back.
 */
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

int32_t GetBufferGLESUsage(uint32_t targetFlags, uint32_t updateMode)
{
    static const int32_t kIndexUsages[] = {4, 5, 6, 5, 5};
    static const int32_t kVertexUsages[] = {0, 1, 2, 3, 1};
    // The tests run in order of priority: compute, then persistent, then index before vertex. A
    // persistent request without buffer storage falls through to the tables.
    if ((targetFlags & kGfxBufferTargetCompute) && GetGraphicsCapsGLES().hasCompute)
        return 9;
    if (updateMode == kGfxBufferUsagePersistent && GetGraphicsCapsGLES().hasBufferStorage)
    {
        if (targetFlags & kGfxBufferTargetIndex)
            return kGLESBufferUsagePersistentIndex;
        if (targetFlags & kGfxBufferTargetVertex)
            return kGLESBufferUsagePersistentVertex;
    }
    // Modes past the table take a default: index mode 2 gives 6, mode 7 gives 5.
    if (targetFlags & kGfxBufferTargetIndex)
        return updateMode < 5 ? kIndexUsages[updateMode] : 5;
    if (targetFlags & kGfxBufferTargetVertex)
        return updateMode < 5 ? kVertexUsages[updateMode] : 1;
    return 0;
}

BufferGLES::BufferGLES(const GfxBufferDesc& description, bool counterWanted)
    : poolUsage(GetBufferGLESUsage(description.target, description.usage)), withCounter(counterWanted)
{
    desc = description;
}

BufferGLES::~BufferGLES()
{
    // Unmapped first, since the pool may give this storage to another buffer.
    if (mapped && storage)
        storage->Unmap();
    if (cpuCopy)
        FreeMemory(cpuCopy, kMemGfxDevice);
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    pool.Release(storage);
    pool.Release(counter);
}

void BufferGLES::SetData(const void* data)
{
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    const int64_t size = static_cast<int64_t>(desc.size);
    // Copy buffers keep their storage object; others swap it when it is too small or still in
    // flight.
    if (storage && desc.usage == kGLESBufferModeCopy)
        storage->EnsureSize(size);
    else if (storage && (storage->GetSize() < size || storage->IsInFlight()))
    {
        pool.Release(storage);
        storage = nullptr;
    }
    if (!storage)
        storage = pool.Acquire(size, poolUsage, false);
    // Taken once and then kept, unlike the storage.
    if (withCounter && !counter)
        counter = pool.Acquire(4, 9, false);
    if (data && storage)
        storage->Upload(0, size, data);
}
