/*
 * Draws the strips described by the records that render nodes carry, either one node alone or many
 * gathered into few device calls. Both batch entry points feed DrawLineEntries through a small
 * accessor, and it collects consecutive compatible nodes into runs. Every draw passes the record's
 * fence to the device, so the geometry must have been scheduled before these functions run. The
 * world matrix is set to identity because the vertices are already in world space.
 */
#include "Runtime/Graphics/LineNodeDraw.h"
#include "Runtime/Graphics/RenderNodeDrawHelpers.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeBatch.h"
#include "Runtime/Graphics/StaticVertexFormats.h"

namespace
{
const char kLineNodeDrawSourceFile[] = "Runtime/Graphics/LineNodeDraw";
constexpr uint32_t kLineChannelsPlain = 0x19;
constexpr uint32_t kLineChannelsLit = 0x1F;

// Follows the same lighting flag as LineStride; the two must agree, or the device would step
// through the vertices with the wrong layout.
VertexDeclaration* LineVertexDeclaration(GfxDevice& device, bool lit)
{
    const MeshVertexFormat& format = lit ? gVertexFormatLit : gVertexFormatPositionColorUV;
    VertexFormat* resolved = format.GetVertexFormat();
    return resolved ? resolved->GetVertexDeclaration(device, lit ? kLineChannelsLit : kLineChannelsPlain) : nullptr;
}

// The common test for both draw paths. It gives null for a node without a record copy, for an
// empty record and for one without a buffer, so callers need a single check.
const LineDrawRecord* DrawableRecord(const RenderNode& node)
{
    const LineDrawRecord* record = static_cast<const LineDrawRecord*>(node.customData);
    return record && record->vertexCount != 0 && record->buffer.buffer ? record : nullptr;
}

uint32_t LineStride(const LineDrawRecord& record)
{
    return record.lighting ? kLineLitVertexStride : kLineVertexStride;
}

DrawBuffersRange LineRange(const LineDrawRecord& record)
{
    const uint32_t stride = LineStride(record);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    // byteOffset is already a multiple of the stride, so the rounding changes nothing: 260 bytes
    // at stride 52 give vertex 5.
    range.firstVertex = (record.byteOffset + stride - 1) / stride;
    // Fits in 32 bits, since preparation refuses ranges that reach past a 32-bit byte offset.
    range.vertexCount = static_cast<uint32_t>(record.vertexCount);
    return range;
}

// Ranges of one buffer, layout and fence in one device call.
void DrawLineRanges(GfxDevice& device, const LineDrawRecord& record, const DrawBuffersRange* ranges, int32_t count)
{
    if (count <= 0)
        return;
    GeometryJobFence fence = static_cast<GeometryJobFence>(record.geometryFence);
    DynamicVBOChunkHandle vertices;
    // Only the buffer is set; where each strip begins is carried by firstVertex in its range. The
    // empty second handle with stride 0 goes with strips that have no indices.
    vertices.buffer = record.buffer.buffer;
    device.DrawDynamicBuffers(vertices, LineStride(record), DynamicVBOChunkHandle(), 0, fence, ranges, count,
                              LineVertexDeclaration(device, record.lighting != 0));
}

// These are the values DrawLineRanges takes from a single record for the whole call, so nodes that
// differ in one of them cannot share it.
bool DrawTogether(const LineDrawRecord& a, const LineDrawRecord& b)
{
    return a.buffer.buffer == b.buffer.buffer && a.lighting == b.lighting && a.geometryFence == b.geometryFence;
}
} // namespace

void DrawLineNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t, int32_t subMesh)
{
    const RenderNode& node = nodes[nodeIndex];
    const LineDrawRecord* record = DrawableRecord(node);
    if (!record)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    ApplyRenderNodeSubMeshData(device, node, subMesh);
    const DrawBuffersRange range = LineRange(*record);
    DrawLineRanges(device, *record, &range, 1);
}

