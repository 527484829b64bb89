// One device job of the deferred shading path: a range of the sorted
// objects drawn into the G-buffer with their "DEFERRED" passes through the
// job's own batch renderer, each draw writing its stencil reference, with
// the per-object built-in values set on the way. The loop and the node
// queue are only read here.
#include <cstring>
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/PerDrawSetters.h"
#include "Runtime/Camera/RenderLoops/RenderLoopMarkedScope.h"
#include "Runtime/Camera/PerDrawLightingState.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Misc/ActiveColorSpace.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
ProfilerMarker gGBufferJobMarker(0, "RenderDeferred.GBufferJob", 8);

// Built-in keyword bits (the global keyword table's order).
constexpr int32_t kKeywordInstancing = 25;
constexpr int32_t kKeywordProceduralInstancing = 26;
const char kDeferredLightModeName[] = "DEFERRED";

// Reflections are added per pixel afterwards: every object samples black.
ReflectionProbeBlendInfo BlackReflection()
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

bool SameReflection(const ReflectionProbeBlendInfo& a, const ReflectionProbeBlendInfo& b)
{
    return std::memcmp(&a, &b, sizeof(ReflectionProbeBlendInfo)) == 0;
}

class GBufferJobDrawer
{
public:
    GBufferJobDrawer(DeferredRenderLoopScratch& scratch, const DeferredRenderLoop& loop)
        : m_Scratch(scratch), m_Loop(loop), m_Device(*scratch.device), m_Context(scratch.passContext), m_Queue(*scratch.context->nodes),
          m_Nodes(m_Queue.GetNodeData()), m_NodeCount(static_cast<uint32_t>(m_Queue.GetNodeCount())),
          m_Batch(nullptr, m_Queue, (loop.flags & kDeferredLoopDynamicBatching) != 0, true, false, &m_Device), m_LightmapST(m_Batch),
          m_SH(m_Batch, m_Context), m_LODFade(m_Batch), m_Reflection(m_Batch), m_ProbeVolume(m_Batch), m_Occlusion(m_Batch)
    {
    }

    void Run()
    {
        const bool reflections = (m_Loop.flags & kDeferredLoopReflections) != 0;
        m_LastReflection = reflections ? BlackReflection() : m_Loop.defaultReflection;
        m_Reflection.Set(m_LastReflection);
        const uint32_t end = std::min<uint32_t>(m_Scratch.end, static_cast<uint32_t>(m_Loop.indices.size()));
        for (uint32_t i = m_Scratch.first; i < end; ++i)
            DrawObject(m_Loop.indices[i], reflections);
        m_Batch.End();
        m_Context.keywords.Disable(kKeywordInstancing);
        m_Context.keywords.Disable(kKeywordProceduralInstancing);
        m_Device.SetUserBackfaceMode(false);
    }

private:
    void SetReflectionProbes(const RenderNode& node, uint32_t nodeIndex)
    {
        const SharedRendererScene& scene = *m_Scratch.context->scene;
        ReflectionProbeBlendInfo info;
        GetRenderNodeReflectionData(node.worldAABB, node.rendererData.flags, nodeIndex, scene.perObjectReflectionProbes, scene.visibleReflectionProbes,
                                    scene.reflectionProbeData, m_Loop.defaultReflection, info);
        if (SameReflection(info, m_LastReflection))
            return;
        m_LastReflection = info;
        m_Reflection.Set(info);
    }

    void SetProbeVolume(const RenderNode& node, int32_t probeMode)
    {
        const dynamic_array<LightProbeProxyVolumeRenderData>& volumes = m_Scratch.context->scene->lightProbeProxyVolumes;
        const int32_t index = node.lightProbeProxyVolumeIndex;
        if (volumes.empty() || (index == m_ProbeVolumeIndex && probeMode == m_ProbeVolumeMode))
            return;
        m_ProbeVolumeIndex = index;
        m_ProbeVolumeMode = probeMode;
        LightProbeProxyVolumeRecord record;
        GetLightProbeProxyVolumeRecord(volumes.data(), volumes.size(), index, record);
        m_ProbeVolume.Set(record, probeMode, index != -1);
    }

