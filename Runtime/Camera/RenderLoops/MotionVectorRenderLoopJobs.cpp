// The motion-vector pass past its set-up: the loop and scratch records, the
// sort of the entries as a job, their split over the device's jobs, and the
// jobs that draw each entry alone with its matrices. The loop, its entries
// and the scene's nodes are only read by the jobs.
#include <algorithm>
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardPassEntrySort.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr uint16_t kMotionVectorMarkerCategory = 0;
constexpr uint16_t kMotionVectorMarkerFlags = 8;
ProfilerMarker gMotionVectorRenderMarker(kMotionVectorMarkerCategory, "MotionVector.Render", kMotionVectorMarkerFlags);
ProfilerMarker gMotionVectorJobMarker(kMotionVectorMarkerCategory, "MotionVector.RenderJob", kMotionVectorMarkerFlags);
// Registered for the profiler's list; the sort runs unmarked.
ProfilerMarker gMotionVectorSortMarker(kMotionVectorMarkerCategory, "MotionVector.Sort", kMotionVectorMarkerFlags);

// Below this size a range is not worth a job of its own; GetMotionVectorJobSplit never sets a
// smaller step.
constexpr uint32_t kMinEntriesPerJob = 128;
constexpr uint32_t kMotionVectorModeMask = 3u;
// Pulls objects drawn with dynamic batching (their vertices already in
// world space, so with a slightly different depth) in front of the depth
// they are tested against.
constexpr float kDynamicBatchingDepthBias = -0.001f;

// These names are written once by InitializeMotionVectorPropertyNames and only read afterwards, so
// jobs on several threads can share them without a lock.
FastPropertyName gHasLastPositionDataName;
FastPropertyName gForceNoMotionName;
FastPropertyName gPreviousModelName;
FastPropertyName gPreviousViewProjectionName;
FastPropertyName gNonJitteredViewProjectionName;
FastPropertyName gStereoPreviousViewProjectionName;
FastPropertyName gStereoNonJitteredViewProjectionName;
FastPropertyName gDepthBiasName;
FastPropertyName gMotionVectorsTextureName;

void InitializeMotionVectorPropertyNames(void*)
{
    gHasLastPositionDataName.Init("_HasLastPositionData");
    gForceNoMotionName.Init("_ForceNoMotion");
    gPreviousModelName.Init("_PreviousM");
    gPreviousViewProjectionName.Init("_PreviousVP");
    gNonJitteredViewProjectionName.Init("_NonJitteredVP");
    gStereoPreviousViewProjectionName.Init("_StereoPreviousVP");
    gStereoNonJitteredViewProjectionName.Init("_StereoNonJitteredVP");
    gDepthBiasName.Init("_MotionVectorDepthBias");
    gMotionVectorsTextureName.Init("_CameraMotionVectorsTexture");
}

ShaderPropertyID IDOf(const FastPropertyName& name)
{
    return ShaderPropertyID{name.index};
}

// Runs as a job with the loop as its raw user data, so the loop must stay alive until sortFence is
// done. It reorders the entries in place and changes neither their number nor the objects they
// point to.
void SortMotionVectorEntries(void* userData)
{
    MotionVectorRenderLoop& loop = *static_cast<MotionVectorRenderLoop*>(userData);
    const MotionVectorEntryLess less{loop.objects.data(), loop.context->nodes->GetNodeData()};
    IntroSortForwardEntries(loop.entries.begin(), loop.entries.end(), less);
}

