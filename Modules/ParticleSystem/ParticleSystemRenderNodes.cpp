// Particle renderers as render nodes: each visible renderer's node carries a
// copy of its draw data for the view, a batch key that joins renderers of
// one layout, trail word and sprite texture, and the draws of its kind (mesh
// or quads) and sprite-mask interaction. A batch draws all its trails in one
// device call and all its particle geometry in another.
#include <algorithm>
#include <cstring>
#include <new>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeBatch.h"
#include "Runtime/Graphics/RenderNodeDrawHelpers.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Shaders/ComputeBuffer.h"

namespace
{
// These strides turn a trail's byte offset into a vertex number and are also passed to the device,
// so they must agree with the vertex formats TrailDeclaration picks.
constexpr uint32_t kUnlitTrailVertexStride = 24;
constexpr uint32_t kLitTrailVertexStride = 52;
// An item with this sub-pass adds only a trail strip, and an item with another sub-pass adds only
// particle geometry.
constexpr int32_t kTrailSubPass = 1;
constexpr uint32_t kStackRanges = 32;
constexpr uint32_t kStackItems = 64;
constexpr int32_t kSpriteTextureDimension = 2; // a 2D texture

FastPropertyName gMainTexName;
FastPropertyName gUVShiftDataName;
FastPropertyName gUseMeshColorsName;
FastPropertyName gInstanceDataName;

void InternParticleDrawNames()
{
    if (gMainTexName.IsValid())
        return;
    gMainTexName.Init("_MainTex");
    gUVShiftDataName.Init("quarn_ParticleUVShiftData");
    gUseMeshColorsName.Init("quarn_ParticleUseMeshColors");
    gInstanceDataName.Init("quarn_ParticleInstanceData");
}

ShaderPropertyID IDOf(const FastPropertyName& name)
{
    return ShaderPropertyID{name.index};
}

const ParticleRenderNodeBlock* BlockOf(const RenderNode& node)
{
    // The result is null when the page allocator had no memory for the block, so callers test it
    // before use.
    return static_cast<const ParticleRenderNodeBlock*>(node.customData);
}

// The ranges of one device call: on the stack for small batches, else in
// temporary memory that grows as billboards of many particles add pieces.
class DrawRangeList
{
public:
    DrawRangeList() = default;
    ~DrawRangeList()
    {
        // m_Data points at m_Stack until the first growth, so this comparison tells whether there
        // is a block to free.
        if (m_Data != m_Stack)
            FreeMemory(m_Data, kMemTempAlloc);
    }
    // A copy would take over m_Data, which may point into the other object's m_Stack or at a block
    // that both would then free.
    DrawRangeList(const DrawRangeList&) = delete;
    DrawRangeList& operator=(const DrawRangeList&) = delete;

