// The G-buffer on the main thread: its targets taken from the camera stack
// in the formats the device renders, bound and cleared, and the objects
// split into the device jobs that draw them.
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CameraState.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopData.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Turns the loop's drawing order into device jobs that fill a freshly cleared G-buffer.
// RenderGBuffer runs the steps in a fixed order: it takes the target count from the prepare
// scratch, makes the targets, clears them, binds the full set, fires the camera event and
// schedules the jobs. Each job gets its own scratch with one range of the order, while the loop is
// shared by all of them. The prepare fence travels with the jobs, because they depend on what the
// prepare job writes into the loop.
ProfilerMarker gGBufferMarker(0, "RenderDeferred.GBuffer", 8);

// The camera stack's built-in texture kinds of the five targets.
constexpr int32_t kGBufferKinds[kDeferredGBufferTargetCount] = {10, 11, 12, 13, 16};
constexpr int32_t kGBufferShadowMaskTarget = 4;
// Ten bits per colour channel: the normals' precision.
constexpr uint32_t kGBufferNormalsFormat = 75;
constexpr uint32_t kGBufferClearColor = 1;
constexpr uint32_t kGBufferClearAll = 7;
constexpr int32_t kGBufferFilterPoint = 0;
const char kGBufferName[] = "Deferred GBuffer";

RenderTexture* MakeGBufferTarget(CameraStackRenderingState& stack, int32_t target, uint32_t format)
{
    return MakeDeferredStackTexture(stack, kGBufferKinds[target], int32_t(format), kGBufferName);
}

void BindTargets(RenderTexture* const* targets, int32_t count, RenderSurfaceBase* depth)
{
    RenderSurfaceBase* colors[kDeferredGBufferTargetCount] = {};
    int32_t bound = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Missing targets are skipped and the later ones move up, so a slot matches the target's
        // index only while no earlier entry is null. With nothing to bind, the current binding
        // stays.
        if (targets[i])
            colors[bound++] = targets[i]->GetColorSurface();
    }
    if (bound > 0)
        RenderTexture::SetActiveMRT(bound, colors, depth, targets[0], 0, -1, 0, 0);
}

// Target 4 to ones, then the targets the path made to zeros; the camera's
// own target (an HDR camera's fourth) was cleared by the camera.
void ClearGBuffer(GfxDevice& device, const DeferredGBuffer& gBuffer, RenderTexture* cameraTarget, RenderSurfaceBase* depth, uint32_t clearFlags)
{
    if (RenderTexture* shadowMask = gBuffer.targets[kGBufferShadowMaskTarget])
    {
        // Bound alone because one clear gives the same colour to everything bound, and this target
        // needs ones. Only colour is cleared here; the depth is left to the clears with clearFlags
        // below.
        BindTargets(&shadowMask, 1, depth);
        const ColorRGBAf ones(1.0f, 1.0f, 1.0f, 1.0f);
        device.Clear(kGBufferClearColor, &ones, 1.0f, 0);
    }
    RenderTexture* made[kDeferredGBufferTargetCount] = {};
    int32_t count = 0;
    for (int32_t i = 0; i < kGBufferShadowMaskTarget; ++i)
    {
        if (gBuffer.targets[i] && gBuffer.targets[i] != cameraTarget)
            made[count++] = gBuffer.targets[i];
    }
    const ColorRGBAf zeros(0.0f, 0.0f, 0.0f, 0.0f);
    // Both eyes drawn side by side: each target is cleared alone.
    if (device.GetRenderFlags().singlePassStereoMode == 1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            BindTargets(&made[i], 1, depth);
            // When clearFlags include the depth, the shared depth is cleared once per target, to
            // the same 1.0 each time, so the repeats change nothing.
            device.Clear(clearFlags, &zeros, 1.0f, 0);
        }
        return;
    }
    BindTargets(made, count, depth);
    device.Clear(clearFlags, &zeros, 1.0f, 0);
}

void ScheduleGBufferJobs(DeferredRenderLoop& loop, JobFence& prepareFence, const DeferredRenderLoopScratch& prepare, const CachedStencilState* stencil,
                         const ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t count = static_cast<uint32_t>(loop.indices.size());
    const int32_t jobCount = std::max(device.GetAsyncJobCount(count, prepareFence), 1);
    // The extra one makes the ranges cover every index: 100 objects over 4 jobs give 26 each, as
    // 0-26, 26-52, 52-78 and 78-100. If the device wants at least 40 per job, three scratches are
    // enough and the loop below stops early. With 0 objects one scratch with an empty range is
    // still made.
    const uint32_t perJob = std::max<uint32_t>(std::max<uint32_t>(device.GetMinItemsPerAsyncJob(prepareFence), 1u), count / uint32_t(jobCount) + 1);
    dynamic_array<DeferredRenderLoopScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(size_t(jobCount));
    for (uint32_t k = 0; k < uint32_t(jobCount); ++k)
    {
        DeferredRenderLoopScratch* scratch =
            NewThreadShared<DeferredRenderLoopScratch>(kMemTempJobAlloc, __FILE__, __LINE__, passContext, *loop.context);
        if (!scratch)
            break;
        scratch->first = std::min(count, k * perJob);
        // Widened to 64 bits because this product may pass the 32-bit limit before the min cuts
        // it. The product for first cannot: it equals the previous end, and the loop goes on only
        // while that is below count.
        scratch->end = uint32_t(std::min<uint64_t>(count, uint64_t(k + 1) * perJob));
        scratch->gBufferStencil = stencil;
        scratch->shadowMaskMode = prepare.shadowMaskMode;
        scratch->subtractiveMainLight = prepare.subtractiveMainLight;
        scratches.push_back(scratch);
        if (scratch->end >= count)
            break;
    }
    // The creator's references go also when a draw throws.
    struct ScratchReleaser
    {
        GfxDevice& device;
        dynamic_array<DeferredRenderLoopScratch*>& scratches;
        ~ScratchReleaser()
        {
            for (DeferredRenderLoopScratch* scratch : scratches)
                device.ReleaseAsyncCommandArg(scratch);
        }
    } releaser{device, scratches};
    if (!scratches.empty())
        device.ExecuteAsync(int32_t(scratches.size()), &RenderGBufferJob, reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data()),
                            &loop, prepareFence);
}
} // namespace

