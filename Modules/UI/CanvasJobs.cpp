// The canvas job chain up to its batches: the prepare job that makes each element's draw records
// in parallel blocks, the sort and the batch job that follow it, the geometry job handed to the
// device, the scheduling of the chain and the wait for it.
#include "Modules/UI/CanvasJobs.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/UI/CanvasJobsSupport.h"
#include "Modules/UI/SortingGrid.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/Material.h"

namespace UI
{
namespace
{
constexpr uint64_t kMinimumElementsPerPrepareBlock = 1024;
// Float alphas up to this value count as transparent. The smallest non-zero byte alpha, 1/255 or
// about 0.0039, lies above it.
constexpr float kTransparentFloatAlpha = 0.001f;

// State handed down the chain. Each array lives only between two steps: the sort frees records,
// the batch step frees sorted, and the geometry job frees items and then this struct.
struct CanvasJobData
{
    uint32_t vertexTotal;
    uint32_t indexTotal;
    uint32_t recordCount;
    ElementDrawRecord* records;
    ElementDrawRecord* sorted;
    BatchDrawItem* items;
    Vector3f boundsMin;
    Vector3f boundsMax;
    BatchGenerator* generator;
    float sortingSize;
    int32_t canvasCellSize;
};

// Belongs to the prepare and sort steps; the sort destroys and frees it. A block writes only its
// own index in the block arrays, so parallel blocks need no lock.
struct CanvasPrepareContext
{
    BlockRange ranges[kMaxBlockRanges];
    uint32_t blockRecords[kMaxBlockRanges];
    uint32_t blockVertices[kMaxBlockRanges];
    uint32_t blockIndices[kMaxBlockRanges];
    Vector3f blockMin[kMaxBlockRanges];
    Vector3f blockMax[kMaxBlockRanges];
    int32_t blockCount;
    uint8_t cullEmpty;
    CanvasJobData* job;
    // Not a copy: the elements must stay in place and unchanged until the prepare blocks have run,
    // which is certain after WaitForCanvasJobs.
    const CanvasElement* elements;
};

struct CanvasGeometryJobData
{
    GeometryJobOutput output; // filled by the device before the job runs
    // A copy, so the geometry job waits for the chain it was scheduled with and never reads the
    // generator's own fence.
    JobFence batchFence;
    CanvasJobData* job;
    uint8_t linear;
    int32_t channelsFlag;
    uint32_t stride;
};

// Starting from reversed infinities, the first box replaces them and a box that is still reversed
// changes nothing.
void GrowBounds(Vector3f& min, Vector3f& max, const Vector3f& otherMin, const Vector3f& otherMax)
{
    min = Vector3f(std::min(min.x, otherMin.x), std::min(min.y, otherMin.y), std::min(min.z, otherMin.z));
    max = Vector3f(std::max(max.x, otherMax.x), std::max(max.y, otherMax.y), std::max(max.z, otherMax.z));
}

// Writes the block's records without gaps from its own first slot on. An element yields at most
// kMaxCanvasMaterialSlots records, so a block that starts at element 1500 writes from slot 12000
// and cannot reach its neighbour's part. The totals are gathered in locals and stored once at the
// end.
void PrepareCanvasBlock(void* userData, uint32_t block)
{
    CanvasPrepareContext& context = *static_cast<CanvasPrepareContext*>(userData);
    const BlockRange& range = context.ranges[block];
    ElementDrawRecord* slots = context.job->records + range.startIndex * kMaxCanvasMaterialSlots;
    uint32_t records = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    Vector3f min(INFINITY, INFINITY, INFINITY);
    Vector3f max(-INFINITY, -INFINITY, -INFINITY);
    CanvasMaterialLookup materials;
    for (uint64_t e = range.startIndex; e < range.startIndex + range.rangeSize; ++e)
    {
        const CanvasElement& element = context.elements[e];
        // The first pass runs even with a slot count of 0, because a nested canvas's placeholder
        // has no slots but still needs its record.
        for (int32_t k = 0; k == 0 || k < std::min(element.slotCount, kMaxCanvasMaterialSlots); ++k)
        {
            ElementDrawRecord& record = slots[records];
            // A rejected record is not counted, so the next candidate overwrites the same slot.
            if (!PrepareElementDrawRecord(element, k, context.cullEmpty != 0, record, &materials))
                continue;
            record.recordIndex = static_cast<int32_t>(records);
            vertices += record.subMesh.vertexCount;
            indices += record.subMesh.indexCount;
            GrowBounds(min, max, record.canvasMin, record.canvasMax);
            ++records;
        }
    }
    context.blockRecords[block] = records;
    context.blockVertices[block] = vertices;
    context.blockIndices[block] = indices;
    context.blockMin[block] = min;
    context.blockMax[block] = max;
}

// Closes the gaps between the blocks and sums their totals. Blocks are taken in ascending order
// and records only move towards the front, so a move never overwrites a later block that is still
// to be read. With 1400 records in a first block of 1500 elements, the second block moves from
// slot 12000 to slot 1400.
void CombineCanvasBlocks(void* userData)
{
    CanvasPrepareContext& context = *static_cast<CanvasPrepareContext*>(userData);
    CanvasJobData& job = *context.job;
    uint32_t total = 0;
    for (int32_t b = 0; b < context.blockCount; ++b)
    {
        ElementDrawRecord* from = job.records + context.ranges[b].startIndex * kMaxCanvasMaterialSlots;
        // Source and target may overlap, hence memmove; a block that is already in place is left
        // alone.
        if (from != job.records + total && context.blockRecords[b] != 0)
            std::memmove(static_cast<void*>(job.records + total), from, sizeof(ElementDrawRecord) * context.blockRecords[b]);
        total += context.blockRecords[b];
        job.vertexTotal += context.blockVertices[b];
        job.indexTotal += context.blockIndices[b];
        // A block without vertices, such as one holding only placeholders, does not widen the
        // sorting bounds.
        if (context.blockVertices[b] != 0)
            GrowBounds(job.boundsMin, job.boundsMax, context.blockMin[b], context.blockMax[b]);
    }
    job.recordCount = total;
    // The blocks numbered their records from 0 each; from here on the index is unique across the
    // canvas and follows element order.
    for (uint32_t i = 0; i < total; ++i)
        job.records[i].recordIndex = static_cast<int32_t>(i);
}

void SortCanvasRecords(void* userData)
{
    CanvasPrepareContext* context = static_cast<CanvasPrepareContext*>(userData);
    CanvasJobData& job = *context->job;
    // Needs the count and bounds that CombineCanvasBlocks has just finished.
    const int32_t cellSize = ChooseSortingCellSize(job.recordCount, job.boundsMin, job.boundsMax, job.sortingSize, job.canvasCellSize);
    job.sorted = AllocateCanvasJobMemory<ElementDrawRecord>(job.recordCount);
    SortForBatching(job.records, job.recordCount, job.sorted, cellSize);
    FreeCanvasJobMemory(job.records);
    job.records = nullptr;
    // The context was built with placement new, so its destructor is called by hand before the
    // memory goes back.
    context->~CanvasPrepareContext();
    FreeCanvasJobMemory(context);
}

void BatchCanvasRecords(void* userData)
{
    CanvasJobData& job = *static_cast<CanvasJobData*>(userData);
    job.items = AllocateCanvasJobMemory<BatchDrawItem>(job.recordCount);
    job.generator->GenerateBatches(job.sorted, job.items, job.recordCount);
    // A record that took a mesh reference but became no draw item gives it back here; the
    // geometry job releases those of the items.
    for (uint32_t i = 0; i < job.recordCount; ++i)
    {
        if (!job.items[i].valid && !job.sorted[i].nestedCanvas && job.sorted[i].meshData)
            job.sorted[i].meshData->Release();
    }
    FreeCanvasJobMemory(job.sorted);
    job.sorted = nullptr;
}

// Sorting and batching follow each other: one job, one hand-over fewer.
void SortAndBatchCanvasRecords(void* userData)
{
    // Read before the sort, which frees the context that holds this pointer.
    CanvasJobData* job = static_cast<CanvasPrepareContext*>(userData)->job;
    SortCanvasRecords(userData);
    BatchCanvasRecords(job);
}

// A canvas prepared in one block runs the whole chain as one job.
void PrepareSortAndBatchCanvasRecords(void* userData)
{
    PrepareCanvasBlock(userData, 0);
    CombineCanvasBlocks(userData);
    SortAndBatchCanvasRecords(userData);
}

// Last step of the chain and owner of what remains: it writes the geometry, drops the mesh
// references and frees the items, the job state and its own data. Nothing may use these
// afterwards.
void FillCanvasGeometryJob(void* userData)
{
    CanvasGeometryJobData& data = *static_cast<CanvasGeometryJobData*>(userData);
    // The item pointer and record count are final only after the batch job, so job must not be
    // read before this wait.
    WaitForFence(data.batchFence);
    CanvasJobData& job = *data.job;
    CanvasGeometryWrite write{job.items, job.recordCount, data.linear, data.channelsFlag, data.stride, data.output.vertexData,
                              data.output.vertexSize, data.output.indexData, data.output.indexSize};
    WriteCanvasGeometry(write);
    for (uint32_t i = 0; i < job.recordCount; ++i)
    {
        // Only after the write, which reads the meshes; each valid item gives back the reference
        // its record took.
        if (job.items[i].valid && job.items[i].meshData)
            job.items[i].meshData->Release();
    }
    FreeCanvasJobMemory(job.items);
    FreeCanvasJobMemory(&job);
    FreeCanvasJobMemory(&data);
}
} // namespace

int32_t SplitCanvasPrepareBlocks(BlockRange* ranges, uint32_t elementCount, int32_t workerCount)
{
    // The workers' split rounds the block count up, which would leave blocks
    // below the minimum (3000 elements in three blocks of 1000): no more
    // blocks than whole minimums fit.
    const int32_t wholeBlocks = std::max<int32_t>(1, static_cast<int32_t>(elementCount / kMinimumElementsPerPrepareBlock));
    // Fewer than 1024 elements still give one block, and 2048 give at most two, however many
    // workers there are.
    const int32_t desired = std::min(BlockCountForWorkerCount(elementCount, kMinimumElementsPerPrepareBlock, workerCount), wholeBlocks);
    return SplitIntoBlockRanges(ranges, elementCount, desired);
}

// After this the prepare, sort and batch jobs no longer touch the elements or the generator.
// Calling it again is harmless: the geometry job ID is -1 by then and the device is not asked
// twice.
void WaitForCanvasJobs(BatchGenerator& generator)
{
    SyncFence(generator.m_BatchFence);
    if (generator.m_GeometryJobID != -1)
    {
        GeometryJobFence fence = static_cast<GeometryJobFence>(generator.m_GeometryJobID);
        GetGfxDevice().PutGeometryJobFence(fence);
        generator.m_GeometryJobID = -1;
    }
}

// Answers true only when every vertex proves to be transparent. A missing colour channel, missing
// data, fewer than four components or another format gives false, so the element is drawn.
bool IsMeshFullyTransparent(const SharedMeshData& mesh)
{
    const VertexData& data = mesh.GetVertexData();
    if (!data.HasChannel(kShaderChannelColor) || !data.GetDataPointer())
        return false;
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
    // Only the low four bits are compared as the component count; without a fourth component there
    // is no alpha to test.
    if ((info.dimension & 0xF) != 4)
        return false;
    const uint32_t count = data.GetVertexCount();
    if (info.format == kChannelFormatUNorm8)
    {
        for (uint32_t v = 0; v < count; ++v)
        {
            if (data.GetChannelPointer(kShaderChannelColor, v).pointer[3] != 0)
                return false;
        }
        return true;
    }
    if (info.format == kChannelFormatFloat32)
    {
        for (uint32_t v = 0; v < count; ++v)
        {
            float alpha;
            // The alpha is the fourth float, 12 bytes in. Copying it avoids reading a float
            // through a byte pointer that may not be aligned.
            std::memcpy(&alpha, data.GetChannelPointer(kShaderChannelColor, v).pointer + 3 * sizeof(float), sizeof(alpha));
            if (alpha > kTransparentFloatAlpha)
                return false;
        }
        return true;
    }
    return false;
}

// A small direct-mapped cache in front of the object lookup, as neighbouring elements often share
// a material. An answer is kept for the life of the lookup, here one prepare block, or until
// another ID takes its place.
bool CanvasMaterialLookup::IsLiveMaterial(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    // The top four bits of the 32-bit product pick one of 16 places: ID 1 lands in 9 and ID 2 in
    // 3.
    const uint32_t index = (static_cast<uint32_t>(instanceID) * 2654435761u) >> 28;
    if (m_IDs[index] == instanceID)
        return m_Live[index];
    const Object* object = Object::IDToPointer(instanceID);
    // Two IDs with the same index simply replace each other, which costs a repeated lookup but
    // never gives a wrong answer.
    m_IDs[index] = instanceID;
    m_Live[index] = object && object->Is<Material>();
    return m_Live[index];
}

namespace
{
bool InvalidDrawRecord(ElementDrawRecord& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    return false;
}
} // namespace

// Fills one record for a material slot, or clears it and returns false when there is nothing to
// draw. A true result for an ordinary element carries one mesh reference that a later job must
// release; a false result carries none.
bool PrepareElementDrawRecord(const CanvasElement& element, int32_t slot, bool cullEmpty, ElementDrawRecord& record,
                              CanvasMaterialLookup* materials)
{
    if (element.nestedCanvas)
    {
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        // Copied without taking a reference, which is why BatchCanvasRecords leaves nested records
        // out of its release.
        record.meshData = element.meshData;
        record.transform = element.transform;
        record.canvasMin = element.canvasMin;
        record.canvasMax = element.canvasMax;
        record.rect = element.rect;
        std::memcpy(record.color, element.color, sizeof(record.color));
        record.inheritedAlpha = element.inheritedAlpha;
        record.nestedCanvas = 1;
        record.flat = element.flat;
        record.valid = 1;
        return true;
    }
    if (element.cull || !element.meshData || slot >= element.slotCount || slot >= kMaxCanvasMaterialSlots)
        return InvalidDrawRecord(record);
    // Written as a negated test so that unset bounds fail too: minus infinity less plus infinity
    // is not above 0. A box 10 wide and 0 high is also dropped.
    if (cullEmpty && !(element.canvasMax.x - element.canvasMin.x > 0.0f && element.canvasMax.y - element.canvasMin.y > 0.0f))
        return InvalidDrawRecord(record);
    if (!(element.inheritedAlpha > 0.0f) || !(element.color[3] > 0.0f))
        return InvalidDrawRecord(record);
    const SubMesh& subMesh = element.subMeshes[slot];
    if (subMesh.vertexCount == 0 || subMesh.indexCount == 0)
        return InvalidDrawRecord(record);
    CanvasMaterialLookup single;
    // A caller without a shared lookup gets a temporary one that serves this call only.
    if (!(materials ? *materials : single).IsLiveMaterial(element.materialIDs[slot]))
        return InvalidDrawRecord(record);
    // Comes last because it may visit every vertex of the mesh.
    if (element.cullTransparentMesh && IsMeshFullyTransparent(*element.meshData))
        return InvalidDrawRecord(record);
    // Every field is written here, so the record needs no clearing first:
    // most of a canvas's records are of this kind, one per element.
    record.materialID = element.materialIDs[slot];
    record.mainTextureID = element.mainTextureID;
    record.alphaTextureID = element.alphaTextureID;
    std::memcpy(record.texelSize, element.texelSize, sizeof(record.texelSize));
    record.subMesh = subMesh;
    record.recordIndex = 0;
    record.transform = element.transform;
    record.rect = element.rect;
    record.canvasMin = element.canvasMin;
    record.canvasMax = element.canvasMax;
    std::memcpy(record.color, element.color, sizeof(record.color));
    record.inheritedAlpha = element.inheritedAlpha;
    std::memcpy(record.clipRect, element.clipRect, sizeof(record.clipRect));
    record.alphaOnly = element.alphaOnly;
    record.clipEnabled = element.clipEnabled;
    record.nestedCanvas = 0;
    record.flat = element.flat;
    record.valid = 1;
    // Taken after the last rejection, so no early return can leak it. It keeps the mesh alive
    // until the jobs are done, even if the renderer lets go of it meanwhile.
    element.meshData->Retain();
    record.meshData = element.meshData;
    return true;
}

// Starts the chain and returns without waiting for it. The totals cover the elements passed in and
// size the buffers, so they must not be smaller than what the records add up to.
void ScheduleCanvasJobs(BatchGenerator& generator, uint32_t elementCount, const CanvasElement* elements, uint32_t vertexTotal,
                        uint32_t indexTotal, const CanvasJobSettings& settings)
{
    // The earlier chain still writes to this generator, so it has to end before the reset.
    WaitForCanvasJobs(generator);
    generator.ResetForUpdate();
    EnsureCanvasGeometryBuffers(generator, vertexTotal, indexTotal, settings.channelsFlag);
    // No job is scheduled here, so the geometry job ID stays -1 and a later wait has nothing to
    // hand to the device.
    if (elementCount == 0 || vertexTotal == 0 || indexTotal == 0 || !IsGfxDeviceCreated())
        return;

    // The record array is sized for the worst case, every element with all its slots: 100 elements
    // reserve 800 records.
    CanvasJobData* job = AllocateCanvasJobMemory<CanvasJobData>(1);
    *job = CanvasJobData{0, 0, 0, AllocateCanvasJobMemory<ElementDrawRecord>(static_cast<uint64_t>(elementCount) * kMaxCanvasMaterialSlots),
                         nullptr, nullptr, Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY), &generator,
                         settings.sortingSize, settings.canvasCellSize};
    CanvasPrepareContext* context = new (AllocateCanvasJobMemory<CanvasPrepareContext>(1)) CanvasPrepareContext();
    context->blockCount = SplitCanvasPrepareBlocks(context->ranges, elementCount, GetJobQueueThreadCount());
    context->cullEmpty = settings.cullEmpty;
    context->job = job;
    context->elements = elements;

