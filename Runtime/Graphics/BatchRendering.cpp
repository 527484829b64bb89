/*
 * Turns a group of sorted items into as few draws as their meshes allow. DrawMeshNodeBatch sends
 * an instanced batch straight to its instancer and unpacks the others into items for RenderNodes.
 * RenderNodes walks the items in order: a run scan starts at the current item and returns an
 * exclusive end, the run is drawn, and the walk resumes at that end, so the sorted order is kept.
 * Run scans dereference the first item's mesh and sub-mesh, which RenderNodes must have checked
 * before.
 */
#include "Runtime/Graphics/BatchRendering.h"
#include <algorithm>
#include <bit>
#include <cstring>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/BatchVertexLayout.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeBatch.h"

namespace
{
// Both ends are inclusive; as a mask, channels 3 to 11 are 0xff8.
constexpr uint32_t kBatchedChannelFirst = 3;
constexpr uint32_t kBatchedChannelLast = 11;

// The index is clamped, so null means that the node has no mesh or the mesh no sub-meshes. The
// pointer refers into the mesh's own array.
const SubMesh* ItemSubMesh(const RenderNode& node, int32_t subMesh)
{
    const SharedMeshData* mesh = node.rendererData.mesh;
    if (!mesh || mesh->GetSubMeshes().empty())
        return nullptr;
    const dynamic_array<SubMesh>& subMeshes = mesh->GetSubMeshes();
    return &subMeshes[size_t(ClampSubMeshIndex(subMesh, int32_t(subMeshes.size())))];
}

bool IsStrip(int32_t topology)
{
    return topology == kPrimitiveTriangleStrip;
}

// An odd number of negative scale axes reverses triangle winding. Such nodes neither start nor
// join a dynamic batch.
bool IsMirrored(const RenderNode& node)
{
    return (node.transformType & kTransformOddNegativeScale) != 0;
}

// Compares only the requested channels, by format and dimension; stream and offset may differ.
bool SameBatchedFormats(const SharedMeshData& a, const SharedMeshData& b, uint32_t mask)
{
    for (uint32_t c = kBatchedChannelFirst; c <= kBatchedChannelLast; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        const ChannelInfo& x = a.GetChannels().channels[c];
        const ChannelInfo& y = b.GetChannels().channels[c];
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}

// A dynamic batch draws with the material's values alone: a node whose
// property block changes them draws by itself, which applies the block.
bool HasPropertyBlock(const RenderNode& node, int32_t subMesh)
{
    return node.GetPropertyBlock(subMesh) != nullptr;
}

// The first mesh's tests for joining a dynamic batch.
bool CanStartDynamicBatch(const RenderNode& node, const BatchInstanceData& item, const SubMesh& sub, const BatchRenderingSettings& settings,
                          uint32_t mask)
{
    // The caller has already found a sub-mesh, so the mesh is not null here.
    const SharedMeshData& mesh = *node.rendererData.mesh;
    return settings.dynamicBatching && mesh.m_GPUVertexBuffer && sub.topology != kPrimitiveLineStrip && !HasPropertyBlock(node, item.subMesh) &&
           sub.indexCount + (IsStrip(sub.topology) ? 1 : 0) < kDynamicBatchMaxIndices && !node.rendererData.additionalStreams &&
           !IsMirrored(node) && IsVertexLayoutDynamicBatchable(mesh.GetChannels()) &&
           BatchRendering::CanDynamicBatch(mesh, mask, sub.vertexCount, sub.baseVertex);
}

// The context is the GfxDevice that both callers store in setupContext. A node without a mesh
// yields false, and the mesh is not dereferenced.
bool SetUpInstancedMesh(void* context, const RenderNode& node, int32_t subMesh, uint32_t channelMask, MeshDrawInfo& out)
{
    return node.rendererData.mesh &&
           Mesh::PrepareSubMeshDraw(*node.rendererData.mesh, *static_cast<GfxDevice*>(context), subMesh, channelMask, out);
}

// The run of static-batch pieces from `first`: its end.
uint32_t StaticBatchRunEnd(const RenderNode* nodes, const BatchInstanceData* items, uint32_t first, uint32_t count, uint32_t mask)
{
    // The first item is in the run without being tested against the index limit, so a single large
    // piece still forms a run and the end always lies past first.
    const RenderNode& node = nodes[items[first].nodeIndex];
    const SharedMeshData& mesh = *node.rendererData.mesh;
    const SubMesh& sub = *ItemSubMesh(node, items[first].subMesh);
    const bool strip = IsStrip(sub.topology);
    // A first strip counts one extra index and later strips three: strips of 10 and 7 indices
    // count 11 + 10 = 21.
    uint32_t total = sub.indexCount + (strip ? 1 : 0);
    uint32_t end = first + 1;
    for (; end < count; ++end)
    {
        const RenderNode& next = nodes[items[end].nodeIndex];
        if (next.meshKey != node.meshKey)
            break;
        const SubMesh* nextSub = ItemSubMesh(next, items[end].subMesh);
        // An item without a sub-mesh does not end the run; DrawStaticBatch passes over it again.
        if (!nextSub)
            continue;
        const SharedMeshData& nextMesh = *next.rendererData.mesh;
        // The run is drawn by one call with one vertex buffer and one declaration, so both the
        // buffer and the requested channels present must agree.
        if (nextSub->topology != sub.topology || nextMesh.m_GPUVertexBuffer != mesh.m_GPUVertexBuffer ||
            (nextMesh.GetVertexData().GetChannelMask() & mask) != (mesh.GetVertexData().GetChannelMask() & mask))
            break;
        const uint32_t add = nextSub->indexCount + (strip ? 3 : 0);
        if (total + add > kStaticBatchMaxIndices)
            break;
        total += add;
    }
    return end;
}

// A run from its first item up to, but not including, end. The totals cover the items accepted so
// far.
struct DynamicRun
{
    uint32_t end = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

DynamicRun DynamicBatchRun(const RenderNode* nodes, const BatchInstanceData* items, uint32_t first, uint32_t count, uint32_t mask)
{
    const RenderNode& node = nodes[items[first].nodeIndex];
    const SharedMeshData& mesh = *node.rendererData.mesh;
    const SubMesh& sub = *ItemSubMesh(node, items[first].subMesh);
    const bool strip = IsStrip(sub.topology);
    DynamicRun run;
    run.vertices = sub.vertexCount;
    run.indices = sub.indexCount;
    // The end moves past an item only when that item is accepted or has no sub-mesh, so after a
    // break it names the first item left out.
    for (run.end = first + 1; run.end < count; ++run.end)
    {
        const RenderNode& next = nodes[items[run.end].nodeIndex];
        if (next.staticBatchPieceCount != 0 || IsMirrored(next) || next.rendererData.additionalStreams ||
            HasPropertyBlock(next, items[run.end].subMesh))
            break;
        const SubMesh* nextSub = ItemSubMesh(next, items[run.end].subMesh);
        if (!nextSub)
            continue;
        const SharedMeshData& nextMesh = *next.rendererData.mesh;
        // Each later strip adds three to its own count for joining it to the one before: strips of
        // 30 and 20 indices make 53.
        const uint32_t indices = run.indices + nextSub->indexCount + (strip ? 3 : 0);
        if (nextSub->topology != sub.topology || !nextMesh.m_GPUVertexBuffer ||
            !BatchRendering::CanDynamicBatch(nextMesh, mask, nextSub->vertexCount, nextSub->baseVertex) ||
            !IsVertexLayoutDynamicBatchable(nextMesh.GetChannels()) || run.vertices + nextSub->vertexCount > kDynamicBatchMaxVertices ||
            indices > kDynamicBatchMaxIndices || !SameBatchedFormats(mesh, nextMesh, mask) ||
            (nextMesh.GetVertexData().GetChannelMask() & mask) != (mesh.GetVertexData().GetChannelMask() & mask))
            break;
        // Totals change only after every test has passed, so a rejected item leaves no trace in
        // them.
        run.vertices += nextSub->vertexCount;
        run.indices = indices;
    }
    return run;
}
} // namespace

// Example: 0x91 requests channels 0, 4 and 7. The batched part is 0x90, its lowest channel 4 and
// highest 7, so 0xf0 is added and the result is 0xf1.
uint32_t BatchRendering::FillBatchChannelMask(uint32_t channelMask)
{
    const uint32_t batched = channelMask & (((1u << (kBatchedChannelLast + 1)) - 1) & ~((1u << kBatchedChannelFirst) - 1));
    // With no bit set, countr_zero would return 32, and shifting a 32-bit value that far is
    // undefined.
    if (!batched)
        return channelMask;
    const uint32_t low = uint32_t(std::countr_zero(batched));
    const uint32_t high = 31u - uint32_t(std::countl_zero(batched));
    return channelMask | (((1u << (high + 1)) - 1) & ~((1u << low) - 1));
}

// The vertex limit shrinks as channels are added: 3 channels allow 300 vertices, 5 allow 180.
// Channels added by FillBatchChannelMask count too when the caller passes the filled mask.
// DynamicBatchItem has 16-bit indices and no base vertex, hence the last two conditions.
bool BatchRendering::CanDynamicBatch(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount, int32_t baseVertex)
{
    // The vertices are read on the CPU: the payload must still hold them.
    return vertexCount <= kDynamicBatchMaxMeshVertices && mesh.GetVertexData().GetDataPointer() &&
           uint32_t(std::popcount(channelMask)) * vertexCount <= kDynamicBatchMaxMeshChannelVertices &&
           mesh.GetIndexFormat() == kMeshIndexFormat16 && baseVertex == 0;
}

void BatchRendering::RenderNodes(GfxDevice& device, RenderNodeQueue& queue, const BatchInstanceData* items, uint32_t itemCount,
                                 const BatchRenderingSettings& settings, uint32_t channelMask)
{
    const RenderNode* nodes = queue.GetNodeData();
    if (settings.instancing)
    {
        // Batch items and instance records share their first 8 bytes: one
        // record per instance when the layout needs no per-instance data.
        dynamic_array<InstanceRecord> records(kMemTempAlloc);
        uint32_t perInstance = 1;
        settings.instancing->GetInstanceRecordLayout(0, &perInstance, nullptr, nullptr, nullptr);
        // Only the first record of each instance is written below; the others stay zero. With
        // three records per instance, item 2 starts at record 6.
        records.resize_zeroed(size_t(itemCount) * perInstance);
        for (uint32_t i = 0; i < itemCount; ++i)
            records[size_t(i) * perInstance] = InstanceRecord::ForNode(items[i].nodeIndex, items[i].subMesh);
        InstancedDrawContext context;
        context.setup = SetUpInstancedMesh;
        context.setupContext = &device;
        context.queue = &queue;
        context.material = settings.material;
        // The count passed is that of records, not of instances, and the channel mask is the one
        // requested, without filled gaps.
        settings.instancing->RenderInstances(device, nodes, records.data(), uint32_t(records.size()), channelMask, context);
        return;
    }
    // The filled mask decides what batches together and which channels a batch declares; a node's
    // own callback still receives the original channelMask.
    const uint32_t mask = FillBatchChannelMask(channelMask);
    // No step in the loop header: each branch advances i itself, by one item or to the end of a
    // run.
    for (uint32_t i = 0; i < itemCount;)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        const SubMesh* sub = ItemSubMesh(node, items[i].subMesh);
        // This check also guarantees the mesh that the code below and the run scans dereference.
        if (!sub)
        {
            ++i;
            continue;
        }
        if (node.staticBatchPieceCount != 0)
        {
            const uint32_t end = StaticBatchRunEnd(nodes, items, i, itemCount, mask);
            // A copy, so that clearing the channels outside the mask leaves the mesh's own layout
            // alone.
            VertexChannelsInfo channels = node.rendererData.mesh->GetChannels();
            for (int c = 0; c < kVertexChannelCount; ++c)
                if (!(mask & (1u << c)))
                    channels.channels[c] = ChannelInfo();
            // The first node's world matrix serves the whole run.
            DrawStaticBatch(device, node.worldMatrix, nodes, items + i, end - i, device.GetVertexDeclaration(channels));
            i = end;
            continue;
        }
        if (CanStartDynamicBatch(node, items[i], *sub, settings, mask))
        {
            const DynamicRun run = DynamicBatchRun(nodes, items, i, itemCount, mask);
            // Nothing in the run has geometry to draw, so all of it is passed over.
            if (run.indices == 0 || run.vertices == 0)
            {
                i = run.end;
                continue;
            }
            // A run of one is not combined; it falls through to the node's own callback.
            if (run.end - i >= 2)
            {
                DrawDynamicBatches(device, nodes, items + i, run.end - i, mask, sub->topology);
                i = run.end;
                continue;
            }
        }
        // The transform is set before the callback, which is handed the node array and index but
        // no matrix of its own. A node without a callback draws nothing, and the walk still moves
        // on.
        device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        if (node.drawCallback)
            node.drawCallback(nodes, items[i].nodeIndex, channelMask, items[i].subMesh);
        ++i;
    }
}

void DrawMeshNodeBatch(RenderNodeQueue& queue, const void* batchArgument, const void*)
{
    if (!batchArgument)
        return;
    const BatchRendererBatch& batch = *static_cast<const BatchRendererBatch*>(batchArgument);
    const uint32_t drawCount = GetBatchDrawCount(batch);
    if (drawCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const uint32_t channelMask = batch.passResult;
    if (batch.instancer)
    {
        InstancedDrawContext context;
        context.setup = SetUpInstancedMesh;
        context.setupContext = &device;
        context.queue = &queue;
        // The batch brings its records ready-made, so none are built here, and the context's
        // material keeps its default.
        batch.instancer->RenderInstances(device, queue.GetNodeData(), batch.records, batch.recordCount, channelMask, context);
        return;
    }
    // The batch renderer hands over nodes of the queue only.
    dynamic_array<BatchInstanceData> items(kMemTempAlloc);
    items.resize_uninitialized(drawCount);
    for (uint32_t i = 0; i < drawCount; ++i)
    {
        // The array was resized without initialisation, so each item is reset before its node
        // index and sub-mesh are fetched; this also zeroes the unused words.
        items[i] = BatchInstanceData();
        GetBatchDraw(batch, i, items[i].nodeIndex, items[i].subMesh);
    }
    // Instancing stays null in these settings, which keeps RenderNodes on its non-instanced path.
    BatchRenderingSettings settings;
    settings.dynamicBatching = batch.dynamicBatching;
    BatchRendering::RenderNodes(device, queue, items.data(), uint32_t(items.size()), settings, channelMask);
}

// Builds one range per piece, merges triangle lists that lie back to back in the index data, and
// submits all ranges in a single call. The items must be a run from StaticBatchRunEnd, since one
// vertex buffer and one declaration serve them all.
void BatchRendering::DrawStaticBatch(GfxDevice& device, const Matrix4x4f& world, const RenderNode* nodes, const BatchInstanceData* items,
                                     uint32_t itemCount, VertexDeclaration* declaration)
{
    device.SetWorldMatrixAndType(world, 0);
    const bool tessellating = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    const SharedMeshData* mesh = nullptr;
    bool previousIsList = false;
    uint32_t previousFirst = 0;
    uint32_t previousCount = 0;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        const SubMesh* sub = ItemSubMesh(node, items[i].subMesh);
        if (!sub)
            continue;
        // The last mesh seen supplies the buffers and stride after the loop; it stays null if no
        // item had a sub-mesh.
        mesh = node.rendererData.mesh;
        int32_t topology = sub->topology;
        uint32_t first = sub->firstByte;
        uint32_t count = sub->indexCount;
        // Quads become triangles unless tessellation is active, and strips become triangles only
        // when it is. The draw-form fields then replace both the start and the count, which must
        // change together.
        if ((topology == kPrimitiveQuads && !tessellating) || (topology == kPrimitiveTriangleStrip && tessellating))
        {
            topology = kPrimitiveTriangles;
            first = sub->drawFormFirstByte;
            count = sub->drawFormIndexCount;
        }
        const bool isList = topology == kPrimitiveTriangles;
        // Indices take 2 bytes, so a list of 36 indices at byte 0 is continued by one starting at
        // byte 72. Other topologies are never merged.
        if (isList && previousIsList && first == previousFirst + 2 * previousCount)
        {
            DrawBuffersRange& range = ranges.back();
            const uint32_t start = std::min(range.firstVertex, sub->firstVertex);
            // Computed before range.firstVertex is overwritten, as it needs the old start.
            // Vertices 40-59 merged with 10-29 give start 10, end 60 and count 50.
            const uint32_t end = std::max(range.firstVertex + range.vertexCount, sub->firstVertex + sub->vertexCount);
            range.indexCount += count;
            range.firstVertex = start;
            range.vertexCount = end - start;
        }
        else
        {
            DrawBuffersRange range;
            range.topology = uint32_t(topology);
            range.firstIndexByte = first;
            range.indexCount = count;
            range.baseVertex = uint32_t(sub->baseVertex);
            range.firstVertex = sub->firstVertex;
            range.vertexCount = sub->vertexCount;
            ranges.push_back(range);
        }
        previousIsList = isList;
        // These describe the piece just handled, not the merged range: only where the last piece
        // ended matters for the next test.
        previousFirst = first;
        previousCount = count;
    }
    if (!mesh || ranges.empty())
        return;
    // Only stream 0 is bound, with its stride.
    GfxBuffer* streams[1] = {mesh->m_GPUVertexBuffer};
    const int32_t strides[1] = {int32_t(mesh->GetVertexData().GetStream(0).stride)};
    device.DrawBuffers(mesh->m_GPUIndexBuffer, 2, streams, strides, 1, ranges.data(), int32_t(ranges.size()), declaration);
}
