/*
 * Takes a request record from a free list and carries it through a read, an optional vertex
 * conversion and the filling of device buffers. StartMeshAsyncUpload adds a reference for the read
 * and queues it; OnMeshAsyncReadDone checks the sizes and runs or schedules MeshAsyncUploadJob;
 * OnMeshAsyncUpload makes the buffers and drops that reference. The done status means the bytes
 * are ready, not that buffers exist, which is why WaitForMeshAsyncUpload pushes the device upload
 * before it looks at the status. One semaphore serves all requests, so a wake-up says nothing
 * about which of them finished.
 */
#include "Runtime/Graphics/Mesh/MeshAsyncUpload.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Utilities/ConcurrentFreeList.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr const char* kMeshUploadSource = "Runtime/Graphics/Mesh/MeshAsyncUpload.cpp";
constexpr uint32_t kMeshUploadRecordCount = 32;

using MeshUploadFreeList = ConcurrentFreeList<MeshAsyncUploadRequest>;
MeshUploadFreeList* gMeshUploadRequests = nullptr;
std::atomic<int32_t> gLiveMeshUploadRequests{0};

// Runs from the static init entry and from AcquireMeshAsyncUploadRequest, whichever comes first;
// the null check turns the later call into a no-op.
void CreateMeshUploadFreeList(void*)
{
    if (gMeshUploadRequests)
        return;
    void* memory = AllocateMemory(sizeof(MeshUploadFreeList), alignof(MeshUploadFreeList), kMemGfxDevice, 0, kMeshUploadSource, __LINE__);
    gMeshUploadRequests = new (memory) MeshUploadFreeList(kMeshUploadRecordCount, kMemGfxDevice);
}

void DestroyMeshUploadFreeList(void*)
{
    if (!gMeshUploadRequests)
        return;
    // The list was built by placement new, so its destructor is called by hand and the memory goes
    // back under the label it was taken with.
    gMeshUploadRequests->~MeshUploadFreeList();
    FreeMemory(gMeshUploadRequests, kMemGfxDevice);
    gMeshUploadRequests = nullptr;
}

// The status is stored before the signal. In the other order a waiter could wake, still read
// pending and go back to sleep with the signal used up. The release store pairs with the acquire
// loads in WaitForMeshAsyncUpload and OnMeshAsyncUpload.
void FinishMeshUploadStatus(MeshAsyncUploadRequest& request, int32_t status)
{
    request.status.store(status, std::memory_order_release);
    GetMeshUploadSemaphore().Signal(1);
}
} // namespace

CappedSemaphore& GetMeshUploadSemaphore()
{
    static CappedSemaphore sSemaphore(1);
    return sSemaphore;
}

static StaticInitCleanupEntry gMeshAsyncUploadStaticInit(&CreateMeshUploadFreeList, &DestroyMeshUploadFreeList, 0);

// Buffer pointers are nulled, not deleted, so whoever owns the device buffers must have taken them
// before the last reference went. The count is left at 0; AcquireMeshAsyncUploadRequest sets it to
// 1 afterwards.
void MeshAsyncUploadRequest::Reset()
{
    fileOffset = 0;
    size = 0;
    path.clear();
    sourceLayout = VertexData();
    targetLayout = VertexData();
    indexData = nullptr;
    indexSize = 2;
    indexCount = 0;
    usageFlags = 0;
    collision = nullptr;
    mesh = nullptr;
    bufferName.clear();
    takeIndexData = false;
    for (GfxBuffer*& buffer : vertexBuffers)
        buffer = nullptr;
    indexBuffer = nullptr;
    needsConversion = false;
    readData = nullptr;
    uploadData = nullptr;
    status.store(kMeshAsyncUploadPending, std::memory_order_relaxed);
    readHandle = AsyncUploadHandle();
    refCount.store(0, std::memory_order_relaxed);
    indexArray.clear_dealloc();
}

MeshAsyncUploadRequest* AcquireMeshAsyncUploadRequest()
{
    if (!gMeshUploadRequests)
        CreateMeshUploadFreeList(nullptr);
    MeshAsyncUploadRequest* request = gMeshUploadRequests->Allocate();
    if (!request)
        return nullptr;
    request->Reset();
    request->refCount.store(1, std::memory_order_release);
    gLiveMeshUploadRequests.fetch_add(1, std::memory_order_relaxed);
    return request;
}