// Draws the scratch's own range of the sorted entries. The batch renderer, the fade setter and the
// pass context all belong to this one call, so jobs running side by side share only data they
// read.
void DrawMotionVectorEntries(MotionVectorRenderLoopScratch& scratch, const MotionVectorRenderLoop& loop)
{
    GfxDevice& device = *scratch.device;
    ShaderPassContext& context = scratch.passContext;
    RenderNodeQueue& queue = *loop.context->nodes;
    const RenderNode* nodes = queue.GetNodeData();
    const uint32_t nodeCount = static_cast<uint32_t>(queue.GetNodeCount());
    BatchRenderer batch(nullptr, queue, false, false, true, &device);
    LODFadeSetter lodFade(batch);
    // The range is clamped again to the entries present, so an end past the array cannot run over
    // it.
    const uint32_t end = std::min<uint32_t>(scratch.endEntry, static_cast<uint32_t>(loop.entries.size()));
    for (uint32_t e = scratch.firstEntry; e < end; ++e)
    {
        const MotionVectorEntry& entry = loop.entries[e];
        const RenderObjectData& object = loop.objects[static_cast<size_t>(entry.objectIndex)];
        // An entry whose node index is out of range, or that has no material or pass, is skipped
        // and the rest of the range still draws.
        if (object.nodeIndex >= nodeCount || !entry.material || !entry.pass)
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        // The fade, the cross-fade keyword, the mirror sign and the motion properties are all
        // renewed before each draw, so nothing carries over from the entry before. Modes 2 and 3
        // are the cross-fading ones and alone switch the keyword on.
        lodFade.Set(node.lodFade, node.lodFadeMode);
        SetCrossFadeBit(context, node.lodFadeMode == 2 || node.lodFadeMode == 3);
        SetWorldTransformParamsW(device, (node.transformType & kTransformOddNegativeScale) != 0);
        SetMotionVectorDrawProperties(context.properties, entry, node.rendererData.flags, loop.singlePassStereo, loop.dynamicBatching);
        batch.ApplyShaderPassAndDraw(context, *entry.material, entry.shader, *entry.pass, entry.passIndex, object.nodeIndex, object.subMeshIndex,
                                     nullptr, false);
    }
    batch.End();
}
} // namespace

// The mode is a two-bit field inside the renderer flags; the mask drops the flags above it once it
// is shifted down.
uint32_t GetMotionVectorGenerationMode(uint32_t rendererFlags)
{
    return (rendererFlags >> kRendererMotionVectorShift) & kMotionVectorModeMask;
}

// Strict ordering for the sort: each key decides only when all the keys before it are equal.
// Introsort is not stable, so the last key has to settle the ties.
bool MotionVectorEntryLess::operator()(const MotionVectorEntry& a, const MotionVectorEntry& b) const
{
    const RenderObjectData& oa = objects[a.objectIndex];
    const RenderObjectData& ob = objects[b.objectIndex];
    // Compared as unsigned, so a key with its top bit set sorts after all those without it.
    if (oa.sortingKey != ob.sortingKey)
        return static_cast<uint32_t>(oa.sortingKey) < static_cast<uint32_t>(ob.sortingKey);
    if (oa.renderQueue != ob.renderQueue)
        return oa.renderQueue < ob.renderQueue;
    // Coarse distance comes before the instancing key. Objects at roughly the same distance can
    // thus be grouped by key, while the exact distance further down only orders objects whose keys
    // are equal as well.
    const uint32_t bucketA = ForwardSortDetail::DistanceBucket(oa.sortDistance);
    const uint32_t bucketB = ForwardSortDetail::DistanceBucket(ob.sortDistance);
    if (bucketA != bucketB)
        return bucketA < bucketB;
    // The direction matters little here; what counts is that equal keys end up next to each other
    // within a bucket.
    if (oa.instancingKey != ob.instancingKey)
        return oa.instancingKey > ob.instancingKey;
    if (oa.sortDistance != ob.sortDistance)
        return oa.sortDistance > ob.sortDistance;
    const uint16_t subOrderA = nodes[oa.nodeIndex].canvasSubOrder;
    const uint16_t subOrderB = nodes[ob.nodeIndex].canvasSubOrder;
    if (subOrderA != subOrderB)
        return subOrderA > subOrderB;
    // The object index gives entries of different objects a fixed order, so equal keys do not
    // change places from one sort to the next.
    return a.objectIndex < b.objectIndex;
}

