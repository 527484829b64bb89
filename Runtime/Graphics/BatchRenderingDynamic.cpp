// Dynamic batches: small meshes re-based and transformed to world space by
// geometry jobs into the dynamic buffers of the device's thread, drawn as one mesh.
// (Small batches are written by the device's thread itself as they are scheduled.)
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/BatchRendering.h"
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

DynamicBatchItem MakeSourceLayout(const SharedMeshData& mesh, uint32_t mask);

// The source layout of a mesh's batched channels; meshes of one batch mostly
// share it, so it is worked out once per distinct layout.
struct BatchSourceLayout
{
    VertexChannelsInfo channels{};
    bool valid = false;
    DynamicBatchItem item;
};

// The item record of one mesh of the batch.
DynamicBatchItem MakeDynamicBatchItem(const RenderNode& node, const SubMesh& sub, uint32_t mask, BatchSourceLayout& cache)
{
    const SharedMeshData& mesh = *node.rendererData.mesh;
    if (!cache.valid || !(cache.channels == mesh.GetChannels()))
    {
        cache.item = MakeSourceLayout(mesh, mask);
        cache.channels = mesh.GetChannels();
        cache.valid = true;
    }
    DynamicBatchItem item = cache.item;
    item.world = &node.worldMatrix;
    const dynamic_array<uint8_t>& indexBuffer = mesh.GetIndexBuffer();
    if (sub.firstByte % 2 == 0 && sub.firstByte + size_t(sub.indexCount) * 2 <= indexBuffer.size())
        item.indices = reinterpret_cast<const uint16_t*>(indexBuffer.data() + sub.firstByte);
    item.vertices = mesh.GetVertexData().GetDataPointer();
    item.indexCount = sub.indexCount;
    item.firstVertex = sub.firstVertex;
    item.vertexCount = sub.vertexCount;
    // A sub-mesh claiming vertices the data does not hold adds nothing.
    if ((size_t(sub.firstVertex) + sub.vertexCount) * item.positionStride > mesh.GetVertexData().GetDataSize())
    {
        item.indices = nullptr;
        item.vertexCount = 0;
    }
    return item;
}

DynamicBatchItem MakeSourceLayout(const SharedMeshData& mesh, uint32_t mask)
{
    DynamicBatchItem item;
    item.positionStride = mesh.GetVertexData().GetStream(0).stride;
    item.otherStride = item.positionStride;
    item.otherOffset = item.positionStride;
    const VertexChannelsInfo& channels = mesh.GetChannels();
    for (uint32_t c = kFirstOtherChannel; c <= kLastOtherChannel; ++c)
    {
        if (!(mask & (1u << c)) || !channels.channels[c].IsValid())
            continue;
        item.otherOffset = std::min<uint32_t>(item.otherOffset, channels.channels[c].offset);
        item.otherSize += ChannelBytes(channels.channels[c]);
    }
    if (item.otherSize == 0)
        item.otherOffset = 0;
    if ((mask & 2) && channels.channels[1].IsValid())
        item.transformFlags |= kBatchTransformNormals;
    if ((mask & 4) && channels.channels[2].IsValid())
        item.transformFlags |= kBatchTransformTangents;
    return item;
}

uint32_t ItemBatchIndices(int32_t topology, uint32_t n, bool first)
{
    if (topology == kPrimitiveTriangleStrip)
        return n + (n & 1) + (first ? 0 : 2);
    if (topology == kPrimitiveQuads)
        return n / 4 * 6;
    return n;
}

uint32_t CopyRebasedIndices(uint16_t* destination, const uint16_t* source, uint32_t count, int32_t delta, bool strip, bool stitch);

constexpr const char* kDynamicBatchSourceFile = "Runtime/GfxDevice/BatchRenderingDynamic";
constexpr uint32_t kDynamicBatchJobItems = 64;
constexpr uint32_t kDynamicBatchChunkJobs = 88;
constexpr uint32_t kDynamicBatchMinJobIndices = 4000;

