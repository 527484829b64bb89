// One device job of the forward loop: draws a range of the sorted pass
// entries through its own batch renderer on the scratch's device, runs the
// callback nodes between render queues, and sets per draw the built-in
// values, the lights of each light mode and the light's scissor. Everything
// shared (the loop, its blocks, the node queue) is only read here.
#include <algorithm>
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/PerDrawSetters.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
ProfilerMarker gForwardRenderLoopJobMarker(0, "RenderForward.RenderLoopJob", 8);

// Built-in keyword bits (the global keyword table's order).
constexpr int32_t kForwardKeywordInstancing = 25;
constexpr int32_t kForwardKeywordProceduralInstancing = 26;

// Two entries match only if all six values agree. The test decides whether the reflection setter
// can be skipped, so a value that shaders read but this test leaves out would go stale between
// objects.
bool SameReflectionEntry(const ReflectionProbeBlendEntry& a, const ReflectionProbeBlendEntry& b)
{
    return a.center == b.center && a.extents == b.extents && a.textureID == b.textureID && a.hdrDecode == b.hdrDecode && a.position == b.position &&
           a.boxProjection == b.boxProjection;
}

bool SameReflection(const ReflectionProbeBlendInfo& a, const ReflectionProbeBlendInfo& b)
{
    return a.blendFactor == b.blendFactor && SameReflectionEntry(a.entries[0], b.entries[0]) && SameReflectionEntry(a.entries[1], b.entries[1]);
}

// The state the previous draw applied.
struct ForwardAppliedState
{
    // Material, shader and pass are compared by address, and DrawEntry looks at them only while
    // valid is true.
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    const Pass* pass = nullptr;
    // Offset of the block the state was applied with, not of the last object drawn. Blocks are
    // compared by content, so objects at different offsets with equal lights share state, and
    // since each is measured against the same block, small tolerated differences do not add up
    // along a batch.
    uint32_t blockOffset = 0;
    // The node's static and dynamic lightmap indices: their keywords and
    // textures are set with the state, so another lightmap applies it again.
    uint32_t lightmaps = 0;
    // Receivers and others of one light block differ in their shadow state.
    bool receivesShadows = false;
    // False at the start, after a callback node has run and after additional-light draws; the next
    // entry then applies its state in full.
    bool valid = false;
};

// Packs both indices into one word for a single comparison: static index 3 and dynamic index 1
// give 0x00010003. The word is only compared, never unpacked.
uint32_t ForwardNodeLightmaps(const RenderNode& node)
{
    return uint32_t(node.rendererData.lightmapIndex) | (uint32_t(node.rendererData.dynamicLightmapIndex) << 16);
}

// Walks one job's entries in order and remembers what the previous entry applied, so that runs of
// similar objects become batches. The callback cursor and the current queue only move forward,
// which makes an instance good for one Run.
class ForwardJobDrawer
{
public:
    ForwardJobDrawer(ForwardShaderRenderLoopScratch& scratch, const ForwardShaderRenderLoop& loop)
        : m_Scratch(scratch), m_Loop(loop), m_Device(*scratch.device), m_Context(scratch.passContext), m_Queue(*scratch.context->nodes),
          m_Nodes(m_Queue.GetNodeData()), m_NodeCount(static_cast<uint32_t>(m_Queue.GetNodeCount())),
          m_EndCallback(GetEndForwardCallbackNode(m_Queue)), m_Callback(scratch.callbackNodeIndex), m_CurrentQueue(scratch.currentQueue),
          m_Batch(nullptr, m_Queue, (loop.flags & kForwardLoopDynamicBatching) != 0, (loop.flags & kForwardLoopInstancing) != 0, false, &m_Device),
          m_LightmapST(m_Batch), m_MainLightColor(m_Batch), m_SH(m_Batch, m_Context), m_LODFade(m_Batch), m_Reflection(m_Batch),
          m_ProbeVolume(m_Batch), m_Defaults{loop.spotCookie, loop.attenuationTexture}
    {
        // SetReflectionProbes compares against this record, so the first call to the setter comes
        // with the first object whose probes differ from the default-constructed one.
        m_LastReflection = ReflectionProbeBlendInfo();
    }

