// Shadow caster culling of a culling pass: every shadowed light's renderer
// lists are cut into blocks that jobs test against the light's caster volume,
// each block writing its survivors in place; one combine step per list
// compacts the blocks and merges their bounds.
#include <algorithm>
#include <limits>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Camera/Culling/SceneNodeCulling.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowCullingEntry.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
const char kShadowCastersFile[] = "Runtime/Camera/ShadowCullingCasters";
constexpr uint16_t kShadowMarkerCategory = 0;
constexpr uint16_t kShadowMarkerFlags = 8;
constexpr uint64_t kMinCastersPerBlock = 4096;
// Up to this many lists the fences stay on the stack; beyond it they are allocated for the call.
constexpr int32_t kMaxStackListFences = 124;
// A perspective matrix needs a near distance above zero.
constexpr float kSpotNearPlane = 0.0001f;

ProfilerMarker gCullDirectionalJobMarker(kShadowMarkerCategory, "Shadows.CullShadowCastersDirectional", kShadowMarkerFlags);
ProfilerMarker gCullDirectionalDetailMarker(kShadowMarkerCategory, "Shadows.CullShadowCastersDirectionalDetail", kShadowMarkerFlags);
ProfilerMarker gCullLocalJobMarker(kShadowMarkerCategory, "Shadows.CullShadowCastersLocal", kShadowMarkerFlags);
ProfilerMarker gCullLocalDetailMarker(kShadowMarkerCategory, "Shadows.CullShadowCastersLocalDetail", kShadowMarkerFlags);
ProfilerMarker gCullLocalMarker(kShadowMarkerCategory, "Shadows.CullLocalLightShadowCasters", kShadowMarkerFlags);
// The occlusion-culling path's steps; no occlusion interface is registered in this build, so they never run.
ProfilerMarker gPrepareOcclusionBuffersMarker(kShadowMarkerCategory, "Shadows.PrepareUmbraShadowCullerBuffers", kShadowMarkerFlags);
ProfilerMarker gCreateOcclusionCullerMarker(kShadowMarkerCategory, "Shadows.CreateUmbraShadowCuller", kShadowMarkerFlags);
ProfilerMarker gCullDirectionalMarker(kShadowMarkerCategory, "Shadows.CullDirectionalShadowCasters", kShadowMarkerFlags);
ProfilerMarker gCullDirectionalOcclusionMarker(kShadowMarkerCategory, "Shadows.CullShadowCastersDirectionalUmbra", kShadowMarkerFlags);
ProfilerMarker gCullWithoutOcclusionMarker(kShadowMarkerCategory, "Shadows.CullShadowCastersWithoutUmbra", kShadowMarkerFlags);
ProfilerMarker gCombinedVisibleListMarker(kShadowMarkerCategory, "Shadows.GenerateCombinedDynamicVisibleList", kShadowMarkerFlags);
ProfilerMarker gCombineDirectionalMarker(kShadowMarkerCategory, "Shadows.CombineDirectionalShadowCasterCullignIndexListsAndDestroy",
                                         kShadowMarkerFlags);
ProfilerMarker gCombineLocalMarker(kShadowMarkerCategory, "Shadows.CombineLocalShadowCasterCullignIndexListsAndDestroy", kShadowMarkerFlags);
ProfilerMarker gCombineBoundsMarker(kShadowMarkerCategory, "Shadows.CombineLocalShadowCasterBoundsAndDestroyJob", kShadowMarkerFlags);
ProfilerMarker gCullingCallbacksMarker(kShadowMarkerCategory, "Shadows.CullingCallbacks", kShadowMarkerFlags);

struct CasterBlock
{
    // begin and count give both the candidates the block tests and its slots in the output list;
    // survivors is written by the block's job and read when the blocks are combined.
    uint32_t begin;
    uint32_t count;
    uint32_t survivors;
};

