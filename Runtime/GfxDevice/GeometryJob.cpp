#include "Runtime/GfxDevice/GeometryJob.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
constexpr const char* kGeometryJobSourceFile = "Runtime/GfxDevice/GeometryJob";
constexpr int kGeometryJobBatchSize = 64;
// Dynamic-buffer geometry up to this many output bytes is written on the
// device's thread as it is scheduled: below it, starting jobs, waking workers
// and waiting for them cost more than the writing. Above it the jobs let a
// device thread run other commands while they write: on the null device,
// which waits for each batch at once, writing in place was faster at every
// size up to 30,000 quads (bench/Runtime/GfxDevice/InstancingAndBatchingBench).
// On the GL ES device a dynamic batch of 900 boxes (320 KB) was written whole
// by the drawing thread while it waited for the jobs, every worker having
// been woken for nothing (bench/Runtime/GfxDevice/opengles/
// BatchedNodeDrawGLESBench), while 8,000 sprite quads (864 KB) on two workers
// still took a quarter less time on jobs (bench/Runtime/2D/SpriteBatchBench).
constexpr uint32_t kInlineGeometryJobBytes = 512 * 1024;

// Items of a dynamic-buffer geometry job run in groups of neighbours, one job
// each, so that each job writes at least kGeometryJobGroupBytes: a batch a
// few times that size wakes a few workers, not all of them, and a woken
// worker watches for more work a while before it sleeps again.
constexpr uint32_t kGeometryJobGroupBytes = 65536;
struct GroupedGeometryItems
{
    JobForEachFunc itemJob;
    JobFunc combine;
    void* userData;
    uint32_t itemCount;
    uint32_t groupCount;
};

void RunGeometryItemGroup(void* data, uint32_t group)
{
    const GroupedGeometryItems& grouped = *static_cast<const GroupedGeometryItems*>(data);
    const uint64_t first = uint64_t(grouped.itemCount) * group / grouped.groupCount;
    const uint64_t end = uint64_t(grouped.itemCount) * (group + 1) / grouped.groupCount;
    for (uint64_t i = first; i < end; ++i)
        grouped.itemJob(grouped.userData, static_cast<uint32_t>(i));
}

void CompleteGeometryItemGroups(void* data)
{
    GroupedGeometryItems* grouped = static_cast<GroupedGeometryItems*>(data);
    if (grouped->combine)
        grouped->combine(grouped->userData);
    FreeMemory(grouped, kMemTempJobAlloc);
}

uint32_t RoundUp(uint32_t value, uint32_t step)
{
    return step ? (value + step - 1) / step * step : value;
}

uint32_t LargestFence(const GeometryJobFence* fences, size_t stride, int32_t count)
{
    uint32_t largest = 0;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(fences);
    for (int32_t i = 0; i < count; ++i, at += stride)
    {
        const GeometryJobFence fence = *reinterpret_cast<const GeometryJobFence*>(at);
        if (fence != kNoGeometryJobFence && fence + 1 > largest)
            largest = fence + 1;
    }
    return largest;
}

// Where a job writes into a chunk: a pointer mapped at acquisition, else a
// write begun at the chunk's offset (a dynamic chunk is the running thread's
// current one). The buffer is null when there is nothing to write into.
uint8_t* BeginGeometryChunkWrite(GfxDevice& device, const GeometryBufferHandle& handle, uint32_t bytes, GfxBuffer*& buffer)
{
    const GeometryBufferHandle chunk = ResolveGeometryBufferHandle(handle);
    buffer = chunk.buffer;
    if (chunk.mapped)
        return static_cast<uint8_t*>(chunk.mapped);
    if (!buffer)
        return nullptr;
    return static_cast<uint8_t*>(device.BeginBufferWrite(buffer, static_cast<size_t>(GetGeometryBufferOffset(handle)), bytes));
}

