// Dynamic batches: small meshes re-based and transformed to world space by
// geometry jobs into the dynamic buffers of the device's thread, drawn as one mesh.
// (Small batches are written by the device's thread itself as they are scheduled.)
//
// The calling thread only gathers: per mesh a compact record (the world
// matrix, where its vertices and indices are, the writer of its layout) and
// one reference per distinct mesh, taken in one pass once the batch is
// known. The jobs re-base the indices and run the writers.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/Graphics/BatchRenderingVertices.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/BatchVertexLayout.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr uint32_t kFirstOtherChannel = 3;
constexpr uint32_t kLastOtherChannel = 11;

uint32_t ChannelBytes(const ChannelInfo& channel)
{
    return GetVertexFormatSize(channel.format) * (channel.dimension & 0xF);
}

// Where a mesh's batched channels are in its vertices, and the writer that
// transforms them; meshes of one batch mostly share it, so it is worked out
// once per distinct layout.
struct BatchSourceLayout
{
    VertexChannelsInfo channels{};
    bool valid = false;
    uint32_t stride = 0;
    uint32_t otherOffset = 0;
    uint32_t otherSize = 0;
    uint32_t transformFlags = 0;
    BatchVertexWriter write = nullptr;
};

void MakeSourceLayout(BatchSourceLayout& layout, const SharedMeshData& mesh, uint32_t mask)
{
    layout.channels = mesh.GetChannels();
    layout.valid = true;
    layout.stride = mesh.GetVertexData().GetStream(0).stride;
    layout.otherOffset = layout.stride;
    layout.otherSize = 0;
    layout.transformFlags = 0;
    const VertexChannelsInfo& channels = mesh.GetChannels();
    for (uint32_t c = kFirstOtherChannel; c <= kLastOtherChannel; ++c)
    {
        if (!(mask & (1u << c)) || !channels.channels[c].IsValid())
            continue;
        layout.otherOffset = std::min<uint32_t>(layout.otherOffset, channels.channels[c].offset);
        layout.otherSize += ChannelBytes(channels.channels[c]);
    }
    if (layout.otherSize == 0)
        layout.otherOffset = 0;
    if ((mask & 2) && channels.channels[1].IsValid())
        layout.transformFlags |= kBatchTransformNormals;
    if ((mask & 4) && channels.channels[2].IsValid())
        layout.transformFlags |= kBatchTransformTangents;
    layout.write = SelectBatchVertexWriter(layout.transformFlags, layout.otherSize);
}

// A sub-mesh without indices adds none, also no stitch.
uint32_t ItemBatchIndices(int32_t topology, uint32_t n, bool first)
{
    if (n == 0)
        return 0;
    if (topology == kPrimitiveTriangleStrip)
        return n + (n & 1) + (first ? 0 : 2);
    if (topology == kPrimitiveQuads)
        return n / 4 * 6;
    return n;
}

uint32_t CopyRebasedIndices(uint16_t* destination, const uint16_t* source, uint32_t count, int32_t delta, bool strip, bool stitch);

constexpr const char* kDynamicBatchSourceFile = "Runtime/Graphics/BatchRenderingDynamic";
constexpr uint32_t kDynamicBatchJobItems = 64;
constexpr uint32_t kDynamicBatchChunkJobs = 88;
constexpr uint32_t kDynamicBatchMinJobIndices = 4000;
// Slots of the table that skips meshes the batch already references.
constexpr uint32_t kDynamicBatchSeenMeshSlots = 256;

