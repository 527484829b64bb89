// The device jobs of the depth and replacement passes: each draws a range
// of its pass's sorted entries through its own batch renderer on the
// scratch's device. The pass, its entries and the scene's nodes are only
// read here.
#include <algorithm>
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoopData.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr uint16_t kPassMarkerCategory = 0;
constexpr uint16_t kPassMarkerFlags = 8;
ProfilerMarker gDepthPassJobMarker(kPassMarkerCategory, "DepthPass.Job", kPassMarkerFlags);
ProfilerMarker gReplacementPassJobMarker(kPassMarkerCategory, "ReplacementPass.Job", kPassMarkerFlags);
// Registered for the profiler's list; the sorts run unmarked.
ProfilerMarker gDepthPassSortMarker(kPassMarkerCategory, "DepthPass.Sort", kPassMarkerFlags);
ProfilerMarker gReplacementPassSortMarker(kPassMarkerCategory, "ReplacementPass.Sort", kPassMarkerFlags);

// Built-in keyword bits (the global keyword table's order).
constexpr int32_t kPassKeywordInstancing = 25;
constexpr int32_t kPassKeywordProceduralInstancing = 26;
// The stable-fit shadow projection selects cascades by split spheres.
constexpr int32_t kShadowProjectionStableFit = 1;

// Layout of the draw flags: the sub-shader index in bits 0 to 14, mirroring in bit 15,
// cross-fading in bit 16. A mirrored, cross-fading node drawn with sub-shader 2 gets 0x18002.
constexpr uint32_t kDrawFlagSubShaderMask = 0x7FFFu;
constexpr uint32_t kDrawFlagOddNegativeScale = 1u << 15;
constexpr uint32_t kDrawFlagCrossFade = 1u << 16;

int32_t LightShadowBiasIndex()
{
    // A function-local static is set up once even when several jobs arrive together: the others
    // wait for the first. The name table has to be initialised before the lookup inside.
    static const int32_t index = [] {
        if (!BuiltinShaderParamNames::IsInitialized())
            BuiltinShaderParamNames::Initialize();
        int32_t found = 0;
        GetBuiltinVectorIndex("quarn_LightShadowBias", found);
        return found;
    }();
    return index;
}

// Shadow-caster passes draw in the variant of a directional light with hard
// shadows into a depth map (not screen-space); cascades are picked by split
// spheres under the stable-fit projection.
void SetDirectionalCasterKeywords(ShaderPassContext& context, int32_t shadowProjection)
{
    SetShadowKeywords(context, kLightDirectional, kShadowTypeHard, shadowProjection == kShadowProjectionStableFit, false, true);
}

// Both drawing paths call this last, so the scratch's context ends with neither bit set, whatever
// the last draw left there.
void ClearPassInstancingKeywords(ShaderPassContext& context)
{
    context.keywords.Disable(kPassKeywordInstancing);
    context.keywords.Disable(kPassKeywordProceduralInstancing);
}

// Modes other than 2 and 3 leave the cross-fade bit off, even when the node has a fade value.
bool PassNodeCrossFades(const RenderNode& node)
{
    return node.lodFadeMode == 2 || node.lodFadeMode == 3;
}

bool PassNodeMirrored(const RenderNode& node)
{
    return (node.transformType & kTransformOddNegativeScale) != 0;
}

int32_t PassSlotSubMesh(const RenderNode& node, int32_t slot)
{
    return RenderObjectSubMeshIndex(node.rendererData.staticBatchFirstSubMesh, node.rendererData.staticBatchSubMeshCount, slot);
}

// The scratch's range of the entries, clamped to them.
template <class Entry>
void PassEntryRange(const DepthOrReplacementPassScratch& scratch, const dynamic_array<Entry>& entries, size_t& first, size_t& end)
{
    // Negative values count as zero, and first is clamped before end is built on it, so first
    // cannot pass end. With 600 entries, a range of 200 from 500 becomes 500 to 600.
    first = std::min(entries.size(), size_t(std::max(scratch.firstEntry, 0)));
    end = std::min(entries.size(), first + size_t(std::max(scratch.entryCount, 0)));
}

