// The forward loop's drawing half on the main thread: the camera state
// around the draws, the split of the pass entries into device jobs, and
// where each job starts among the queue's callback nodes.
#include <algorithm>
#include <atomic>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"

namespace
{
constexpr uint16_t kForwardMarkerCategory = 0;
constexpr uint16_t kForwardMarkerFlags = 8;
// Cameras of this type never instance.
constexpr int32_t kForwardNoInstancingCameraType = 4;

// Render picks this marker or the alpha one by its opaque argument.
ProfilerMarker gForwardOpaqueRenderMarker(kForwardMarkerCategory, "RenderForwardOpaque.Render", kForwardMarkerFlags);
ProfilerMarker gForwardAlphaRenderMarker(kForwardMarkerCategory, "RenderForwardAlpha.Render", kForwardMarkerFlags);
// Registered for the profiler's list; no step of this build emits them.
ProfilerMarker gForwardOpaquePrepareMarker(kForwardMarkerCategory, "RenderForwardOpaque.Prepare", kForwardMarkerFlags);
ProfilerMarker gForwardOpaqueSortMarker(kForwardMarkerCategory, "RenderForwardOpaque.Sort", kForwardMarkerFlags);
ProfilerMarker gForwardAlphaPrepareMarker(kForwardMarkerCategory, "RenderForwardAlpha.Prepare", kForwardMarkerFlags);
ProfilerMarker gForwardAlphaSortMarker(kForwardMarkerCategory, "RenderForwardAlpha.Sort", kForwardMarkerFlags);
ProfilerMarker gForwardProjectorQueuesMarker(kForwardMarkerCategory, "RenderForward.AssignProjectorQueuesJob", kForwardMarkerFlags);
ProfilerMarker gForwardPrepareNodesMarker(kForwardMarkerCategory, "RenderForward.PrepareRenderNodes", kForwardMarkerFlags);
ProfilerMarker gForwardCopyDepthMarker(kForwardMarkerCategory, "RenderDeferred.CopyDepth", kForwardMarkerFlags);

// Gives 0 when there is no built-in attenuation texture.
int32_t ForwardAttenuationTexture()
{
    const Texture2D* texture = GetBuiltinAttenuationTexture();
    return texture ? int32_t(texture->GetTextureID()) : 0;
}

// The returned ids are dropped; the calls are made only for their effect on the property name
// table.
void ForwardRegisterPropertyNames()
{
    PropertyIDFromName("_LightTexture0");
    PropertyIDFromName("_ShadowMapTexture");
}

// The constructor of the object below runs while the program's static objects are initialized, so
// the property name lookup has to work that early.
struct ForwardShaderRenderLoopStaticInit
{
    ForwardShaderRenderLoopStaticInit() { ForwardRegisterPropertyNames(); }
} gForwardShaderRenderLoopStaticInit;
} // namespace

// Holds a reference to the lightmap settings for its whole life. The context is stored as a plain
// pointer without one; the scratches take their own references to it.
ForwardShaderRenderLoop::ForwardShaderRenderLoop(MemLabelId label, RenderLoopContext& renderContext, SharedLightmapSettingsData* lightmapSettings)
    : Arg(label), context(&renderContext), lightmapSettingsData(lightmapSettings), shadowedLights(label), objects(label), lightBlockOffsets(label),
      lightBlocks(label), passEntries(label), activeLights(label)
{
    if (lightmapSettingsData)
        lightmapSettingsData->Retain();
}

// Shadow jobs are let go first, while the loop's members and its lightmap settings still exist.
ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    // A loop that never reached its clean-up still lets go of its shadow jobs.
    ReleaseShadowJobs(*this);
    if (lightmapSettingsData)
        lightmapSettingsData->Release();
}

// Takes a reference to the render loop context, which ReleaseAfterJob gives back.
ForwardShaderRenderLoopScratch::ForwardShaderRenderLoopScratch(MemLabelId label, const ShaderPassContext& callerContext,
                                                               RenderLoopContext& renderContext)
    : ArgScratch(label), passContext(callerContext), context(&renderContext)
{
    context->Retain();
}

// Can be called twice: the pointer is cleared before the release, so the call from the destructor
// finds null and does nothing.
void ForwardShaderRenderLoopScratch::ReleaseAfterJob()
{
    RenderLoopContext* held = context;
    context = nullptr;
    if (held)
        held->Release();
}