// One mesh of a job, all it needs: the world matrix is copied so the job does
// not depend on the render node outliving the call; the vertex and index
// pointers stay valid while the batch references the mesh.
struct DynamicBatchJobRecord
{
    Matrix4x4f world;
    BatchVertexSource source;
    BatchVertexWriter write = nullptr;
    // Null when the sub-mesh's indices lie outside the index data.
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct DynamicBatchJobHeader
{
    int32_t topology = 0;
    // The job's first vertex in the batch: its indices are re-based to it.
    uint32_t firstVertex = 0;
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    uint32_t itemCount = 0;
    // Its records in the chunk's record array.
    uint32_t firstRecord = 0;
};

// The user data of one batch's geometry jobs: one block holding its job
// item headers, job headers, records and the meshes it references, filled in
// place as the batch is built.
struct DynamicBatchChunk
{
    GeometryJobItems header;
    DynamicBatchJobHeader* jobs = nullptr;
    DynamicBatchJobRecord* records = nullptr;
    SharedMeshData** meshes = nullptr;
    uint32_t jobCount = 0;
    uint32_t recordCount = 0;
    uint32_t meshCount = 0;
};

size_t AlignBlockOffset(size_t offset)
{
    return (offset + 15) & ~size_t(15);
}

// Quad lists as triangle lists, two triangles per quad.
void ExpandQuadIndices(uint16_t* destination, const uint16_t* source, uint32_t quadCount)
{
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        const uint16_t* quad = source + q * 4;
        const uint16_t expanded[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
        std::memcpy(destination + q * 6, expanded, sizeof(expanded));
    }
}

// Writes one job's indices and vertices, or nothing when a destination it
// needs was not mapped.
void DynamicBatchJobFill(void* userData, uint32_t index)
{
    DynamicBatchChunk& chunk = *static_cast<DynamicBatchChunk*>(userData);
    const GeometryJobItem& output = chunk.header.items[index];
    const DynamicBatchJobHeader& job = chunk.jobs[index];
    const DynamicBatchJobRecord* const records = chunk.records + job.firstRecord;
    if ((output.vertexCount && !output.vertexData) || (output.indexCount && !output.indexData))
        return;
    uint16_t* indices = static_cast<uint16_t*>(output.indexData);
    uint8_t* vertices = static_cast<uint8_t*>(output.vertexData);
    const int32_t topology = job.topology;
    const bool strip = topology == kPrimitiveTriangleStrip;
    uint16_t* quads = nullptr;
    if (topology == kPrimitiveQuads)
    {
        uint32_t largest = 0;
        for (uint32_t i = 0; i < job.itemCount; ++i)
            largest = std::max(largest, records[i].indices ? records[i].indexCount / 4 * 6 : 0u);
        if (largest)
            quads = static_cast<uint16_t*>(AllocateMemory(largest * sizeof(uint16_t), alignof(uint16_t), kMemTempAlloc, 0,
                                                          kDynamicBatchSourceFile, __LINE__));
    }
    uint32_t written = 0;
    uint32_t vertexOffset = 0;
    for (uint32_t i = 0; i < job.itemCount; ++i)
    {
        const DynamicBatchJobRecord& record = records[i];
        const uint16_t* source = record.indices;
        uint32_t count = source ? record.indexCount : 0;
        if (source && quads)
        {
            ExpandQuadIndices(quads, source, count / 4);
            source = quads;
            count = count / 4 * 6;
        }
        // Strips are stitched to what the batch already holds.
        const int32_t delta = int32_t(job.firstVertex + vertexOffset) - int32_t(record.firstVertex);
        if (source)
            written += CopyRebasedIndices(indices + written, source, count, delta, strip, strip && written != 0);
        if (record.vertexCount)
            record.write(vertices + size_t(vertexOffset) * job.stride, record.world, record.source, record.vertexCount);
        vertexOffset += record.vertexCount;
    }
    if (quads)
        FreeMemory(quads, kMemTempAlloc);
}

// Takes or drops the references of the chunk's listed meshes, in one pass.
void ChangeMeshReferences(const DynamicBatchChunk& chunk, bool take)
{
    for (uint32_t m = 0; m < chunk.meshCount; ++m)
    {
        if (take)
            chunk.meshes[m]->Retain();
        else
            chunk.meshes[m]->Release();
    }
}

// Drops the chunk's mesh references and frees its block.
void ReleaseDynamicBatchChunk(DynamicBatchChunk* chunk)
{
    ChangeMeshReferences(*chunk, false);
    FreeMemory(chunk, kMemTempJobAlloc);
}

// Runs once every job of the batch has: the meshes may go, and the block.
void DynamicBatchRelease(void* userData)
{
    ReleaseDynamicBatchChunk(static_cast<DynamicBatchChunk*>(userData));
}

// A block for the jobs, records and mesh list a batch can hold of the items
// left; null when none could be had.
DynamicBatchChunk* NewDynamicBatchChunk(uint32_t itemsLeft, uint32_t& jobCapacity)
{
    jobCapacity = std::min(itemsLeft, kDynamicBatchChunkJobs);
    const uint32_t recordCapacity = std::min(itemsLeft, kDynamicBatchChunkJobs * kDynamicBatchJobItems);
    const size_t outputsAt = AlignBlockOffset(sizeof(DynamicBatchChunk));
    const size_t jobsAt = AlignBlockOffset(outputsAt + sizeof(GeometryJobItem) * jobCapacity);
    const size_t recordsAt = AlignBlockOffset(jobsAt + sizeof(DynamicBatchJobHeader) * jobCapacity);
    const size_t meshesAt = AlignBlockOffset(recordsAt + sizeof(DynamicBatchJobRecord) * recordCapacity);
    const size_t size = meshesAt + sizeof(SharedMeshData*) * recordCapacity;
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(size, 16, kMemTempJobAlloc, 0, kDynamicBatchSourceFile, __LINE__));
    if (!block)
        return nullptr;
    DynamicBatchChunk* chunk = new (block) DynamicBatchChunk();
    chunk->header.items = reinterpret_cast<GeometryJobItem*>(block + outputsAt);
    chunk->jobs = reinterpret_cast<DynamicBatchJobHeader*>(block + jobsAt);
    chunk->records = reinterpret_cast<DynamicBatchJobRecord*>(block + recordsAt);
    chunk->meshes = reinterpret_cast<SharedMeshData**>(block + meshesAt);
    return chunk;
}

