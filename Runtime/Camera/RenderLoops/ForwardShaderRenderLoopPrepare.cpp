// The forward loop's main-thread preparation: the loop record, each object's
// lights as a packed block, the pass entries, and their sort as a job.
#include <algorithm>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoops/ForwardPassEntrySort.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"

namespace
{
// Without a pixel-light count in the quality level, the default level's.
constexpr int32_t kForwardDefaultPixelLightCount = 4;
constexpr int32_t kForwardVertexLitPath = 0;
// The camera has no opaque sort mode of its own yet: the default.
constexpr int32_t kForwardOpaqueSortMode = 0;

// What the light block writer reads per object; the shadow receivers it
// meets are gathered into the loop's records.
struct ForwardLightWriterState
{
    // Borrowed pointer; the writer reads the loop's objects, lights and lighting, and adds shadow
    // receivers to it.
    ForwardShaderRenderLoop* loop;
    const SharedRendererScene* scene;
    const RenderNode* nodes;
    uint32_t nodeCount;
    ForwardRenderSettings renderSettings;
    int32_t pixelLightCount;
    // Scratch list, cleared for each object so that its storage can be reused.
    std::vector<ForwardLightEntry> sorted;
    // Refilled for each object by SetupForwardLights, then read by the packing and by
    // GatherShadowReceiver.
    ForwardLightsBlock block;
    bool collectShadows;
    bool localLightShadows;
    float shadowDistance;
};

// Turns a light index into its entry, or null when the index is negative, out of range or names an
// entry without a light. Callers can therefore pass a block's main light index even when it has
// none.
const VisibleLight* BlockVisibleLight(const SharedRendererScene& scene, int32_t index)
{
    const dynamic_array<VisibleLight>& lights = scene.visibleLights.lights;
    if (index < 0 || static_cast<size_t>(index) >= lights.size() || !lights[size_t(index)].light)
        return nullptr;
    return &lights[size_t(index)];
}

// Answers false when the object has no shader, no parsed form or a subshader index out of range,
// so the object then adds no local shadow receivers.
bool ForwardAddPassUsesShadows(const RenderObjectData& object)
{
    const RuntimeShader* form = object.shader ? object.shader->GetParsedForm() : nullptr;
    return form && object.subShaderIndex >= 0 && object.subShaderIndex < form->GetSubShaderCount() &&
           form->GetSubShader(object.subShaderIndex).forwardAddUsesShadows;
}

// The object's shadowed lights grow their receivers by its bounds: its main
// light the main receivers (or, once another main light was met, its own
// record), its shadowed per-pixel local lights their records.
void GatherShadowReceiver(ForwardLightWriterState& state, const RenderObjectData& object, const RenderNode& node)
{
    ForwardShaderRenderLoop& loop = *state.loop;
    const RenderLoopContext& context = *loop.context;
    // Objects that don't receive shadows, or whose bounds lie outside the receiver volume, must
    // not enlarge the receiver bounds.
    if (!state.collectShadows || (node.rendererData.flags & kRendererReceiveShadowsBit) == 0 ||
        !InShadowReceiverVolume(context.shadowCullingData, node.worldAABB))
        return;
    const Matrix4x4f& worldToCamera = context.shadowCullingData.worldToCamera;
    const VisibleLight* main = BlockVisibleLight(*state.scene, state.block.mainLight);
    if (main && main->light->shadows.type != 0)
    {
        // The first shadowed main light met claims the loop's main receiver bounds. If three
        // objects have main lights A, A and B, the first two grow those bounds and the third adds
        // a record for B to shadowedLights.
        if (loop.mainLightMet && loop.mainLightMet != main)
            AddShadowReceiver(node.worldAABB, *main, worldToCamera, loop.shadowedLights, state.shadowDistance);
        else
        {
            GrowShadowReceiverBounds(loop.mainReceiverBounds, node.worldAABB);
            loop.mainLightMet = main;
        }
    }
    // Local lights are gathered only if the object's subshader uses shadows in its additive pass.
    if (!state.localLightShadows || !ForwardAddPassUsesShadows(object))
        return;
    // Only the first pixelLightCount entries are looked at, and the minimum keeps the loop inside
    // the list. A count of 2 with five lights looks at the first two.
    const int32_t count = std::min<int32_t>(state.block.pixelLightCount, static_cast<int32_t>(state.block.lights.size()));
    for (int32_t k = 0; k < count; ++k)
    {
        const VisibleLight* light = BlockVisibleLight(*state.scene, state.block.lights[size_t(k)]);
        // The loop's main light is skipped because its receivers are already held in
        // mainReceiverBounds. Area lights and lights that need no shadow culling get no record
        // either.
        if (light && light != loop.mainLightMet && light->light->shadows.type != 0 && light->needsShadowCulling && !light->light->IsAreaLight())
            AddShadowReceiver(node.worldAABB, *light, worldToCamera, loop.shadowedLights, state.shadowDistance);
    }
}

// Each light's strength from the occlusion the probes store for it, raised by the fade.
void ApplyForwardProbeOcclusion(const LightingSnapshot& lighting, const LightProbeSample& sample, const ForwardLight* active, float fade,
                                ForwardLightsBlock& block)
{
    // Adds the fade to the stored occlusion and clamps the sum: 0.3 stays 0.3 with a fade of 0 and
    // becomes 1 with a fade of 1. An entry without a light asks for probe light -1.
    const auto strength = [&](int32_t index) {
        const int32_t probeLight = active[index].light ? active[index].light->bakingOutput.probeOcclusionLightIndex : -1;
        return std::clamp(GetProbeOcclusionForLight(lighting, sample, probeLight) + fade, 0.0f, 1.0f);
    };
    // A negative index means there is no main light, and it must not reach the array lookup in the
    // lambda.
    if (block.mainLight >= 0)
        block.mainLightOcclusion = strength(block.mainLight);
    // Writes by index, so block.occlusion must already be at least as long as block.lights.
    for (size_t i = 0; i < block.lights.size(); ++i)
        block.occlusion[i] = strength(block.lights[i]);
}

// The callback that DoForwardShaderRenderLoop hands to the pass entry build. It collects the
// node's lights, lets SetupForwardLights choose among them, applies probe occlusion, appends the
// packed block and grows the shadow receivers. It returns the object's per-pixel light count.
int32_t WriteForwardObjectLights(void* userData, uint32_t objectIndex, uint8_t lightFlags, dynamic_array<uint8_t>& blocks)
{
    ForwardLightWriterState& state = *static_cast<ForwardLightWriterState*>(userData);
    const RenderObjectData& object = state.loop->objects[objectIndex];
    const RenderNode& node = state.nodes[object.nodeIndex];
    // The probe mode travels in the upper bits of the same byte as the caller's light flags and is
    // taken out again below.
    const uint8_t flags = lightFlags | static_cast<uint8_t>(GetRenderNodeProbeMode(node, state.loop->lighting, state.scene->realtimeGIEnabled)
                                                            << kForwardLightProbeModeShift);
    // The node's lights, most important first; none when the lists were not made.
    state.sorted.clear();
    const PerObjectLightLists& lists = state.scene->perObjectLights;
    // A node's lights lie between its own offset and the next node's, so the entry after it must
    // exist too. With offsets 0, 3, 5, node 1 owns lights 3 and 4, and a node 2 would get none.
    if (size_t(object.nodeIndex) + 1 < lists.objectLightOffsets.size())
    {
        // Only the bits under the mask form the offset, so both ends are masked before they are
        // compared.
        const uint32_t begin = lists.objectLightOffsets[object.nodeIndex] & kObjectLightOffsetMask;
        const uint32_t end = lists.objectLightOffsets[object.nodeIndex + 1] & kObjectLightOffsetMask;
        const uint32_t lightCount = static_cast<uint32_t>(state.loop->activeLights.size());
        for (uint32_t k = begin; k < end && k < lists.objectLights.size(); ++k)
        {
            const ObjectLight& light = lists.objectLights[k];
            // These indices refer to activeLights, which has the same order as the visible lights.
            // Dropping those out of range here keeps later lookups by index inside the array.
            if (light.index >= 0 && static_cast<uint32_t>(light.index) < lightCount)
                state.sorted.push_back(ForwardLightEntry{light.index, light.sortKey});
        }
    }
    ForwardLightSettings settings;
    settings.flags = flags;
    settings.pixelLightLimit = state.pixelLightCount;
    settings.ambient = &state.renderSettings.ambientProbe;
    // A main light is announced only when there is at least one active light for it to refer to.
    settings.hasMainLight = state.scene->visibleLights.hasMainLight && !state.loop->activeLights.empty();
    // Keeps the layer within 0 to 31; a value of 33 would become 1.
    settings.layer = node.layer & 31;
    settings.center = node.worldAABB.m_Center;
    settings.extents = node.worldAABB.m_Extent;
    settings.rendererSheet = node.GetPropertyBlock(object.subMeshIndex);
    // Realtime shadows fade only with a distance shadow mask, which this build's lightmap settings never ask for.
    settings.occlusionOffset = node.lightProbeProxyVolumeIndex != -1 ? 1.0f : 0.0f;
    const int32_t probeMode = (flags >> kForwardLightProbeModeShift) & 7;
    // Only modes 2 to 4 take their lighting from a probe sample; for the others settings.probeSH
    // is not set here.
    const bool interpolated = probeMode >= 2 && probeMode <= 4;
    const LightingSnapshot& lighting = state.loop->lighting;
    // Both are declared outside the branch because settings.probeSH points at probeSH and must
    // stay valid through SetupForwardLights.
    LightProbeSample sample;
    SphericalHarmonicsL2 probeSH;
    if (interpolated)
    {
        sample = GetNodeLightProbeSample(lighting, node);
        GetSHForSample(lighting, sample, probeMode, probeSH);
        settings.probeSH = &probeSH;
    }
    SetupForwardLights(state.sorted.data(), static_cast<int32_t>(state.sorted.size()), state.loop->activeLights.data(), settings, state.block);
    // Has to come after SetupForwardLights, which picks the lights, and before the append, which
    // copies the strengths into the packed bytes.
    if (interpolated && lighting.occlusion)
        ApplyForwardProbeOcclusion(lighting, sample, state.loop->activeLights.data(), settings.occlusionOffset, state.block);
    AppendForwardLightsBlock(state.block, blocks);
    // Reads the main light and per-pixel lights just chosen for this object, so it must run before
    // the next object overwrites the block.
    GatherShadowReceiver(state, object, node);
    return state.block.pixelLightCount;
}

// The sort job's argument lives in the loop, which outlives the job.
void SortForwardLoopEntries(void* userData)
{
    // Sorts the loop's entries in place. Until this job's fence is done, other code must not rely
    // on their order.
    ForwardShaderRenderLoop& loop = *static_cast<ForwardShaderRenderLoop*>(userData);
    SortForwardPassEntries(loop.passEntries.data(), loop.passEntries.size(), loop.sortData, loop.sortOpaque);
}

// Makes one entry per visible light in the same order, so an index into either array names the
// same light.
void FillForwardActiveLights(const VisibleLights& visible, dynamic_array<ForwardLight>& out)
{
    out.clear();
    out.reserve(visible.lights.size());
    for (const VisibleLight& light : visible.lights)
    {
        ForwardLight entry;
        entry.light = light.light;
        // An entry without a light is marked as excluded, not left out, because leaving it out
        // would shift the index of each light after it.
        entry.excluded = light.light == nullptr;
        entry.fade = light.fade;
        out.push_back(entry);
    }
}

// Has to run before the pass entries are built, since WriteForwardObjectLights takes probe modes
// and samples from loop.lighting.
void CaptureForwardLighting(ForwardShaderRenderLoop& loop, const ForwardRenderSettings& renderSettings)
{
    LightingSnapshotSource source;
    source.ambientProbe = renderSettings.ambientProbe;
    FillLightingSnapshotProbes(source, GetLightProbes());
    CaptureLightingSnapshot(loop.lighting, source);
}
} // namespace

