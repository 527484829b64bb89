/*
 * Allocates, links and frees the records that stand for objects the real device makes later. Each
 * record goes back through the function paired with its allocator, so that it is freed under the
 * label it was taken with: kMemGfxDevice for surface aliases, kMemGfxThread for the rest. Surface
 * records exchange their common part with the real surface in both directions, and read-back
 * results cross threads through two atomics.
 */
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"

namespace
{
const char* const kClientRecordsFile = "Runtime/GfxDevice/threaded/GfxClientResourceRecords";

// Surface records carry the thread's label, alias records the device's.
ClientRenderSurface* NewSurfaceRecord(bool colorSurface, MemLabelId label, int line)
{
    void* memory = AllocateMemory(sizeof(ClientRenderSurface), 16, label, 0, kClientRecordsFile, line);
    if (!memory)
        return nullptr;
    std::memset(memory, 0, sizeof(ClientRenderSurface));
    auto* record = new (memory) ClientRenderSurface();
    record->samples = 1;
    record->mipCount = 1;
    record->dimension = 2;
    record->colorSurface = colorSurface;
    record->backBuffer = false;
    record->clientRecord = 1;
    return record;
}

template <class T, class... Args>
T* NewRecord(int line, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemGfxThread, 0, kClientRecordsFile, line);
    return memory ? new (memory) T{std::forward<Args>(args)...} : nullptr;
}

template <class T>
void DeleteRecord(T* record)
{
    if (!record)
        return;
    record->~T();
    FreeMemory(record, kMemGfxThread);
}
} // namespace

ClientRenderSurface* AllocClientRenderSurface(bool colorSurface)
{
    return NewSurfaceRecord(colorSurface, kMemGfxThread, __LINE__);
}

ClientRenderSurface* AllocClientRenderSurfaceAlias()
{
    return NewSurfaceRecord(false, kMemGfxDevice, __LINE__);
}

void FreeClientRenderSurface(ClientRenderSurface*& record)
{
    DeleteRecord(record);
    record = nullptr;
}

void FreeClientRenderSurfaceAlias(ClientRenderSurface*& record)
{
    if (!record)
        return;
    record->~ClientRenderSurface();
    FreeMemory(record, kMemGfxDevice);
    record = nullptr;
}

void SetClientRenderSurfaceAlias(ClientRenderSurface& record, RenderSurfaceBase* real, int32_t value)
{
    // Without a real surface the record keeps its earlier common part, while realSurface below
    // still becomes null.
    if (real)
        CopyRenderSurfaceCommonPart(record, *real);
    // Has to follow the copy, which brings over the real surface's own mark; unmarked, the record
    // would no longer be recognised by AsClientRenderSurface.
    record.clientRecord = 1;
    record.realSurface = real;
    record.aliasValue = value;
    record.useState = kClientSurfaceClean;
}

void CopyRenderSurfaceCommonPart(RenderSurfaceBase& destination, const RenderSurfaceBase& source)
{
    // The assignment takes clientRecord and backBuffer along, so callers set these again
    // afterwards where they must differ.
    static_cast<RenderSurfaceBase&>(destination) = source;
}

void PrepareRealSurfaceFromRecord(const ClientRenderSurface& record)
{
    if (!record.realSurface)
        return;
    CopyRenderSurfaceCommonPart(*record.realSurface, record);
    // The copy has just marked the real surface as a client record; left so, RealSurfaceOf would
    // cast it to a ClientRenderSurface.
    record.realSurface->clientRecord = 0;
}

void AttachClientBufferStaging(GfxBuffer& buffer)
{
    // A second call keeps the existing record, and with it any write in progress.
    if (!buffer.clientStaging)
        buffer.clientStaging = NewRecord<ClientBufferStaging>(__LINE__);
}

ClientBufferStaging* GetClientBufferStaging(const GfxBuffer& buffer)
{
    return buffer.clientStaging;
}

void FreeClientBufferStaging(GfxBuffer& buffer)
{
    if (!buffer.clientStaging)
        return;
    // Comes first because DeleteRecord frees only the record, not the memory its data field points
    // to.
    ReleaseStagingMemory(*buffer.clientStaging);
    DeleteRecord(buffer.clientStaging);
    buffer.clientStaging = nullptr;
}

void* AllocateStagingMemory(uint64_t size)
{
    // The upper bound matters where size_t has 32 bits: there the cast below would turn
    // 0x100000010 into 0x10 bytes.
    if (size == 0 || size > SIZE_MAX)
        return nullptr;
    return AllocateMemory(static_cast<size_t>(size), 32, kMemGfxThread, 0, kClientRecordsFile, __LINE__);
}

void ReleaseStagingMemory(ClientBufferStaging& staging)
{
    // The in-place marker is not an address from the allocator, so it must not reach FreeMemory.
    if (staging.data && staging.data != kClientStagingInPlace)
        FreeMemory(staging.data, kMemGfxThread);
    staging = ClientBufferStaging{};
}

ClientComputeProgram* AllocClientComputeProgram()
{
    return NewRecord<ClientComputeProgram>(__LINE__);
}

void FreeClientComputeProgram(ClientComputeProgram* holder)
{
    DeleteRecord(holder);
}

ClientComputeConstantBuffer* AllocClientComputeConstantBuffer(int32_t size)
{
    return NewRecord<ClientComputeConstantBuffer>(__LINE__, nullptr, size);
}

void FreeClientComputeConstantBuffer(ClientComputeConstantBuffer* record)
{
    DeleteRecord(record);
}

bool ThreadedAsyncReadbackData::TakeCompletedStatus()
{
    // With requestIndex 3 and completedRequest still 2, the answer is false and the status stays
    // as it was. The acquire load pairs with the release store in PublishCompletion, so a matching
    // index guarantees that the status belonging to it is visible.
    if (completedRequest.load(std::memory_order_acquire) != requestIndex)
        return false;
    SetStatus(completedStatus.load(std::memory_order_relaxed));
    return true;
}

void ThreadedAsyncReadbackData::PublishCompletion(int32_t request, uint32_t value)
{
    completedStatus.store(value, std::memory_order_relaxed);
    // Stored last: published before the status, the index could let the main thread take the
    // status of an earlier request.
    completedRequest.store(request, std::memory_order_release);
}

ThreadedAsyncReadbackData* AllocThreadedAsyncReadbackData()
{
    void* memory = AllocateMemory(sizeof(ThreadedAsyncReadbackData), alignof(ThreadedAsyncReadbackData), kMemGfxThread, 0,
                                  kClientRecordsFile, __LINE__);
    return memory ? new (memory) ThreadedAsyncReadbackData() : nullptr;
}

void FreeThreadedAsyncReadbackData(ThreadedAsyncReadbackData* data)
{
    DeleteRecord(data);
}