// The entry records the buffer only when its write began; the job's output
// gets the pointer (null when it did not) and the size either way.
void BeginJobWrite(GfxDevice& device, GfxBuffer* buffer, uint32_t offset, uint32_t size, void*& entryTarget, uint32_t& entryBytes,
                   void*& outData, uint32_t& outSize)
{
    if (!buffer)
        return;
    outData = device.BeginBufferWrite(buffer, offset, size);
    outSize = size;
    if (outData)
    {
        entryTarget = buffer;
        entryBytes = size;
    }
}
}

GeometryJobTasks::GeometryJobTasks() : m_Entries(kMemGfxDevice) {}

GeometryJobFence GeometryJobTasks::CreateFence()
{
    // The pending fence belongs to the main thread: other threads never read it.
    if (IsMainThread() && m_PendingCPUFence != 0 && IsGfxDeviceCreated())
    {
        GetGfxDevice().WaitOnCPUFence(m_PendingCPUFence);
        m_PendingCPUFence = 0;
    }
    return static_cast<GeometryJobFence>(m_NextFence.fetch_add(1, std::memory_order_acq_rel));
}

void GeometryJobTasks::Grow(uint32_t required)
{
    const uint32_t size = RoundUp(required, kTableStep);
    {
        ReadWriteSpinLock::AutoReadLock read(m_TableLock);
        if (m_Entries.size() >= size)
            return;
    }
    ReadWriteSpinLock::AutoWriteLock write(m_TableLock);
    if (m_Entries.size() < size)
        m_Entries.resize_filled(size, GeometryJobEntry());
}

uint32_t GeometryJobTasks::GetEntryCapacity()
{
    ReadWriteSpinLock::AutoReadLock read(m_TableLock);
    return static_cast<uint32_t>(m_Entries.size());
}

bool GeometryJobTasks::IsFenceActive(GeometryJobFence fence)
{
    ReadWriteSpinLock::AutoReadLock read(m_TableLock);
    ReadWriteSpinLock::AutoWriteLock completion(m_CompletionLock);
    return fence < m_Entries.size() && m_Entries[fence].active;
}

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice& device, JobFunc job, const GeometryJobInstruction* instructions, int32_t count,
                                            const JobFence* dependsOn)
{
    if (count <= 0)
        return;
    Grow(LargestFence(&instructions[0].fence, sizeof(GeometryJobInstruction), count));
    JobBatch batch(kJobScheduleNoDependency, kGeometryJobBatchSize);
    ReadWriteSpinLock::AutoReadLock read(m_TableLock);
    for (int32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        if (instruction.fence >= m_Entries.size())
            continue;
        GeometryJobEntry& entry = m_Entries[instruction.fence];
        entry.kind = kGeometryJobMappedBuffers;
        entry.active = true;
        GeometryJobOutput* output = static_cast<GeometryJobOutput*>(instruction.userData);
        BeginJobWrite(device, instruction.vertexBuffer, instruction.vertexOffset, instruction.vertexSize, entry.vertexTarget,
                      entry.vertexBytes, output->vertexData, output->vertexSize);
        BeginJobWrite(device, instruction.indexBuffer, instruction.indexOffset, instruction.indexSize, entry.indexTarget,
                      entry.indexBytes, output->indexData, output->indexSize);
        batch.ScheduleJob(entry.jobFence, job, instruction.userData, dependsOn);
    }
}

