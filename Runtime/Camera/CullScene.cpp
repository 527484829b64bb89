#include "Runtime/Camera/CullScene.h"
#include <cstring>
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
const char kCullSceneSource[] = "Runtime/Camera/CullScene";
constexpr int32_t kGatherRendererTypes = GlobalCallbacks::kRendererTypeCount;

struct GatherBlockList
{
    dynamic_array<int32_t> positions{kMemDynamicArray};
};

// The gathering of every renderer list, one job per block: each job splits
// its list itself and writes only its own block's positions, so nothing
// written before the combine depends on another job having run first.
struct GatherRecord
{
    CullResults* results;
    int32_t listCount;
    uint8_t typeWanted[kGatherRendererTypes];
    GatherBlockList blockLists[kFixedRendererListCount][kMaxBlockRanges];
};

bool WantsMainThread(const SceneNode& node, const uint8_t typeWanted[kGatherRendererTypes])
{
    if ((node.flags & kSceneNodeWillRenderObjectBit) != 0)
        return true;
    const uint32_t type = node.renderer ? node.renderer->GetRendererData().GetKind() : 0;
    return type < static_cast<uint32_t>(kGatherRendererTypes) && typeWanted[type] != 0;
}

// Iteration k is block k % 16 of list k / 16; blocks a list does not have do nothing.
void GatherBlock(void* userData, uint32_t iteration)
{
    GatherRecord& record = *static_cast<GatherRecord*>(userData);
    const int32_t list = static_cast<int32_t>(iteration / kMaxBlockRanges);
    const int32_t block = static_cast<int32_t>(iteration % kMaxBlockRanges);
    const IndexList& visible = record.results->sceneCullingOutput.visible[list];
    if (visible.size == 0)
        return;
    BlockRange blocks[kMaxBlockRanges];
    const int32_t blockCount = SplitIntoBlockRangesForWorkers(blocks, visible.size, kMinimumRenderersPerGatherBlock);
    if (block >= blockCount)
        return;
    const SceneNode* const nodes = record.results->rendererLists[list].nodes;
    const BlockRange& range = blocks[block];
    dynamic_array<int32_t>& positions = record.blockLists[list][block].positions;
    positions.reserve(range.rangeSize);
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        if (WantsMainThread(nodes[visible.indices[i]], record.typeWanted))
            positions.push_back(static_cast<int32_t>(i));
}

// In renderer-list, block and visible order; runs after every block's job.
void CombineGathering(void* userData)
{
    GatherRecord* const record = static_cast<GatherRecord*>(userData);
    CullResults& results = *record->results;
    for (int32_t list = 0; list < record->listCount; ++list)
    {
        const IndexList& visible = results.sceneCullingOutput.visible[list];
        const SceneNode* const nodes = results.rendererLists[list].nodes;
        for (const GatherBlockList& block : record->blockLists[list])
        {
            for (int32_t position : block.positions)
            {
                const SceneNode& node = nodes[visible.indices[position]];
                if ((node.flags & kSceneNodeWillRenderObjectBit) != 0)
                    results.onWillRenderObjectRenderers.push_back(node.renderer);
                const uint32_t type = node.renderer ? node.renderer->GetRendererData().GetKind() : 0;
                if (type < static_cast<uint32_t>(kGatherRendererTypes) && record->typeWanted[type])
                    results.visibleRenderersByType[type].renderers.push_back(node.renderer);
            }
        }
    }
    record->~GatherRecord();
    FreeMemory(record, kMemTempJobAlloc);
}

void CullDirectionalCasters(void* userData, size_t, size_t end)
{
    CullDirectionalShadowCasters(static_cast<int32_t>(end), *static_cast<CullResults*>(userData));
}

void CullLocalCasters(void* userData, size_t first, size_t end)
{
    CullLocalLightShadowCasters(static_cast<int32_t>(first), static_cast<int32_t>(end), *static_cast<CullResults*>(userData));
}

// The particle-lights list fired for spot, then point lights, with the
// visible particle system renderers; each list's count is its size.
void GetVisibleParticleLights(void* userData, const LightCullingView& view, VisibleLights out[2])
{
    CullResults& results = *static_cast<CullResults*>(userData);
    CallbackArray<const ParticleLightCullingData&, VisibleLights&, int32_t&, int32_t>& list = GlobalCallbacks::Get().gatherVisibleRendererLights;
    if (list.GetCount() == 0)
        return;
    const dynamic_array<BaseRenderer*>& renderers = results.visibleRenderersByType[kRendererParticleSystem].renderers;
    const ParticleLightCullingData culling{results.lightCullingCamera, view, results.shadowRecord, renderers.data(),
                                           static_cast<int32_t>(renderers.size())};
    const int32_t types[2] = {kLightSpot, kLightPoint};
    for (int32_t k = 0; k < 2; ++k)
    {
        int32_t count = 0;
        list.Invoke(culling, out[k], count, types[k]);
    }
}