// Gathers the node's probe usage, lightmap indices and LOD mask, plus what the snapshot holds, and
// leaves the decision to ComputeLightProbeMode. The snapshot must therefore be captured first.
int32_t GetRenderNodeProbeMode(const RenderNode& node, const LightingSnapshot& lighting, bool realtimeGI)
{
    LightProbeModeInput input;
    input.usage = static_cast<int32_t>(node.rendererData.GetLightProbeUsage());
    input.staticLightmapIndex = node.rendererData.lightmapIndex;
    input.realtimeLightmapIndex = node.rendererData.dynamicLightmapIndex;
    input.lodMask = node.lodMask;
    input.probesAvailable = (lighting.flags & LightingSnapshot::kHasProbes) != 0;
    input.probeDataAvailable = (lighting.flags & LightingSnapshot::kHasProbeSets) != 0;
    input.realtimeGI = realtimeGI;
    return ComputeLightProbeMode(input);
}

// Runs in a fixed order: capture the settings and lighting, wait for the light lists, build
// entries and light blocks, schedule the sort, create the shadow jobs, then render. Each step
// reads what earlier ones put in the loop record.
void DoForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& list, CullResults& results, bool opaque,
                               bool noDynamicBatching, bool clearCamera, uint32_t cameraSetupFlags)
{
    // Leaves before anything is allocated, so there is nothing to release on this path.
    if (!IsGfxDeviceCreated() || !context.scene || !context.nodes)
        return;
    const QualitySettings* quality = GetQualitySettings();
    const QualityLevel level = quality ? quality->GetCurrent() : GetFallbackQualityLevel();
    const ForwardRenderSettings renderSettings = GetForwardRenderSettings();

    // The loop is shared with jobs and counted by reference. The creator's reference is given up
    // inside Render, so no return may be added between here and that call without releasing it.
    ForwardShaderRenderLoop* loop =
        NewThreadShared<ForwardShaderRenderLoop>(kMemTempJobAlloc, __FILE__, __LINE__, context, context.scene->lightmapSettingsData);
    if (!loop)
        return;
    // Keeps the list's order, so an object index means the same in loop->objects and in the
    // caller's list.
    loop->objects.insert(loop->objects.end(), list.data(), list.size());
    loop->lightBlockOffsets.reserve(list.size());
    // Only a reservation; blocks that need more than 176 bytes per object on average make the
    // array grow.
    loop->lightBlocks.reserve(list.size() * 176);
    loop->shadowProjection = level.shadowProjection;
    CaptureForwardLighting(*loop, renderSettings);
    // Starts cleared and is set again below only if the build reports a grab pass, which later
    // forces the draws into a single job.
    loop->flags &= static_cast<uint8_t>(~kForwardLoopHasGrabPass);
    loop->spotCookie = renderSettings.spotCookie;
    loop->defaultReflection = GetReflectionProbes().GetDefaultReflectionData();

    int32_t pixelLightCount = kForwardDefaultPixelLightCount;
    const bool vertexLit = results.renderingPath == kForwardVertexLitPath;
    if (vertexLit)
        pixelLightCount = 0;
    // The vertex-lit path and transparent lists receive no shadows.
    const bool collectShadows = opaque && !vertexLit && ShouldCollectShadows(context.camera);

    SharedRendererScene& scene = *context.scene;
    // The per-object light lists are filled behind this fence and WriteForwardObjectLights reads
    // them, so the wait must come before the build.
    SyncFence(scene.perObjectLightFence);
    SyncFence(scene.perObjectReflectionProbeFence);
    FillForwardActiveLights(scene.visibleLights, loop->activeLights);

    // The writer is a local that the build uses through userData, while the sort job gets the loop
    // instead. The values follow the struct's field order, with collectShadows given twice: once
    // for all receivers, once for local lights.
    ForwardLightWriterState writer{loop, &scene, context.nodes->GetNodeData(), static_cast<uint32_t>(context.nodes->GetNodeCount()),
                                   renderSettings, pixelLightCount, {}, {}, collectShadows, collectShadows, level.shadowDistance};
    ForwardPassEntryBuildSettings build;
    build.forceVertexLit = vertexLit;
    build.softVegetation = level.softVegetation;
    build.writeLightBlock = &WriteForwardObjectLights;
    build.userData = &writer;
    build.nodeCount = writer.nodeCount;
    // Fills the block offsets, light blocks and pass entries. Through the writer it also settles
    // mainLightMet and the receiver bounds that the shadow jobs need.
    if (BuildForwardPassEntries(loop->objects, list.data(), writer.nodes, build, loop->lightBlockOffsets, loop->lightBlocks, loop->passEntries))
        loop->flags |= kForwardLoopHasGrabPass;

    // The sort keeps raw pointers to the objects and nodes, so neither array may be resized until
    // the sort job has finished.
    loop->sortData.objects = loop->objects.data();
    loop->sortData.nodes = writer.nodes;
    loop->sortData.distanceBucket = UseForwardDistanceBucket(kForwardOpaqueSortMode, GetGraphicsCaps().hasHiddenSurfaceRemovalGPU);
    loop->sortOpaque = opaque;
    JobFence sortFence;
    ScheduleJob(sortFence, &SortForwardLoopEntries, loop);
    // Can only follow the build, since mainLightMet is not known before each object has been
    // visited. The result is null when no shadows are collected.
    const VisibleLight* mainLightForShadows = collectShadows ? CreateShadowJobs(*loop, loop->mainLightMet, results) : nullptr;

    // The sort may still be running, so its fence goes along. Render gives up the creator's
    // reference, and the loop must not be touched after this call.
    ForwardShaderRenderLoopSteps::Render(*loop, sortFence, mainLightForShadows, level.shadowmaskMode == 0, noDynamicBatching, clearCamera, opaque,
                                         cameraSetupFlags);
}