void GeometryJobTasks::ScheduleGeometryMemoryJobs(JobFunc job, GeometryJobFenceCallback fenceCallback,
                                                  const GeometryJobMemoryInstruction* instructions, int32_t count)
{
    if (count <= 0)
        return;
    Grow(LargestFence(&instructions[0].fence, sizeof(GeometryJobMemoryInstruction), count));
    JobBatch batch(kJobScheduleNoDependency, kGeometryJobBatchSize);
    ReadWriteSpinLock::AutoReadLock read(m_TableLock);
    for (int32_t i = 0; i < count; ++i)
    {
        const GeometryJobMemoryInstruction& instruction = instructions[i];
        if (instruction.fence >= m_Entries.size())
            continue;
        GeometryJobEntry& entry = m_Entries[instruction.fence];
        entry.kind = kGeometryJobComputeMemory;
        entry.active = true;
        void* memory = nullptr;
        if (instruction.destination)
        {
            memory = AllocateMemory(instruction.size, 16, kMemTempJobAlloc, 0, kGeometryJobSourceFile, __LINE__);
            entry.vertexTarget = instruction.destination;
            entry.indexTarget = memory;
            entry.vertexBytes = instruction.size;
        }
        *static_cast<void**>(instruction.userData) = memory;
        batch.ScheduleJob(entry.jobFence, job, instruction.userData);
        if (fenceCallback)
            fenceCallback(entry.jobFence);
    }
}

void GeometryJobTasks::ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFence fence, JobForEachFunc itemJob, JobFunc combine,
                                                      GeometryJobFenceCallback fenceCallback, void* userData, uint32_t itemCount,
                                                      const GeometryBufferHandle& vertexChunk, const GeometryBufferHandle& indexChunk)
{
    if (fence == kNoGeometryJobFence)
        return;
    GeometryJobItem* items = static_cast<GeometryJobItems*>(userData)->items;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        vertexBytes = RoundUp(vertexBytes, items[i].vertexStride) + items[i].vertexCount * items[i].vertexStride;
        indexBytes = RoundUp(indexBytes, items[i].indexStride) + items[i].indexCount * items[i].indexStride;
    }
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint8_t* vertices = BeginGeometryChunkWrite(device, vertexChunk, vertexBytes, vertexBuffer);
    uint8_t* indices = BeginGeometryChunkWrite(device, indexChunk, indexBytes, indexBuffer);
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        GeometryJobItem& item = items[i];
        vertexOffset = RoundUp(vertexOffset, item.vertexStride);
        indexOffset = RoundUp(indexOffset, item.indexStride);
        item.vertexData = item.vertexCount && vertices ? vertices + vertexOffset : nullptr;
        item.indexData = item.indexCount && indices ? indices + indexOffset : nullptr;
        vertexOffset += item.vertexCount * item.vertexStride;
        indexOffset += item.indexCount * item.indexStride;
    }
    Grow(fence + 1);
    ReadWriteSpinLock::AutoReadLock read(m_TableLock);
    GeometryJobEntry& entry = m_Entries[fence];
    entry.kind = kGeometryJobMappedBuffers;
    entry.active = true;
    // Completion ends both writes, also one the caller began.
    entry.vertexTarget = vertices ? vertexBuffer : nullptr;
    entry.indexTarget = indices ? indexBuffer : nullptr;
    entry.vertexBytes = vertexBytes;
    entry.indexBytes = indexBytes;
    if (static_cast<uint64_t>(vertexBytes) + indexBytes <= kInlineGeometryJobBytes)
    {
        // As if the jobs had run at once: the fence stays complete.
        for (uint32_t i = 0; i < itemCount; ++i)
            itemJob(userData, i);
        if (combine)
            combine(userData);
    }
    else
    {
        const uint64_t groups = std::min<uint64_t>(itemCount, (static_cast<uint64_t>(vertexBytes) + indexBytes) / kGeometryJobGroupBytes);
        void* memory = groups < itemCount ? AllocateMemory(sizeof(GroupedGeometryItems), alignof(GroupedGeometryItems), kMemTempJobAlloc, 0,
                                                           kGeometryJobSourceFile, __LINE__)
                                          : nullptr;
        if (memory)
        {
            GroupedGeometryItems* grouped =
                new (memory) GroupedGeometryItems{itemJob, combine, userData, itemCount, static_cast<uint32_t>(std::max<uint64_t>(groups, 1))};
            ScheduleJobForEach(entry.jobFence, &RunGeometryItemGroup, grouped, grouped->groupCount, &CompleteGeometryItemGroups,
                               kJobScheduleReleaseNow | kJobScheduleNoDependency);
        }
        else
            ScheduleJobForEach(entry.jobFence, itemJob, userData, itemCount, combine, kJobScheduleReleaseNow | kJobScheduleNoDependency);
    }
    if (fenceCallback)
        fenceCallback(entry.jobFence);
}