    void Add(const DrawBuffersRange& range)
    {
        if (m_Count == m_Capacity)
        {
            // Capacity doubles from 32 to 64 to 128. The old ranges are copied before their block
            // is released, and the stack array is never passed to FreeMemory.
            const uint32_t capacity = m_Capacity * 2;
            auto* grown = static_cast<DrawBuffersRange*>(AllocateMemory(sizeof(DrawBuffersRange) * capacity, alignof(DrawBuffersRange),
                                                                        kMemTempAlloc, 0, __FILE__, __LINE__));
            std::memcpy(grown, m_Data, sizeof(DrawBuffersRange) * m_Count);
            if (m_Data != m_Stack)
                FreeMemory(m_Data, kMemTempAlloc);
            m_Data = grown;
            m_Capacity = capacity;
        }
        m_Data[m_Count++] = range;
    }
    // Memory already grown is kept, so the geometry ranges reuse what the trail ranges needed.
    void Clear() { m_Count = 0; }
    const DrawBuffersRange* Data() const { return m_Data; }
    int32_t Count() const { return static_cast<int32_t>(m_Count); }

private:
    DrawBuffersRange m_Stack[kStackRanges];
    DrawBuffersRange* m_Data = m_Stack;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = kStackRanges;
};

DynamicVBOChunkHandle ChunkOf(const GeometryBufferHandle& handle)
{
    // Only the buffer is carried over. Offsets inside it are expressed by the ranges, through
    // firstVertex, firstIndexByte and baseVertex.
    DynamicVBOChunkHandle chunk;
    chunk.buffer = handle.buffer;
    return chunk;
}

uint32_t TrailStride(const ParticleRendererDrawData& draw)
{
    return draw.m_TrailLit ? kLitTrailVertexStride : kUnlitTrailVertexStride;
}

VertexDeclaration* TrailDeclaration(GfxDevice& device, bool lit, uint32_t channelMask)
{
    VertexFormat* format = (lit ? gVertexFormatLit : gVertexFormatPositionColorUV).GetVertexFormat();
    return format ? format->GetVertexDeclaration(device, channelMask) : nullptr;
}

// The trail strip of an item drawing the trail material; its vertex count (0: none).
uint32_t CollectTrailDraws(const ParticleRendererDrawData& draw, int32_t subPass, DrawRangeList& ranges)
{
    if (subPass != kTrailSubPass || draw.m_ParticleCount == 0 || draw.m_TrailVertexCount == 0)
        return 0;
    const uint32_t stride = TrailStride(draw);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    // The byte offset is rounded up to a whole vertex: with stride 24, offset 100 gives 123 / 24 =
    // 5, which is byte 120, while offset 96 gives exactly 4. The strip's data has to begin at that
    // rounded position.
    range.firstVertex = (draw.m_TrailVertexOffset + stride - 1) / stride;
    range.vertexCount = draw.m_TrailVertexCount;
    ranges.Add(range);
    // BeginParticleDraw reads this count only as a sign that the item added a range.
    return draw.m_TrailVertexCount;
}

void SetSpriteTexture(GfxDevice& device, const ParticleRendererDrawData& draw)
{
    // Without a sprite texture the instance properties are left as they are. The texture is part
    // of the batch key, so that renderers with different sprites are kept from sharing one device
    // call.
    if (draw.m_SpriteTexture == 0)
        return;
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.Reserve(3);
    sheet.SetTexture(IDOf(gMainTexName), static_cast<int32_t>(draw.m_SpriteTexture), kSpriteTextureDimension);
    device.SetInstanceProperties(sheet);
}

// The steps every batch draw starts with: world-space geometry, the mask's
// stencil test, the first item's property block and the trails.
void BeginParticleDraw(GfxDevice& device, const RenderNode* nodes, const ParticleDrawItem* items, uint32_t count, uint32_t channelMask,
                       int32_t maskInteraction, DrawRangeList& ranges)
{
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    // Other mask values leave the stencil state alone, and so does a lookup that returns no state.
    if (maskInteraction == kSpriteMaskInteractionVisibleInside || maskInteraction == kSpriteMaskInteractionVisibleOutside)
        if (const CachedStencilState* state = GetSpriteMaskStencilState(maskInteraction))
            SetStencilStateWithRefOne(device, state);
    // Reading items[0] needs at least one item with a valid node index, which ItemsValid has
    // established before this call. The first item's properties stand for the whole batch.
    ApplyRenderNodeSubMeshData(device, nodes[items[0].nodeIndex], items[0].subPass);
    const ParticleRendererDrawData* first = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ParticleRenderNodeBlock* block = BlockOf(nodes[items[i].nodeIndex]);
        // The test of first must stay last: CollectTrailDraws has to run for every item with a
        // block, and testing first earlier would lose all strips after the first one.
        if (block && CollectTrailDraws(block->drawData, items[i].subPass, ranges) && !first)
            first = &block->drawData;
    }
    if (!first || ranges.Count() == 0)
        return;
    // The draw data is const here, so the device gets a local copy of the fence.
    GeometryJobFence fence = first->m_TrailJob;
    // Chunk, stride, lit flag and fence all come from the first contributing item, so the trails
    // joined in one batch must share them. Only the ranges differ from item to item.
    device.DrawDynamicBuffers(ChunkOf(first->m_TrailChunk), TrailStride(*first), DynamicVBOChunkHandle(), 0, fence, ranges.Data(),
                              ranges.Count(), TrailDeclaration(device, first->m_TrailLit, channelMask));
}

