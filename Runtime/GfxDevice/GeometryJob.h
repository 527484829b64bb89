#pragma once
// Geometry jobs: producers build vertices and indices on job workers straight
// into mapped device buffers (or into temporary memory uploaded afterwards).
// A GeometryJobFence, issued per frame by GeometryJobTasks::CreateFence, links
// the producer, the job and the draw that consumes the data; completing the
// fence waits for the job and closes the buffer writes. Every fence of a
// frame is completed at the frame's end at the latest.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
struct GfxBuffer;
struct GeometryBufferHandle;

// The header every geometry job's user data begins with, filled before the
// job runs; a pointer is null when there is no buffer or its write failed.
struct GeometryJobOutput
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t vertexSize = 0;
    uint32_t indexSize = 0;
};

// One mapped-buffer job; crosses the threaded client's command stream as is.
struct GeometryJobInstruction
{
    GeometryJobFence fence = kNoGeometryJobFence;
    uint32_t padding = 0;
    void* userData = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};
static_assert(sizeof(GeometryJobInstruction) == 48);

// The destination of a memory job: a compute buffer object and its device
// buffer (null while it has none).
struct GeometryJobComputeBuffer
{
    GfxBuffer* buffer = nullptr;
};

// One temporary-memory job; the first pointer of its user data receives the memory.
struct GeometryJobMemoryInstruction
{
    GeometryJobFence fence = kNoGeometryJobFence;
    uint32_t padding = 0;
    void* userData = nullptr;
    GeometryJobComputeBuffer* destination = nullptr;
    uint32_t size = 0;
    uint32_t padding2 = 0;
};
static_assert(sizeof(GeometryJobMemoryInstruction) == 32);

// One item of a dynamic-buffer job: its pointers are filled by the device.
struct GeometryJobItem
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t indexStride = 0;
};
static_assert(sizeof(GeometryJobItem) == 32);

// What the dynamic-buffer job's user data begins with.
struct GeometryJobItems
{
    GeometryJobItem* items = nullptr;
};

constexpr int32_t kGeometryJobMappedBuffers = 0;
constexpr int32_t kGeometryJobComputeMemory = 1;

struct GeometryJobEntry
{
    int32_t kind = kGeometryJobMappedBuffers;
    JobFence jobFence;
    bool active = false;
    // Kind 0: the vertex buffer written; kind 1: the destination object.
    void* vertexTarget = nullptr;
    // Kind 0: the index buffer written; kind 1: the temporary memory.
    void* indexTarget = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
};

class GeometryJobTasks
{
public:
    static constexpr uint32_t kTableStep = 128;

    GeometryJobTasks();
    GeometryJobTasks(const GeometryJobTasks&) = delete;
    GeometryJobTasks& operator=(const GeometryJobTasks&) = delete;

    // On the main thread the pending CPU fence is waited for first, so a
    // threaded device has completed last frame's fences before their
    // indices come round again.
    GeometryJobFence CreateFence();

    // Each job after dependsOn when it names a group, else without a dependency.
    void ScheduleGeometryJobs(GfxDevice& device, JobFunc job, const GeometryJobInstruction* instructions, int32_t count,
                              const JobFence* dependsOn = nullptr);
    void ScheduleGeometryMemoryJobs(JobFunc job, GeometryJobFenceCallback fenceCallback,
                                    const GeometryJobMemoryInstruction* instructions, int32_t count);
    void ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFence fence, JobForEachFunc itemJob, JobFunc combine,
                                        GeometryJobFenceCallback fenceCallback, void* userData, uint32_t itemCount,
                                        const GeometryBufferHandle& vertexChunk, const GeometryBufferHandle& indexChunk);

    // Waits for the fence's job and closes its writes once, whichever path comes first.
    void CompleteFence(GfxDevice& device, GeometryJobFence fence);
    void CompleteFences(GfxDevice& device, uint32_t count);

    // Takes this frame's fence count (reset to 0) and completes them all through the device.
    void EndFrame(GfxDevice& device);
    // The device's new CPU fence becomes the one the next frame's first fence waits for.
    void InsertCPUFence(GfxDevice& device);

    uint32_t GetPendingCPUFence() const { return m_PendingCPUFence; }
    uint32_t GetEntryCapacity();
    bool IsFenceActive(GeometryJobFence fence);

private:
    void Grow(uint32_t required);

    dynamic_array<GeometryJobEntry> m_Entries;
    ReadWriteSpinLock m_TableLock;
    ReadWriteSpinLock m_CompletionLock;
    std::atomic<int32_t> m_NextFence{0};
    uint32_t m_PendingCPUFence = 0;
};

// The process's geometry job tasks (made on first use).
GeometryJobTasks& GetGeometryJobTasks();

// A draw from the dynamic buffers: reserves its vertex and index chunks and
// has the device fill them with the item jobs, all on the device's thread (a
// render thread when there is one: the chunks are named by kind and found
// there). The fence the draw waits on.
GeometryJobFence ScheduleDynamicChunkJobs(GfxDevice& device, uint32_t vertexCount, uint32_t vertexStride, uint32_t indexCount,
                                          JobForEachFunc itemJob, JobFunc combine, void* userData, uint32_t itemCount);