ForwardShaderRenderLoopScratch::~ForwardShaderRenderLoopScratch()
{
    // A job that never ran still lets go of its context.
    ReleaseAfterJob();
}

// Nodes beyond the used count are where the callback nodes begin. The clamp keeps the index at or
// below the node count.
uint32_t GetFirstForwardCallbackNode(const RenderNodeQueue& queue)
{
    return std::min<uint32_t>(queue.GetUsedCount(), static_cast<uint32_t>(queue.GetNodeCount()));
}

// One past the last callback node. The sum is made in 64 bits so that it can't wrap, then clamped:
// 10 used and 4 further nodes with a node count of 12 give 12.
uint32_t GetEndForwardCallbackNode(const RenderNodeQueue& queue)
{
    const uint64_t end = uint64_t(queue.GetUsedCount()) + queue.GetProjectorNodeCount();
    return static_cast<uint32_t>(std::min<uint64_t>(end, queue.GetNodeCount()));
}

int32_t GetForwardCallbackNodeQueue(const RenderNode& node)
{
    // Published by the job that fills the node; read by the drawing jobs.
    const uint32_t value = std::atomic_ref<uint32_t>(const_cast<uint32_t&>(node.nodeValue)).load(std::memory_order_acquire);
    return static_cast<int32_t>(value);
}

namespace
{
// Goes through the sorted entries once, tracking the current queue and the next callback node, and
// notes both at each job's first entry. This lets jobs run in parallel, each starting at its own
// place among the callback nodes. It needs the final entry order, so the sort must be done.
void WalkForwardJobStarts(const ForwardJobStartsArgs& args)
{
    const ForwardShaderRenderLoop& loop = *args.loop;
    const RenderNodeQueue& queue = *loop.context->nodes;
    const RenderNode* nodes = queue.GetNodeData();
    const uint32_t endNode = GetEndForwardCallbackNode(queue);
    uint32_t callback = args.firstCallbackNode;
    int32_t current = args.scratches[0]->currentQueue;
    const uint32_t count = static_cast<uint32_t>(loop.passEntries.size());
    for (uint32_t e = 0; e < count; ++e)
    {
        // With 100 entries per job, entries 0, 100 and 200 start jobs 0, 1 and 2. The state is
        // noted before the entry itself is handled, so a queue change at that entry is left to the
        // job that starts there. The second test keeps the index within the scratches.
        if (e % args.perJob == 0 && e / args.perJob < args.jobCount)
        {
            ForwardShaderRenderLoopScratch& scratch = *args.scratches[e / args.perJob];
            scratch.callbackNodeIndex = callback;
            scratch.currentQueue = current;
        }
        const int32_t objectQueue = loop.objects[loop.passEntries[e].objectIndex].renderQueue;
        // Callback nodes are passed only when the queue rises, so entries in the same or a lower
        // queue change nothing.
        if (objectQueue <= current)
            continue;
        // Passes other node kinds and callbacks up to and including the object's queue. With
        // callback queues 10, 20 and 30 and an object in queue 20, it stops at the one with 30.
        while (callback < endNode && (nodes[callback].nodeKind != kRenderNodeKindCallback || GetForwardCallbackNodeQueue(nodes[callback]) <= objectQueue))
            ++callback;
        current = objectQueue;
    }
}
} // namespace

// This job owns its argument and the pointer array, and frees both. The scratches themselves are
// counted by reference and are not released here.
void ForwardPrepareJobStarts(void* userData)
{
    ForwardJobStartsArgs* args = static_cast<ForwardJobStartsArgs*>(userData);
    WalkForwardJobStarts(*args);
    // The array goes first, because its address is read from args.
    FreeMemory(args->scratches, kMemTempJobAlloc);
    FreeMemory(args, kMemTempJobAlloc);
}