void ReleaseMeshAsyncUploadRequest(MeshAsyncUploadRequest* request)
{
    // After static cleanup the list is gone: a late release leaves the record be.
    if (!request || request->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1 || !gMeshUploadRequests)
        return;
    // The index bytes and layouts go now; the record keeps only its strings' room.
    request->indexArray.clear_dealloc();
    request->sourceLayout = VertexData();
    request->targetLayout = VertexData();
    gLiveMeshUploadRequests.fetch_sub(1, std::memory_order_relaxed);
    gMeshUploadRequests->Free(request);
}

int32_t GetLiveMeshAsyncUploadRequestCount()
{
    return gLiveMeshUploadRequests.load(std::memory_order_relaxed);
}

// With a stored layout of 1000 bytes and a differing target of 1600, this gives 1600; equal
// layouts give 0 and the read bytes are uploaded as they are. StartMeshAsyncUpload also takes a
// nonzero result as the sign that a conversion is needed.
uint32_t GetMeshAsyncUploadExtraSize(const MeshAsyncUploadRequest& request)
{
    return request.sourceLayout.LayoutEquals(request.targetLayout) ? 0u : uint32_t(request.targetLayout.GetDataSize());
}

void StartMeshAsyncUpload(MeshAsyncUploadRequest& request)
{
    StartMeshAsyncUpload(request, GetAsyncUploadManager());
}

void StartMeshAsyncUpload(MeshAsyncUploadRequest& request, AsyncUploadManager& manager)
{
    // Taken before queuing, because a callback may drop the read's reference before QueueUpload
    // returns; without this the caller's own reference would be the one lost.
    request.refCount.fetch_add(1, std::memory_order_acq_rel);
    request.status.store(kMeshAsyncUploadPending, std::memory_order_relaxed);
    const uint32_t extra = GetMeshAsyncUploadExtraSize(request);
    // Must be set before the read is queued: OnMeshAsyncReadDone uses it to choose the upload
    // pointer and to check the extra room.
    request.needsConversion = extra != 0;
    const AsyncUploadCallbacks callbacks{&OnMeshAsyncReadDone, &OnMeshAsyncUpload, &request};
    // A read that fails at once has dropped its reference before this returns.
    const AsyncUploadHandle handle = manager.QueueUpload(request.path.c_str(), request.fileOffset, request.size, extra, callbacks);
    // Writing to the record here relies on the caller's reference, since the read may already have
    // dropped its own.
    request.readHandle = handle;
    if (!handle.HasUpload())
    {
        // No command record: the read never starts.
        FinishMeshUploadStatus(request, kMeshAsyncUploadFailed);
        ReleaseMeshAsyncUploadRequest(&request);
    }
}

// The returned fence covers the scheduled conversion; an empty fence means no job was started for
// this request.
JobFence OnMeshAsyncReadDone(bool success, AsyncUploadParams* params)
{
    MeshAsyncUploadRequest& request = *static_cast<MeshAsyncUploadRequest*>(params->userData);
    if (!success)
    {
        FinishMeshUploadStatus(request, kMeshAsyncUploadFailed);
        ReleaseMeshAsyncUploadRequest(&request);
        return JobFence();
    }
    // Fewer bytes than the layouts need are never read past: the upload fails.
    const uint64_t needed = request.sourceLayout.GetDataSize();
    const uint64_t room = request.needsConversion ? request.targetLayout.GetDataSize() : 0;
    // With 1200 bytes needed and 1000 read, the request fails here. Its reference is kept:
    // OnMeshAsyncUpload sees the failed status, makes no buffers and then drops it, so a release
    // here would be one too many.
    if (params->readSize < needed || (request.needsConversion && (!params->extraBuffer || params->extraSize < room)))
    {
        FinishMeshUploadStatus(request, kMeshAsyncUploadFailed);
        return JobFence();
    }
    request.readData = params->buffer;
    request.uploadData = request.needsConversion ? params->extraBuffer : params->buffer;
    // Without worker threads the job runs in place, before this callback returns.
    if (GetJobQueueThreadCount() == 0)
    {
        MeshAsyncUploadJob(&request);
        return JobFence();
    }
    JobFence fence;
    ScheduleJob(fence, &MeshAsyncUploadJob, &request);
    return fence;
}