// One renderer list of one light: its blocks, their bounds and survivors.
struct CasterJobData
{
    // The parameters and the output list lie inside the light's ShadowCullingEntry, so the entry
    // must stay in place until its cullingFence has completed. The record itself is freed by the
    // combine step.
    const SceneCullingParameters* casterParameters;
    const ShadowCullData* camera;
    const SharedLightData* light;
    uint32_t casterMask;
    Vector4f lightSphere;
    int32_t listIndex;
    IndexList* list;
    // Null when the bounds are not asked for.
    MinMaxAABB* boundsSlot;
    MinMaxAABB blockBounds[kMaxBlockRanges];
    CasterBlock blocks[kMaxBlockRanges];
    int32_t blockCount;
};

// The per-list bounds of one light and where their union goes.
struct CasterBoundsRecord
{
    // Both this array and the record are freed by CombineShadowCasterBounds.
    MinMaxAABB* lists;
    int32_t listCount;
    MinMaxAABB* destination;
};

// Inverted infinities leave the other box unchanged in a merge: min(inf, 1) is 1 and max(-inf, 2)
// is 2.
MinMaxAABB EmptyBounds()
{
    const float infinity = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
}

template <class T>
T* AllocateCastersRecord(size_t count = 1)
{
    // The memory is raw, so the elements are constructed in place below; whoever ends up owning
    // them frees them under the same label.
    void* memory = AllocateMemory(sizeof(T) * count, alignof(T), kMemTempJobAlloc, 0, kShadowCastersFile, __LINE__);
    T* records = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (&records[i]) T();
    return records;
}

// One list with a candidate is enough; a null list array counts as having none.
bool HasAnyCandidates(const SceneCullingParameters& parameters)
{
    if (!parameters.rendererLists)
        return false;
    for (int32_t i = 0; i < parameters.rendererListCount; ++i)
        if (parameters.rendererLists[i].count > 0)
            return true;
    return false;
}

// The nodes of [begin, end) inside the caster volume, written at the block's start.
void CullCasterRange(const CasterJobData& data, IndexList& out, uint32_t begin, uint32_t end)
{
    // Two parameter sets meet here: the light's own supplies planes, masks and position, the
    // camera pass's supplies the renderer lists and LOD data.
    const SceneCullingParameters& parameters = *data.casterParameters;
    const RendererCullingList& list = data.camera->sceneParameters->rendererLists[data.listIndex];
    const LODDataArray* lodData = data.camera->sceneParameters->lodDataPointer;
    if (parameters.cullingPlaneCount > 0)
    {
        CullNodeRange(out, parameters, lodData, list.nodes, list.bounds, begin, end);
        return;
    }
    // No plane bounds the casters: every node that passes the layer and LOD tests.
    for (uint32_t i = begin; i < end; ++i)
        out.indices[i - begin] = static_cast<int32_t>(i);
    // The size has to be set before the filter, which works in place on the indices just written.
    // In a block that begins at 4096, node 4096 sits in slot 0 of the view.
    out.size = end - begin;
    FilterListByLayerLODAndDistance(parameters, lodData, list.nodes, list.bounds, out);
}

ShadowCasterTestParameters MakeTestParameters(const CasterJobData& data, const float* layerDistances)
{
    ShadowCasterTestParameters test;
    test.camera = data.camera;
    // Kept as a pointer, so the array has to outlive the test parameters.
    test.layerDistances = layerDistances;
    test.casterMask = data.casterMask;
    test.excludeLightmapped = ShouldExcludeLightmappedCasters(*data.light, data.camera->sceneParameters->excludeLightmappedShadowCasters) ? 1 : 0;
    test.lightSphere = data.lightSphere;
    return test;
}

void FinishBlock(CasterJobData& data, CasterBlock& block, int32_t blockIndex, const IndexList& view)
{
    // Call after the last filter: survivors and bounds are both taken from the view as it stands.
    block.survivors = view.size;
    if (data.boundsSlot)
        data.blockBounds[blockIndex] = CalculateListBounds(data.camera->sceneParameters->rendererLists[data.listIndex].bounds, view);
}

