// The main-thread half of a light's shadow map: the light's caster culling
// finished, the map's size, format and cascades decided, the casters' render
// nodes prepared, and the set-up job scheduled.
#include <cmath>
#include <limits>
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowCullingEntry.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Camera/Shadows/ShadowMapSetup.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Decides on the main thread whether a light gets a shadow map at all, and if so builds the header
// that the later stages share. PrepareShadowMapJob first ends the light's caster culling, since
// the render nodes are made from its output, then fills the header from quality, tier and device
// settings, and last schedules the set-up job with a release job behind it. The header is
// reference counted: the caller holds one reference and the release job another. A null result
// means that there is nothing to draw or no way to draw it, and that no set-up job was scheduled.
const char kShadowMapPrepareFile[] = "Runtime/Camera/Shadows/ShadowMapPrepare";
constexpr int32_t kShadowDepthFormat = 142;
constexpr int32_t kShadowCompareFormat = 143;
constexpr int32_t kShadowEncodedFormat = 8;
// Tried from left to right; the first one the device can render to is taken.
constexpr int32_t kPointShadowColorFormats[] = {49, 50, 45};

ProfilerMarker gPrepareShadowMapMarker(0, "Shadows.PrepareShadowmap", 8);
ProfilerMarker gGenerateCasterQueueMarker(0, "Shadows.GenerateRenderNodeQueue", 8);

bool IsEmptyCasterBounds(const MinMaxAABB& bounds)
{
    const float infinity = std::numeric_limits<float>::infinity();
    // One infinite corner is enough: a box grown by minimum and maximum still has these start
    // values when nothing was added to it.
    return bounds.m_Min == Vector3f(infinity, infinity, infinity) || bounds.m_Max == Vector3f(-infinity, -infinity, -infinity);
}

// The format a point light's cube map renders into; 0 when there is none.
int32_t SelectPointShadowFormat(const GraphicsCaps& caps)
{
    if (caps.depthCubeRenderTextures)
        return kShadowCompareFormat;
    // Final for such devices: when the encoded format cannot be rendered to, the result is 0 and
    // the colour formats below are not tried.
    if (caps.pointShadowsUse8BitEncoding)
        return caps.IsFormatSupported(kShadowEncodedFormat, FormatUsage::kRender) ? kShadowEncodedFormat : 0;
    for (int32_t format : kPointShadowColorFormats)
        if (caps.IsFormatSupported(static_cast<uint32_t>(format), FormatUsage::kRender))
            return format;
    return 0;
}

// The light's casters are final and every view of them has been told.
void FinishCasterCulling(CullResults& results, ShadowCullingEntry& entry, const SharedLightData& light)
{
    // Directional views culled their batch renderer groups with the casters;
    // a point or spot light's are culled here, against its caster planes.
    CullingOutput& casters = entry.casterOutput;
    if (light.type != kLightDirectional && !casters.batchRendererGroupOutput)
    {
        const SceneCullingParameters& planes = entry.casterParameters;
        casters.batchRendererGroupOutput = CullBatchRendererGroups(planes.cullingPlaneCount, planes.cullingPlanes, planes.lodParameters);
    }
    if (casters.batchRendererGroupOutput)
        SyncBatchRendererGroupJobs(*casters.batchRendererGroupOutput);
    // The callback below hands out the caster output, so the culling jobs that fill it have to be
    // done by now.
    WaitForFence(entry.cullingFence);
    GlobalCallbacks::Get().afterRendererCulling.Invoke(entry.casterOutput, results.rendererLists);
    // Other lights' caster jobs may still read the renderers' bounds: they end before the bounds move.
    for (ShadowCullingEntry& other : results.shadowCullingEntries)
        WaitForFence(other.cullingFence);
    GetRendererUpdateManager().UpdateRendererBoundingVolumes(GetRendererScene());
    InvokeShadowCasterTypeCallbacks(entry.casterOutput, *results.shadowRecord, light.worldToLocal);
}

TierGraphicsSettings CurrentTierSettings()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings ? settings->GetTierSettings(GetGraphicsCaps().activeTier) : TierGraphicsSettings();
}
} // namespace