    // The scissor is read before anything is drawn because local additional lights replace it; it
    // goes back both after each such light and at the end of the job.
    void Run()
    {
        const bool scissor = m_Device.IsScissorEnabled();
        const RectInt savedScissor = m_Device.GetScissorRect();
        // Moves the cursor past callbacks of queues below the starting one. With a start at 2000
        // and callbacks at 1000, 2000 and 2450, the cursor stops at the one at 2000.
        SkipCallbacksBelow(m_CurrentQueue);
        // A range reaching past the entry list is cut to it. An empty range draws nothing, yet the
        // clean-up below still runs.
        const uint32_t end = std::min<uint32_t>(m_Scratch.endEntry, static_cast<uint32_t>(m_Loop.passEntries.size()));
        for (uint32_t e = m_Scratch.firstEntry; e < end; ++e)
            DrawEntry(m_Loop.passEntries[e], scissor, savedScissor);
        // The batch ends before the keywords are cleared, since its pending nodes were gathered
        // under them.
        m_Batch.End();
        ClearInstancingKeywords();
        ClearShadowKeywordsIfSet();
        RestoreScissor(scissor, savedScissor);
        // Callbacks behind the last drawn entry belong to the last job alone; if each job ran
        // them, they would be called several times. The end queue is exclusive: with 2501, a
        // callback at 2500 runs and one at 2501 does not.
        if (m_Scratch.isLastJob)
            RunCallbacksWhile([this](int32_t queue) { return queue < m_Scratch.endQueue; });
    }

private:
    const RenderNode& CallbackNode(uint32_t index) const { return m_Nodes[index]; }

    // Nodes of another kind are stepped over as well, so the cursor ends on a callback node at or
    // above the queue, or at the end.
    void SkipCallbacksBelow(int32_t queue)
    {
        while (m_Callback < m_EndCallback &&
               (CallbackNode(m_Callback).nodeKind != kRenderNodeKindCallback || GetForwardCallbackNodeQueue(CallbackNode(m_Callback)) < queue))
            ++m_Callback;
    }

    // Runs callbacks until accept refuses a queue, leaving the cursor on the refused node for the
    // next call. This depends on the callback nodes lying in queue order: one with a lower queue
    // behind a refused node would have to wait.
    template <class Accept>
    void RunCallbacksWhile(Accept accept)
    {
        for (; m_Callback < m_EndCallback; ++m_Callback)
        {
            const RenderNode& node = CallbackNode(m_Callback);
            if (node.nodeKind != kRenderNodeKindCallback)
                continue;
            if (!accept(GetForwardCallbackNodeQueue(node)))
                break;
            // A callback can change device state behind the drawer's back. It starts without the
            // instancing keywords, and the invalid state makes the next entry apply everything
            // again.
            ClearInstancingKeywords();
            m_State.valid = false;
            if (node.drawCallback)
                node.drawCallback(m_Nodes, m_Callback, 0, -1);
        }
    }

    void ClearInstancingKeywords()
    {
        m_Context.keywords.Disable(kForwardKeywordInstancing);
        m_Context.keywords.Disable(kForwardKeywordProceduralInstancing);
    }

    // The flag stands for the keywords' real state in this context. Code that turns them on
    // without setting it would leave them on for later draws.
    void ClearShadowKeywordsIfSet()
    {
        if (!m_ShadowKeywordsOn)
            return;
        ClearShadowKeywords(m_Context);
        m_ShadowKeywordsOn = false;
    }

    // The draw receives shadows: the loop collected some and the node
    // receives them inside the camera's shadow-receiving volume.
    bool ReceivesShadows(const RenderNode& node) const
    {
        // The two flag tests come first so that the volume test runs only for nodes that could
        // receive shadows. The result is part of the applied state, so it has to depend on the
        // node alone and not on the pass or light.
        return (m_Loop.flags & kForwardLoopShadowsCollected) != 0 && (node.rendererData.flags & kRendererReceiveShadowsBit) != 0 &&
               InShadowReceiverVolume(m_Scratch.context->shadowCullingData, node.worldAABB);
    }

    // The same index names a light in the active lights and in the visible lights. A negative or
    // too large index, such as that of a block without a main light, gives null, which
    // SetLightShadows treats as no shadows.
    const VisibleLight* VisibleAt(int32_t index) const
    {
        const dynamic_array<VisibleLight>& visible = m_Scratch.context->scene->visibleLights.lights;
        return index >= 0 && static_cast<size_t>(index) < visible.size() ? &visible[size_t(index)] : nullptr;
    }