void GeometryJobTasks::CompleteFence(GfxDevice& device, GeometryJobFence fence)
{
    JobFence jobFence;
    {
        // The completion lock also guards the reads: another path may be
        // completing the same entry.
        ReadWriteSpinLock::AutoReadLock read(m_TableLock);
        ReadWriteSpinLock::AutoWriteLock completion(m_CompletionLock);
        if (fence >= m_Entries.size() || !m_Entries[fence].active)
            return;
        jobFence = m_Entries[fence].jobFence;
    }
    SyncFence(jobFence);
    ReadWriteSpinLock::AutoReadLock read(m_TableLock);
    GeometryJobEntry& entry = m_Entries[fence];
    ReadWriteSpinLock::AutoWriteLock completion(m_CompletionLock);
    entry.jobFence = jobFence;
    if (!entry.active)
        return;
    if (entry.kind == kGeometryJobMappedBuffers)
    {
        if (entry.vertexTarget)
            device.EndBufferWrite(static_cast<GfxBuffer*>(entry.vertexTarget), entry.vertexBytes);
        if (entry.indexTarget)
            device.EndBufferWrite(static_cast<GfxBuffer*>(entry.indexTarget), entry.indexBytes);
    }
    else
    {
        const GeometryJobComputeBuffer* destination = static_cast<const GeometryJobComputeBuffer*>(entry.vertexTarget);
        if (destination && destination->buffer && entry.vertexBytes != 0 && entry.indexTarget)
            device.SetComputeBufferData(destination->buffer, entry.indexTarget, entry.vertexBytes, 0);
        if (entry.indexTarget)
            FreeMemory(entry.indexTarget, kMemTempJobAlloc);
    }
    entry.vertexTarget = nullptr;
    entry.indexTarget = nullptr;
    entry.vertexBytes = 0;
    entry.indexBytes = 0;
    entry.active = false;
}

void GeometryJobTasks::CompleteFences(GfxDevice& device, uint32_t count)
{
    for (uint32_t fence = 0; fence < count; ++fence)
        CompleteFence(device, fence);
}

void GeometryJobTasks::EndFrame(GfxDevice& device)
{
    const int32_t used = m_NextFence.exchange(0, std::memory_order_acq_rel);
    device.EndGeometryJobFrame(static_cast<uint32_t>(used));
    // Given back here, on the thread that acquires them: with a render thread the
    // device ends its geometry-job frame there. Every later use of a buffer follows
    // this frame's in the command stream.
    ReleaseTemporaryGeometryBuffers();
}

void GeometryJobTasks::InsertCPUFence(GfxDevice& device)
{
    m_PendingCPUFence = device.InsertCPUFence();
}

GeometryJobTasks& GetGeometryJobTasks()
{
    static GeometryJobTasks sTasks;
    return sTasks;
}

GeometryJobFence ScheduleDynamicChunkJobs(GfxDevice& device, uint32_t vertexCount, uint32_t vertexStride, uint32_t indexCount,
                                          JobForEachFunc itemJob, JobFunc combine, void* userData, uint32_t itemCount)
{
    device.ReserveDynamicGeometry(kGeometryBufferVertex, vertexCount, vertexStride);
    device.ReserveDynamicGeometry(kGeometryBufferIndex, indexCount, 2);
    GeometryBufferHandle vertexChunk;
    vertexChunk.kind = kGeometryBufferVertex;
    GeometryBufferHandle indexChunk;
    indexChunk.kind = kGeometryBufferIndex;
    const GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
    device.ScheduleDynamicVBOGeometryJobs(fence, itemJob, combine, nullptr, userData, itemCount, vertexChunk, indexChunk);
    return fence;
}