void CullShadowCastersDirectionalJob(void* userData, uint32_t blockIndex)
{
    ProfilerAutoSample sample(gCullDirectionalJobMarker);
    CasterJobData& data = *static_cast<CasterJobData*>(userData);
    CasterBlock& block = data.blocks[blockIndex];
    // A window onto the block's own part of the shared list: it starts empty, with the block's
    // count as capacity, so blocks can run at once without writing to each other's slots.
    IndexList view{data.list->indices + block.begin, 0, block.count};
    {
        ProfilerAutoSample withoutOcclusion(gCullWithoutOcclusionMarker);
        CullCasterRange(data, view, block.begin, block.begin + block.count);
    }
    ProfilerAutoSample detail(gCullDirectionalDetailMarker);
    const ShadowCullData& camera = *data.camera;
    float combined[kLayerCount];
    const float* distances = camera.layerCullDistances;
    if (const float* own = static_cast<const float*>(data.light->GetExtraData()))
    {
        // A camera limit of 20 and a light limit of 30 give 20; 0 and 30 give 30.
        CombineLayerShadowDistances(camera.layerCullDistances, own, combined);
        distances = combined;
    }
    const ShadowCasterTestParameters test = MakeTestParameters(data, distances);
    const RendererCullingList& list = camera.sceneParameters->rendererLists[data.listIndex];
    FilterShadowCasters(view, list.nodes, list.bounds, test);
    // The callback runs per block, possibly on several workers at once, and before the survivors
    // are counted.
    if (const SceneCullingCallback callback = camera.sceneParameters->cullingCallback)
    {
        ProfilerAutoSample callbacks(gCullingCallbacksMarker);
        callback(list.bounds, list.nodes, view, camera.sceneParameters->cullingCallbackUserData);
    }
    FinishBlock(data, block, static_cast<int32_t>(blockIndex), view);
}

// Works like the directional job, but tests against a frustum or sphere of the light itself, takes
// the camera's layer distances as they are and makes no culling callback.
void CullShadowCastersLocalJob(void* userData, uint32_t blockIndex)
{
    ProfilerAutoSample sample(gCullLocalJobMarker);
    CasterJobData& data = *static_cast<CasterJobData*>(userData);
    CasterBlock& block = data.blocks[blockIndex];
    IndexList view{data.list->indices + block.begin, 0, block.count};
    CullCasterRange(data, view, block.begin, block.begin + block.count);
    ProfilerAutoSample detail(gCullLocalDetailMarker);
    ShadowCasterTestParameters test = MakeTestParameters(data, data.camera->layerCullDistances);
    const RendererCullingList& list = data.camera->sceneParameters->rendererLists[data.listIndex];
    const SharedLightData& light = *data.light;
    const float range = light.GetEffectiveRange();
    // An override comes before the type, so a point light with one is tested by frustum and not by
    // sphere.
    if (light.shadows.useCullingMatrixOverride || light.type == kLightSpot)
    {
        Matrix4x4f planesMatrix;
        if (light.shadows.useCullingMatrixOverride)
            planesMatrix = light.shadows.cullingMatrixOverride;
        else
        {
            // The projection looks along -z while the light shines along its local +z, so a z flip
            // goes between the projection and the light's worldToLocal.
            planesMatrix.SetPerspectiveCotan(light.cotanHalfSpotAngle, kSpotNearPlane, range);
            Matrix4x4f flip;
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            MultiplyMatrices4x4(planesMatrix, flip);
        }
        // Applied in both cases, so an override is read as a matrix that starts from the light's
        // local space.
        MultiplyMatrices4x4(planesMatrix, light.worldToLocal);
        // The test parameters start with default planes; these have to be filled before the
        // frustum filter reads them.
        ExtractProjectionPlanes(planesMatrix, test.lightPlanes);
        FilterShadowCastersByFrustum(view, list.nodes, list.bounds, test);
    }
    else if (light.type == kLightPoint)
        FilterShadowCastersBySphere(view, list.nodes, list.bounds, test);
    FinishBlock(data, block, static_cast<int32_t>(blockIndex), view);
}