    // The light's shadow state for the draw, or the shadow keywords off; true when set.
    bool SetLightShadows(bool receives, const VisibleLight* visible)
    {
        // The record is looked up only when the draw receives shadows and the light casts them;
        // any missing link leads to the branch that turns the keywords off, so the previous
        // light's shadows do not carry over.
        const ForwardShadowRecord* record =
            receives && visible && visible->light && visible->light->shadows.type != 0 ? FindForwardShadowRecord(m_Loop, visible) : nullptr;
        if (!record || record->shadowMap.textureID == 0)
        {
            ClearShadowKeywordsIfSet();
            return false;
        }
        SetupShadowReceiver(m_Loop, *visible, *record, visible->light->type == kLightDirectional, m_Context, m_Batch.GetBuiltins(),
                            m_ShadowKeywordsOn);
        // SetupShadowReceiver can itself end with the keywords cleared, so the result is the flag
        // it wrote and not simply true.
        return m_ShadowKeywordsOn;
    }

    void RestoreScissor(bool enabled, const RectInt& rect)
    {
        // When no scissor was on before the job, it must be switched off and not just given the
        // old rectangle, or a light's scissor would stay in force.
        if (enabled)
            m_Device.SetScissorRect(rect);
        else
            m_Device.DisableScissor();
    }

    // Without a light (no main light) only the shadowmask keyword goes off.
    void SetShadowmaskChannel(const LightSettings* light)
    {
        if (light)
            SetupOcclusionMaskSelector(m_Scratch.useShadowmaskDistanceFade != 0, *light, m_Context, m_Batch.GetBuiltins());
        else
            m_Context.keywords.Disable(kKeywordShadowsShadowmask);
    }

    void SetLightmapKeywords(const RenderNode& node)
    {
        const NodeLightmapIndices indices{node.rendererData.lightmapIndex, node.rendererData.dynamicLightmapIndex};
        SetupLightmapKeywordsAndTextures(m_Loop.lightmapSettingsData, indices, m_Context, m_Batch.GetBuiltins(), false);
    }

    const LightSettings* ActiveLight(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_Loop.activeLights.size() ? m_Loop.activeLights[index].light : nullptr;
    }

    // Each light of the block on top of the base pass, drawn at once in its screen rectangle.
    void DrawAdditionalLights(const RenderObjectData& object, const RenderNode& node, const SharedMaterialData& material, Pass& pass, int32_t passIndex,
                              bool scissor, const RectInt& savedScissor)
    {
        // Receiving depends on the node, not on the light, so one test serves the whole loop.
        const bool receives = ReceivesShadows(node);
        const dynamic_array<VisibleLight>& visible = m_Scratch.context->scene->visibleLights.lights;
        const RectInt target(0, 0, m_Scratch.targetWidth, m_Scratch.targetHeight);
        // The count is cut to the indices actually present. Strengths are read at the same
        // position, so the block must hold one for each light.
        const int32_t count = std::min<int32_t>(m_Block.pixelLightCount, static_cast<int32_t>(m_Block.lights.size()));
        for (int32_t k = 0; k < count; ++k)
        {
            const int32_t index = m_Block.lights[size_t(k)];
            const LightSettings* light = ActiveLight(index);
            if (!light)
                continue;
            float strength = m_Block.occlusion[size_t(k)];
            // Only the last per-pixel light fades, which softens its arrival in the list or its
            // departure. Strengths 1, 1 and 0.8 with a fade of 0.5 are drawn as 1, 1 and 0.4.
            if (k == count - 1)
                strength *= m_Block.pixelFade;
            SetupAdditionalLight(*light, m_Batch.GetBuiltins(), m_Context.keywords, &m_Context.properties, m_Defaults, strength);
            SetShadowmaskChannel(light);
            const bool local = light->type != kLightDirectional;
            // A directional light reaches the whole target and gets no rectangle. The index cannot
            // be negative here, because ActiveLight returned a light for it.
            if (local && static_cast<size_t>(index) < visible.size())
                SetLightScissorRect(visible[index].screenRects, 0, target, false, m_Device);
            SetLightShadows(receives, VisibleAt(index));
            // Every light needs its own constants, keywords and scissor, so the object is drawn
            // immediately instead of being added to the batch. DrawEntry has already flushed what
            // was pending.
            m_Batch.ApplyShaderPassAndDraw(m_Context, material, object.shader, pass, passIndex, object.nodeIndex, object.subMeshIndex, nullptr, false);
            // Restored per light and not once after the loop: a directional light following a
            // local one would otherwise be cut to the local light's rectangle.
            if (local)
                RestoreScissor(scissor, savedScissor);
        }
    }