MotionVectorRenderLoop::MotionVectorRenderLoop(MemLabelId label, RenderLoopContext& renderContext, SharedMaterialData* builtinMaterial)
    : Arg(label), context(&renderContext), objects(label), entries(label), material(builtinMaterial)
{
    if (material)
        material->Retain();
}

MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    // The sort job holds a raw pointer to this loop, so it has to finish before the members are
    // destroyed.
    SyncFence(sortFence);
    if (material)
        material->Release();
}

// The pass context is copied, which gives each job keywords and properties it can change without
// touching the caller's or another job's. The render loop context is shared instead, and the
// reference taken here keeps it alive until ReleaseAfterJob.
MotionVectorRenderLoopScratch::MotionVectorRenderLoopScratch(MemLabelId label, const ShaderPassContext& callerContext,
                                                             RenderLoopContext& renderContext)
    : ArgScratch(label), passContext(callerContext), context(&renderContext)
{
    context->Retain();
}

// The pointer is cleared before the release, so a second call, such as the one from the
// destructor, does nothing and the reference is dropped exactly once.
void MotionVectorRenderLoopScratch::ReleaseAfterJob()
{
    RenderLoopContext* held = context;
    context = nullptr;
    if (held)
        held->Release();
}

MotionVectorRenderLoopScratch::~MotionVectorRenderLoopScratch()
{
    // A job that never ran still lets go of its context.
    ReleaseAfterJob();
}

// The step is the larger of the minimum and an even share rounded up, so there are never more jobs
// than workers. With 1000 entries and 4 workers the step is 251 and there are 4 jobs; with 300
// entries and 8 workers the share of 38 rises to 128 and 3 jobs are enough.
uint32_t GetMotionVectorJobSplit(uint32_t count, int32_t workers, uint32_t& perJob)
{
    const uint32_t jobs = static_cast<uint32_t>(std::max(workers, 1));
    perJob = std::max(kMinEntriesPerJob, count / jobs + 1);
    // No entries still give one job, which then has an empty range.
    return count == 0 ? 1u : (count + perJob - 1) / perJob;
}

// Fills the sheet for one entry and has to run before the pass is applied for it. The flags and
// the bias are written as 0 too, because the sheet is reused and would otherwise keep the values
// of the entry before.
void SetMotionVectorDrawProperties(ShaderPropertySheet& sheet, const MotionVectorEntry& entry, uint32_t rendererFlags, bool singlePassStereo,
                                   bool dynamicBatching)
{
    const MotionVectorPropertyIDs ids = GetMotionVectorPropertyIDs();
    sheet.SetFloat(ids.hasLastPositionData, (rendererFlags & kRendererLastFramePositionsBit) != 0 ? 1.0f : 0.0f);
    sheet.SetFloat(ids.forceNoMotion, GetMotionVectorGenerationMode(rendererFlags) == kMotionVectorForceNoMotion ? 1.0f : 0.0f);
    sheet.SetFloat(ids.depthBias, dynamicBatching ? kDynamicBatchingDepthBias : 0.0f);
    // Single-pass stereo needs one matrix per eye, so it uses the array properties; the mono
    // matrices are left alone in that case.
    if (singlePassStereo)
    {
        sheet.SetArray(ids.stereoPreviousViewProjection, kShaderPropertyMatrix, entry.stereoPreviousViewProjection, 2);
        sheet.SetArray(ids.stereoNonJitteredViewProjection, kShaderPropertyMatrix, entry.stereoNonJitteredViewProjection, 2);
    }
    else
    {
        sheet.SetMatrix(ids.nonJitteredViewProjection, entry.nonJitteredViewProjection);
        sheet.SetMatrix(ids.previousViewProjection, entry.previousViewProjection);
    }
    sheet.SetMatrix(ids.previousModel, entry.previousModel);
}

