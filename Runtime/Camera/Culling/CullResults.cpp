/*
 * Owns the buffers and fences behind one camera's culling, from empty results to the snapshot a
 * render reads. Init empties everything, SetRendererLists sizes one visible list per renderer
 * list, and the culling jobs fill them. CreateSharedRendererScene then copies what rendering needs
 * into a reference-counted scene that can outlive the results. Cleanup waits for the jobs, frees
 * the buffers and nulls the pointers, so it can run repeatedly. It also frees the array of visible
 * lists, so SetRendererLists needs an Init after it.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
constexpr const char* kCullResultsFile = "Runtime/Camera/Culling/CullResults";
}

// Overwrites the pointer without freeing it, so a list that owns a buffer goes through Free first.
// A count of 0 gives a null buffer. The size starts at 0 because the capacity only counts
// candidates, not survivors.
void IndexList::Allocate(uint32_t count)
{
    indices = count > 0 ? static_cast<int32_t*>(
                              AllocateMemory(sizeof(int32_t) * count, 16, kMemTempJobAlloc, 0, kCullResultsFile, __LINE__))
                        : nullptr;
    size = 0;
    capacity = count;
}

// Size and capacity keep their old values, so the list has to be allocated again or replaced
// before it is read.
void IndexList::Free()
{
    if (indices)
        FreeMemory(indices, kMemTempJobAlloc);
    indices = nullptr;
}

void CullingOutput::Release()
{
    if (visible)
    {
        for (int32_t i = 0; i < listCount; ++i)
            visible[i].Free();
        FreeMemory(visible, kMemTempJobAlloc);
    }
    visible = nullptr;
    listCount = 0;
    if (batchRendererGroupOutput)
    {
        // Batch renderer group jobs may still be using this output, so they are waited for before
        // it is released.
        SyncBatchRendererGroupJobs(*batchRendererGroupOutput);
        ReleaseBatchRendererGroupOutput(batchRendererGroupOutput);
    }
    batchRendererGroupOutput = nullptr;
}

void AllocateIndexLists(const RendererCullingList* descriptors, int32_t count, CullingOutput& output)
{
    output.visible = nullptr;
    output.listCount = count;
    if (count <= 0)
        return;
    const size_t bytes = sizeof(IndexList) * static_cast<size_t>(count);
    output.visible = static_cast<IndexList*>(AllocateMemory(bytes, alignof(IndexList), kMemTempJobAlloc, 0, kCullResultsFile, __LINE__));
    for (int32_t i = 0; i < count; ++i)
    {
        new (&output.visible[i]) IndexList();
        output.visible[i].Allocate(descriptors[i].count);
    }
}

void SceneCullingParameters::SetCullingPlanes(const LODParameters& lod, uint32_t mask, uint64_t sceneCullingMask, const Plane* planes,
                                              int32_t planeCount)
{
    lodParameters = lod;
    // Clamped to what the fixed array holds: -1 becomes 0, and planes past kMaxCullingPlanes are
    // dropped, which can only let more objects through.
    cullingPlaneCount = planeCount < 0 ? 0 : (planeCount > kMaxCullingPlanes ? kMaxCullingPlanes : planeCount);
    for (int32_t i = 0; i < cullingPlaneCount; ++i)
        cullingPlanes[i] = planes[i];
    cullingMask = mask;
    sceneMask = sceneCullingMask;
    // Per-layer culling is switched off here, so a caller that wants it sets the mode after this
    // call.
    layerCullMode = kLayerCullNone;
}

CullResults::CullResults()
{
    Init();
}

CullResults::~CullResults()
{
    Cleanup();
}

void CullResults::Init()
{
    // Comes first because the assignments below overwrite the output's pointers without freeing
    // them. In the constructor the members still have their defaults, so there is nothing to free.
    Cleanup();
    renderingPath = -1;
    usesReplacementShader = false;
    replacementShader = nullptr;
    replacementTag = 0;
    cullFlags = 0;
    sceneCullParameters = SceneCullingParameters();
    sceneCullingOutput = CullingOutput();
    lodData = LODDataArray();
    for (RendererCullingList& list : rendererLists)
        list = RendererCullingList();
    // These pointers lead into this very object, so the results must stay alive and in place while
    // the parameters are in use.
    sceneCullParameters.rendererLists = rendererLists;
    sceneCullParameters.rendererListCount = kFixedRendererListCount;
    sceneCullParameters.lodDataPointer = &lodData;
    // The batch renderer groups' lists join in the scene culling pass.
    AllocateIndexLists(rendererLists, kFixedRendererListCount, sceneCullingOutput);
}

void CullResults::SetRendererLists(const RendererCullingList* lists, int32_t count)
{
    for (int32_t i = 0; i < kFixedRendererListCount; ++i)
    {
        // Lists past count become empty: with a count of 4, lists 4 and 5 take a default entry
        // instead of keeping an earlier pass's.
        rendererLists[i] = i < count ? lists[i] : RendererCullingList();
        sceneCullingOutput.visible[i].Free();
        sceneCullingOutput.visible[i] = IndexList();
    }
    // Must run before AllocateRendererLists, which leaves list 0 alone if it finds a buffer there.
    // The loop above dropped all buffers, so one found there can only come from this call.
    PrepareOcclusionCulling(sceneCullParameters.occlusionData);
    AllocateRendererLists(rendererLists, kFixedRendererListCount);
}

void CullResults::PrepareOcclusionCulling(const void* occlusionData)
{
    visibleLights.directionalCount = 0;
    for (uint64_t& count : visibleLights.onscreenCount)
        count = 0;
    for (uint64_t& count : visibleLights.offscreenCount)
        count = 0;
    if (!occlusionData)
    {
        sceneCullingOutput.occlusionVisibility = nullptr;
        return;
    }
    // The static list holds exactly the renderers the occlusion data knows;
    // the query writes its survivors there.
    IndexList& staticList = sceneCullingOutput.visible[kStaticRendererList];
    staticList.Free();
    staticList.Allocate(rendererLists[kStaticRendererList].count);
}

void CullResults::AllocateRendererLists(const RendererCullingList* descriptors, int32_t count)
{
    const int32_t listCount = count < sceneCullingOutput.listCount ? count : sceneCullingOutput.listCount;
    for (int32_t i = 0; i < listCount; ++i)
    {
        IndexList& list = sceneCullingOutput.visible[i];
        // Freeing here would lose the room made for the occlusion query, or its results. With a
        // static count of 0 the buffer is null and list 0 is simply allocated again, still empty.
        if (i == kStaticRendererList && (sceneCullingOutput.occlusionVisibility || list.indices))
            continue;
        list.Free();
        list.Allocate(descriptors[i].count);
    }
}

void CullResults::SyncFences()
{
    SyncFence(sceneCullingFence);
    SyncFence(postCullingFence);
    SyncFence(preCullingFence);
    SyncFence(occlusionShadowCasterFence);
    SyncFence(lightCullingCompletionFence);
    SyncFence(lightCullingFence);
    SyncFence(reflectionProbeCullingFence);
    SyncFence(reflectionProbeCompletionFence);
    // Comes last because light culling fills this array; walking it before the light fences finish
    // could miss entries or read it while it changes.
    for (ShadowCullingEntry& entry : shadowCullingEntries)
        SyncFence(entry.cullingFence);
}

// Returns null if the allocation fails. The returned pointer carries no extra reference: the
// results hold the only one made here, so a caller that keeps the scene past Cleanup needs its
// own.
SharedRendererScene* CullResults::CreateSharedRendererScene()
{
    if (sharedScene)
        return sharedScene;
    SharedRendererScene* const scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, kCullResultsFile, __LINE__);
    if (!scene)
        return nullptr;
    sharedScene = scene;
    // The extensions' nodes follow the visible renderers.
    dynamic_array<RenderNodeExtraSource*> extensions(kMemTempAlloc);
    for (CullingExtension* extension : cullingExtensions)
        extensions.push_back(extension);
    PrepareRenderNodeQueue(sceneCullingOutput, sceneCullParameters, extensions.data(), static_cast<uint32_t>(extensions.size()), kPrepareAppendProjectorReceivers,
                           scene->rendererNodes);
    SyncFence(lightCullingCompletionFence);
    scene->visibleLights.CopyFrom(visibleLights);
    // Needs the nodes and lights filled in first, as it works on the scene's copies rather than
    // the results' lists. Its output and fence live in the scene too.
    if (sceneCullParameters.computePerObjectData)
        StartPerObjectLightCulling(sceneCullParameters.renderingPath, scene->rendererNodes, scene->visibleLights, scene->perObjectLights,
                                   scene->perObjectLightFence);
    SyncFence(reflectionProbeCompletionFence);
    scene->visibleReflectionProbes = visibleReflectionProbes;
    if (sceneCullParameters.computePerObjectData)
        StartPerObjectReflectionProbeCulling(scene->visibleReflectionProbes, scene->rendererNodes, scene->perObjectReflectionProbes,
                                             scene->perObjectReflectionProbeFence);
    if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        CopyProxyVolumeRecords(scene->lightProbeProxyVolumes, *volumes);
    {
        const ReflectionProbeData& probes = GetReflectionProbes().GetProbeData();
        // Held across all three copies so that bounds, records and published state belong
        // together.
        Mutex::AutoLock lock(probes.mutex);
        scene->reflectionProbeData.bounds = probes.bounds;
        scene->reflectionProbeData.records = probes.records;
        scene->reflectionProbeData.published = probes.published;
    }
    // No render settings exist to copy; the lightmap settings' snapshot is
    // shared, not copied.
    scene->lightmapSettingsData = GetCurrentLightmapSettingsData();
    if (scene->lightmapSettingsData)
        scene->lightmapSettingsData->Retain();
    // Jobs read the GI switches in the block the scene holds; no
    // sorting-group manager exists to copy from.
    scene->realtimeGIEnabled = scene->lightmapSettingsData && IsRealtimeGIEnabled(scene->lightmapSettingsData->m_GISettings);
    return scene;
}

// Other holders keep the scene alive. With the pointer null, the next CreateSharedRendererScene
// builds a fresh one.
void CullResults::ReleaseSharedRendererScene()
{
    if (sharedScene)
        sharedScene->Release();
    sharedScene = nullptr;
}

void CullResults::Cleanup()
{
    // Jobs still writing into the results finish before anything goes.
    SyncFences();
    ReleaseSharedRendererScene();
    valid = false;
    for (ShadowCullingEntry& entry : shadowCullingEntries)
        entry.casterOutput.Release();
    sceneCullingOutput.Release();
    for (CullingExtension* extension : cullingExtensions)
        extension->Cleanup();
    cullingExtensions.clear_dealloc();
    if (shadowRecord)
    {
        shadowRecord->~ShadowCullData();
        FreeMemory(shadowRecord, kMemTempJobAlloc);
    }
    shadowRecord = nullptr;
    // The rest in reverse order of declaration.
    reflectionProbeIndexRemap.clear_dealloc();
    lightIndexRemap.clear_dealloc();
    occlusionCasterBounds.clear_dealloc();
    occlusionCasterIndices.clear_dealloc();
    visibleReflectionProbes.clear_dealloc();
    shadowCullingEntries.clear_dealloc();
    localLightFullShadowFlags.clear_dealloc();
    visibleLights.ReleaseLights();
    visibleLights = VisibleLights();
    for (VisibleRendererList& list : visibleRenderersByType)
        list.renderers.clear_dealloc();
    onWillRenderObjectRenderers.clear_dealloc();
}

// The fence is local because the wait follows at once, so the callbacks see finished visible
// lists. Unlike CullScene, this starts no light or probe culling, gathers no renderers and sends
// no "OnWillRenderObject".
void RunSceneCulling(CullResults& results, const JobFence& dependsOn)
{
    JobFence fence;
    CullSceneNodeLists(fence, dependsOn, results.sceneCullParameters, results.sceneCullingOutput);
    SyncFence(fence);
    GlobalCallbacks::Get().afterRendererCulling.Invoke(results.sceneCullingOutput, results.rendererLists);
}