    // Sets the lights a state change needs, from the block DrawEntry has just read into m_Block.
    // Additional-light passes do not come here; light modes without a branch get only the lightmap
    // keywords and textures.
    void ApplyLightMode(int32_t lightMode, const RenderNode& node)
    {
        GfxBuiltinParams& builtins = m_Batch.GetBuiltins();
        const ForwardLight* active = m_Loop.activeLights.data();
        if (lightMode == kPassTypeVertex || lightMode == kPassTypeVertexLM)
        {
            m_Device.SetWorldMatrix(Matrix4x4f::identity);
            SetupEightVertexLights(m_Block, active, m_Device.GetViewMatrix(), builtins, m_Context.keywords);
        }
        else if (lightMode == kPassTypeForwardBase)
        {
            SetupVertexAndMainLights(m_Block, active, builtins, m_Context.keywords, &m_Context.properties, m_Defaults);
            SetLightShadows(ReceivesShadows(node), VisibleAt(m_Block.mainLight));
            SetShadowmaskChannel(ActiveLight(m_Block.mainLight));
        }
        else if (lightMode == kPassTypeAlways)
        {
            // An empty block replaces the vertex lights of an earlier entry, so this pass is not
            // lit by another object's lights.
            const ForwardLightsBlock none;
            SetupEightVertexLights(none, active, m_Device.GetViewMatrix(), builtins, m_Context.keywords);
        }
        SetLightmapKeywords(node);
    }

    void SetReflectionProbes(const RenderNode& node, uint32_t nodeIndex)
    {
        const SharedRendererScene& scene = *m_Scratch.context->scene;
        ReflectionProbeBlendInfo info;
        GetRenderNodeReflectionData(node.worldAABB, node.rendererData.flags, nodeIndex, scene.perObjectReflectionProbes, scene.visibleReflectionProbes,
                                    scene.reflectionProbeData, m_Loop.defaultReflection, info);
        // Neighbouring objects often share their probes; comparing the result of the lookup, not
        // the nodes, lets them skip the setter.
        if (SameReflection(info, m_LastReflection))
            return;
        m_LastReflection = info;
        m_Reflection.Set(info);
    }

    // The node's light-probe proxy volume when the scene has volumes, set only when the volume or the GI mode changes.
    void SetProbeVolume(const RenderNode& node)
    {
        const dynamic_array<LightProbeProxyVolumeRenderData>& volumes = m_Scratch.context->scene->lightProbeProxyVolumes;
        if (volumes.empty())
            return;
        const int32_t index = node.lightProbeProxyVolumeIndex;
        // Without a volume the GI mode picks between two equal default textures.
        const int32_t giMode = index == -1 ? 0 : m_Block.lightProbeMode;
        // The remembered pair starts at (-1, 0), and a node without a volume always maps to that
        // pair. Such nodes therefore set nothing until one with a volume has been drawn, and the
        // first one after it sets the defaults again.
        if (index == m_ProbeVolumeIndex && giMode == m_ProbeVolumeGIMode)
            return;
        m_ProbeVolumeIndex = index;
        m_ProbeVolumeGIMode = giMode;
        LightProbeProxyVolumeRecord record;
        GetLightProbeProxyVolumeRecord(volumes.data(), volumes.size(), index, record);
        m_ProbeVolume.Set(record, giMode, index != -1);
    }

