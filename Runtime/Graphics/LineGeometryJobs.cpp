/*
 * Turns the visible renderers of one line type into one scheduled batch of geometry jobs for a
 * view. Preparation runs in two steps: a loop measures each renderer and hands accepted ones a
 * range and a job slot, then the shared buffer is acquired, the jobs are scheduled, and the fence
 * and buffer are written into the accepted records. AddLineTypeRenderNode copies such a record
 * into a node, so it has to run after preparation; an earlier copy would lack the fence and
 * buffer.
 */
#include "Runtime/Graphics/LineGeometryJobs.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineNodeDraw.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeBatch.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererCallbackContext.h"

namespace
{
const char kLineGeometrySourceFile[] = "Runtime/Graphics/LineGeometryJobs";
constexpr size_t kLineRecordStackBytes = 2000;
constexpr uint64_t kLineBatchMaxBytes = 0xFFFFFFFFu;

// The batch block: this header (items first, as the device reads it), the
// job descriptors and the job data, one allocation under TempJobAlloc.
struct LineGeometryBatch
{
    // Slot i here and slot i of jobData belong to the same renderer, and only slots below the
    // prepared count are constructed.
    GeometryJobItem* items;
    uint8_t* jobData;
    size_t jobDataSize;
    void (*runJob)(void* jobData, void* output);
};

// The job fills the vertex range through the item's vertexData, which preparation leaves unset and
// which is read only when the job runs.
void RunLineGeometryItem(void* userData, uint32_t index)
{
    LineGeometryBatch& batch = *static_cast<LineGeometryBatch*>(userData);
    batch.runJob(batch.jobData + batch.jobDataSize * index, batch.items[index].vertexData);
}

// The header sits at the very start of the block, so this one free also releases the items and job
// data. No destructors run, so runJob must already have dropped the references.
void FreeLineGeometryBatch(void* userData)
{
    FreeMemory(userData, kMemTempJobAlloc);
}

// Rounds up to a multiple by division, so the alignment need not be a power of two, only non-zero:
// 33 with 16 gives 48, while 32 stays 32.
size_t AlignLineBytes(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

void ComputeLineViewMatrices(Matrix4x4f& view, Matrix4x4f& inverse, const Matrix4x4f& contextView, bool orthographic, float nearValue)
{
    view = contextView;
    if (orthographic)
    {
        Matrix4x4f moved;
        moved.SetTranslate(Vector3f(0.0f, 0.0f, nearValue));
        MultiplyMatrices4x4(moved, view);
        view = moved;
    }
    // Inverted after the near-plane move, so the pair stays matched and a point carried there and
    // back returns to its world position.
    InvertAffineMatrix(view, inverse);
}

void PrepareLineGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context, const LineGeometryRoad& road)
{
    if (count <= 0)
        return;
    const size_t itemsOffset = AlignLineBytes(sizeof(LineGeometryBatch), alignof(GeometryJobItem));
    // Only the first job slot is aligned to 16 here; later ones follow at multiples of
    // jobDataSize, so that size must preserve the job type's own alignment, as a sizeof does.
    const size_t dataOffset = AlignLineBytes(itemsOffset + sizeof(GeometryJobItem) * static_cast<size_t>(count), 16);
    const size_t blockSize = dataOffset + road.jobDataSize * static_cast<size_t>(count);
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(blockSize, 16, kMemTempJobAlloc, 0, kLineGeometrySourceFile, __LINE__));
    if (!block)
        return;
    LineGeometryBatch* batch = new (block) LineGeometryBatch{reinterpret_cast<GeometryJobItem*>(block + itemsOffset), block + dataOffset,
                                                             road.jobDataSize, road.runJob};

    LineDrawRecord* stackRecords[kLineRecordStackBytes / sizeof(LineDrawRecord*)];
    const size_t recordBytes = sizeof(LineDrawRecord*) * static_cast<size_t>(count);
    // The comparison is strict: with 8-byte pointers the array holds 250 records, 249 use it and
    // 250 already take the allocation.
    LineDrawRecord** records = recordBytes < kLineRecordStackBytes
                                   ? stackRecords
                                   : static_cast<LineDrawRecord**>(AllocateMemory(recordBytes, alignof(LineDrawRecord*), kMemTempAlloc, 0,
                                                                                  kLineGeometrySourceFile, __LINE__));
    if (!records)
    {
        // No setupJob has run yet, so there are no job references to drop before the block goes.
        FreeMemory(block, kMemTempJobAlloc);
        return;
    }