    // Each hand-over from job to job may wait for a worker to wake: the
    // chain has as few as its parallel part allows.
    if (context->blockCount == 1)
    {
        ScheduleJob(generator.m_BatchFence, &PrepareSortAndBatchCanvasRecords, context);
    }
    else
    {
        JobFence prepared;
        ScheduleJobForEach(prepared, &PrepareCanvasBlock, context, static_cast<uint32_t>(context->blockCount), &CombineCanvasBlocks);
        // Waits for the combine step as well as the blocks, since the sort needs the closed-up
        // array.
        ScheduleJobDepends(generator.m_BatchFence, &SortAndBatchCanvasRecords, context, prepared);
    }

    // Built after the batch job is scheduled, because it copies that job's fence.
    CanvasGeometryJobData* geometry = AllocateCanvasJobMemory<CanvasGeometryJobData>(1);
    *geometry = CanvasGeometryJobData{GeometryJobOutput(), generator.m_BatchFence, job, static_cast<uint8_t>(GetActiveColorSpace() == 1),
                                      settings.channelsFlag, CanvasVertexStride(settings.channelsFlag)};
    GeometryJobInstruction instruction;
    instruction.fence = GetGeometryJobTasks().CreateFence();
    instruction.userData = geometry;
    CanvasGeometryBuffers* buffers = generator.m_Buffers;
    // Without buffers both pointers are null and both sizes 0, but the job is still scheduled, as
    // it is the one that releases the meshes and frees the chain's memory.
    instruction.vertexBuffer = buffers ? buffers->vertexBuffer : nullptr;
    instruction.vertexSize = buffers ? geometry->stride * vertexTotal : 0;
    instruction.indexBuffer = buffers ? buffers->indexBuffer : nullptr;
    instruction.indexSize = buffers ? kCanvasIndexSize * indexTotal : 0;
    // Kept so that WaitForCanvasJobs can hand the fence back to the device.
    generator.m_GeometryJobID = static_cast<int32_t>(instruction.fence);
    // After the batch job: a worker that took the geometry job at once would
    // only wait on that job's fence, holding a core the chain needs.
    GetGfxDevice().ScheduleGeometryJobs(&FillCanvasGeometryJob, &instruction, 1, &generator.m_BatchFence);
}
} // namespace UI