// The draw of the geometry ranges gathered, from the first contributing node's chunks.
void DrawGeometryRanges(GfxDevice& device, const ParticleRendererDrawData* first, uint32_t indexSize, uint32_t channelMask,
                        const DrawRangeList& ranges)
{
    // Either no item added geometry, or the first one that did has no vertex buffer; in both cases
    // there is nothing to bind.
    if (!first || ranges.Count() == 0 || !first->m_VertexChunk.buffer)
        return;
    VertexDeclaration* declaration = first->m_VertexFormat ? first->m_VertexFormat->GetVertexDeclaration(device, channelMask) : nullptr;
    GeometryJobFence fence = first->m_GeometryJob;
    // A stride of 0 is raised to 1 here just as in the code that computed the base vertices, so
    // both sides use the same value.
    device.DrawDynamicBuffers(ChunkOf(first->m_VertexChunk), std::max<uint32_t>(first->m_VertexStride, 1u), ChunkOf(first->m_IndexChunk),
                              indexSize, fence, ranges.Data(), ranges.Count(), declaration);
}

void DrawInstancedMeshes(GfxDevice& device, const ParticleRendererDrawData& draw, uint32_t channelMask)
{
    if (!draw.m_InstanceBuffer)
        return;
    GeometryJobFence fence = draw.m_InstanceJob;
    // DrawBuffers below takes no fence, unlike DrawDynamicBuffers, so the job that fills the
    // instance data is handed to the device before the first mesh is drawn.
    device.PutGeometryJobFence(fence);
    const ParticleMeshTable& meshes = draw.m_Meshes;
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.Reserve(4);
    sheet.SetVector(IDOf(gUVShiftDataName), Vector4f(meshes.m_ShiftData[0], meshes.m_ShiftData[1], meshes.m_ShiftData[2], meshes.m_ShiftData[3]));
    sheet.SetFloat(IDOf(gUseMeshColorsName), meshes.m_UseMeshColors ? 1.0f : 0.0f);
    // An instance buffer object without a device buffer behind it is bound as id 0.
    sheet.SetBuffer(IDOf(gInstanceDataName), draw.m_InstanceBuffer->GetBuffer() ? static_cast<uint32_t>(draw.m_InstanceBuffer->GetID()) : 0u);
    const ShaderPropertyID baseInstance{GetBaseInstanceIDProperty()};
    // The meshes share one instance buffer, and base is where the current mesh's instances begin.
    // Three drawn meshes with 10, 5 and 7 instances start at 0, 10 and 15.
    uint32_t base = 0;
    // At most four entries are visited, whatever m_MeshCount says.
    for (int32_t m = 0; m < meshes.m_MeshCount && m < 4; ++m)
    {
        const ParticleMeshEntry& entry = meshes.m_Entries[m];
        MeshDrawInfo info;
        if (entry.m_InstanceCount == 0 || !entry.m_SharedData || !Mesh::PrepareSubMeshDraw(*entry.m_SharedData, device, 0, channelMask, info))
            continue;
        // The index travels as a float. The added half keeps it away from a whole-number boundary,
        // so 10 is sent as 10.5 and still truncates to 10 after a small rounding error.
        sheet.SetFloat(baseInstance, static_cast<float>(base) + 0.5f);
        // Only the base instance changes between meshes; the other values stay in the sheet, but
        // the sheet has to be set again before each draw.
        device.SetInstanceProperties(sheet);
        DrawBuffersRange range;
        range.topology = static_cast<uint32_t>(info.topology);
        range.firstIndexByte = info.firstIndexByte;
        range.indexCount = info.indexCount;
        range.baseVertex = static_cast<uint32_t>(info.baseVertex);
        range.firstVertex = info.firstVertex;
        range.vertexCount = info.vertexCount;
        range.instanceCount = entry.m_InstanceCount;
        range.baseInstance = base;
        // Each mesh brings its own buffers, strides and declaration, so the meshes cannot be
        // gathered into one call as the billboard ranges are.
        device.DrawBuffers(info.indexBuffer, info.indexSize, info.streams, info.strides, info.streamCount, &range, 1, info.declaration);
        base += entry.m_InstanceCount;
    }
}

