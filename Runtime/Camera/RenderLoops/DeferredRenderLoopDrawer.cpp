// The deferred paths' object drawing: per object its built-in values, per
// pass of the light mode its stencil reference and draw state, flushing the
// pending batch only when the state or the geometry cannot join it.
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopDrawer.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Built-in keyword bits (the global keyword table's order).
constexpr int32_t kDeferredKeywordInstancing = 25;
constexpr int32_t kDeferredKeywordProceduralInstancing = 26;
constexpr uint32_t kFlushStateChanged = 1;

// Reflections are added per pixel afterwards: every object samples black.
ReflectionProbeBlendInfo BlackDeferredReflection()
{
    ReflectionProbeBlendInfo info;
    const DecodeValues decode = GetTextureHDRDecodeValues(0, GetActiveColorSpace() == 1);
    for (ReflectionProbeBlendEntry& entry : info.entries)
    {
        entry.textureID = static_cast<int32_t>(GetBuiltinBlackCubeTextureID());
        entry.hdrDecode = Vector4f(decode[0], decode[1], decode[2], decode[3]);
    }
    return info;
}

bool SameDeferredReflection(const ReflectionProbeBlendInfo& a, const ReflectionProbeBlendInfo& b)
{
    // Compared byte by byte, so equal values with different bits, such as 0.0 and -0.0, count as a
    // change; that costs a redundant Set but never skips a needed one.
    return std::memcmp(&a, &b, sizeof(ReflectionProbeBlendInfo)) == 0;
}
} // namespace

// The setup is copied, but what it points to must outlive the drawer. Its context and the
// context's nodes are dereferenced here and its lighting in Draw, so none of them may be null. The
// batch is built before the setters because each of them is given it; the order of the members in
// the class ensures that.
DeferredObjectDrawer::DeferredObjectDrawer(GfxDevice& device, ShaderPassContext& passContext, const DeferredDrawSetup& setup)
    : m_Setup(setup), m_Device(device), m_Context(passContext), m_Queue(*setup.context->nodes), m_Nodes(m_Queue.GetNodeData()),
      m_NodeCount(static_cast<uint32_t>(m_Queue.GetNodeCount())), m_Batch(nullptr, m_Queue, setup.dynamicBatching, true, false, &m_Device),
      m_LightmapST(m_Batch), m_SH(m_Batch, m_Context), m_LODFade(m_Batch), m_Reflection(m_Batch), m_ProbeVolume(m_Batch), m_Occlusion(m_Batch)
{
    if (m_Setup.reflections == kDeferredReflectionBlack)
        m_LastReflection = BlackDeferredReflection();
    else if (m_Setup.defaultReflection)
        m_LastReflection = *m_Setup.defaultReflection;
    // Set even when nothing was chosen above, so that the batch's values and m_LastReflection
    // agree from the start; SetReflectionProbes relies on that when it skips a Set. In black mode
    // this is the only Set, since Draw does not call SetReflectionProbes then.
    m_Reflection.Set(m_LastReflection);
}

void DeferredObjectDrawer::End()
{
    // The pending batch goes out first, while the keywords and culling it was set up with still
    // hold.
    m_Batch.End();
    m_Context.keywords.Disable(kDeferredKeywordInstancing);
    m_Context.keywords.Disable(kDeferredKeywordProceduralInstancing);
    m_Device.SetUserBackfaceMode(false);
}

void DeferredObjectDrawer::SetReflectionProbes(const RenderNode& node, uint32_t nodeIndex)
{
    const SharedRendererScene& scene = *m_Setup.context->scene;
    ReflectionProbeBlendInfo info;
    const ReflectionProbeBlendInfo fallback;
    GetRenderNodeReflectionData(node.worldAABB, node.rendererData.flags, nodeIndex, scene.perObjectReflectionProbes, scene.visibleReflectionProbes,
                                scene.reflectionProbeData, m_Setup.defaultReflection ? *m_Setup.defaultReflection : fallback, info);
    if (SameDeferredReflection(info, m_LastReflection))
        return;
    m_LastReflection = info;
    m_Reflection.Set(info);
}

void DeferredObjectDrawer::SetProbeVolume(const RenderNode& node, int32_t probeMode)
{
    const dynamic_array<LightProbeProxyVolumeRenderData>& volumes = m_Setup.context->scene->lightProbeProxyVolumes;
    const int32_t index = node.lightProbeProxyVolumeIndex;
    // The remembered pair starts at -1 and 0, so an object with no volume and mode 0 needs no Set.
    // For indices -1, 3, 3 in mode 0 only the first 3 sets anything. With no volumes in the scene
    // the setter keeps its defaults, whatever the mode.
    if (volumes.empty() || (index == m_ProbeVolumeIndex && probeMode == m_ProbeVolumeMode))
        return;
    m_ProbeVolumeIndex = index;
    m_ProbeVolumeMode = probeMode;
    LightProbeProxyVolumeRecord record;
    GetLightProbeProxyVolumeRecord(volumes.data(), volumes.size(), index, record);
    m_ProbeVolume.Set(record, probeMode, index != -1);
}