namespace
{
// One device call per run of nodes that share a buffer, layout, fence and
// property block; entryAt(i) gives the i-th (node index, sub-mesh).
template <class EntryAt>
void DrawLineEntries(const RenderNode* nodes, uint32_t nodeCount, uint32_t count, EntryAt entryAt)
{
    if (!nodes || count == 0)
        return;
    DrawBuffersRange stackRanges[kLineBatchStackRanges - 1];
    // The stack array has one element less than the limit, which matches the strict comparison:
    // the largest count that passes fills it exactly.
    DrawBuffersRange* ranges = count < kLineBatchStackRanges
                                   ? stackRanges
                                   : static_cast<DrawBuffersRange*>(AllocateMemory(sizeof(DrawBuffersRange) * count, alignof(DrawBuffersRange),
                                                                                   kMemTempAlloc, 0, kLineNodeDrawSourceFile, __LINE__));
    if (!ranges)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    // While a run is open, the first runLength ranges all belong to runRecord and runBlock.
    // runRecord stays null until the first drawable node.
    const LineDrawRecord* runRecord = nullptr;
    const ShaderPropertySheet* runBlock = nullptr;
    int32_t runLength = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const LineNodeBatchEntry entry = entryAt(i);
        // Checked before the node is touched. A skipped entry does not end the run, so drawable
        // nodes on either side of it can still share a call.
        if (entry.nodeIndex >= nodeCount)
            continue;
        const RenderNode& node = nodes[entry.nodeIndex];
        const LineDrawRecord* record = DrawableRecord(node);
        if (!record)
            continue;
        // A property block applies to a whole device call: another block starts another call.
        const ShaderPropertySheet* block = node.GetPropertyBlock(entry.subMesh);
        // The waiting ranges go out before the new block is set, or they would be drawn with the
        // next run's properties. With blocks P, P, Q on otherwise matching nodes, the third entry
        // draws two ranges and the final flush draws one.
        if (runRecord && (!DrawTogether(*runRecord, *record) || block != runBlock))
        {
            DrawLineRanges(device, *runRecord, ranges, runLength);
            runLength = 0;
        }
        if (runLength == 0)
        {
            runRecord = record;
            runBlock = block;
            if (block)
                device.SetInstanceProperties(*block);
        }
        // Grows by at most one per entry, so it cannot pass count, the size the array was chosen
        // for.
        ranges[runLength++] = LineRange(*record);
    }
    // The last run has no following node to flush it. A non-null runRecord means at least one
    // range is waiting.
    if (runRecord)
        DrawLineRanges(device, *runRecord, ranges, runLength);
    if (ranges != stackRanges)
        FreeMemory(ranges, kMemTempAlloc);
}
} // namespace

void DrawLineNodeBatch(const RenderNode* nodes, uint32_t nodeCount, const LineNodeBatchEntry* entries, uint32_t count)
{
    // Only entries is checked here because the accessor indexes it; null nodes and a zero count
    // are handled in DrawLineEntries.
    if (!entries)
        return;
    DrawLineEntries(nodes, nodeCount, count, [entries](uint32_t i) { return entries[i]; });
}

void DrawLineNodeBatchCallback(RenderNodeQueue& queue, const void* batchArgument, const void*)
{
    if (!batchArgument)
        return;
    const BatchRendererBatch& batch = *static_cast<const BatchRendererBatch*>(batchArgument);
    // Draws are fetched from the batch one by one, without an intermediate array. The accessor
    // holds a reference to the batch, which is fine because it is used only during this call.
    DrawLineEntries(queue.GetNodeData(), uint32_t(queue.GetNodeCount()), GetBatchDrawCount(batch), [&batch](uint32_t i) {
        LineNodeBatchEntry entry;
        GetBatchDraw(batch, i, entry.nodeIndex, entry.subMesh);
        return entry;
    });
}