namespace ForwardShaderRenderLoopSteps
{
// Splits the pass entries into consecutive ranges with one scratch each, then hands them to the
// device behind a fence that covers the sort and, if needed, the walk for the job starts.
void ScheduleJobs(ForwardShaderRenderLoop& loop, JobFence& sortFence, bool opaque, bool useShadowmaskDistanceFade,
                  const ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t count = static_cast<uint32_t>(loop.passEntries.size());
    JobFence dependency = sortFence;
    int32_t jobCount = 1;
    // A grab pass reads what the draws before it left in the frame: one job, in order.
    if ((loop.flags & kForwardLoopHasGrabPass) == 0)
        jobCount = std::max(device.GetAsyncJobCount(count, dependency), 1);
    // The added 1 makes the ranges cover each entry despite the integer division. With 1000
    // entries, 3 jobs and a small device minimum this gives 334, so the ranges are 0 to 334, 334
    // to 668 and 668 to 1000. A minimum of 400 gives 400, 400 and 200 entries.
    const uint32_t perJob = std::max<uint32_t>(std::max<uint32_t>(device.GetMinItemsPerAsyncJob(dependency), 1u), count / uint32_t(jobCount) + 1);

    dynamic_array<ForwardShaderRenderLoopScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(size_t(jobCount));
    const RenderNodeQueue& queue = *loop.context->nodes;
    const int32_t targetWidth = device.GetCurrentTargetWidth();
    const int32_t targetHeight = device.GetCurrentTargetHeight();
    for (uint32_t k = 0; k < uint32_t(jobCount); ++k)
    {
        ForwardShaderRenderLoopScratch* scratch =
            NewThreadShared<ForwardShaderRenderLoopScratch>(kMemTempJobAlloc, __FILE__, __LINE__, passContext, *loop.context);
        if (!scratch)
            break;
        scratch->firstEntry = std::min(count, k * perJob);
        // Computed in 64 bits and clamped to the count, so the last range ends exactly at the
        // final entry.
        scratch->endEntry = uint32_t(std::min<uint64_t>(count, uint64_t(k + 1) * perJob));
        // This start is right for the first job. For later ones the walk replaces it, together
        // with the current queue.
        scratch->callbackNodeIndex = GetFirstForwardCallbackNode(queue);
        scratch->currentQueue = opaque ? 0 : kFirstTransparentRenderQueue;
        scratch->endQueue = opaque ? kForwardOpaqueEndQueue : kForwardTransparentEndQueue;
        scratch->useShadowmaskDistanceFade = useShadowmaskDistanceFade ? 1 : 0;
        scratch->targetWidth = targetWidth;
        scratch->targetHeight = targetHeight;
        scratches.push_back(scratch);
        // Stops once all entries are covered, which can give fewer jobs than the device allowed.
        // With no entries at all, a single scratch with an empty range is still made.
        if (scratch->endEntry >= count)
            break;
    }
    if (scratches.empty())
        return;
    // Set on the last scratch actually made, because the number of jobs is not known before the
    // loop ends.
    scratches.back()->isLastJob = 1;

    const uint32_t created = static_cast<uint32_t>(scratches.size());
    // The walk is needed only if there is a second job and at least one callback node; otherwise
    // the starts set above already hold.
    if (created > 1 && count > 0 && GetEndForwardCallbackNode(queue) > GetFirstForwardCallbackNode(queue))
    {
        auto* args = static_cast<ForwardJobStartsArgs*>(
            AllocateMemory(sizeof(ForwardJobStartsArgs), alignof(ForwardJobStartsArgs), kMemTempJobAlloc, 0, __FILE__, __LINE__));
        // The scratches array is a local and is gone when this function returns, so the walk job
        // needs its own copy of the pointers.
        auto** copy = static_cast<ForwardShaderRenderLoopScratch**>(AllocateMemory(
            sizeof(ForwardShaderRenderLoopScratch*) * created, alignof(ForwardShaderRenderLoopScratch*), kMemTempJobAlloc, 0, __FILE__, __LINE__));
        const ForwardJobStartsArgs starts{copy, &loop, GetFirstForwardCallbackNode(queue), perJob, created};
        if (args && copy)
        {
            std::copy(scratches.begin(), scratches.end(), copy);
            *args = starts;
            JobFence walked;
            // The walk waits for the sort, and its fence then replaces the dependency. The draws
            // thus start only after the entries are sorted and the scratches hold their starts.
            ScheduleJobDepends(walked, &ForwardPrepareJobStarts, args, dependency);
            dependency = walked;
        }
        else
        {
            // No room for the job's argument: the walk runs here, after the sort.
            FreeMemory(args, kMemTempJobAlloc);
            FreeMemory(copy, kMemTempJobAlloc);
            // The walk reads the entries in sorted order, so the sort has to finish before it runs
            // on this thread.
            SyncFence(dependency);
            WalkForwardJobStarts(ForwardJobStartsArgs{scratches.data(), &loop, GetFirstForwardCallbackNode(queue), perJob, created});
        }
    }

    // The creator's references go also when a draw throws.
    struct ScratchReleaser
    {
        // A reference to the array above, which is declared earlier and so is still alive when
        // this destructor runs.
        dynamic_array<ForwardShaderRenderLoopScratch*>& scratches;
        ~ScratchReleaser()
        {
            for (ForwardShaderRenderLoopScratch* scratch : scratches)
                scratch->Release();
        }
    } releaser{scratches};
    // The cast treats the array as base class pointers without adjusting them, so it holds only
    // while ArgScratch sits at the start of the scratch type.
    device.ExecuteAsync(int32_t(created), &ForwardShaderRenderLoopJob, reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data()),
                        &loop, dependency);
}