RenderTexture* MakeDeferredStackTexture(CameraStackRenderingState& stack, int32_t kind, int32_t format, const char* name)
{
    RenderTexture* texture = stack.GetTemporaryBuiltinTexture(kind, -1, -1, kDepthFormatNone, format, 0, 1);
    if (!texture)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kGBufferFilterPoint);
    return RenderTexture::CreateIfNeeded(texture);
}

uint32_t DeferredTargetFormat(uint32_t format, bool sRGB)
{
    const uint32_t converted = sRGB ? GetSRGBFormat(format) : GetLinearFormat(format);
    return converted != 0 ? converted : format;
}

bool DeferredTargetIsSRGB(const RenderTexture* cameraTarget)
{
    return cameraTarget ? IsSRGBFormat(uint32_t(cameraTarget->GetGraphicsFormat())) : GetActiveColorSpace() == 1;
}

int32_t GetGBufferTargetFormat(int32_t target)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t ldr = caps.GetDefaultFormat(kDefaultFormatLDR);
    if (target == 0 || target == 1)
        return int32_t(ldr);
    // When the device cannot render to this format, targets 2 and 3 fall back to the linear LDR
    // format that target 4 has in any case.
    if ((target == 2 || target == 3) && caps.IsFormatSupported(kGBufferNormalsFormat, FormatUsage::kRender))
        return int32_t(kGBufferNormalsFormat);
    return int32_t(DeferredTargetFormat(ldr, false));
}

// Returns early without a camera state or when one of targets 0 to 3 cannot be made; in the second
// case gBuffer is reset to a count of 0. Neither exit waits for prepareFence or schedules a draw,
// so the prepare job may still be running when the caller gets control back.
void RenderGBuffer(DeferredRenderLoop& loop, RenderTexture* cameraTarget, DeferredGBuffer& gBuffer, bool hdr, JobFence& prepareFence,
                   const DeferredRenderLoopScratch& prepare, RenderSurfaceBase* customDepth, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gGBufferMarker);
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState();
    Camera& camera = *loop.context->camera;
    if (!stack)
        return;
    device.SetUserBackfaceMode(false);
    const CachedStencilState* stencil = CreateGBufferStencilState(device);

    gBuffer.count = prepare.shadowMaskMode == kDeferredShadowMaskTarget ? kDeferredGBufferTargetCount : kDeferredGBufferTargetCount - 1;
    const bool sRGB = DeferredTargetIsSRGB(cameraTarget);
    for (int32_t target = 0; target < gBuffer.count; ++target)
    {
        if (target == kDeferredLightTarget && hdr)
        {
            gBuffer.targets[target] = cameraTarget;
            continue;
        }
        const uint32_t format = uint32_t(GetGBufferTargetFormat(target));
        gBuffer.targets[target] = MakeGBufferTarget(*stack, target, target < 2 ? DeferredTargetFormat(format, sRGB) : format);
        // Target 4 is allowed to fail: the count is then lowered to four below and the path goes
        // on without it.
        if (!gBuffer.targets[target] && target < kGBufferShadowMaskTarget)
        {
            gBuffer = DeferredGBuffer();
            return;
        }
    }
    if (!gBuffer.targets[kGBufferShadowMaskTarget])
        gBuffer.count = kDeferredGBufferTargetCount - 1;

    RenderSurfaceBase* depth = customDepth ? customDepth : cameraTarget ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    if (hdr)
    {
        RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
        camera.Clear();
    }
    // A camera that clears nothing keeps the depth it already has; the G-buffer colours are zeroed
    // all the same.
    const uint32_t clearFlags = camera.GetClearFlags() == kCameraClearNothing ? kGBufferClearColor : kGBufferClearAll;
    ClearGBuffer(device, gBuffer, cameraTarget, depth, clearFlags);
    // ClearGBuffer may leave only some of the targets bound, so the full set, with an HDR camera's
    // own target, is bound again before the event and the jobs draw.
    BindTargets(gBuffer.targets, gBuffer.count, depth);

    device.SetViewMatrix(loop.context->sorting.worldToCamera);
    FireCameraEvent(camera, kCameraEventBeforeGBuffer, passContext);
    // DeferredObjectDrawer reads the per-object probe lists in its per-object reflection mode, so
    // the work behind this fence has to finish before the draw jobs are scheduled.
    if ((loop.flags & kDeferredLoopReflections) == 0)
        SyncFence(loop.context->scene->perObjectReflectionProbeFence);
    const BuildSettings* buildSettings = GetBuildSettingsPtr();
    // The flag is set before scheduling, since the jobs take this loop as their shared argument.
    if (buildSettings && buildSettings->GetEnableDynamicBatching())
        loop.flags |= kDeferredLoopDynamicBatching;
    ScheduleGBufferJobs(loop, prepareFence, prepare, stencil, passContext);
    FireCameraEvent(camera, kCameraEventAfterGBuffer, passContext);
}