// Nodes are far apart and read once: each is read ahead this many items
// before it is gathered.
constexpr uint32_t kReadAheadNodes = 12;

void ReadAheadNode(const RenderNode& node)
{
    __builtin_prefetch(&node.worldMatrix);
    __builtin_prefetch(reinterpret_cast<const uint8_t*>(&node.worldMatrix) + sizeof(Matrix4x4f) - 1);
    __builtin_prefetch(&node.rendererData.mesh);
}

// What every batch of one DrawDynamicBatches call shares; every job header
// starts as `job` (topology, channel mask, stride).
struct DynamicBatchInput
{
    const RenderNode* nodes = nullptr;
    const BatchInstanceData* items = nullptr;
    uint32_t itemCount = 0;
    uint32_t jobBudget = 0;
    DynamicBatchJobHeader job;
};

struct DynamicBatchTotals
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

// Gathers items from `first` into the chunk's jobs, records and mesh list
// until the batch is full; the item after the last one taken. The state is
// kept in locals and written to the chunk at the end.
uint32_t GatherDynamicBatch(const DynamicBatchInput& in, DynamicBatchChunk& chunk, uint32_t jobCapacity, uint32_t first, DynamicBatchTotals& totals)
{
    const RenderNode* const nodes = in.nodes;
    const BatchInstanceData* const items = in.items;
    const uint32_t itemCount = in.itemCount;
    const int32_t topology = in.job.topology;
    const uint32_t mask = in.job.channelMask;
    const bool strip = topology == kPrimitiveTriangleStrip;
    DynamicBatchJobRecord* const records = chunk.records;
    SharedMeshData** const meshes = chunk.meshes;
    // A lossy set of the meshes listed for a reference: a mesh missing from
    // it is listed again, which only costs one more reference.
    const SharedMeshData* seen[kDynamicBatchSeenMeshSlots] = {};
    BatchSourceLayout source;
    // The current mesh's data, looked up once for its run of items.
    const SharedMeshData* viewed = nullptr;
    const uint8_t* vertexData = nullptr;
    uint64_t vertexBytes = 0;
    const uint8_t* indexData = nullptr;
    size_t indexBytes = 0;
    uint32_t recordCount = 0, jobCount = 0, meshCount = 0;
    // The batch's totals and the open job's.
    uint32_t vertices = 0, indices = 0;
    uint32_t jobVertices = 0, jobIndices = 0, jobItems = 0;
    bool jobOpen = false;
    auto closeJob = [&] {
        chunk.jobs[jobCount - 1].itemCount = jobItems;
        chunk.header.items[jobCount - 1].vertexCount = jobVertices;
        chunk.header.items[jobCount - 1].indexCount = jobIndices;
        jobOpen = false;
    };
    uint32_t i = first;
    for (; i < itemCount; ++i)
    {
        if (i + kReadAheadNodes < itemCount)
            ReadAheadNode(nodes[items[i + kReadAheadNodes].nodeIndex]);
        const RenderNode& node = nodes[items[i].nodeIndex];
        SharedMeshData* mesh = node.rendererData.mesh;
        if (!mesh || mesh->GetSubMeshes().empty())
            continue;
        const dynamic_array<SubMesh>& subMeshes = mesh->GetSubMeshes();
        // Past the end uses the last one; a negative index the first.
        const int32_t subMesh = std::clamp(items[i].subMesh, 0, int32_t(subMeshes.size()) - 1);
        const SubMesh& sub = subMeshes[size_t(subMesh)];
        if (mesh != viewed)
        {
            viewed = mesh;
            vertexData = mesh->GetVertexData().GetDataPointer();
            vertexBytes = mesh->GetVertexData().GetDataSize();
            indexData = mesh->GetIndexBuffer().data();
            indexBytes = mesh->GetIndexBuffer().size();
            if (!source.valid || !(source.channels == mesh->GetChannels()))
                MakeSourceLayout(source, *mesh, mask);
        }
        const uint16_t* subIndices = sub.firstByte % 2 == 0 && sub.firstByte + size_t(sub.indexCount) * 2 <= indexBytes
                                         ? reinterpret_cast<const uint16_t*>(indexData + sub.firstByte)
                                         : nullptr;
        uint32_t vertexCount = sub.vertexCount;
        // A sub-mesh claiming vertices the data does not hold adds nothing.
        if ((size_t(sub.firstVertex) + sub.vertexCount) * source.stride > vertexBytes)
        {
            subIndices = nullptr;
            vertexCount = 0;
        }
        // Strips fill one job per batch, so its first item is the batch's.
        const uint32_t add = subIndices ? ItemBatchIndices(topology, sub.indexCount, indices == 0) : 0;
        if (vertices != 0 && (indices + add >= kDynamicBatchMaxIndices || vertices + vertexCount > kDynamicBatchMaxVertices))
            break;
        if (!jobOpen && (jobCount == jobCapacity || (strip && jobCount != 0)))
            break;
        if (!jobOpen)
        {
            DynamicBatchJobHeader& header = *new (&chunk.jobs[jobCount]) DynamicBatchJobHeader(in.job);
            header.firstVertex = vertices;
            header.firstRecord = recordCount;
            GeometryJobItem& output = *new (&chunk.header.items[jobCount]) GeometryJobItem();
            output.vertexStride = in.job.stride;
            output.indexStride = 2;
            ++jobCount;
            jobVertices = jobIndices = jobItems = 0;
            jobOpen = true;
        }
        // Every field is written here: the record is not cleared first.
        DynamicBatchJobRecord& record = records[recordCount++];
        std::memcpy(&record.world, &node.worldMatrix, sizeof(Matrix4x4f));
        const uint8_t* firstByte = vertexCount ? vertexData + size_t(sub.firstVertex) * source.stride : vertexData;
        record.source.positions = firstByte;
        record.source.others = firstByte + source.otherOffset;
        record.source.stride = source.stride;
        record.source.otherSize = source.otherSize;
        record.write = source.write;
        record.indices = subIndices;
        record.indexCount = sub.indexCount;
        record.firstVertex = sub.firstVertex;
        record.vertexCount = vertexCount;
        const uint32_t slot = uint32_t((uint64_t(reinterpret_cast<uintptr_t>(mesh)) * 0x9E3779B97F4A7C15ull) >> 56);
        static_assert(kDynamicBatchSeenMeshSlots == 256);
        if (seen[slot] != mesh)
        {
            seen[slot] = mesh;
            meshes[meshCount++] = mesh;
        }
        jobVertices += vertexCount;
        jobIndices += add;
        ++jobItems;
        vertices += vertexCount;
        indices += add;
        if (jobIndices >= in.jobBudget || jobItems == kDynamicBatchJobItems)
            closeJob();
    }
    if (jobOpen)
        closeJob();
    chunk.jobCount = jobCount;
    chunk.recordCount = recordCount;
    chunk.meshCount = meshCount;
    totals.vertices = vertices;
    totals.indices = indices;
    return i;
}