    // Works in a fixed order: callbacks due before the object's queue, the choice between joining
    // the batch and applying new state, the per-draw values, then the draw or the addition to the
    // batch. An entry with an index out of range or without a pass is dropped before it touches
    // any state.
    void DrawEntry(const ForwardPassEntry& entry, bool scissor, const RectInt& savedScissor)
    {
        if (entry.objectIndex >= m_Loop.objects.size() || !entry.pass)
            return;
        const RenderObjectData& object = m_Loop.objects[entry.objectIndex];
        if (object.nodeIndex >= m_NodeCount)
            return;
        const RenderNode& node = m_Nodes[object.nodeIndex];
        // The batch ends first, so objects of the lower queue are drawn before the callbacks.
        // Callbacks of the object's own queue run before it too: going from 2000 to 2450 runs
        // those waiting up to and including 2450.
        if (object.renderQueue > m_CurrentQueue)
        {
            m_Batch.End();
            const int32_t queue = object.renderQueue;
            RunCallbacksWhile([queue](int32_t callbackQueue) { return callbackQueue <= queue; });
            m_CurrentQueue = queue;
        }
        // The slot is the material index without its lowest bit, so indices 4 and 5 both name slot
        // 2. A slot past the node's materials leaves the material null and the entry undrawn.
        const int32_t slot = object.materialIndex >> 1;
        const SharedMaterialData* material = node.materials && slot < node.materialCount ? node.materials[slot].data : nullptr;
        if (!material)
            return;
        // The entry keeps its pass const, while the drawing functions below take a non-const
        // reference.
        Pass& pass = *const_cast<Pass*>(entry.pass);
        // Light mode and pass index share the flags word: 0x0502 is light mode 5, pass 2.
        const int32_t lightMode = static_cast<int32_t>((entry.flags & kForwardPassLightModeMask) >> kForwardPassLightModeShift);
        const int32_t passIndex = static_cast<int32_t>(entry.flags & kForwardPassIndexMask);
        const bool mirrored = (node.transformType & kTransformOddNegativeScale) != 0;
        const bool crossFade = node.lodFadeMode == 2 || node.lodFadeMode == 3;
        const ShaderPropertySheet* sheet = node.GetPropertyBlock(object.subMeshIndex);
        const uint32_t blockOffset = entry.objectIndex < m_Loop.lightBlockOffsets.size() ? m_Loop.lightBlockOffsets[entry.objectIndex] : 0;
        // Must come before the comparison's consumers below, as they read m_Block. An offset
        // without a whole block empties it, so the object does not inherit the previous object's
        // lights.
        ReadForwardLightsBlock(m_Loop.lightBlocks, blockOffset, m_Block);

        // An additional-light pass sets state per light, and the entry after one finds the last
        // light's keywords and constants in place. Neither can rely on the remembered state.
        bool apply = lightMode == kPassTypeForwardAdd || m_AfterAdditional;
        if (!apply)
        {
            // Ordered so that a cheap mismatch ends the test early; the block comparison, which
            // goes through every light, comes last.
            const bool same = m_State.valid && m_State.material == material && m_State.shader == object.shader && m_State.pass == entry.pass &&
                              m_State.lightmaps == ForwardNodeLightmaps(node) && m_State.receivesShadows == ReceivesShadows(node) &&
                              ForwardLightsBlocksEqual(m_Loop.lightBlocks, m_State.blockOffset, blockOffset);
            // Read the result with care: 0 lets the node join the pending batch, and any other
            // value makes the entry apply its state again.
            apply = !same || m_Batch.CanJoinBatch(GetBatchGeometry(node, object.subMeshIndex), sheet, GetBatchCallbackFlags(node), node.nodeValue) != 0;
        }
        m_AfterAdditional = lightMode == kPassTypeForwardAdd;
        if (apply)
        {
            // Pending nodes were gathered under the old state, so they have to go out before any
            // keyword or constant changes.
            m_Batch.FlushPending(kBatchFlushPassChange);
            m_State = ForwardAppliedState{material, object.shader, entry.pass, blockOffset, ForwardNodeLightmaps(node), ReceivesShadows(node), true};
            SetCrossFadeBit(m_Context, crossFade);
            SetWorldTransformParamsW(m_Device, mirrored);
        }

        // From here to the reflection probes, values are updated for every entry, including those
        // that join the batch; only pass and light state depends on apply.
        m_LightmapST.Set(node);
        if (lightMode == kPassTypeVertexLM)
            SetLightmapMatrix(m_Batch, node);
        m_LODFade.Set(node.lodFade, node.lodFadeMode);
        if (lightMode == kPassTypeForwardBase)
        {
            m_SH.SetSH(m_Block.sh, m_Block.lightProbeMode != 0);
            m_MainLightColor.Set(m_Block, m_Loop.activeLights.data());
            m_ZeroSH = false;
        }
        else if (!m_ZeroSH)
        {
            // Passes other than the base pass get zero ambient harmonics. The flag sends the zeros
            // once for a run of such passes, and the next base pass clears it by setting real
            // values.
            SphericalHarmonicsL2 zero;
            zero.SetZero();
            Vector4f constants[SphericalHarmonicsL2::kShaderVectorCount];
            zero.GetShaderConstants(constants);
            m_SH.SetSH(constants, false);
            m_ZeroSH = true;
        }
        SetProbeVolume(node);
        SetReflectionProbes(node, object.nodeIndex);

        if (lightMode == kPassTypeForwardAdd)
        {
            DrawAdditionalLights(object, node, *material, pass, passIndex, scissor, savedScissor);
            // The last light left its own state behind, so what was recorded above no longer
            // describes the device.
            m_State.valid = false;
            return;
        }
        if (apply)
        {
            // Lights, shadows and lightmaps have to be set before the pass is applied, because
            // applying it takes the keywords and properties from the context.
            ApplyLightMode(lightMode, node);
            // Instanced batches carry the main light's baked occlusion when the probes store it.
            const LightSettings* main = lightMode == kPassTypeForwardBase ? ActiveLight(m_Block.mainLight) : nullptr;
            // A negative mask channel means the light has no baked occlusion channel, so the batch
            // carries none.
            const bool mainLightOcclusion = main && m_Loop.lighting.occlusion && main->bakingOutput.occlusionMaskChannel >= 0;
            m_Batch.ApplyShaderPass(m_Context, *material, object.shader, pass, passIndex, GetBatchCallbackFlags(node), (entry.flags & kForwardPassObjectHasSeveral) != 0,
                                    mainLightOcclusion, nullptr);
            // Whether the batch is instanced is known only once the pass has been applied, hence
            // the second step for the main light's colour.
            if (lightMode == kPassTypeForwardBase && m_Batch.IsInstancing())
                m_MainLightColor.SetInstanced(m_Block, m_Loop.activeLights.data());
        }
        // This only queues the node. It is drawn at a later flush or at End, so whatever changes
        // state in between must flush first.
        m_Batch.Add(object.nodeIndex, object.subMeshIndex);
    }