// Drops the items pointing past the nodes (a batch of another queue).
bool ItemsValid(const RenderNode* nodes, uint32_t nodeCount, const ParticleDrawItem* items, uint32_t count)
{
    // An empty list is refused as well, which lets later code read the first item without a check.
    if (!nodes || !items || count == 0)
        return false;
    // One index out of range refuses the whole list, so nothing of that batch is drawn.
    for (uint32_t i = 0; i < count; ++i)
        if (items[i].nodeIndex >= nodeCount)
            return false;
    return true;
}
// A batch draw: the trails in one call, then the geometry ranges each
// drawing item adds (addGeometry answers whether it added any) in another,
// from the chunks of the first node that added some.
template <class AddGeometry>
void DrawParticleItems(const RenderNode* nodes, uint32_t nodeCount, const ParticleDrawItem* items, uint32_t count, uint32_t channelMask,
                       int32_t maskInteraction, AddGeometry addGeometry)
{
    if (!ItemsValid(nodes, nodeCount, items, count))
        return;
    GfxDevice& device = GetGfxDevice();
    DrawRangeList ranges;
    BeginParticleDraw(device, nodes, items, count, channelMask, maskInteraction, ranges);
    // The trail ranges have been drawn by now; left in the list, they would be drawn again as
    // particle geometry from another buffer.
    ranges.Clear();
    const ParticleRendererDrawData* first = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ParticleRenderNodeBlock* block = BlockOf(nodes[items[i].nodeIndex]);
        // A renderer in mode None can still have shown its trails above, but it adds no geometry.
        // Skipping empty systems here also means the callbacks below start with at least one
        // particle.
        if (items[i].subPass == kTrailSubPass || !block || block->renderMode == kParticleRenderModeNone || block->drawData.m_ParticleCount == 0)
            continue;
        SetSpriteTexture(device, block->drawData);
        // As with the trails, addGeometry must run before first is tested, or only one item would
        // add its ranges.
        if (addGeometry(device, block->drawData, ranges) && !first)
            first = &block->drawData;
    }
    // Index format 1 means four-byte indices and any other value two-byte ones. When first is null
    // the size does not matter, because DrawGeometryRanges returns at once.
    DrawGeometryRanges(device, first, first && first->m_Meshes.m_OutputIndexFormat == 1 ? 4u : 2u, channelMask, ranges);
}

// The draw callbacks of each kind and sprite-mask interaction: the single
// node one wraps its node in a list of one.
template <bool MeshKind>
void DrawItems(const RenderNode* nodes, uint32_t nodeCount, const ParticleDrawItem* items, uint32_t count, uint32_t channelMask,
               int32_t maskInteraction)
{
    if (MeshKind)
        ParticleSystemRenderer::DrawMeshParticles(nodes, nodeCount, items, count, channelMask, maskInteraction);
    else
        ParticleSystemRenderer::DrawBillboardParticles(nodes, nodeCount, items, count, channelMask, maskInteraction);
}

// The mask is a template argument because the callback signature has no room for it; each
// interaction therefore needs its own instance in the tables below.
template <bool MeshKind, int32_t Mask>
void DrawSingle(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subPass)
{
    const ParticleDrawItem item{nodeIndex, subPass};
    // The node count is not known here, so the smallest one that lets this node pass ItemsValid is
    // given: node 7 is passed with a count of 8.
    DrawItems<MeshKind>(nodes, nodeIndex + 1, &item, 1, channelMask, Mask);
}

template <bool MeshKind, int32_t Mask>
void DrawBatch(RenderNodeQueue& queue, const void* batchArgument, const void* passResult)
{
    if (!batchArgument)
        return;
    const BatchRendererBatch& batch = *static_cast<const BatchRendererBatch*>(batchArgument);
    const uint32_t count = GetBatchDrawCount(batch);
    if (count == 0)
        return;
    ParticleDrawItem stackItems[kStackItems];
    // Up to 64 items stay on the stack and the 65th moves the whole list to temporary memory. The
    // pointer comparison at the end decides whether it is freed.
    ParticleDrawItem* items = count <= kStackItems ? stackItems
                                                   : static_cast<ParticleDrawItem*>(AllocateMemory(sizeof(ParticleDrawItem) * count,
                                                                                                   alignof(ParticleDrawItem), kMemTempAlloc, 0,
                                                                                                   __FILE__, __LINE__));
    for (uint32_t i = 0; i < count; ++i)
        GetBatchDraw(batch, i, items[i].nodeIndex, items[i].subPass);
    // A pass result, when given, points to the channel mask to use; otherwise the mask stored in
    // the batch applies.
    const uint32_t channelMask = passResult ? *static_cast<const uint32_t*>(passResult) : batch.passResult;
    DrawItems<MeshKind>(queue.GetNodeData(), static_cast<uint32_t>(queue.GetNodeCount()), items, count, channelMask, Mask);
    if (items != stackItems)
        FreeMemory(items, kMemTempAlloc);
}