// One mesh of a job: the world matrix is copied so the job does not depend
// on the render node outliving the call. The first record of each run of
// records sharing a mesh holds a reference on it until the jobs have run
// (null on the others).
struct DynamicBatchJobRecord
{
    Matrix4x4f world;
    DynamicBatchItem item;
    SharedMeshData* mesh = nullptr;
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
// item headers, job headers and records, filled in place as the batch is built.
struct DynamicBatchChunk
{
    GeometryJobItems header;
    DynamicBatchJobHeader* jobs = nullptr;
    DynamicBatchJobRecord* records = nullptr;
    uint32_t jobCount = 0;
    uint32_t recordCount = 0;
};

size_t AlignBlockOffset(size_t offset)
{
    return (offset + 15) & ~size_t(15);
}

// Writes one job's indices and vertices, or nothing when a destination it
// needs was not mapped.
void DynamicBatchJobFill(void* userData, uint32_t index)
{
    DynamicBatchChunk& chunk = *static_cast<DynamicBatchChunk*>(userData);
    const GeometryJobItem& output = chunk.header.items[index];
    const DynamicBatchJobHeader& job = chunk.jobs[index];
    DynamicBatchJobRecord* const records = chunk.records + job.firstRecord;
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
            largest = std::max(largest, records[i].item.indices ? records[i].item.indexCount / 4 * 6 : 0u);
        if (largest)
            quads = static_cast<uint16_t*>(AllocateMemory(largest * sizeof(uint16_t), alignof(uint16_t), kMemTempAlloc, 0,
                                                          kDynamicBatchSourceFile, __LINE__));
    }
    uint32_t written = 0;
    uint32_t vertexOffset = 0;
    for (uint32_t i = 0; i < job.itemCount; ++i)
    {
        DynamicBatchJobRecord& record = records[i];
        DynamicBatchItem& item = record.item;
        item.world = &record.world;
        const uint16_t* source = item.indices;
        uint32_t count = source ? item.indexCount : 0;
        if (source && quads)
        {
            for (uint32_t q = 0; q < count / 4; ++q)
            {
                const uint16_t* quad = source + q * 4;
                const uint16_t expanded[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
                std::memcpy(quads + q * 6, expanded, sizeof(expanded));
            }
            source = quads;
            count = count / 4 * 6;
        }
        // Strips are stitched to what the batch already holds.
        const int32_t delta = int32_t(job.firstVertex + vertexOffset) - int32_t(item.firstVertex);
        if (source)
            written += CopyRebasedIndices(indices + written, source, count, delta, strip, strip && written != 0);
        vertexOffset += BatchRendering::TransformBatchVertices(vertices + size_t(vertexOffset) * job.stride, item);
    }
    if (quads)
        FreeMemory(quads, kMemTempAlloc);
}

// Drops the chunk's mesh references and frees its block.
void ReleaseDynamicBatchChunk(DynamicBatchChunk* chunk)
{
    for (uint32_t r = 0; r < chunk->recordCount; ++r)
    {
        if (SharedMeshData* mesh = chunk->records[r].mesh)
            mesh->Release();
    }
    FreeMemory(chunk, kMemTempJobAlloc);
}

// Runs once every job of the batch has: the meshes may go, and the block.
void DynamicBatchRelease(void* userData)
{
    ReleaseDynamicBatchChunk(static_cast<DynamicBatchChunk*>(userData));
}

// A batch as it is built: jobs and records go straight into the block its
// geometry jobs will own, which has room for as many jobs and records as a
// batch can hold of the items left.
struct DynamicBatchBuilder
{
    DynamicBatchChunk* chunk = nullptr;
    uint32_t jobCapacity = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    uint32_t jobIndices = 0;
    bool jobOpen = false;
    const SharedMeshData* referenced = nullptr;

    // False when no block could be had.
    bool Start(uint32_t itemsLeft)
    {
        jobCapacity = std::min(itemsLeft, kDynamicBatchChunkJobs);
        const uint32_t recordCapacity = std::min(itemsLeft, kDynamicBatchChunkJobs * kDynamicBatchJobItems);
        const size_t outputsAt = AlignBlockOffset(sizeof(DynamicBatchChunk));
        const size_t jobsAt = AlignBlockOffset(outputsAt + sizeof(GeometryJobItem) * jobCapacity);
        const size_t recordsAt = AlignBlockOffset(jobsAt + sizeof(DynamicBatchJobHeader) * jobCapacity);
        const size_t size = recordsAt + sizeof(DynamicBatchJobRecord) * recordCapacity;
        uint8_t* block = static_cast<uint8_t*>(AllocateMemory(size, 16, kMemTempJobAlloc, 0, kDynamicBatchSourceFile, __LINE__));
        chunk = block ? new (block) DynamicBatchChunk() : nullptr;
        vertices = indices = jobIndices = 0;
        jobOpen = false;
        referenced = nullptr;
        if (!chunk)
            return false;
        chunk->header.items = reinterpret_cast<GeometryJobItem*>(block + outputsAt);
        chunk->jobs = reinterpret_cast<DynamicBatchJobHeader*>(block + jobsAt);
        chunk->records = reinterpret_cast<DynamicBatchJobRecord*>(block + recordsAt);
        return true;
    }