void MeshAsyncUploadJob(void* data)
{
    MeshAsyncUploadRequest& request = *static_cast<MeshAsyncUploadRequest*>(data);
    if (request.needsConversion && request.uploadData)
    {
        const VertexData& source = request.sourceLayout;
        const VertexData& target = request.targetLayout;
        // Only channels present in both layouts are converted: masks 0b1011 and 0b0011 give
        // 0b0011.
        ConvertVertexChannels(target.GetVertexCount(), source.GetChannelMask() & target.GetChannelMask(), source, request.readData, target,
                              request.uploadData);
    }
    // The device buffers are made with the upload on the device's thread:
    // creating them links them into the device's lists, which no worker may touch.
    FinishMeshUploadStatus(request, kMeshAsyncUploadDone);
}

// Runs for failed requests too, because the read's reference is dropped here. Streams without
// channels, vertices or upload bytes are passed over and their slots stay null, as does a slot
// whose buffer could not be created.
int32_t OnMeshAsyncUpload(GfxDevice& device, AsyncUploadParams* params)
{
    MeshAsyncUploadRequest& request = *static_cast<MeshAsyncUploadRequest*>(params->userData);
    const VertexData& target = request.targetLayout;
    const char* const name = request.bufferName.c_str();
    const bool failed = request.status.load(std::memory_order_acquire) == kMeshAsyncUploadFailed;
    for (int s = 0; s < kMaxVertexStreams && !failed; ++s)
    {
        const StreamInfo& stream = target.GetStream(s);
        if (stream.channelMask == 0 || target.GetVertexCount() == 0 || !request.uploadData)
            continue;
        GfxBufferDesc desc;
        // 100 vertices with a stride of 32 give 3200 bytes; the product is taken in 64 bits so
        // that large meshes don't wrap.
        desc.size = uint64_t(target.GetVertexCount()) * stream.stride;
        desc.stride = stream.stride;
        desc.target = kGfxBufferTargetVertex;
        desc.usage = request.usageFlags;
        GfxBuffer* buffer = device.CreateBuffer(desc);
        if (!buffer)
            continue;
        // The ring block goes once this returns: the device copies.
        device.UpdateBuffer(buffer, request.uploadData + stream.offset, 0);
        device.SetBufferName(buffer, name);
        request.vertexBuffers[s] = buffer;
    }
    if (!failed && request.indexCount != 0 && request.indexData)
    {
        GfxBufferDesc desc;
        desc.size = uint64_t(request.indexCount) * request.indexSize;
        desc.stride = request.indexSize;
        desc.target = kGfxBufferTargetIndex;
        desc.usage = request.usageFlags;
        if (GfxBuffer* buffer = device.CreateBuffer(desc))
        {
            device.UpdateBuffer(buffer, request.indexData, 0);
            device.SetBufferName(buffer, name);
            request.indexBuffer = buffer;
        }
    }
    // A failed upload keeps the indices for the mesh to take back.
    if (!failed)
    {
        // The device has its copy by now, so the bytes are freed and the pointer is cleared with
        // them.
        request.indexArray.clear_dealloc();
        request.indexData = nullptr;
    }
    // The record may go back to the free list here, so nothing below may touch it.
    ReleaseMeshAsyncUploadRequest(&request);
    return kAsyncUploadFinished;
}

int32_t WaitForMeshAsyncUpload(MeshAsyncUploadRequest& request)
{
    // An upload still under way is pushed through the device first, so that the buffers are in
    // place when this returns. Without a device only the status is waited for.
    if (!AsyncUploadManager::IsUploadDone(request.readHandle) && IsGfxDeviceCreated())
    {
        const AsyncUploadSettings* settings = InternAsyncUploadSettings(GetCurrentAsyncUploadSettings());
        GetGfxDevice().WaitForAsyncUpload(request.readHandle.command,
                                          reinterpret_cast<void*>(uintptr_t(request.readHandle.version)), settings);
    }
    // The loop checks again after each wake-up because the signal may belong to another request.
    while (request.status.load(std::memory_order_acquire) == kMeshAsyncUploadPending)
        GetMeshUploadSemaphore().WaitForSignal();
    return request.status.load(std::memory_order_acquire);
}