// Draws one job's range and remembers what the last entry applied. An entry that matches it and
// can join the open batch is merely added; any other entry flushes the batch and applies its pass
// first. The sort brings similar entries together, which keeps those changes few.
class DepthPassDrawer
{
public:
    // The members are set up in the order of their declaration, not of this list: the device and
    // queue references must stay declared before the node pointer, the count and the batch that
    // use them, and the batch before the LOD fade setter. RunPassJob has already tested the device
    // for null.
    DepthPassDrawer(DepthOrReplacementPassScratch& scratch, const DepthPass& pass)
        : m_Scratch(scratch), m_Pass(pass), m_Device(*scratch.device), m_Context(scratch.passContext), m_Queue(pass.scene->rendererNodes),
          m_Nodes(m_Queue.GetNodeData()), m_NodeCount(static_cast<uint32_t>(m_Queue.GetNodeCount())),
          m_Batch(nullptr, m_Queue, pass.dynamicBatching != 0, pass.instancing != 0, false, &m_Device), m_LODFade(m_Batch)
    {
    }

    void Run()
    {
        // The job draws on the scratch's device, so the view stored by the calling thread is set
        // there before anything is drawn.
        m_Device.SetViewMatrix(m_Pass.worldToCamera);
        GfxBuiltinParams& builtins = m_Batch.GetBuiltins();
        // The depth pass borrows shadow-caster shaders, so the shadow bias they can read is zeroed
        // to keep it from shifting the depths. The dirty flag marks the vectors as changed.
        builtins.vectors[LightShadowBiasIndex()] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        builtins.dirty = true;
        // Has to come before the first Draw, because ApplyShaderPass is handed this context.
        SetDirectionalCasterKeywords(m_Context, m_Pass.shadowProjection);
        size_t first = 0, end = 0;
        PassEntryRange(m_Scratch, m_Pass.entries, first, end);
        for (size_t e = first; e < end; ++e)
            Draw(m_Pass.entries[e]);
        // The last entries may still be waiting in the batch, so it ends before the keywords are
        // cleared.
        m_Batch.End();
        ClearPassInstancingKeywords(m_Context);
    }

private:
    void Draw(const DepthPassEntry& entry)
    {
        if (entry.nodeIndex >= m_NodeCount || !entry.shader)
            return;
        const RenderNode& node = m_Nodes[entry.nodeIndex];
        const SharedMaterialData* material = GetPassSlotMaterial(node, entry.materialSlot);
        int32_t passIndex = 0;
        // The entry holds the shader and sub-shader but no pass, so the lookup made when the entry
        // was built is repeated here. It also yields the pass index that ApplyShaderPass needs.
        Pass* pass = entry.shader->GetShadowCasterPassToUse(entry.subShaderIndex, passIndex);
        if (!material || !pass)
            return;
        const uint32_t drawFlags = (uint32_t(entry.subShaderIndex) & kDrawFlagSubShaderMask) | (PassNodeMirrored(node) ? kDrawFlagOddNegativeScale : 0u) |
                                   (PassNodeCrossFades(node) ? kDrawFlagCrossFade : 0u);
        const int32_t subMesh = PassSlotSubMesh(node, entry.materialSlot);
        const uint32_t callbackFlags = GetBatchCallbackFlags(node);
        // Set for each node that draws, even when the applied pass stays, since two nodes can
        // share a material and pass but differ in fade.
        m_LODFade.Set(node.lodFade, node.lodFadeMode);
        // m_Applied is false at the start, so the first entry always applies its pass. Material
        // and pass are compared by pointer, as equal sort keys can belong to different materials.
        const bool same = m_Applied && m_Material == material && m_AppliedPass == pass && m_DrawFlags == drawFlags && m_PassIndex == passIndex;
        // A non-zero answer from CanJoinBatch means the node cannot join. It is asked only when
        // the state matches, since a change of state ends the batch anyway.
        if (!same || m_Batch.CanJoinBatch(GetBatchGeometry(node, subMesh), node.GetPropertyBlock(subMesh), callbackFlags, node.nodeValue) != 0)
        {
            // The waiting nodes belong to the old state, so they must be drawn before the context,
            // the device values and the pass change below.
            m_Batch.FlushPending(kBatchFlushPassChange);
            // The flags, not the node, drive these two settings, so what is applied agrees with
            // what m_DrawFlags records for the next comparison.
            SetCrossFadeBit(m_Context, (drawFlags & kDrawFlagCrossFade) != 0);
            SetWorldTransformParamsW(m_Device, (drawFlags & kDrawFlagOddNegativeScale) != 0);
            m_Batch.ApplyShaderPass(m_Context, *material, entry.shader, *pass, passIndex, callbackFlags, false, false, nullptr);
            m_Applied = true;
            m_Material = material;
            m_AppliedPass = pass;
            m_DrawFlags = drawFlags;
            m_PassIndex = passIndex;
        }
        // Reached by joining and newly applied entries alike; the node goes into the batch of
        // whatever pass is now applied.
        m_Batch.Add(entry.nodeIndex, subMesh);
    }