    ForwardShaderRenderLoopScratch& m_Scratch;
    const ForwardShaderRenderLoop& m_Loop;
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    RenderNodeQueue& m_Queue;
    const RenderNode* m_Nodes;
    uint32_t m_NodeCount;
    uint32_t m_EndCallback;
    uint32_t m_Callback;
    int32_t m_CurrentQueue;
    // Members are constructed in declaration order: the batch needs the device and queue
    // references above it, and the setters below it are built on the batch. Moving it would hand
    // them an object not yet constructed.
    BatchRenderer m_Batch;
    LightmapScaleOffsetSetter m_LightmapST;
    MainLightColorSetter m_MainLightColor;
    SHSetter m_SH;
    LODFadeSetter m_LODFade;
    ReflectionProbeSetter m_Reflection;
    ProbeVolumeSetter m_ProbeVolume;
    DefaultLightTextures m_Defaults;
    ReflectionProbeBlendInfo m_LastReflection;
    // One buffer refilled for each entry, so its contents hold only until the next DrawEntry.
    ForwardLightsBlock m_Block;
    ForwardAppliedState m_State;
    // The volume and GI mode the probe-volume values were last set for (the setter starts from the default record).
    int32_t m_ProbeVolumeIndex = -1;
    int32_t m_ProbeVolumeGIMode = 0;
    bool m_AfterAdditional = false;
    bool m_ZeroSH = false;
    bool m_ShadowKeywordsOn = false;
};
} // namespace

// Entry point the device calls with its two base-class arguments; the casts are unchecked, so it
// must be scheduled with exactly these types. With a missing device, context, node queue or scene
// it returns without drawing.
void ForwardShaderRenderLoopJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* loopArg)
{
    ForwardShaderRenderLoopScratch* scratch = static_cast<ForwardShaderRenderLoopScratch*>(scratchArg);
    // Taken as const because jobs share the loop; anything a job changes lives in its scratch or
    // in the drawer.
    const ForwardShaderRenderLoop* loop = static_cast<const ForwardShaderRenderLoop*>(loopArg);
    if (!scratch || !loop || !scratch->device || !scratch->context || !scratch->context->nodes || !scratch->context->scene)
        return;
    // Pass application and the nodes' draw callbacks reach the device through GetGfxDevice: on a render thread it must be this one.
    GfxDeviceJobScope onDevice(*scratch->device);
    RenderLoopMarkedScope marked(*scratch->device, gForwardRenderLoopJobMarker);
    // Declared last and so destroyed first, while the device scope and the profiler marker are
    // still open.
    ForwardJobDrawer drawer(*scratch, *loop);
    drawer.Run();
}