void StartSceneLightCulling(CullResults& results, const JobFence& dependsOn)
{
    const SceneCullingParameters& parameters = results.sceneCullParameters;
    LightCullingRequest request;
    request.cullingPlanes = parameters.cullingPlanes;
    request.cullingPlaneCount = parameters.cullingPlaneCount;
    request.sceneCullingMask = parameters.sceneMask;
    request.cullShadowCasters = parameters.cullShadowCasters;
    request.renderingPath = parameters.renderingPath;
    request.camera = results.lightCullingCamera;
    request.shadow = results.shadowRecord;
    request.dependsOn = dependsOn;
    if (parameters.cullShadowCasters && results.shadowRecord)
    {
        // Local lights' casters are culled from a job: it starts from a copy of the renderer-culling fence.
        results.shadowRecord->rendererCullingFence = results.sceneCullingFence;
        request.directionalShadowEntriesAdded = &CullDirectionalCasters;
        request.localShadowEntriesAdded = &CullLocalCasters;
        request.shadowEntriesUserData = &results;
    }
    request.gatherParticleLights = &GetVisibleParticleLights;
    request.particleLightsUserData = &results;
    const LightCullingTargets targets{&results.visibleLights, &results.shadowCullingEntries, &results.lightIndexRemap,
                                      &results.localLightFullShadowFlags};
    StartLightCulling(request, targets, results.lightCullingFence, results.lightCullingCompletionFence);
}
} // namespace

void GatherVisibleRendererLists(CullResults& results)
{
    const int32_t listCount = results.sceneCullingOutput.listCount < kFixedRendererListCount ? results.sceneCullingOutput.listCount
                                                                                             : kFixedRendererListCount;
    // Without a list there is no job, and no combine would free the record.
    if (listCount <= 0)
        return;
    void* const memory = AllocateMemory(sizeof(GatherRecord), alignof(GatherRecord), kMemTempJobAlloc, 0, kCullSceneSource, __LINE__);
    if (!memory)
        return;
    GatherRecord* const record = new (memory) GatherRecord();
    record->results = &results;
    record->listCount = listCount;
    // Which types are wanted is read here, on the thread that registers the callbacks.
    for (int32_t type = 0; type < kGatherRendererTypes; ++type)
        record->typeWanted[type] = GlobalCallbacks::Get().prepareRenderNodes[type].GetCount() != 0 ? 1 : 0;
    ScheduleJobForEachDepends(results.postCullingFence, &GatherBlock, record, static_cast<uint32_t>(listCount) * kMaxBlockRanges,
                              &CombineGathering, results.sceneCullingFence);
}

void CullScene(CullResults& results, const JobFence& dependsOn)
{
    SceneCullingParameters& parameters = results.sceneCullParameters;
    CullSceneBatchRendererGroups(results);
    CullSceneNodeLists(results.sceneCullingFence, dependsOn, parameters, results.sceneCullingOutput);
    GatherVisibleRendererLists(results);

    if (parameters.cullReflectionProbes)
    {
        ReflectionProbeData& probes = GetReflectionProbes().GetProbeData();
        StartReflectionProbeCulling(parameters.cullingPlanes, parameters.cullingPlaneCount, parameters.sceneMask, probes,
                                    results.visibleReflectionProbes, results.reflectionProbeIndexRemap, results.reflectionProbeCullingFence,
                                    results.reflectionProbeCompletionFence);
    }

    SyncFence(results.sceneCullingFence);
    // The gathering reads the renderers' type bits, which "OnBecameVisible"
    // bookkeeping rewrites in the same word: it ends before the callbacks run.
    SyncFence(results.postCullingFence);
    // Light culling offers the particle lights of the visible particle
    // systems, so it starts once they are known.
    if (parameters.cullLights)
        StartSceneLightCulling(results, dependsOn);
    GlobalCallbacks::Get().afterRendererCulling.Invoke(results.sceneCullingOutput, results.rendererLists);
    SendOnWillRenderObject(results.onWillRenderObjectRenderers.data(), static_cast<uint32_t>(results.onWillRenderObjectRenderers.size()));
    GetRendererUpdateManager().UpdateRendererBoundingVolumes(GetRendererScene());
}