    Matrix4x4f view;
    Matrix4x4f inverseView;
    ComputeLineViewMatrices(view, inverseView, context.matrices[0], context.orthographic != 0, context.nearPlane);
    uint32_t prepared = 0;
    uint64_t totalBytes = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        LineDrawRecord* record = nullptr;
        uint64_t vertexCount = 0;
        // A refused renderer takes no slot, which keeps the items, job data and records dense and
        // in step.
        if (!road.measure(*renderers[i], record, vertexCount) || !record || vertexCount == 0)
            continue;
        // Plain and lit renderers can share the buffer, so each range starts at a multiple of its
        // own stride: after 10 plain vertices (240 bytes) a lit range starts at 260, which is
        // vertex 5.
        const uint32_t stride = record->lighting ? kLineLitVertexStride : kLineVertexStride;
        // The batch is addressed with 32-bit offsets: a renderer that would reach past them draws nothing in this view.
        const uint64_t offset = (totalBytes + stride - 1) / stride * stride;
        // Leaves totalBytes unchanged, so a smaller renderer later in the list can still fit.
        // Passing this test also keeps the vertex count within the 32 bits of the item.
        if (offset + vertexCount * stride > kLineBatchMaxBytes)
        {
            record->vertexCount = 0;
            continue;
        }
        void* jobData = batch->jobData + road.jobDataSize * prepared;
        // Comes after the last rejection: once references are taken, a job has to run to drop
        // them.
        road.setupJob(*renderers[i], view, inverseView, context, jobData);
        GeometryJobItem& item = *new (&batch->items[prepared]) GeometryJobItem();
        item.vertexCount = static_cast<uint32_t>(vertexCount);
        item.indexCount = 0;
        item.vertexStride = stride;
        item.indexStride = 2;
        record->byteOffset = static_cast<uint32_t>(offset);
        record->vertexCount = vertexCount;
        totalBytes = offset + vertexCount * stride;
        records[prepared++] = record;
    }

    if (prepared == 0)
    {
        // Nothing was scheduled, so the device never takes over the block and it is freed here.
        FreeMemory(block, kMemTempJobAlloc);
    }
    else
    {
        GfxDevice& device = GetGfxDevice();
        const GeometryBufferHandle buffer = AcquireTemporaryGeometryBuffer(device, kGeometryBufferVertex, totalBytes);
        const GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
        // Without a buffer the jobs still run (with no output) to drop their references.
        device.ScheduleDynamicVBOGeometryJobs(fence, &RunLineGeometryItem, &FreeLineGeometryBatch, nullptr, batch, prepared, buffer,
                                              GeometryBufferHandle());
        // The block now belongs to the scheduled batch and its free callback, so batch must not be
        // touched from here on. The records are the renderers' own and remain valid to write.
        for (uint32_t i = 0; i < prepared; ++i)
        {
            records[i]->geometryFence = static_cast<int32_t>(fence);
            records[i]->buffer = buffer;
            if (!buffer.buffer)
                records[i]->vertexCount = 0;
        }
    }
    if (records != stackRecords)
        FreeMemory(records, kMemTempAlloc);
}

bool AttachLineDrawRecord(RenderNode& node, const LineDrawRecord& record, PerThreadPageAllocator& allocator)
{
    // The copy lives in the allocator's pages and is independent of the renderer's record, which
    // can be refilled for another view. The byte copy requires LineDrawRecord to stay trivially
    // copyable.
    void* copy = allocator.Allocate(sizeof(LineDrawRecord));
    if (copy)
        std::memcpy(copy, &record, sizeof(LineDrawRecord));
    node.customData = copy;
    node.drawCallback = &DrawLineNode;
    node.batchDrawCallback = &DrawLineNodeBatchCallback;
    node.nodeFlags = kBatchNodeMayDynamicBatch;
    return copy != nullptr;
}

int32_t AddLineTypeRenderNode(Renderer& renderer, const LineDrawRecord& record, RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    if (record.vertexCount == 0 || !context.allocator)
        return -1;
    // The qualified call bypasses virtual dispatch, so an override that calls this function does
    // not end up in itself again. The checks above come first so that a renderer with nothing to
    // draw leaves no node in the queue.
    const int32_t index = renderer.Renderer::AddAsRenderNode(queue, context);
    if (index < 0)
        return index;
    // The node holds its materials' references now: without a record copy it stays and draws nothing.
    AttachLineDrawRecord(queue.GetNodes()[index], record, *context.allocator);
    return index;
}