void CombineCasterLists(CasterJobData& data)
{
    // Reads the block boxes held by data, so it goes before data is destroyed.
    if (data.boundsSlot)
        MergeMinMaxAABBs(data.blockBounds, data.blockCount, data.boundsSlot);
    IndexList& list = *data.list;
    // The first block's survivors already sit at the front. With blocks at 0 and 4096 keeping 100
    // and 50, slots 4096 to 4145 move to 100 to 149 and the size becomes 150.
    uint32_t total = data.blockCount > 0 ? data.blocks[0].survivors : 0;
    for (int32_t b = 1; b < data.blockCount; ++b)
    {
        const CasterBlock& block = data.blocks[b];
        // total cannot pass block.begin, since earlier blocks keep at most their count; survivors
        // move towards the front and the caster order stays.
        std::copy(list.indices + block.begin, list.indices + block.begin + block.survivors, list.indices + total);
        total += block.survivors;
    }
    list.size = total;
    // The block jobs of this list are done by now, and data must not be used after this.
    data.~CasterJobData();
    FreeMemory(&data, kMemTempJobAlloc);
}

// This and the local variant differ in the profiler marker alone.
void CombineDirectionalShadowCasterLists(void* userData)
{
    ProfilerAutoSample sample(gCombineDirectionalMarker);
    CombineCasterLists(*static_cast<CasterJobData*>(userData));
}

void CombineLocalShadowCasterLists(void* userData)
{
    ProfilerAutoSample sample(gCombineLocalMarker);
    CombineCasterLists(*static_cast<CasterJobData*>(userData));
}

void CombineShadowCasterBounds(void* userData)
{
    ProfilerAutoSample sample(gCombineBoundsMarker);
    CasterBoundsRecord* record = static_cast<CasterBoundsRecord*>(userData);
    // Runs once the lists are combined. Lists without candidates still hold the inverted empty box
    // and add nothing.
    MergeMinMaxAABBs(record->lists, record->listCount, record->destination);
    FreeMemory(record->lists, kMemTempJobAlloc);
    FreeMemory(record, kMemTempJobAlloc);
}

// False, with the start fence as the entry's fence, when no list has candidates.
bool PrepareShadowCasterBounds(ShadowCullingEntry& entry, const SceneCullingParameters& parameters, const JobFence& start,
                               CasterBoundsRecord*& bounds)
{
    bounds = nullptr;
    if (!HasAnyCandidates(parameters))
    {
        // Whoever waits on the entry then waits for the start fence alone.
        entry.cullingFence = start;
        return false;
    }
    if (parameters.computeShadowCasterBounds)
    {
        bounds = AllocateCastersRecord<CasterBoundsRecord>();
        bounds->listCount = parameters.rendererListCount;
        bounds->lists = AllocateCastersRecord<MinMaxAABB>(static_cast<size_t>(parameters.rendererListCount));
        // Lists without candidates get no job to write their box, so all start out empty.
        for (int32_t i = 0; i < bounds->listCount; ++i)
            bounds->lists[i] = EmptyBounds();
        bounds->destination = &entry.casterBounds;
    }
    return true;
}

