#include "Modules/UI/CanvasJobs.h"
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/UI/SortingGrid.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/CurrentThread.h"

namespace UI
{
namespace
{
const char kCanvasJobsSourceFile[] = "Modules/UI/CanvasJobs";
constexpr uint64_t kMinimumElementsPerPrepareBlock = 1024;
constexpr float kTransparentFloatAlpha = 0.001f;
constexpr uint32_t kCanvasIndexSize = 2;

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
    const CanvasElement* elements;
};

struct CanvasGeometryJobData
{
    GeometryJobOutput output; // filled by the device before the job runs
    JobFence batchFence;
    CanvasJobData* job;
    uint8_t linear;
    int32_t channelsFlag;
    uint32_t stride;
};

template <class T>
T* AllocateCanvasJobMemory(uint64_t count)
{
    return static_cast<T*>(AllocateMemory(sizeof(T) * std::max<uint64_t>(count, 1), 16, kMemTempJobAlloc, 0, kCanvasJobsSourceFile, __LINE__));
}

void FreeCanvasJobMemory(void* memory)
{
    if (memory)
        FreeMemory(memory, kMemTempJobAlloc);
}

void GrowBounds(Vector3f& min, Vector3f& max, const Vector3f& otherMin, const Vector3f& otherMax)
{
    min = Vector3f(std::min(min.x, otherMin.x), std::min(min.y, otherMin.y), std::min(min.z, otherMin.z));
    max = Vector3f(std::max(max.x, otherMax.x), std::max(max.y, otherMax.y), std::max(max.z, otherMax.z));
}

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
    for (uint64_t e = range.startIndex; e < range.startIndex + range.rangeSize; ++e)
    {
        const CanvasElement& element = context.elements[e];
        for (int32_t k = 0; k == 0 || k < std::min(element.slotCount, kMaxCanvasMaterialSlots); ++k)
        {
            ElementDrawRecord& record = slots[records];
            if (!PrepareElementDrawRecord(element, k, context.cullEmpty != 0, record))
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

void CombineCanvasBlocks(void* userData)
{
    CanvasPrepareContext& context = *static_cast<CanvasPrepareContext*>(userData);
    CanvasJobData& job = *context.job;
    uint32_t total = 0;
    for (int32_t b = 0; b < context.blockCount; ++b)
    {
        ElementDrawRecord* from = job.records + context.ranges[b].startIndex * kMaxCanvasMaterialSlots;
        if (from != job.records + total && context.blockRecords[b] != 0)
            std::memmove(static_cast<void*>(job.records + total), from, sizeof(ElementDrawRecord) * context.blockRecords[b]);
        total += context.blockRecords[b];
        job.vertexTotal += context.blockVertices[b];
        job.indexTotal += context.blockIndices[b];
        if (context.blockVertices[b] != 0)
            GrowBounds(job.boundsMin, job.boundsMax, context.blockMin[b], context.blockMax[b]);
    }
    job.recordCount = total;
    for (uint32_t i = 0; i < total; ++i)
        job.records[i].recordIndex = static_cast<int32_t>(i);
}

void SortCanvasRecords(void* userData)
{
    CanvasPrepareContext* context = static_cast<CanvasPrepareContext*>(userData);
    CanvasJobData& job = *context->job;
    const int32_t cellSize = ChooseSortingCellSize(job.recordCount, job.boundsMin, job.boundsMax, job.sortingSize, job.canvasCellSize);
    job.sorted = AllocateCanvasJobMemory<ElementDrawRecord>(job.recordCount);
    SortForBatching(job.records, job.recordCount, job.sorted, cellSize);
    FreeCanvasJobMemory(job.records);
    job.records = nullptr;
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

void FillCanvasGeometryJob(void* userData)
{
    CanvasGeometryJobData& data = *static_cast<CanvasGeometryJobData*>(userData);
    WaitForFence(data.batchFence);
    CanvasJobData& job = *data.job;
    CanvasGeometryWrite write{job.items, job.recordCount, data.linear, data.channelsFlag, data.stride, data.output.vertexData,
                              data.output.vertexSize, data.output.indexData, data.output.indexSize};
    WriteCanvasGeometry(write);
    for (uint32_t i = 0; i < job.recordCount; ++i)
    {
        if (job.items[i].valid && job.items[i].meshData)
            job.items[i].meshData->Release();
    }
    FreeCanvasJobMemory(job.items);
    FreeCanvasJobMemory(&job);
    FreeCanvasJobMemory(&data);
}

// Reads float components of a channel, or nothing when the channel is missing or not float.
bool ReadFloatChannel(const VertexData& data, int32_t channel, uint32_t vertex, int32_t components, float* out)
{
    if (!data.HasChannel(channel) || !data.GetDataPointer())
        return false;
    const ChannelInfo& info = data.GetChannel(channel);
    const int32_t dimension = info.dimension & 0xF;
    if (info.format != kChannelFormatFloat32 || dimension < components)
        return false;
    const StridedChannel strided = data.GetChannelPointer(channel, vertex);
    std::memcpy(out, strided.pointer, sizeof(float) * components);
    return true;
}

uint8_t CanvasUnitToByte(float value)
{
    return static_cast<uint8_t>(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f + 0.5f);
}

void ReadVertexColor(const VertexData& data, uint32_t vertex, uint8_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 255;
    if (!data.HasChannel(kShaderChannelColor) || !data.GetDataPointer())
        return;
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
    if ((info.dimension & 0xF) != 4)
        return;
    const StridedChannel strided = data.GetChannelPointer(kShaderChannelColor, vertex);
    if (info.format == kChannelFormatUNorm8)
    {
        std::memcpy(out, strided.pointer, 4);
    }
    else if (info.format == kChannelFormatFloat32)
    {
        float color[4];
        std::memcpy(color, strided.pointer, sizeof(color));
        for (int32_t c = 0; c < 4; ++c)
            out[c] = CanvasUnitToByte(color[c]);
    }
}

uint8_t* WriteFloats(uint8_t* cursor, const float* values, int32_t count)
{
    std::memcpy(cursor, values, sizeof(float) * count);
    return cursor + sizeof(float) * count;
}

void WriteItemVertices(const BatchDrawItem& item, const CanvasGeometryWrite& write, uint8_t* cursor)
{
    const VertexData& data = item.meshData->GetVertexData();
    const uint32_t sourceCount = data.GetVertexCount();
    const Matrix4x4f& m = item.transform;
    const bool hasNormal = (write.channelsFlag & kCanvasChannelNormal) != 0;
    const bool hasTangent = (write.channelsFlag & kCanvasChannelTangent) != 0;
    for (uint32_t i = 0; i < item.vertexCount; ++i)
    {
        const uint32_t source = item.firstVertex + i;
        // A sub-mesh reaching past its vertex data gives default vertices rather than reading beyond it.
        const bool readable = source < sourceCount;
        float position[3] = {0.0f, 0.0f, 0.0f};
        if (readable)
            ReadFloatChannel(data, kShaderChannelPosition, source, 3, position);
        const Vector3f p = m.MultiplyPoint3(Vector3f(position[0], position[1], position[2]));
        const float outPosition[3] = {p.x, p.y, p.z};
        cursor = WriteFloats(cursor, outPosition, 3);
        if (hasNormal)
        {
            float n[3] = {0.0f, 0.0f, -1.0f};
            if (readable)
                ReadFloatChannel(data, kShaderChannelNormal, source, 3, n);
            const Vector3f v = m.MultiplyVector3(Vector3f(n[0], n[1], n[2]));
            const float outNormal[3] = {v.x, v.y, v.z};
            cursor = WriteFloats(cursor, outNormal, 3);
        }
        if (hasTangent)
        {
            float t[4] = {1.0f, 0.0f, 0.0f, -1.0f};
            if (readable)
                ReadFloatChannel(data, kShaderChannelTangent, source, 4, t);
            const Vector3f v = m.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            const float outTangent[4] = {v.x, v.y, v.z, t[3]};
            cursor = WriteFloats(cursor, outTangent, 4);
        }
        uint8_t color[4] = {255, 255, 255, 255};
        if (readable)
            ReadVertexColor(data, source, color);
        for (int32_t c = 0; c < 3; ++c)
        {
            float unit = color[c] / 255.0f;
            if (write.linear)
                unit = LinearizeCanvasColorChannel(unit);
            *cursor++ = CanvasUnitToByte(unit * item.color[c]);
        }
        *cursor++ = CanvasUnitToByte(color[3] / 255.0f * item.alpha);
        const int32_t uvChannels[4] = {kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelTexCoord2, kShaderChannelTexCoord3};
        const bool uvWritten[4] = {true, (write.channelsFlag & kCanvasChannelUV1) != 0, (write.channelsFlag & kCanvasChannelUV2) != 0,
                                   (write.channelsFlag & kCanvasChannelUV3) != 0};
        for (int32_t u = 0; u < 4; ++u)
        {
            if (!uvWritten[u])
                continue;
            float uv[2] = {0.0f, 0.0f};
            if (readable)
                ReadFloatChannel(data, uvChannels[u], source, 2, uv);
            cursor = WriteFloats(cursor, uv, 2);
        }
    }
}

// The item's source index j; one outside its vertex range (or past the index data) becomes its first vertex.
uint32_t ReadItemIndex(const BatchDrawItem& item, const SharedMeshData& mesh, uint32_t j)
{
    const dynamic_array<uint8_t>& bytes = mesh.GetIndexBuffer();
    const uint32_t indexSize = mesh.GetIndexSize();
    const uint64_t at = (static_cast<uint64_t>(item.firstIndexByte) / kCanvasIndexSize + j) * indexSize;
    if (at + indexSize > bytes.size())
        return item.firstVertex;
    uint32_t index = 0;
    if (indexSize == 4)
        std::memcpy(&index, bytes.data() + at, 4);
    else
    {
        uint16_t narrow = 0;
        std::memcpy(&narrow, bytes.data() + at, 2);
        index = narrow;
    }
    if (index < item.firstVertex || index - item.firstVertex >= item.vertexCount)
        return item.firstVertex;
    return index;
}
} // namespace

void RetainCanvasGeometryBuffers(CanvasGeometryBuffers& buffers)
{
    assert(IsMainThread());
    ++buffers.referenceCount;
}

void ReleaseCanvasGeometryBuffers(CanvasGeometryBuffers* buffers)
{
    if (!buffers)
        return;
    assert(IsMainThread());
    if (--buffers->referenceCount > 0)
        return;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (buffers->vertexBuffer)
            device.DeleteBuffer(buffers->vertexBuffer);
        if (buffers->indexBuffer)
            device.DeleteBuffer(buffers->indexBuffer);
    }
    const MemLabelId label = buffers->label;
    buffers->~CanvasGeometryBuffers();
    FreeMemory(buffers, label);
}

uint32_t CanvasVertexChannelMask(int32_t channelsFlag)
{
    uint32_t mask = (1u << kShaderChannelPosition) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    if (channelsFlag & kCanvasChannelNormal)
        mask |= 1u << kShaderChannelNormal;
    if (channelsFlag & kCanvasChannelTangent)
        mask |= 1u << kShaderChannelTangent;
    if (channelsFlag & kCanvasChannelUV1)
        mask |= 1u << kShaderChannelTexCoord1;
    if (channelsFlag & kCanvasChannelUV2)
        mask |= 1u << kShaderChannelTexCoord2;
    if (channelsFlag & kCanvasChannelUV3)
        mask |= 1u << kShaderChannelTexCoord3;
    return mask;
}

uint32_t CanvasVertexStride(int32_t channelsFlag)
{
    uint32_t stride = 24;
    if (channelsFlag & kCanvasChannelNormal)
        stride += 12;
    if (channelsFlag & kCanvasChannelTangent)
        stride += 16;
    for (const int32_t uv : {kCanvasChannelUV1, kCanvasChannelUV2, kCanvasChannelUV3})
    {
        if (channelsFlag & uv)
            stride += 8;
    }
    return stride;
}

void EnsureCanvasGeometryBuffers(BatchGenerator& generator, uint32_t vertexTotal, uint32_t indexTotal, int32_t channelsFlag)
{
    const uint32_t stride = CanvasVertexStride(channelsFlag);
    generator.m_VertexChannelMask = CanvasVertexChannelMask(channelsFlag);
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * vertexTotal;
    const uint64_t indexBytes = static_cast<uint64_t>(kCanvasIndexSize) * indexTotal;
    CanvasGeometryBuffers* current = generator.m_Buffers;
    if (current && current->referenceCount == 1 && current->vertexBuffer && current->indexBuffer &&
        current->vertexBuffer->desc.size >= vertexBytes && current->vertexBuffer->desc.stride == stride &&
        current->indexBuffer->desc.size >= indexBytes)
        return;
    ReleaseCanvasGeometryBuffers(current);
    generator.m_Buffers = nullptr;
    if ((vertexBytes == 0 && indexBytes == 0) || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    void* memory = AllocateMemory(sizeof(CanvasGeometryBuffers), alignof(CanvasGeometryBuffers), kMemRenderer, 0, kCanvasJobsSourceFile, __LINE__);
    CanvasGeometryBuffers* buffers = new (memory) CanvasGeometryBuffers{kMemRenderer, 1, nullptr, nullptr};
    GfxBufferDesc vertexDesc;
    vertexDesc.size = std::max<uint64_t>(vertexBytes, 1);
    vertexDesc.stride = stride;
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.usage = kGfxBufferUsageDynamic;
    buffers->vertexBuffer = device.CreateBuffer(vertexDesc);
    if (buffers->vertexBuffer)
        device.UpdateBuffer(buffers->vertexBuffer, nullptr, 0);
    GfxBufferDesc indexDesc;
    indexDesc.size = std::max<uint64_t>(indexBytes, 1);
    indexDesc.stride = kCanvasIndexSize;
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.usage = kGfxBufferUsageDynamic;
    buffers->indexBuffer = device.CreateBuffer(indexDesc);
    if (buffers->indexBuffer)
        device.UpdateBuffer(buffers->indexBuffer, nullptr, 0);
    generator.m_Buffers = buffers;
}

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

void ReleaseCanvasBatches(BatchGenerator& generator)
{
    WaitForCanvasJobs(generator);
    generator.ReleaseAll();
    generator.ResetForUpdate();
    ReleaseCanvasGeometryBuffers(generator.m_Buffers);
    generator.m_Buffers = nullptr;
}

bool IsMeshFullyTransparent(const SharedMeshData& mesh)
{
    const VertexData& data = mesh.GetVertexData();
    if (!data.HasChannel(kShaderChannelColor) || !data.GetDataPointer())
        return false;
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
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
            std::memcpy(&alpha, data.GetChannelPointer(kShaderChannelColor, v).pointer + 3 * sizeof(float), sizeof(alpha));
            if (alpha > kTransparentFloatAlpha)
                return false;
        }
        return true;
    }
    return false;
}

bool PrepareElementDrawRecord(const CanvasElement& element, int32_t slot, bool cullEmpty, ElementDrawRecord& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    if (element.nestedCanvas)
    {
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
        return false;
    if (cullEmpty && !(element.canvasMax.x - element.canvasMin.x > 0.0f && element.canvasMax.y - element.canvasMin.y > 0.0f))
        return false;
    if (!(element.inheritedAlpha > 0.0f) || !(element.color[3] > 0.0f))
        return false;
    const SubMesh& subMesh = element.subMeshes[slot];
    if (subMesh.vertexCount == 0 || subMesh.indexCount == 0)
        return false;
    Object* material = element.materialIDs[slot] ? Object::IDToPointer(element.materialIDs[slot]) : nullptr;
    if (!material || !material->Is<Material>())
        return false;
    if (element.cullTransparentMesh && IsMeshFullyTransparent(*element.meshData))
        return false;
    record.materialID = element.materialIDs[slot];
    record.mainTextureID = element.mainTextureID;
    record.alphaTextureID = element.alphaTextureID;
    std::memcpy(record.texelSize, element.texelSize, sizeof(record.texelSize));
    record.subMesh = subMesh;
    record.transform = element.transform;
    record.rect = element.rect;
    record.canvasMin = element.canvasMin;
    record.canvasMax = element.canvasMax;
    std::memcpy(record.color, element.color, sizeof(record.color));
    record.inheritedAlpha = element.inheritedAlpha;
    std::memcpy(record.clipRect, element.clipRect, sizeof(record.clipRect));
    record.alphaOnly = element.alphaOnly;
    record.clipEnabled = element.clipEnabled;
    record.flat = element.flat;
    record.valid = 1;
    element.meshData->Retain();
    record.meshData = element.meshData;
    return true;
}

void WriteCanvasGeometry(const CanvasGeometryWrite& write)
{
    if (!write.vertices || !write.indices || write.stride == 0)
        return;
    const uint32_t vertexCapacity = write.vertexBytes / write.stride;
    const uint32_t indexCapacity = write.indexBytes / kCanvasIndexSize;
    uint8_t* vertices = static_cast<uint8_t*>(write.vertices);
    uint16_t* indices = static_cast<uint16_t*>(write.indices);
    uint32_t vertexCursor = 0;
    uint32_t indexCursor = 0;
    for (uint32_t i = 0; i < write.itemCount; ++i)
    {
        const BatchDrawItem& item = write.items[i];
        if (!item.valid || !item.meshData)
            continue;
        // The totals bound the buffers; an item beyond them is not written past their end.
        if (vertexCursor + item.vertexCount > vertexCapacity || indexCursor + item.indexCount > indexCapacity)
            break;
        WriteItemVertices(item, write, vertices + static_cast<uint64_t>(vertexCursor) * write.stride);
        for (uint32_t j = 0; j < item.indexCount; ++j)
        {
            const uint32_t source = ReadItemIndex(item, *item.meshData, j);
            indices[indexCursor + j] = static_cast<uint16_t>(source + vertexCursor - item.firstVertex - item.baseVertex);
        }
        vertexCursor += item.vertexCount;
        indexCursor += item.indexCount;
    }
}

void ScheduleCanvasJobs(BatchGenerator& generator, uint32_t elementCount, const CanvasElement* elements, uint32_t vertexTotal,
                        uint32_t indexTotal, const CanvasJobSettings& settings)
{
    WaitForCanvasJobs(generator);
    generator.ResetForUpdate();
    EnsureCanvasGeometryBuffers(generator, vertexTotal, indexTotal, settings.channelsFlag);
    if (elementCount == 0 || vertexTotal == 0 || indexTotal == 0 || !IsGfxDeviceCreated())
        return;

    CanvasJobData* job = AllocateCanvasJobMemory<CanvasJobData>(1);
    *job = CanvasJobData{0, 0, 0, AllocateCanvasJobMemory<ElementDrawRecord>(static_cast<uint64_t>(elementCount) * kMaxCanvasMaterialSlots),
                         nullptr, nullptr, Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY), &generator,
                         settings.sortingSize, settings.canvasCellSize};
    CanvasPrepareContext* context = new (AllocateCanvasJobMemory<CanvasPrepareContext>(1)) CanvasPrepareContext();
    context->blockCount = SplitIntoBlockRangesForWorkers(context->ranges, elementCount, kMinimumElementsPerPrepareBlock);
    context->cullEmpty = settings.cullEmpty;
    context->job = job;
    context->elements = elements;

    JobFence prepared;
    ScheduleJobForEach(prepared, &PrepareCanvasBlock, context, static_cast<uint32_t>(context->blockCount), &CombineCanvasBlocks);
    JobFence sorted;
    ScheduleJobDepends(sorted, &SortCanvasRecords, context, prepared);
    ScheduleJobDepends(generator.m_BatchFence, &BatchCanvasRecords, job, sorted);

    CanvasGeometryJobData* geometry = AllocateCanvasJobMemory<CanvasGeometryJobData>(1);
    *geometry = CanvasGeometryJobData{GeometryJobOutput(), generator.m_BatchFence, job, static_cast<uint8_t>(GetActiveColorSpace() == 1),
                                      settings.channelsFlag, CanvasVertexStride(settings.channelsFlag)};
    GeometryJobInstruction instruction;
    instruction.fence = GetGeometryJobTasks().CreateFence();
    instruction.userData = geometry;
    CanvasGeometryBuffers* buffers = generator.m_Buffers;
    instruction.vertexBuffer = buffers ? buffers->vertexBuffer : nullptr;
    instruction.vertexSize = buffers ? geometry->stride * vertexTotal : 0;
    instruction.indexBuffer = buffers ? buffers->indexBuffer : nullptr;
    instruction.indexSize = buffers ? kCanvasIndexSize * indexTotal : 0;
    generator.m_GeometryJobID = static_cast<int32_t>(instruction.fence);
    GetGfxDevice().ScheduleGeometryJobs(&FillCanvasGeometryJob, &instruction, 1);
}
} // namespace UI