    void DrawObject(uint32_t index, bool reflections)
    {
        if (index >= m_Loop.objects.size() || m_Loop.marks.size() <= index || m_Loop.marks[index])
            return;
        const RenderObjectData& object = m_Loop.objects[index];
        const RuntimeShader* form = object.shader ? object.shader->GetParsedForm() : nullptr;
        if (object.subShaderIndex < 0 || object.nodeIndex >= m_NodeCount || !form || object.subShaderIndex >= form->GetSubShaderCount())
            return;
        const RenderNode& node = m_Nodes[object.nodeIndex];
        const int32_t slot = object.materialIndex >> 1;
        const SharedMaterialData* material = node.materials && slot < node.materialCount ? node.materials[slot].data : nullptr;
        if (!material)
            return;
        const ShaderPropertySheet* sheet = node.GetPropertyBlock(object.subMeshIndex);
        const int32_t probeMode = GetDeferredNodeProbeMode(node, m_Loop.lighting, m_Scratch.context->scene->realtimeGIEnabled);
        m_LightmapST.Set(node);
        m_LODFade.Set(node.lodFade, node.lodFadeMode);
        SetSHForNode(m_SH, m_Loop.lighting, node, probeMode, probeMode, sheet);
        SetProbeVolume(node, probeMode);
        m_Occlusion.Set(ComputeProbesOcclusion(node, probeMode, m_Loop.lighting.occlusion != nullptr, sheet, m_Loop.lighting));
        if (!reflections)
            SetReflectionProbes(node, object.nodeIndex);

        const bool mirrored = (node.transformType & kTransformOddNegativeScale) != 0;
        const bool crossFade = node.lodFadeMode == 2 || node.lodFadeMode == 3;
        const int32_t layerBit = m_Loop.layerStencilBits.bits[node.layer & 31];
        const uint32_t reference = MakeDeferredStencilReference(probeMode, node.rendererData.lightmapIndex, layerBit < 0 ? 0u : 1u << layerBit);
        const uint32_t lightmaps = uint32_t(node.rendererData.lightmapIndex) | (uint32_t(node.rendererData.dynamicLightmapIndex) << 16);
        const uint32_t callbackFlags = GetBatchCallbackFlags(node);
        const SubShader& subShader = form->GetSubShader(object.subShaderIndex);
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            Pass* pass = subShader.GetPass(p);
            if (!pass || !IsDeferredPassApplicable(*material, pass->state.passType, kPassTypeDeferred, kDeferredLightModeName))
                continue;
            const DeferredDrawState state{material, object.shader, pass, MakeDeferredDrawWord(object.subShaderIndex, mirrored, crossFade), lightmaps,
                                          reference};
            uint32_t reason = m_HasState ? CompareDeferredDrawState(m_State, state) : 1u;
            if (reason == 0)
                reason = uint32_t(m_Batch.CanJoinBatch(GetBatchGeometry(node, object.subMeshIndex), sheet, callbackFlags, node.nodeValue));
            if (reason != 0)
                ApplyState(state, node, *pass, p, callbackFlags, crossFade, mirrored, reason);
            m_Batch.Add(object.nodeIndex, object.subMeshIndex);
        }
    }

    void ApplyState(const DeferredDrawState& state, const RenderNode& node, Pass& pass, int32_t passIndex, uint32_t callbackFlags, bool crossFade,
                    bool mirrored, uint32_t reason)
    {
        m_Batch.FlushPending(reason);
        m_State = state;
        m_HasState = true;
        SetCrossFadeBit(m_Context, crossFade);
        SetWorldTransformParamsW(m_Device, mirrored);
        const NodeLightmapIndices lightmaps{node.rendererData.lightmapIndex, node.rendererData.dynamicLightmapIndex};
        SetupLightmapKeywordsAndTextures(m_Loop.lightmapSettingsData, lightmaps, m_Context, m_Batch.GetBuiltins(), false);
        if (m_Scratch.shadowMaskMode == kDeferredShadowMaskTarget)
            SetupShadowMaskTexture(true, m_Loop.lightmapSettingsData, lightmaps, m_Context, m_Batch.GetBuiltins(), false);
        m_Batch.ApplyShaderPass(m_Context, *state.material, const_cast<Shader*>(state.shader), pass, passIndex, callbackFlags, false, false, nullptr);
        m_Device.SetStencilState(m_Scratch.gBufferStencil, int32_t(state.stencilReference));
    }

    DeferredRenderLoopScratch& m_Scratch;
    const DeferredRenderLoop& m_Loop;
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    RenderNodeQueue& m_Queue;
    const RenderNode* m_Nodes;
    uint32_t m_NodeCount;
    BatchRenderer m_Batch;
    LightmapScaleOffsetSetter m_LightmapST;
    SHSetter m_SH;
    LODFadeSetter m_LODFade;
    ReflectionProbeSetter m_Reflection;
    ProbeVolumeSetter m_ProbeVolume;
    ProbesOcclusionSetter m_Occlusion;
    ReflectionProbeBlendInfo m_LastReflection;
    DeferredDrawState m_State;
    bool m_HasState = false;
    // The volume and probe mode the probe-volume values were last set for (the setter starts from the default record).
    int32_t m_ProbeVolumeIndex = -1;
    int32_t m_ProbeVolumeMode = 0;
};
} // namespace

void RenderGBufferJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* loopArg)
{
    DeferredRenderLoopScratch* scratch = static_cast<DeferredRenderLoopScratch*>(scratchArg);
    const DeferredRenderLoop* loop = static_cast<const DeferredRenderLoop*>(loopArg);
    if (!scratch || !loop || !scratch->device || !scratch->context || !scratch->context->nodes || !scratch->context->scene)
        return;
    // Pass application and the nodes' draw callbacks reach the device through GetGfxDevice: on a render thread it must be this one.
    GfxDeviceJobScope onDevice(*scratch->device);
    RenderLoopMarkedScope marked(*scratch->device, gGBufferJobMarker);
    GBufferJobDrawer drawer(*scratch, *loop);
    drawer.Run();
}