// One parallel-for per renderer list with candidates; the entry's fence joins them.
void ScheduleCasterLists(ShadowCullingEntry& entry, const VisibleLight& light, const ShadowCullData& camera, const JobFence& start,
                         CasterBoundsRecord* bounds, bool directional, JobBatch& batch)
{
    const SceneCullingParameters& parameters = *camera.sceneParameters;
    // Both arrays are indexed by i, so the shorter one sets the limit.
    const int32_t listCount = std::min(parameters.rendererListCount, entry.casterOutput.listCount);
    JobFence stackFences[kMaxStackListFences];
    JobFence* fences = stackFences;
    if (listCount > kMaxStackListFences)
        fences = AllocateCastersRecord<JobFence>(static_cast<size_t>(listCount));
    int32_t fenceCount = 0;
    for (int32_t i = 0; i < listCount; ++i)
    {
        // All candidates may survive, and blocks write their survivors in place, so candidates
        // beyond the output list's capacity are not taken.
        const uint32_t candidates = std::min(parameters.rendererLists[i].count, entry.casterOutput.visible[i].capacity);
        if (candidates == 0)
            continue;
        CasterJobData* data = AllocateCastersRecord<CasterJobData>();
        data->casterParameters = &entry.casterParameters;
        data->camera = &camera;
        data->light = light.light;
        // A caster's layer has to be in both masks: 0b0110 and 0b0011 leave 0b0010.
        data->casterMask = light.light->cullingMask & camera.cullingMask;
        data->lightSphere = light.boundingSphere;
        data->listIndex = i;
        data->list = &entry.casterOutput.visible[i];
        // A null slot turns the bounds work off in the block jobs and in the combine step.
        data->boundsSlot = bounds ? &bounds->lists[i] : nullptr;
        for (MinMaxAABB& box : data->blockBounds)
            box = EmptyBounds();
        BlockRange ranges[kMaxBlockRanges];
        data->blockCount = SplitIntoBlockRangesForWorkers(ranges, candidates, kMinCastersPerBlock);
        for (int32_t b = 0; b < data->blockCount; ++b)
            data->blocks[b] = {static_cast<uint32_t>(ranges[b].startIndex), static_cast<uint32_t>(ranges[b].rangeSize), 0};
        // fenceCount moves on for scheduled lists alone, so the fences are packed without gaps.
        // From here the record belongs to the jobs, and the combine function frees it.
        batch.ScheduleJobForEach(fences[fenceCount++], directional ? &CullShadowCastersDirectionalJob : &CullShadowCastersLocalJob, data,
                                 static_cast<uint32_t>(data->blockCount),
                                 directional ? &CombineDirectionalShadowCasterLists : &CombineLocalShadowCasterLists, &start);
    }
    if (!bounds)
        CombineFences(entry.cullingFence, batch, fences, fenceCount, kMemTempJobAlloc);
    else
    {
        // The bounds step waits for all scheduled lists, and the entry's fence is that step's, so
        // it covers both the lists and their union.
        JobFence lists;
        CombineFences(lists, batch, fences, fenceCount, kMemTempJobAlloc);
        batch.ScheduleJob(entry.cullingFence, &CombineShadowCasterBounds, bounds, &lists);
    }
    if (fences != stackFences)
        FreeMemory(fences, kMemTempJobAlloc);
}

// Batch renderer groups cull their own instances for each directional shadow
// view, against the light's caster planes (null output without groups).
void CullShadowCasterBatchRendererGroups(ShadowCullingEntry& entry)
{
    // Reads the planes that SetupShadowCullingEntry computed, so the entry must be set up first.
    const SceneCullingParameters& caster = entry.casterParameters;
    entry.casterOutput.batchRendererGroupOutput = CullBatchRendererGroups(caster.cullingPlaneCount, caster.cullingPlanes, caster.lodParameters);
}

bool CanCullCasters(const CullResults& results)
{
    const ShadowCullData* camera = results.shadowRecord;
    // The tests run left to right, so the pointers are checked before the last test follows them.
    return camera && camera->sceneParameters && results.sceneCullParameters.renderingPath != 0 &&
           HasAnyCandidates(*camera->sceneParameters);
}
} // namespace