// The values are listed in the order of the struct's fields, so a field added or moved there has
// to be changed here as well.
MotionVectorPropertyIDs GetMotionVectorPropertyIDs()
{
    return MotionVectorPropertyIDs{IDOf(gHasLastPositionDataName),
                                  IDOf(gForceNoMotionName),
                                  IDOf(gPreviousModelName),
                                  IDOf(gPreviousViewProjectionName),
                                  IDOf(gNonJitteredViewProjectionName),
                                  IDOf(gStereoPreviousViewProjectionName),
                                  IDOf(gStereoNonJitteredViewProjectionName),
                                  IDOf(gDepthBiasName),
                                  IDOf(gMotionVectorsTextureName)};
}

// Starts the sort, cuts the entries into contiguous ranges with one scratch each, and hands the
// ranges to the device together with the sort's fence. Ranges are positions in the sorted array,
// so they can be fixed before the sort is done.
void ScheduleMotionVectorJobs(MotionVectorRenderLoop& loop, const ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gMotionVectorRenderMarker);
    ScheduleJob(loop.sortFence, &SortMotionVectorEntries, &loop);
    // Reading the size while the sort may be running works because the sort only swaps entries.
    const uint32_t count = static_cast<uint32_t>(loop.entries.size());
    uint32_t perJob = 0;
    const uint32_t jobs = GetMotionVectorJobSplit(count, GetJobQueueThreadCount(), perJob);

    dynamic_array<MotionVectorRenderLoopScratch*> scratches(kMemTempJobAlloc);
    // Reserving up front keeps push_back from growing the array between the creation of a scratch
    // and the moment the releaser can see it.
    scratches.reserve(jobs);
    // The creator's references go also when a draw throws.
    struct ScratchReleaser
    {
        dynamic_array<MotionVectorRenderLoopScratch*>& scratches;
        ~ScratchReleaser()
        {
            for (MotionVectorRenderLoopScratch* scratch : scratches)
                scratch->Release();
        }
    } releaser{scratches};
    for (uint32_t k = 0; k < jobs; ++k)
    {
        MotionVectorRenderLoopScratch* scratch =
            NewThreadShared<MotionVectorRenderLoopScratch>(kMemTempJobAlloc, __FILE__, __LINE__, passContext, *loop.context);
        if (!scratch)
        {
            // Without every scratch some entries would stay undrawn: none draws.
            SyncFence(loop.sortFence);
            return;
        }
        scratch->firstEntry = std::min(count, k * perJob);
        // The last range is cut to the count: 300 entries with a step of 128 end at 128, 256 and
        // 300. The product is taken in 64 bits because the uncut end can pass the 32-bit range.
        scratch->endEntry = static_cast<uint32_t>(std::min<uint64_t>(count, uint64_t(k + 1) * perJob));
        scratches.push_back(scratch);
    }
    // The sort's fence goes along because the jobs walk the entries by their sorted positions.
    device.ExecuteAsync(static_cast<int32_t>(scratches.size()), &MotionVectorRenderJob,
                        reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data()), &loop, loop.sortFence);
}

// Entry point of one range. Without a device, a loop or a context there is nothing to draw with,
// and it returns before touching the scratch.
void MotionVectorRenderJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* loopArg)
{
    const MotionVectorRenderLoop* loop = static_cast<const MotionVectorRenderLoop*>(loopArg);
    if (!scratchArg || !scratchArg->device || !loop || !loop->context)
        return;
    MotionVectorRenderLoopScratch& scratch = *static_cast<MotionVectorRenderLoopScratch*>(scratchArg);
    // Pass application and the nodes' draw callbacks reach the device through GetGfxDevice: on a render thread it must be this one.
    GfxDeviceJobScope onDevice(*scratch.device);
    RenderLoopMarkedScope marked(*scratch.device, gMotionVectorJobMarker);
    DrawMotionVectorEntries(scratch, *loop);
}

// Registers the name set-up with the engine's static initialisation; the property IDs are
// meaningful only after it has run.
static StaticInitCleanupEntry gMotionVectorRenderLoopStaticInit(&InitializeMotionVectorPropertyNames, nullptr, 0);