int32_t DeferredObjectDrawer::Draw(const RenderObjectData& object, int32_t subShaderIndex)
{
    const RuntimeShader* form = object.shader ? object.shader->GetParsedForm() : nullptr;
    if (subShaderIndex < 0 || object.nodeIndex >= m_NodeCount || !form || subShaderIndex >= form->GetSubShaderCount())
        return 0;
    const RenderNode& node = m_Nodes[object.nodeIndex];
    // The slot is the index without its lowest bit: 4 and 5 both give slot 2.
    const int32_t slot = object.materialIndex >> 1;
    const SharedMaterialData* material = node.materials && slot < node.materialCount ? node.materials[slot].data : nullptr;
    if (!material)
        return 0;
    const LightingSnapshot& lighting = *m_Setup.lighting;
    const ShaderPropertySheet* sheet = node.GetPropertyBlock(object.subMeshIndex);
    const int32_t probeMode = GetRenderNodeProbeMode(node, lighting, m_Setup.context->scene->realtimeGIEnabled);
    m_LightmapST.Set(node);
    m_LODFade.Set(node.lodFade, node.lodFadeMode);
    SetSHForNode(m_SH, lighting, node, probeMode, probeMode, sheet);
    SetProbeVolume(node, probeMode);
    m_Occlusion.Set(ComputeProbesOcclusion(node, probeMode, lighting.occlusion != nullptr, sheet, lighting));
    if (m_Setup.reflections == kDeferredReflectionPerObject)
        SetReflectionProbes(node, object.nodeIndex);

    // An odd number of negative scale axes flips the triangle winding, so the culling has to be
    // inverted; the flag goes into the draw word and so takes part in the state comparison.
    const bool mirrored = (node.transformType & kTransformOddNegativeScale) != 0;
    const bool crossFade = node.lodFadeMode == 2 || node.lodFadeMode == 3;
    uint32_t reference = 0;
    if (m_Setup.stencil)
    {
        // Masking with 31 keeps the lookup within 32 entries. A negative bit means the layer has
        // none and adds 0; bit 6, for instance, adds 1 << 6 = 64.
        const int32_t layerBit = m_Setup.layerStencilBits ? m_Setup.layerStencilBits->bits[node.layer & 31] : -1;
        reference = MakeDeferredStencilReference(probeMode, node.rendererData.lightmapIndex, layerBit < 0 ? 0u : 1u << layerBit);
    }
    // Both indices in one word for the state comparison: the lightmap index in the low 16 bits,
    // the dynamic one above it. Indices 2 and 1 give 0x10002.
    const uint32_t lightmaps = uint32_t(node.rendererData.lightmapIndex) | (uint32_t(node.rendererData.dynamicLightmapIndex) << 16);
    const uint32_t callbackFlags = GetBatchCallbackFlags(node);
    const SubShader& subShader = form->GetSubShader(subShaderIndex);
    int32_t drawn = 0;
    for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
    {
        Pass* pass = subShader.GetPass(p);
        if (!pass || !IsDeferredPassApplicable(*material, pass->state.passType, m_Setup.passType, m_Setup.lightModeName))
            continue;
        const DeferredDrawState state{material, object.shader, pass, MakeDeferredDrawWord(subShaderIndex, mirrored, crossFade), lightmaps, reference};
        uint32_t reason = m_HasState ? CompareDeferredDrawState(m_State, state) : kFlushStateChanged;
        // Only a reason from the state comparison is flattened to 1; one from CanJoinBatch below
        // is passed on as it is.
        if (reason != 0 && m_Setup.plainFlushReason)
            reason = kFlushStateChanged;
        // Asked only when the state matches, since a state change flushes anyway. A nonzero answer
        // ends the batch too, and the same state is then applied again for the next one.
        if (reason == 0)
            reason = uint32_t(m_Batch.CanJoinBatch(GetBatchGeometry(node, object.subMeshIndex), sheet, callbackFlags, node.nodeValue));
        if (reason != 0)
            ApplyState(state, node, *pass, p, callbackFlags, crossFade, mirrored, reason);
        // Added after ApplyState, so the object joins the batch begun under its own state, not the
        // one just flushed.
        m_Batch.Add(object.nodeIndex, object.subMeshIndex);
        ++drawn;
    }
    return drawn;
}

void DeferredObjectDrawer::ApplyState(const DeferredDrawState& state, const RenderNode& node, Pass& pass, int32_t passIndex, uint32_t callbackFlags,
                                      bool crossFade, bool mirrored, uint32_t reason)
{
    // Must come first: the pending objects were collected under the previous state, and the steps
    // below change the context and the device they would be drawn with.
    m_Batch.FlushPending(reason);
    m_State = state;
    m_HasState = true;
    SetCrossFadeBit(m_Context, crossFade);
    SetWorldTransformParamsW(m_Device, mirrored);
    const NodeLightmapIndices lightmaps{node.rendererData.lightmapIndex, node.rendererData.dynamicLightmapIndex};
    // The keywords have to be in the context before ApplyShaderPass is handed it below.
    if (m_Setup.lightmapKeywords)
        SetupLightmapKeywordsAndTextures(m_Setup.lightmapSettings, lightmaps, m_Context, m_Batch.GetBuiltins(), false);
    if (m_Setup.shadowMaskTexture)
        SetupShadowMaskTexture(true, m_Setup.lightmapSettings, lightmaps, m_Context, m_Batch.GetBuiltins(), false);
    m_Batch.ApplyShaderPass(m_Context, *state.material, const_cast<Shader*>(state.shader), pass, passIndex, callbackFlags, false, false, nullptr);
    // Set after the pass is applied, because the pass brings its own stencil state, which this
    // replaces.
    if (m_Setup.stencil)
        m_Device.SetStencilState(m_Setup.stencil, int32_t(state.stencilReference));
}