// Re-based indices; with stitch, two degenerate indices join them to the
// index before destination.
uint32_t CopyRebasedIndices(uint16_t* destination, const uint16_t* source, uint32_t count, int32_t delta, bool strip, bool stitch)
{
    uint32_t written = 0;
    if (count == 0)
        return 0;
    if (stitch)
    {
        destination[0] = destination[-1];
        destination[1] = uint16_t(source[0] + delta);
        written = 2;
    }
    uint16_t* const rebased = destination + written;
    for (uint32_t i = 0; i < count; ++i)
        rebased[i] = uint16_t(source[i] + delta);
    written += count;
    if (strip && (count & 1))
    {
        destination[written] = destination[written - 1];
        ++written;
    }
    return written;
}
} // namespace

uint32_t BatchRendering::CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t sourceFirstVertex,
                                               uint32_t destinationOffset, bool strip)
{
    const int32_t delta = int32_t(destinationOffset) - int32_t(sourceFirstVertex);
    return CopyRebasedIndices(destination, source, count, delta, strip, strip && destinationOffset != 0);
}

uint32_t BatchRendering::TransformBatchVertices(uint8_t* destination, const DynamicBatchItem& item)
{
    const uint8_t* positions = item.vertices + size_t(item.firstVertex) * item.positionStride;
    const uint8_t* others = item.vertices + size_t(item.firstVertex) * item.otherStride + item.otherOffset;
    // The writers read both runs with one stride.
    if (item.otherStride != item.positionStride)
        return TransformBatchVertexKernel(destination, *item.world, item.vertexCount,
                                          {positions, item.positionStride, others, item.otherSize, item.otherStride}, item.transformFlags);
    SelectBatchVertexWriter(item.transformFlags, item.otherSize)(destination, *item.world, {positions, others, item.positionStride, item.otherSize},
                                                                 item.vertexCount);
    return item.vertexCount;
}