void SetupShadowCullingEntry(const VisibleLight& light, const ShadowCullData& camera, ShadowCullingEntry& entry)
{
    const SceneCullingParameters& scene = *camera.sceneParameters;
    AllocateIndexLists(scene.rendererLists, scene.rendererListCount, entry.casterOutput);
    SceneCullingParameters& caster = entry.casterParameters;
    // Starts again from defaults, so nothing of an earlier set-up remains.
    caster = SceneCullingParameters();
    caster.lodParameters = scene.lodParameters;
    caster.cullingMask = scene.cullingMask;
    caster.sceneMask = scene.sceneMask;
    std::copy(std::begin(scene.layerCullDistances), std::end(scene.layerCullDistances), caster.layerCullDistances);
    caster.layerCullMode = scene.layerCullMode;
    caster.position = camera.position;

    ShadowCasterPlaneInput input;
    // The far plane here already lies at the shadow distance, and no plane is marked as skipped.
    std::copy(std::begin(camera.cullingPlanes), std::end(camera.cullingPlanes), input.frustum);
    input.clipToWorld = camera.shadowClipToWorld;
    input.orthographic = camera.isOrthographic;
    input.cameraPosition = camera.position;
    input.directional = light.light->type == kLightDirectional;
    input.light = input.directional ? light.light->localToWorld.GetAxisZ() : light.light->GetPosition();
    input.nearFraction = 1.0f;
    // For an explicit far distance of 200 and a shadow distance of 50 the far corners are scaled
    // by 0.25; a rebuilt projection gives 1. The test avoids a division by zero.
    input.farFraction = camera.shadowFarDistance != 0.0f ? camera.shadowDistance / camera.shadowFarDistance : 1.0f;
    Plane planes[kMaxShadowCasterPlanes];
    const int32_t planeCount = CalculateShadowCasterCullingPlanes(input, planes);
    caster.SetCullingPlanes(camera.lodParameters, camera.cullingMask, caster.sceneMask, planes, planeCount);
}

void CullDirectionalShadowCasters(int32_t count, CullResults& results)
{
    if (count <= 0 || !CanCullCasters(results))
        return;
    ProfilerAutoSample sample(gCullDirectionalMarker);
    const ShadowCullData& camera = *results.shadowRecord;
    JobBatch batch(0, JobBatch::kUnlimited);
    // The occlusion path (a shadow culler per light from the occlusion-culling
    // interface) needs an interface with shadow cullers; none is registered.
    for (int32_t i = 0; i < count; ++i)
    {
        ShadowCullingEntry& entry = results.shadowCullingEntries[i];
        // Entries name their light by an index into the visible lights, which need not match i.
        const VisibleLight& light = results.visibleLights.lights[entry.visibleLightIndex];
        SetupShadowCullingEntry(light, camera, entry);
        CullShadowCasterBatchRendererGroups(entry);
        // A default fence: these jobs wait for no earlier work, unlike those of local lights.
        const JobFence start;
        CasterBoundsRecord* bounds = nullptr;
        if (!PrepareShadowCasterBounds(entry, *camera.sceneParameters, start, bounds))
            continue;
        ScheduleCasterLists(entry, light, camera, start, bounds, true, batch);
    }
    // One batch gathers the lists of all the directional lights and is kicked once, after the last
    // entry is set up; the jobs hold pointers into the entries.
    batch.KickJobs();
}

void CullLocalLightShadowCasters(int32_t first, int32_t end, CullResults& results)
{
    if (first >= end || !CanCullCasters(results))
        return;
    ProfilerAutoSample sample(gCullLocalMarker);
    const ShadowCullData& camera = *results.shadowRecord;
    const JobFence start = camera.rendererCullingFence;
    for (int32_t i = first; i < end; ++i)
    {
        ShadowCullingEntry& entry = results.shadowCullingEntries[i];
        const VisibleLight& light = results.visibleLights.lights[entry.visibleLightIndex];
        SetupShadowCullingEntry(light, camera, entry);
        CasterBoundsRecord* bounds = nullptr;
        if (!PrepareShadowCasterBounds(entry, *camera.sceneParameters, start, bounds))
            continue;
        // One batch per light, kicked inside the loop, so the first lights' jobs can run while
        // later ones are being set up. It is made after the check, so a light without candidates
        // needs none.
        JobBatch batch(0, JobBatch::kUnlimited);
        ScheduleCasterLists(entry, light, camera, start, bounds, false, batch);
        batch.KickJobs();
    }
}