    // Every job is taken and none is open: the next item starts another batch.
    bool IsFull() const { return !jobOpen && chunk->jobCount == jobCapacity; }

    DynamicBatchJobHeader& OpenJob(int32_t topology, uint32_t mask, uint32_t stride)
    {
        if (!jobOpen)
        {
            DynamicBatchJobHeader& header = *new (&chunk->jobs[chunk->jobCount]) DynamicBatchJobHeader();
            header.topology = topology;
            header.firstVertex = vertices;
            header.channelMask = mask;
            header.stride = stride;
            header.firstRecord = chunk->recordCount;
            GeometryJobItem& output = *new (&chunk->header.items[chunk->jobCount]) GeometryJobItem();
            output.vertexStride = stride;
            output.indexStride = 2;
            ++chunk->jobCount;
            jobIndices = 0;
            jobOpen = true;
        }
        return chunk->jobs[chunk->jobCount - 1];
    }

    void AddRecord(const Matrix4x4f& world, const DynamicBatchItem& item, SharedMeshData* mesh)
    {
        // Every field is written here: the record is not cleared first.
        DynamicBatchJobRecord& record = *new (&chunk->records[chunk->recordCount++]) DynamicBatchJobRecord{world, item, nullptr};
        record.item.world = nullptr;
        if (mesh != referenced)
        {
            mesh->Retain();
            record.mesh = mesh;
            referenced = mesh;
        }
    }
};
} // namespace

namespace
{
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
    BatchTransformSource source;
    source.positions = item.vertices + size_t(item.firstVertex) * item.positionStride;
    source.positionStride = item.positionStride;
    source.others = item.vertices + size_t(item.firstVertex) * item.otherStride + item.otherOffset;
    source.otherSize = item.otherSize;
    source.otherStride = item.otherStride;
    return TransformBatchVertexKernel(destination, *item.world, item.vertexCount, source, item.transformFlags);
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
    const bool strip = topology == kPrimitiveTriangleStrip;
    DynamicBatchBuilder batch;
    BatchSourceLayout sourceLayout;
    for (uint32_t i = 0; i < itemCount;)
    {
        if (!batch.Start(itemCount - i))
            return;
        for (; i < itemCount; ++i)
        {
            const RenderNode& node = nodes[items[i].nodeIndex];
            SharedMeshData* mesh = node.rendererData.mesh;
            if (!mesh || mesh->GetSubMeshes().empty())
                continue;
            const SubMesh& sub = mesh->GetSubMeshes()[size_t(ClampSubMeshIndex(items[i].subMesh, int32_t(mesh->GetSubMeshes().size())))];
            const DynamicBatchItem item = MakeDynamicBatchItem(node, sub, mask, sourceLayout);
            // Strips fill one job per batch, so its first item is the batch's.
            const uint32_t add = item.indices ? ItemBatchIndices(topology, item.indexCount, batch.indices == 0) : 0;
            if (batch.vertices != 0 &&
                (batch.indices + add >= kDynamicBatchMaxIndices || batch.vertices + item.vertexCount > kDynamicBatchMaxVertices))
                break;
            if (batch.IsFull() || (!batch.jobOpen && strip && batch.chunk->jobCount != 0))
                break;
            DynamicBatchJobHeader& header = batch.OpenJob(topology, mask, stride);
            ++header.itemCount;
            batch.AddRecord(node.worldMatrix, item, mesh);
            GeometryJobItem& output = batch.chunk->header.items[batch.chunk->jobCount - 1];
            output.vertexCount += item.vertexCount;
            output.indexCount += add;
            batch.vertices += item.vertexCount;
            batch.indices += add;
            batch.jobIndices += add;
            if (batch.jobIndices >= jobBudget || header.itemCount == kDynamicBatchJobItems)
                batch.jobOpen = false;
        }
        DynamicBatchChunk* chunk = batch.chunk;
        if (chunk->jobCount == 0 || !batch.vertices || !batch.indices)
        {
            ReleaseDynamicBatchChunk(chunk);
            continue;
        }
        GeometryJobFence fence = ScheduleDynamicChunkJobs(device, batch.vertices, stride, batch.indices, DynamicBatchJobFill, DynamicBatchRelease,
                                                          chunk, chunk->jobCount);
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
