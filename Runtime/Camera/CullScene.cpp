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

// One renderer list's gathering: its blocks and what they recorded.
struct GatherListContext
{
    BlockRange blocks[kMaxBlockRanges];
    int32_t blockCount;
    GatherBlockList blockLists[kMaxBlockRanges];
};

struct GatherRecord
{
    CullResults* results;
    int32_t listCount;
    uint8_t typeWanted[kGatherRendererTypes];
    GatherListContext lists[kFixedRendererListCount];
};

bool WantsMainThread(const SceneNode& node, const uint8_t typeWanted[kGatherRendererTypes])
{
    if ((node.flags & kSceneNodeWillRenderObjectBit) != 0)
        return true;
    const uint32_t type = node.renderer ? node.renderer->GetRendererData().GetKind() : 0;
    return type < static_cast<uint32_t>(kGatherRendererTypes) && typeWanted[type] != 0;
}

// After scene culling: the blocks of every list and which types are wanted.
void PrepareGathering(void* userData)
{
    GatherRecord& record = *static_cast<GatherRecord*>(userData);
    for (int32_t type = 0; type < kGatherRendererTypes; ++type)
        record.typeWanted[type] = GlobalCallbacks::Get().prepareRenderNodes[type].GetCount() != 0 ? 1 : 0;
    const CullingOutput& output = record.results->sceneCullingOutput;
    for (int32_t list = 0; list < record.listCount; ++list)
    {
        GatherListContext& context = record.lists[list];
        const uint32_t visible = output.visible[list].size;
        context.blockCount = visible == 0 ? 0 : SplitIntoBlockRangesForWorkers(context.blocks, visible, kMinimumRenderersPerGatherBlock);
        for (int32_t block = 0; block < context.blockCount; ++block)
            context.blockLists[block].positions.reserve(context.blocks[block].rangeSize);
    }
}

// Iteration k is block k % 16 of list k / 16; blocks a list does not have do nothing.
void GatherBlock(void* userData, uint32_t iteration)
{
    GatherRecord& record = *static_cast<GatherRecord*>(userData);
    const int32_t list = static_cast<int32_t>(iteration / kMaxBlockRanges);
    const int32_t block = static_cast<int32_t>(iteration % kMaxBlockRanges);
    GatherListContext& context = record.lists[list];
    if (block >= context.blockCount)
        return;
    const IndexList& visible = record.results->sceneCullingOutput.visible[list];
    const SceneNode* const nodes = record.results->rendererLists[list].nodes;
    const BlockRange& range = context.blocks[block];
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        if (WantsMainThread(nodes[visible.indices[i]], record.typeWanted))
            context.blockLists[block].positions.push_back(static_cast<int32_t>(i));
}

// In renderer-list, block and visible order.
void CombineGathering(void* userData)
{
    GatherRecord* const record = static_cast<GatherRecord*>(userData);
    CullResults& results = *record->results;
    for (int32_t list = 0; list < record->listCount; ++list)
    {
        const IndexList& visible = results.sceneCullingOutput.visible[list];
        const SceneNode* const nodes = results.rendererLists[list].nodes;
        GatherListContext& context = record->lists[list];
        for (int32_t block = 0; block < context.blockCount; ++block)
        {
            for (int32_t position : context.blockLists[block].positions)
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
    const LightCullingTargets targets{&results.visibleLights, &results.shadowCullingEntries, &results.lightIndexRemap,
                                      &results.localLightFullShadowFlags};
    StartLightCulling(request, targets, results.lightCullingFence, results.lightCullingCompletionFence);
}
} // namespace

void GatherVisibleRendererLists(CullResults& results)
{
    void* const memory = AllocateMemory(sizeof(GatherRecord), alignof(GatherRecord), kMemTempJobAlloc, 0, kCullSceneSource, __LINE__);
    if (!memory)
        return;
    GatherRecord* const record = new (memory) GatherRecord();
    record->results = &results;
    record->listCount = results.sceneCullingOutput.listCount < kFixedRendererListCount ? results.sceneCullingOutput.listCount
                                                                                        : kFixedRendererListCount;
    JobFence prepared;
    ScheduleJobDepends(prepared, &PrepareGathering, record, results.sceneCullingFence);
    ScheduleJobForEachDepends(results.postCullingFence, &GatherBlock, record, static_cast<uint32_t>(record->listCount) * kMaxBlockRanges,
                              &CombineGathering, prepared);
}

void CullScene(CullResults& results, const JobFence& dependsOn)
{
    SceneCullingParameters& parameters = results.sceneCullParameters;
    CullSceneBatchRendererGroups(results);
    CullSceneNodeLists(results.sceneCullingFence, dependsOn, parameters, results.sceneCullingOutput);
    GatherVisibleRendererLists(results);

    if (parameters.cullLights)
        StartSceneLightCulling(results, dependsOn);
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
    GlobalCallbacks::Get().afterRendererCulling.Invoke(results.sceneCullingOutput, results.rendererLists);
    SendOnWillRenderObject(results.onWillRenderObjectRenderers.data(), static_cast<uint32_t>(results.onWillRenderObjectRenderers.size()));
    GetRendererUpdateManager().UpdateRendererBoundingVolumes(GetRendererScene());
}