// Draws the shadows first, then clears if asked, sets fog and ambient, and places the draws
// between the before and after camera events. The loop's reference is handed over on leaving,
// whichever way that happens.
void Render(ForwardShaderRenderLoop& loop, JobFence& sortFence, const VisibleLight* mainLightForShadows, bool useShadowmaskDistanceFade,
            bool noDynamicBatching, bool clearCamera, bool opaque, uint32_t cameraSetupFlags)
{
    GfxDevice& device = GetGfxDevice();
    // The creator's reference goes to the device at the end, also when a draw throws.
    struct LoopHandOver
    {
        GfxDevice& device;
        ForwardShaderRenderLoop& loop;
        ~LoopHandOver()
        {
            // Shadows are released before the loop is handed over, since the loop may be destroyed
            // once the device drops its reference.
            ReleaseForwardShadows(loop);
            device.ReleaseAsyncCommandArg(&loop);
        }
    } handOver{device, loop};
    {
        // Lives in the inner block, so the marked scope closes before the loop is handed over.
        RenderLoopMarkedScope marked(device, opaque ? gForwardOpaqueRenderMarker : gForwardAlphaRenderMarker);
        // Without a global context a default one is used, so the code below always has a context
        // to pass on.
        ShaderPassContext* global = GetShaderPassContext();
        ShaderPassContext fallback;
        ShaderPassContext& passContext = global ? *global : fallback;
        loop.attenuationTexture = ForwardAttenuationTexture();
        RenderForwardShadows(loop, mainLightForShadows, opaque, cameraSetupFlags, loop.context->shadowCullingData, passContext);
        // The view the camera's render set (a cubemap face or a stand-alone render sets its own).
        const Matrix4x4f view = device.GetViewMatrix();
        device.SetViewMatrix(view);
        Camera* camera = loop.context->camera;
        // Comes after the shadow rendering and before the fog setup, the camera event and the
        // draws, so it doesn't wipe what those add to the target.
        if (clearCamera && camera)
            camera->Clear();
        ApplyForwardFogAndAmbient(device);
        // Fired before the scratches are built from passContext, so a change made to it during the
        // event would reach the draw jobs.
        if (camera)
            FireCameraEvent(*camera, opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha, passContext);

        // This flag, the instancing flag and the main light shadow must be set before
        // ScheduleJobs, because the jobs receive the loop itself.
        if (!noDynamicBatching)
            loop.flags |= kForwardLoopDynamicBatching;
        // Instancing is also allowed when there is no camera; only the one camera type turns it
        // off.
        if (!camera || camera->GetCameraType() != kForwardNoInstancingCameraType)
            loop.flags |= kForwardLoopInstancing;
        loop.mainLightShadow = mainLightForShadows;

        ScheduleJobs(loop, sortFence, opaque, useShadowmaskDistanceFade, passContext);
        // Sets the view saved before the draws again, so the event after them starts from the same
        // view as the one before.
        device.SetViewMatrix(view);
        if (camera)
            FireCameraEvent(*camera, opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha, passContext);
    }
}
} // namespace ForwardShaderRenderLoopSteps