// Returns a header holding one reference for the caller, or null for empty bounds, a light without
// a valid culling entry, a failed allocation, a point light without a renderable format, or no
// casters. The culling callbacks have already run in the last three cases, so a null result does
// not mean that nothing happened.
ShadowMapJobHeader* PrepareShadowMapJob(CullResults& results, const VisibleLight& visibleLight, const MinMaxAABB& casterBounds)
{
    if (IsEmptyCasterBounds(casterBounds))
        return nullptr;
    ProfilerAutoSample sample(gPrepareShadowMapMarker);
    const int32_t entryIndex = visibleLight.shadowCullingIndex;
    if (!results.shadowRecord || !visibleLight.light || entryIndex < 0 ||
        static_cast<size_t>(entryIndex) >= results.shadowCullingEntries.size())
        return nullptr;
    ShadowCullingEntry& entry = results.shadowCullingEntries[entryIndex];
    SharedLightData& light = *visibleLight.light;
    const ShadowCullData& camera = *results.shadowRecord;
    FinishCasterCulling(results, entry, light);

    ShadowMapJobHeader* header = NewThreadShared<ShadowMapJobHeader>(kMemTempJobAlloc, kShadowMapPrepareFile, __LINE__, light, casterBounds, camera);
    if (!header)
        return nullptr;
    header->cullResults = &results;
    const QualitySettings* settings = GetQualitySettings();
    const QualityLevel quality = settings ? settings->GetCurrent() : GetFallbackQualityLevel();
    const TierGraphicsSettings tier = CurrentTierSettings();
    const GraphicsCaps& caps = GetGraphicsCaps();
    header->customResolution = light.shadows.customResolution;
    header->resolutionShift = GetShadowResolutionShift(light, quality);
    header->cascadeCount =
        CalculateShadowCascades(camera, light.type, tier.useCascadedShadowMaps, quality, header->splitDistances, header->splitRatios);
    header->shadowProjection = quality.shadowProjection;
    if (header->shadowProjection == 1)
    {
        header->stableProjection = camera.projectionMatrix;
        header->stableCameraToWorld = camera.cameraToWorld;
    }
    const float infinity = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < kShadowMapSplitCount; ++i)
    {
        // Spheres are reset for the used cascades too, matrices just for the unused ones: with 2
        // cascades, those from index 2 on.
        header->splitSpheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -infinity);
        if (i >= header->cascadeCount)
            header->worldToShadow[i] = Matrix4x4f();
    }
    header->useCascadedShadowMaps = tier.useCascadedShadowMaps ? 1 : 0;
    header->qualityShadows = quality.shadows;
    header->qualityShadowDistance = quality.shadowDistance;
    header->nearPlaneOffset = quality.shadowNearPlaneOffset;

    const SceneCullingParameters& scene = *camera.sceneParameters;
    ProfilerAutoSample generate(gGenerateCasterQueueMarker);
    JobBatch batch(0, JobBatch::kUnlimited);
    // The smaller count keeps the preparation within the lists that both the culling output and
    // the scene have.
    RenderNodeQueuePrepareContext* context =
        BeginPrepareRenderNodeQueue(header->casterQueue, entry.casterOutput.visible, scene.rendererLists,
                                    std::min(entry.casterOutput.listCount, scene.rendererListCount), scene.lodDataPointer, 0, 0, batch);
    batch.KickJobs();

    // Visible casters count on their own, so a light whose queue has no context can still get a
    // map.
    const bool hasVisibleCasters = header->visibleCasterCount > 0;
    if (context || hasVisibleCasters)
    {
        header->depthBufferCode = tier.prefer32BitShadowMaps ? 2 : 1;
        const int32_t size = CalculateShadowMapSize(camera, light.type, GetLightScreenSize(visibleLight, camera.stereo),
                                                    header->resolutionShift, header->customResolution);
        header->width = header->height = size;
        if (light.type == kLightPoint)
        {
            header->format = SelectPointShadowFormat(caps);
            header->isCubemap = 1;
            if (header->format == 0)
            {
                // The queue being prepared lives in the header, so the preparation is ended before
                // the header is released.
                EndPrepareRenderNodeQueue(context, nullptr, 0, batch);
                header->Release();
                return nullptr;
            }
        }
        else
        {
            // Two cascades need half the area: a size of 2048 gives a map of 2048 by 1024.
            if (header->cascadeCount == 2)
                header->height = size / 2;
            header->format = caps.hasNativeShadowMap ? kShadowCompareFormat : kShadowDepthFormat;
            header->isCubemap = 0;
        }
    }
    EndPrepareRenderNodeQueue(context, nullptr, 0, batch);
    // The node count is final once the preparation has ended, so it is tested here and not
    // earlier.
    if (header->casterQueue.GetNodeCount() == 0 && !hasVisibleCasters)
    {
        header->Release();
        return nullptr;
    }
    header->usesReversedDepth = caps.usesReversedZBuffer ? 1 : 0;
    // This second reference belongs to the release job. Without it that job would give up the
    // caller's reference and the returned pointer could dangle.
    header->Retain();
    ScheduleJob(header->setupFence, &ShadowMapSetupJob, header);
    JobFence released;
    // Waits for the set-up job by its fence, so the header outlives that job even if the caller
    // releases it at once.
    ScheduleJobDepends(released, &ReleaseShadowMapJobHeader, header, header->setupFence);
    return header;
}

void ReleaseShadowMapJobHeader(void* header)
{
    static_cast<ShadowMapJobHeader*>(header)->Release();
}
