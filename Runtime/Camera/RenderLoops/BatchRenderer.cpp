/*
 * Gathers consecutive draws as records and passes them to the nodes' callbacks, as one batch where
 * possible. A loop applies a pass, adds its draws and finishes with End; ApplyShaderPassAndDraw
 * does the whole round for one node. The applied pass and the instanced layout chosen with it are
 * shared state: they decide whether draws are accepted and how many records each one takes.
 * Whatever changes a state that pending draws depend on has to flush them first. Add does not
 * compare geometry; that question is answered by CanJoinBatch, which the caller asks.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr uint32_t kBatchPassFailed = 0xFFFFFFFFu;
constexpr int32_t kBatchKeywordInstancing = 25;
constexpr int32_t kBatchKeywordProceduralInstancing = 26;
constexpr uint32_t kBatchInitialRecords = 128;

int32_t ShaderDisableBatching(const Shader* shader)
{
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    // A missing shader or parsed form counts as batching not being disabled.
    return form ? form->disableBatching : 0;
}
} // namespace

const void* GetBatchGeometry(const RenderNode& node, int32_t subMesh)
{
    if (!node.IsGeometryArray())
        return node.geometry;
    const RenderNodeGeometry* geometries = static_cast<const RenderNodeGeometry*>(node.geometry);
    if (!geometries || node.materialCount <= 0)
        return nullptr;
    // One entry per slot from the node's first sub-mesh; an index outside them is clamped, never read past the array.
    const int32_t slot = subMesh - int32_t(node.rendererData.staticBatchFirstSubMesh);
    // With first sub-mesh 4 and three materials, sub-mesh 5 gives index 1, sub-mesh 9 gives 2 and
    // sub-mesh 2 gives 0.
    const int32_t index = slot < 0 ? 0 : (slot >= node.materialCount ? node.materialCount - 1 : slot);
    return geometries[index].mesh;
}

uint32_t GetBatchDrawCount(const BatchRendererBatch& batch)
{
    // The division rounds up, and the test before it keeps a zero stride from dividing. With 8
    // records per draw, 24 records give (24 + 7) / 8 = 3 draws.
    return batch.records && batch.recordsPerDraw != 0 ? (batch.recordCount + batch.recordsPerDraw - 1) / batch.recordsPerDraw : 0;
}

void GetBatchDraw(const BatchRendererBatch& batch, uint32_t draw, uint32_t& nodeIndex, int32_t& subMesh)
{
    // Each draw starts with its node record and its per-instance values follow, so draw 2 with a
    // stride of 8 starts at record 16. The index is not checked: draw has to be below
    // GetBatchDrawCount.
    const InstanceRecord& record = batch.records[size_t(draw) * batch.recordsPerDraw];
    nodeIndex = record.NodeIndex();
    subMesh = record.SubMesh();
}

uint32_t GetBatchCallbackFlags(const RenderNode& node)
{
    return node.batchDrawCallback ? node.nodeFlags : node.nodeFlags & ~kBatchNodeMayInstance;
}

// m_Builtins is declared before m_Device and so is initialised first, which is why it reads the
// parameter and not the member. Single-draw mode turns instancing off whatever the caller allows.
BatchRenderer::BatchRenderer(BatchRendererStats* stats, RenderNodeQueue& queue, bool dynamicBatching, bool instancingAllowed,
                             bool singleDraws, GfxDevice* device)
    : m_Builtins(&(device ? *device : GetGfxDevice()).GetBuiltinParamsForWrite()), m_Device(device ? device : &GetGfxDevice()), m_InstanceProperties(kMemTempJobAlloc),
      m_Pending(kMemTempJobAlloc), m_DynamicBatching(dynamicBatching ? 1 : 0),
      m_Instancing(instancingAllowed && !singleDraws && GetGraphicsCaps().hasInstancing ? 1 : 0), m_SingleDraws(singleDraws ? 1 : 0),
      m_Stats(stats), m_Queue(&queue)
{
    m_Pending.reserve(kBatchInitialRecords);
}

// Pending draws are not flushed here; a loop has to call End before the renderer goes away.
BatchRenderer::~BatchRenderer() = default;

void BatchRenderer::ChooseInstancingKeyword(ShaderPassContext& context, const SharedMaterialData& material, const Pass& pass,
                                            uint32_t callbackFlags, bool chooseFromAloneFlag)
{
    bool chosen = false;
    bool procedural = false;
    // A node drawn alone decides by its own flag, still only on a device that instances.
    if (chooseFromAloneFlag ? GetGraphicsCaps().hasInstancing : m_Instancing != 0)
    {
        // Ordinary instancing needs both the material's flag and a variant in the pass, procedural
        // instancing only the variant.
        chosen = (material.flags & kMaterialInstancingVariants) != 0 && pass.hasInstancingVariant;
        procedural = pass.hasProceduralInstancingVariant;
    }
    if (chooseFromAloneFlag && (callbackFlags & kBatchNodeMayInstanceAlone) == 0)
        chosen = procedural = false;
    SetInstancingChoice(chosen, procedural, callbackFlags);
    // The context still carries the keywords of the previous pass, so both are cleared before at
    // most one is set. Ordinary instancing wins when both are possible.
    context.keywords.Disable(kBatchKeywordInstancing);
    context.keywords.Disable(kBatchKeywordProceduralInstancing);
    if ((callbackFlags & kBatchNodeMayInstance) && chosen)
        context.keywords.Enable(kBatchKeywordInstancing);
    else if ((callbackFlags & kBatchNodeMayInstanceProcedurally) && procedural)
        context.keywords.Enable(kBatchKeywordProceduralInstancing);
}

void BatchRenderer::SetInstancingChoice(bool chosen, bool proceduralAvailable, uint32_t nodeCallbackFlags)
{
    // Bits 1 and 2 of the callback flags move to bits 4 and 5, where CanJoinBatch compares them:
    // callback flags of 6 with chosen set give 0x31. The layout bit is carried over, while the
    // main light occlusion bit is dropped until SetAppliedPass works it out again.
    m_InstancingFlags = uint8_t((chosen ? kInstancingChosen : 0) | (proceduralAvailable ? kInstancingProceduralAvailable : 0) |
                                (((nodeCallbackFlags >> 1) & 3u) << kInstancingNodeCapsShift) | (m_InstancingFlags & kInstancingLayoutMatches));
}

void BatchRenderer::ApplyShaderPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, Pass& pass,
                                    int32_t passIndex, uint32_t nodeCallbackFlags, bool multiPass, bool mainLightOcclusion,
                                    CameraGrabState* grab, const RenderStateOverride* stateOverride)
{
    // Pending draws were added under the pass applied now: they draw before another replaces it.
    FlushPending(kBatchFlushPassChange);
    // The keywords have to be settled before the pass is applied, since they select the shader
    // variant.
    ChooseInstancingKeyword(context, material, pass, nodeCallbackFlags, false);
    SubProgram* programs[kInstancingStageCount] = {};
    const uint32_t result = SharedMaterialData::ApplyPass(material, context, shader, pass, passIndex, grab, programs, stateOverride);
    // The keyword is asked, not the choice: a pass can have been chosen for instancing while this
    // node's flags left the keyword off. The procedural keyword does not activate the instanced
    // layout.
    SetAppliedPass(result, programs, ShaderDisableBatching(shader), multiPass, context.keywords.IsEnabled(kBatchKeywordInstancing),
                   mainLightOcclusion);
}

void BatchRenderer::ResetInstancer()
{
    m_Instancer = InstancingBatcher();
    m_InstancingActive = false;
    for (SubProgram*& program : m_Programs)
        program = nullptr;
}

void BatchRenderer::SetAppliedPass(uint32_t result, SubProgram* const programs[kInstancingStageCount], int32_t disableBatching,
                                   bool multiPass, bool instancingLayout, bool mainLightOcclusion)
{
    // From here on -1 stands for failure, and Add drops draws while it is set.
    m_AppliedPass = result == kBatchPassFailed ? -1 : int32_t(result);
    // Bit 0 of the result says whether the pass allows dynamic batching. The two bits of
    // disableBatching go to bits 2 and 3, so a value of 2 on a single pass that allows batching
    // gives 9.
    m_PassFlags = uint8_t(((m_AppliedPass != -1 && (result & 1u)) ? kPassAllowsDynamicBatching : 0) | (multiPass ? kPassMultiPass : 0) |
                          ((uint32_t(disableBatching) & 3u) << kPassDisableBatchingShift));
    if (m_AppliedPass != -1 && instancingLayout)
    {
        // The instancer is set up again only if instancing was off or a stage's program differs;
        // otherwise the existing layout is reused.
        bool changed = !m_InstancingActive;
        for (int i = 0; i < kInstancingStageCount; ++i)
            changed |= programs[i] != m_Programs[i];
        if (changed)
        {
            const GpuProgramParameters* params[kInstancingStageCount] = {};
            for (int i = 0; i < kInstancingStageCount; ++i)
            {
                m_Programs[i] = programs[i];
                params[i] = programs[i] ? programs[i]->GetParameters() : nullptr;
            }
            m_Instancer = InstancingBatcher();
            m_Instancer.Initialize(params);
            m_InstancingActive = true;
            // The remembered count was compared against the old layout, so it must not vouch for a
            // block under the new one.
            m_InstancePropertyCount = 0;
        }
    }
    else
        ResetInstancer();
    // Read after the instancer is set up or reset, because the mask comes from it. The occlusion
    // flag is set only where the layout collects SH per instance but has no occlusion value of its
    // own.
    const uint32_t mask = GetPerInstanceBuiltins();
    const bool occlusionFromSH = mainLightOcclusion && (mask & kBatchPerInstanceSH) && !(mask & kBatchPerInstanceOcclusion);
    m_InstancingFlags = uint8_t((m_InstancingFlags & ~kInstancingMainLightOcclusion) | (occlusionFromSH ? kInstancingMainLightOcclusion : 0));
}

uint32_t BatchRenderer::GetPerInstanceBuiltins() const
{
    return m_InstancingActive ? m_Instancer.GetBuiltinMask() : 0;
}

// One node record plus the values AppendPerInstanceValues adds; the two must agree or later draws
// are read from the wrong record. SH and lightmaps together give 1 + 7 + 2 = 10, and without
// instancing the mask is 0 and the result 1.
uint32_t BatchRenderer::RecordsPerDraw() const
{
    const uint32_t mask = GetPerInstanceBuiltins();
    return 1 + ((mask & kBatchPerInstanceSH) ? 7u : 0u) + ((mask & kBatchPerInstanceOcclusion) ? 1u : 0u) +
           ((mask & kBatchPerInstanceLightmapST) ? 2u : 0u);
}

void BatchRenderer::SendInstanceProperties()
{
    if (m_InstanceProperties.GetPropertyCount() == 0 && !m_InstanceProperties.HasPendingProperties() && !m_SendInstanceProperties)
        return;
    // Pending properties are merged first so that they are part of what is sent. The clear
    // afterwards keeps them from being sent again with a later draw.
    m_InstanceProperties.MergePendingProperties();
    m_Device->SetInstanceProperties(m_InstanceProperties);
    m_InstanceProperties.Clear(true);
    m_SendInstanceProperties = false;
}

bool BatchRenderer::NodeLayoutMatches(const RenderNode& node, int32_t subMesh)
{
    const ShaderPropertySheet* block = node.GetPropertyBlock(subMesh);
    // A node without a block fits any layout. The answer is also kept as a flag, which
    // CanJoinBatch reads for later draws.
    const bool matches = !block || m_Instancer.IsPropertyBlockCompatible(*block);
    m_InstancingFlags = uint8_t((m_InstancingFlags & ~kInstancingLayoutMatches) | (matches ? kInstancingLayoutMatches : 0));
    return matches;
}

// The values are copied from the built-ins as they are now, so they must already be this node's
// when Add is called.
void BatchRenderer::AppendPerInstanceValues()
{
    const uint32_t mask = GetPerInstanceBuiltins();
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    auto append = [this](const Vector4f& v) {
        InstanceRecord record;
        record.value[0] = v.x;
        record.value[1] = v.y;
        record.value[2] = v.z;
        record.value[3] = v.w;
        m_Pending.push_back(record);
    };
    if (mask & kBatchPerInstanceSH)
        for (int i = 0; i < 7; ++i)
            append(m_Builtins->vectors[indices.firstSH + i]);
    if (mask & kBatchPerInstanceOcclusion)
        append(m_Builtins->vectors[indices.probesOcclusion]);
    if (mask & kBatchPerInstanceLightmapST)
    {
        // Both vectors are added even if the mask holds just one of the two lightmap bits, which
        // matches the fixed count of 2 in RecordsPerDraw.
        append(m_Builtins->vectors[indices.lightmapST]);
        append(m_Builtins->vectors[indices.dynamicLightmapST]);
    }
}

void BatchRenderer::Add(uint32_t nodeIndex, int32_t subMesh)
{
    // The last pass application failed, so there is nothing to draw with, and properties set for
    // this draw must not reach the next one.
    if (m_AppliedPass == -1)
    {
        m_Pending.clear();
        m_InstanceProperties.Clear(true);
        return;
    }
    SendInstanceProperties();
    if (nodeIndex >= m_Queue->GetNodeCount())
        return;
    const RenderNode& node = m_Queue->GetNodeData()[nodeIndex];
    const void* geometry = GetBatchGeometry(node, subMesh);
    const BatchKey key{reinterpret_cast<const void*>(node.drawCallback), reinterpret_cast<const void*>(node.batchDrawCallback),
                       GetBatchCallbackFlags(node), node.nodeValue};
    // Flush hands the whole batch to the first node's callback, so draws with other callbacks,
    // flags or custom value must not share it.
    if (!(key == m_Key))
    {
        FlushPending(kBatchFlushNodeKey);
        m_Key = key;
    }
    const uint32_t disableBatching = (m_PassFlags >> kPassDisableBatchingShift) & 3u;
    // A disableBatching value of 2 refuses only nodes with an LOD fade mode; other non-zero values
    // refuse all nodes. With an instanced layout active this refusal is ignored.
    const bool batchingRefused = !(m_PassFlags & kPassAllowsDynamicBatching) || !(node.nodeFlags & kBatchNodeMayDynamicBatch) ||
                                 (disableBatching != 0 && !(disableBatching == 2 && node.lodFadeMode == 0));
    // A node without a batch callback cannot take part in a batch: it draws alone.
    const bool alone = m_SingleDraws || !node.batchDrawCallback || (!m_InstancingActive && batchingRefused);
    if (alone)
    {
        FlushPending(kBatchFlushSingleDraw);
        m_BatchGeometry = geometry;
        const InstanceRecord record = InstanceRecord::ForNode(nodeIndex, subMesh);
        // The record is drawn from the stack and never enters m_Pending, which was emptied just
        // above.
        Flush(&record, 1, uint32_t(m_AppliedPass));
        return;
    }
    // The first draw of a batch sets the geometry and property count that CanJoinBatch compares
    // later draws with.
    if (m_Pending.empty())
    {
        m_BatchGeometry = geometry;
        if (m_InstancingActive)
        {
            const ShaderPropertySheet* block = node.GetPropertyBlock(subMesh);
            m_InstancePropertyCount = block ? block->GetPropertyCount() : 0;
            // A non-zero count implies that the block exists. One that does not fit the instanced
            // layout is given to the device directly.
            if (m_InstancePropertyCount != 0 && !NodeLayoutMatches(node, subMesh))
                m_Device->SetInstanceProperties(*block);
        }
    }
    // The node record has to come before its values, since readers find it at the start of each
    // stride.
    m_Pending.push_back(InstanceRecord::ForNode(nodeIndex, subMesh));
    if (m_InstancingActive)
        AppendPerInstanceValues();
}

void BatchRenderer::DrawSingle(const RenderNode& node, uint32_t nodeIndex, int32_t subMesh, uint32_t passResult)
{
    m_Device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    // In single-draw mode a node's extra callback, if it has one, replaces the ordinary one.
    RenderNodeDrawCallback draw = m_SingleDraws && node.extraCallback ? node.extraCallback : node.drawCallback;
    if (draw)
        draw(m_Queue->GetNodeData(), nodeIndex, passResult, subMesh);
    if (m_Stats)
        ++m_Stats->singleDraws;
}

void BatchRenderer::Flush(const InstanceRecord* records, uint32_t count, uint32_t passResult)
{
    if (!records || count == 0)
        return;
    const RenderNode* nodes = m_Queue->GetNodeData();
    const uint32_t nodeCount = uint32_t(m_Queue->GetNodeCount());
    // Without instancing each record is a draw of its own.
    const uint32_t stride = m_InstancingActive ? RecordsPerDraw() : 1;
    const uint32_t first = records[0].NodeIndex();
    if (first >= nodeCount)
        return;
    const RenderNode& firstNode = nodes[first];
    // A lone instanced draw still takes the batch path, because only the batch callback receives
    // its per-instance values.
    if ((count == 1 && !m_InstancingActive) || !firstNode.batchDrawCallback)
    {
        // Stepping by the stride skips the value records, whose contents would otherwise be read
        // as node indices.
        for (uint32_t i = 0; i < count; i += stride)
            if (records[i].NodeIndex() < nodeCount)
                DrawSingle(nodes[records[i].NodeIndex()], records[i].NodeIndex(), records[i].SubMesh(), passResult);
        return;
    }
    BatchRendererBatch batch;
    batch.passResult = passResult;
    batch.records = records;
    batch.recordCount = count;
    batch.recordsPerDraw = stride;
    batch.dynamicBatching = m_DynamicBatching && !(m_PassFlags & kPassMultiPass);
    batch.singlePass = !(m_PassFlags & kPassMultiPass);
    // Of the instancing flags declared in the header, only the main light occlusion bit (0x08)
    // passes this mask.
    batch.instancingFlags = uint8_t(m_InstancingFlags & 0x0Cu);
    batch.instancer = m_InstancingActive ? &m_Instancer : nullptr;
    batch.userData = m_UserData;
    // The batch is a local that points into the records and this renderer, so it is valid only
    // during the call.
    firstNode.batchDrawCallback(*m_Queue, &batch, &passResult);
    if (m_Stats)
        ++m_Stats->batchDraws;
}

void BatchRenderer::FlushPending(uint32_t reason)
{
    if (m_Pending.empty())
        return;
    if (m_Stats)
    {
        ++m_Stats->flushes;
        m_Stats->lastFlushReason = reason;
    }
    // Pending draws use the pass applied now, so a flush has to come before m_AppliedPass changes.
    // The reason only feeds the statistics.
    Flush(m_Pending.data(), uint32_t(m_Pending.size()), uint32_t(m_AppliedPass));
    m_Pending.clear();
}

void BatchRenderer::End()
{
    FlushPending(kBatchFlushEnd);
}

// The pass stays applied afterwards, so a loop that goes on adding draws has to apply its own pass
// again.
void BatchRenderer::ApplyShaderPassAndDraw(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, Pass& pass,
                                           int32_t passIndex, uint32_t nodeIndex, int32_t subMesh, CameraGrabState* grab,
                                           bool mainLightOcclusion)
{
    FlushPending(kBatchFlushSingleDraw);
    if (nodeIndex >= m_Queue->GetNodeCount())
        return;
    const RenderNode& node = m_Queue->GetNodeData()[nodeIndex];
    ChooseInstancingKeyword(context, material, pass, GetBatchCallbackFlags(node), true);
    SubProgram* programs[kInstancingStageCount] = {};
    const uint32_t result = SharedMaterialData::ApplyPass(material, context, shader, pass, passIndex, grab, programs, nullptr);
    if (result == kBatchPassFailed)
    {
        // SetAppliedPass is not reached on this path, so the state is reset by hand: later calls
        // to Add are dropped until a pass is applied successfully.
        m_AppliedPass = -1;
        ResetInstancer();
        m_InstanceProperties.Clear(true);
        return;
    }
    SetAppliedPass(result, programs, ShaderDisableBatching(shader), false, context.keywords.IsEnabled(kBatchKeywordInstancing),
                   mainLightOcclusion);
    // Sent after the new pass state is in place and before either way of drawing below.
    SendInstanceProperties();
    const InstanceRecord record = InstanceRecord::ForNode(nodeIndex, subMesh);
    if (m_InstancingActive)
    {
        // An instanced draw of one: its per-instance values follow the record.
        m_Pending.push_back(record);
        AppendPerInstanceValues();
        FlushPending(kBatchFlushSingleDraw);
        return;
    }
    Flush(&record, 1, result);
}

int32_t BatchRenderer::CanJoinBatch(const void* geometry, const ShaderPropertySheet* instanceSheet, uint32_t callbackFlags,
                                    uint32_t customValue)
{
    // The node's two instancing bits helped choose the variant, so a node with different bits
    // needs the pass applied again. Without any instancing choice they do not matter.
    if ((m_InstancingFlags & (kInstancingChosen | kInstancingProceduralAvailable)) &&
        ((callbackFlags >> 1) & 3u) != ((m_InstancingFlags >> kInstancingNodeCapsShift) & 3u))
        return 1;
    if (customValue != m_Key.customValue)
        return 29;
    if (geometry == m_BatchGeometry)
        return 0;
    // Different geometry can share a batch only through an instanced layout.
    if (!m_InstancingActive)
        return 12;
    const int32_t count = instanceSheet ? instanceSheet->GetPropertyCount() : 0;
    // Compatibility is worked out only when the property count changes; otherwise the remembered
    // flag answers. The count and flag are updated even when the draw is turned down.
    if (count != m_InstancePropertyCount)
    {
        m_InstancePropertyCount = count;
        if (count == 0)
            return 0;
        const bool matches = m_Instancer.IsPropertyBlockCompatible(*instanceSheet);
        m_InstancingFlags = uint8_t((m_InstancingFlags & ~kInstancingLayoutMatches) | (matches ? kInstancingLayoutMatches : 0));
        return matches ? 0 : 13;
    }
    return (m_InstancingFlags & kInstancingLayoutMatches) ? 0 : 13;
}