void BatchRendering::DrawDynamicBatches(GfxDevice& device, const RenderNode* nodes, const BatchInstanceData* items, uint32_t itemCount,
                                        uint32_t channelMask, int32_t topology)
{
    const SharedMeshData* firstMesh = nullptr;
    for (uint32_t i = 0; i < itemCount && !firstMesh; ++i)
        firstMesh = nodes[items[i].nodeIndex].rendererData.mesh;
    if (!firstMesh)
        return;
    // The kernel always writes positions, and transforms tangents of meshes
    // with normals only together with the normals that precede them.
    uint32_t mask = channelMask | 1u;
    if ((mask & 4u) && firstMesh->GetChannels().channels[1].IsValid())
        mask |= 2u;
    VertexChannelsInfo layout;
    const uint32_t stride = BuildBatchVertexLayout(layout, firstMesh->GetChannels(), mask);
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // Jobs are spread over the workers by their share of a full batch.
    const uint32_t workers = uint32_t(std::max(GetJobQueueThreadCount(), 1));
    const uint32_t jobBudget = std::max(kDynamicBatchMaxIndices / workers, kDynamicBatchMinJobIndices);
    DynamicBatchInput input;
    input.nodes = nodes;
    input.items = items;
    input.itemCount = itemCount;
    input.jobBudget = jobBudget;
    input.job.topology = topology;
    input.job.channelMask = mask;
    input.job.stride = stride;
    for (uint32_t i = 0; i < itemCount;)
    {
        uint32_t jobCapacity = 0;
        DynamicBatchChunk* chunk = NewDynamicBatchChunk(itemCount - i, jobCapacity);
        if (!chunk)
            return;
        DynamicBatchTotals batch;
        i = GatherDynamicBatch(input, *chunk, jobCapacity, i, batch);
        // After the records are written: each locked add waits for the
        // stores before it.
        ChangeMeshReferences(*chunk, true);
        if (chunk->jobCount == 0 || !batch.vertices || !batch.indices)
        {
            ReleaseDynamicBatchChunk(chunk);
            continue;
        }
        GeometryJobFence fence =
            ScheduleDynamicChunkJobs(device, batch.vertices, stride, batch.indices, DynamicBatchJobFill, DynamicBatchRelease, chunk, chunk->jobCount);
        device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
        DrawBuffersRange range;
        range.topology = uint32_t(topology == kPrimitiveQuads ? kPrimitiveTriangles : topology);
        range.indexCount = batch.indices;
        range.vertexCount = batch.vertices;
        device.DrawDynamicBuffers(GetCurrentDynamicChunk(kGeometryBufferVertex), stride, GetCurrentDynamicChunk(kGeometryBufferIndex), 2, fence,
                                  &range, 1, declaration);
    }
}

bool IsVertexLayoutDynamicBatchable(const VertexChannelsInfo& channels)
{
    // Position, normal, tangent: float 3, 3, 4, packed from offset 0.
    const uint8_t dimensions[3] = {3, 3, 4};
    uint32_t offset = 0;
    for (int c = 0; c < 3; ++c)
    {
        const ChannelInfo& channel = channels.channels[c];
        if (!channel.IsValid())
            continue;
        if (channel.stream != 0 || channel.format != 0 || (channel.dimension & 0xF) != dimensions[c] || channel.offset != offset)
            return false;
        offset += ChannelBytes(channel);
    }
    uint32_t others = 0;
    for (uint32_t c = kFirstOtherChannel; c <= kLastOtherChannel; ++c)
    {
        const ChannelInfo& channel = channels.channels[c];
        if (!channel.IsValid())
            continue;
        if (channel.stream != 0 || channel.offset != offset)
            return false;
        offset += ChannelBytes(channel);
        others += ChannelBytes(channel);
    }
    return others % 4 == 0;
}