// [row][mask interaction]: row 0 mesh mode, row 1 every other mode.
constexpr RenderNodeDrawCallback kSingleCallbacks[2][3] = {
    {&DrawSingle<true, 0>, &DrawSingle<true, 1>, &DrawSingle<true, 2>},
    {&DrawSingle<false, 0>, &DrawSingle<false, 1>, &DrawSingle<false, 2>},
};
// Both tables are read with the same row and mask, so their order must stay the same.
constexpr RenderNodeBatchDrawCallback kBatchCallbacks[2][3] = {
    {&DrawBatch<true, 0>, &DrawBatch<true, 1>, &DrawBatch<true, 2>},
    {&DrawBatch<false, 0>, &DrawBatch<false, 1>, &DrawBatch<false, 2>},
};

} // namespace

// What a particle node adds to the renderer's common node: the copy of the
// draw data, the batch key and kind, and the draws.
void ParticleSystemRenderer::FillParticleRenderNode(RenderNode& node, PerThreadPageAllocator& allocator) const
{
    InternParticleDrawNames();
    const ParticleSystemRendererData& settings = m_Data;
    node.sortDistanceBias = settings.m_SortingFudge;
    node.rendererInstanceID = GetInstanceID();
    node.extraCallback = nullptr;
    // With no cleanup callback, nothing here runs the block's destructor, so the copied draw data
    // must not rely on one to release anything.
    node.cleanupCallback = nullptr;
    void* memory = allocator.Allocate(sizeof(ParticleRenderNodeBlock));
    // Without page memory the node stays (it holds its materials) and draws nothing.
    node.customData = memory ? new (memory) ParticleRenderNodeBlock{m_DrawData, settings.m_RenderMode} : nullptr;
    const int32_t row = settings.m_RenderMode == kParticleRenderModeMesh ? 0 : 1;
    // The value is used as a column of the callback tables, so anything outside 0 to 2 would read
    // past them.
    const int32_t mask = std::clamp(m_MaskInteraction, 0, 2);
    // Each step multiplies by 33 and then mixes in the next value, so order counts: layout 1,
    // trail word 2, sprite 3 and reserved 0 give 38016, while trail word 3 and sprite 2 give
    // 36960. Unsigned overflow simply wraps. A new property that must keep renderers apart has to
    // be mixed in here.
    const uint32_t key = (((settings.m_LayoutHash * 33u) ^ static_cast<uint32_t>(settings.m_TrailWord)) * 33u ^ m_DrawData.m_SpriteTexture) * 33u ^
                         m_DrawData.m_Reserved;
    node.nodeValue = key;
    uint32_t kind = kBatchNodeMayDynamicBatch;
    if (row == 0)
    {
        // Meshes with wide output indices lose the dynamic batching flag. The instancing setting
        // is tested last, so it replaces either choice, and the index width then only selects
        // between the two instancing values.
        const bool wideIndices = m_DrawData.m_Meshes.m_OutputIndexFormat != 0;
        const uint32_t instancing = wideIndices ? 12u : 13u;
        kind = wideIndices ? 0u : kBatchNodeMayDynamicBatch;
        if (settings.m_EnableGPUInstancing)
            kind = instancing;
    }
    node.nodeFlags = kind;
    node.batchDrawCallback = kBatchCallbacks[row][mask];
    node.drawCallback = kSingleCallbacks[row][mask];
}

int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    // The allocator is checked before the base class adds its node, because a node added first
    // would be left without its particle data and callbacks.
    if (!context.allocator)
        return -1;
    const int32_t index = Renderer::AddAsRenderNode(queue, context);
    if (index < 0)
        return index;
    FillParticleRenderNode(queue.GetNodes()[index], *context.allocator);
    return index;
}