    DepthOrReplacementPassScratch& m_Scratch;
    const DepthPass& m_Pass;
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    RenderNodeQueue& m_Queue;
    const RenderNode* m_Nodes;
    uint32_t m_NodeCount;
    BatchRenderer m_Batch;
    LODFadeSetter m_LODFade;
    // What the previous draw applied.
    bool m_Applied = false;
    const SharedMaterialData* m_Material = nullptr;
    const Pass* m_AppliedPass = nullptr;
    uint32_t m_DrawFlags = 0;
    int32_t m_PassIndex = 0;
};

// Draws each entry completely before the next one. With a sub-shader of two passes, nodes A and B
// give A0, A1, B0, B1. No applied state is remembered here, unlike in the depth drawer: each pass
// goes through ApplyShaderPassAndDraw.
void DrawReplacementEntries(DepthOrReplacementPassScratch& scratch, const ReplacementPass& pass)
{
    GfxDevice& device = *scratch.device;
    ShaderPassContext& context = scratch.passContext;
    RenderNodeQueue& queue = pass.scene->rendererNodes;
    const RenderNode* nodes = queue.GetNodeData();
    const uint32_t nodeCount = static_cast<uint32_t>(queue.GetNodeCount());
    BatchRenderer batch(nullptr, queue, pass.dynamicBatching != 0, true, false, &device);
    LODFadeSetter lodFade(batch);
    device.SetViewMatrix(pass.worldToCamera);
    size_t first = 0, end = 0;
    PassEntryRange(scratch, pass.entries, first, end);
    for (size_t e = first; e < end; ++e)
    {
        const ReplacementPassEntry& entry = pass.entries[e];
        const RuntimeShader* form = entry.shader ? entry.shader->GetParsedForm() : nullptr;
        // GetSubShader is called with the stored index further down, so the index is checked
        // against the parsed form first. An entry that fails is skipped and the rest still draw.
        if (entry.nodeIndex >= nodeCount || !form || entry.subShaderIndex < 0 || entry.subShaderIndex >= form->GetSubShaderCount())
            continue;
        const RenderNode& node = nodes[entry.nodeIndex];
        const SharedMaterialData* material = GetPassSlotMaterial(node, entry.materialSlot);
        if (!material)
            continue;
        lodFade.Set(node.lodFade, node.lodFadeMode);
        // Set for each node, also to off, so that a node without cross-fading does not inherit the
        // bit from the one before it.
        SetCrossFadeBit(context, PassNodeCrossFades(node));
        SetWorldTransformParamsW(device, PassNodeMirrored(node));
        const int32_t subMesh = PassSlotSubMesh(node, entry.materialSlot);
        const SubShader& subShader = form->GetSubShader(entry.subShaderIndex);
        for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
            batch.ApplyShaderPassAndDraw(context, *material, entry.shader, *subShader.GetPass(i), i, entry.nodeIndex, subMesh, nullptr, false);
    }
    ClearPassInstancingKeywords(context);
}

// Runs draw on the scratch's device inside the job's marker; nothing when
// the device hands arguments the job cannot use.
template <class PassType, class Draw>
void RunPassJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* passArg, const ProfilerMarker& marker, Draw draw)
{
    // The cast is unchecked: PassType must be the type RunPass was given together with this job,
    // which the two job functions below settle.
    const PassType* pass = static_cast<const PassType*>(passArg);
    if (!scratchArg || !scratchArg->device || !pass || !pass->scene)
        return;
    DepthOrReplacementPassScratch& scratch = *static_cast<DepthOrReplacementPassScratch*>(scratchArg);
    // Pass application and the nodes' draw callbacks reach the device through GetGfxDevice: on a render thread it must be this one.
    GfxDeviceJobScope onDevice(*scratch.device);
    // Declared after the device scope, so the marker closes while this device is still the current
    // one.
    RenderLoopMarkedScope marked(*scratch.device, marker);
    draw(scratch, *pass);
}
} // namespace

void DepthPassJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* pass)
{
    // The drawer lives inside the lambda, so it and its batch renderer are gone before the marker
    // and the device scope end.
    RunPassJob<DepthPass>(scratch, pass, gDepthPassJobMarker, [](DepthOrReplacementPassScratch& jobScratch, const DepthPass& depthPass) {
        DepthPassDrawer drawer(jobScratch, depthPass);
        drawer.Run();
    });
}

void ReplacementPassJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* pass)
{
    RunPassJob<ReplacementPass>(scratch, pass, gReplacementPassJobMarker, &DrawReplacementEntries);
}