void ParticleSystemRenderer::AddRenderNodes(PrepareBlock& block, bool onWorkerThread)
{
    RenderNodeQueuePrepareContext& context = *block.context;
    const bool withLighting = (context.flags & kPrepareLightingForExtraSources) != 0;
    // The loop takes a run of neighbouring particle renderers. At the first node of another kind
    // it stops without moving position, so that node is still waiting for whoever handles its
    // kind.
    while (block.position < block.end)
    {
        const SceneNode& sceneNode = block.CurrentNode();
        if (!sceneNode.renderer || block.CurrentKind() != kRendererParticleSystem)
            break;
        auto& renderer = *static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(sceneNode.renderer));
        if (sceneNode.IsRemovalPending())
        {
            // Only the input position moves on, so a skipped renderer leaves no gap among the
            // output nodes.
            ++block.position;
            continue;
        }
        // Never dropped: the main thread prepares what a worker cannot.
        if (onWorkerThread && !renderer.AreMaterialsReady())
        {
            // Neither index is changed in this branch: the loop relies on DeferCurrent to move
            // past the node.
            block.DeferCurrent();
            continue;
        }
        RenderNode& node = block.OutputNode();
        // The common part is filled first and the particle part is then laid over it. Both indices
        // advance only once the node is complete.
        renderer.FillRendererNode(node, block.MakeAddContext(), onWorkerThread, withLighting);
        node.lodMask = sceneNode.lodMask;
        renderer.FillParticleRenderNode(node, block.allocator);
        ++block.outputIndex;
        ++block.position;
    }
}

void ParticleSystemRenderer::AddRenderNodesMainThread(PrepareBlock& block)
{
    // With false, no renderer is deferred, even if its materials are not ready.
    AddRenderNodes(block, false);
}

void ParticleSystemRenderer::AddRenderNodesThreaded(PrepareBlock& block)
{
    AddRenderNodes(block, true);
}

void ParticleSystemRenderer::DrawBillboardParticles(const RenderNode* nodes, uint32_t nodeCount, const ParticleDrawItem* items, uint32_t count,
                                                    uint32_t channelMask, int32_t maskInteraction)
{
    InternParticleDrawNames(); // a node may come to the draw without its builder having run
    DrawParticleItems(nodes, nodeCount, items, count, channelMask, maskInteraction, [](GfxDevice&, const ParticleRendererDrawData& draw, DrawRangeList& ranges) {
        const uint32_t stride = std::max<uint32_t>(draw.m_VertexStride, 1u);
        // The running byte offset is 64 bits wide, so adding up the pieces of a large system does
        // not wrap.
        uint64_t offset = draw.m_VertexOffset;
        for (uint32_t left = draw.m_ParticleCount; left > 0;)
        {
            // Were a piece 1000 quads, 2500 particles would give pieces of 1000, 1000 and 500.
            // Each piece reads the same indices from the start and reaches its own vertices
            // through baseVertex, so the index data need cover only one full piece.
            const uint32_t quads = std::min(left, kParticleQuadsPerPiece);
            DrawBuffersRange range;
            range.topology = kPrimitiveTriangles;
            range.firstIndexByte = draw.m_IndexOffset;
            range.indexCount = 6 * quads;
            // Offset moves by whole vertices, so the rounding adds the same amount to each piece
            // and the pieces stay adjacent.
            range.baseVertex = static_cast<uint32_t>((offset + stride - 1) / stride);
            range.vertexCount = 4 * quads;
            ranges.Add(range);
            offset += uint64_t(4) * quads * stride;
            left -= quads;
        }
        return true;
    });
}

void ParticleSystemRenderer::DrawMeshParticles(const RenderNode* nodes, uint32_t nodeCount, const ParticleDrawItem* items, uint32_t count,
                                               uint32_t channelMask, int32_t maskInteraction)
{
    InternParticleDrawNames(); // a node may come to the draw without its builder having run
    DrawParticleItems(nodes, nodeCount, items, count, channelMask, maskInteraction,
                      [channelMask](GfxDevice& device, const ParticleRendererDrawData& draw, DrawRangeList& ranges) {
                          // Instanced meshes are drawn right here. Answering false keeps this item
                          // from becoming the source of the buffers for the ranges gathered from
                          // others.
                          if (draw.m_Meshes.m_Instanced)
                          {
                              DrawInstancedMeshes(device, draw, channelMask);
                              return false;
                          }
                          if (draw.m_Meshes.m_IndexCount == 0)
                              return false;
                          const uint32_t stride = std::max<uint32_t>(draw.m_VertexStride, 1u);
                          DrawBuffersRange range;
                          range.topology = kPrimitiveTriangles;
                          range.firstIndexByte = draw.m_IndexOffset;
                          // One range covers the node's whole mesh output, with no split into
                          // pieces as for billboards.
                          range.indexCount = draw.m_Meshes.m_IndexCount;
                          range.baseVertex = (draw.m_VertexOffset + stride - 1) / stride;
                          range.vertexCount = draw.m_Meshes.m_VertexCount;
                          ranges.Add(range);
                          return true;
                      });
}
