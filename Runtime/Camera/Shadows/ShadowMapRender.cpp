// The main-thread drawing of a light's shadow map: the temporary texture,
// the light values the casters' shaders read, and per split (a cascade tile,
// a cube face, the spot map) its matrices, bias and viewport, the light's
// events and the split's casters handed to the device as jobs.
#include <algorithm>
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/Camera/Shadows/ShadowLightEvents.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeaderScratch.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Camera/Shadows/ShadowMapSetup.h"
#include "Runtime/Camera/Shadows/ShadowStereoScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Billboard/BillboardBatchManager.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Draws one light's shadow map into a pooled temporary texture and returns that texture to the
// caller. RenderLightShadowMap gets the texture, waits for the set-up job, and then two helpers
// share the work: ShadowSplitJobs cuts the casters of the splits into job arguments, and
// ShadowMapDrawing walks the splits, setting device state and handing over their jobs. The order
// within a split matters, because the jobs take the pass context as it is at that moment.
// Matrices, bias and viewport are therefore set before a split's jobs are executed.
const char kShadowMapRenderFile[] = "Runtime/Camera/Shadows/ShadowMapRender";
ProfilerMarker gRenderShadowMapMarker(0, "Shadows.RenderShadowMap", 8);

constexpr int32_t kShadowDepthBuffer16 = 1;
constexpr uint32_t kShadowClearAll = 7;
constexpr float kSoftNormalBiasScale = 3.65f;
constexpr int32_t kShadowSamplingCompareDepths = 0;
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterBilinear = 1;
// Device types whose shadow maps keep the depth precision asked for (16 is Metal).
constexpr int32_t kPreciseShadowDepthRenderers[] = {2, 13, 16, 18, 22, 23};

bool KeepsShadowDepthPrecision(int32_t renderer)
{
    return std::find(std::begin(kPreciseShadowDepthRenderers), std::end(kPreciseShadowDepthRenderers), renderer) !=
           std::end(kPreciseShadowDepthRenderers);
}

int32_t ShadowMapDepthBufferCode(const ShadowMapJobHeader& header, GfxDevice& device)
{
    // Precision is lowered to code 1 in two cases: the device type is not in the list above, or a
    // VR device is active. Otherwise the code chosen when the header was prepared stands.
    if (!KeepsShadowDepthPrecision(device.GetRenderer()))
        return kShadowDepthBuffer16;
    const IVRDevice* vr = GetIVRDevice();
    return vr && vr->GetActive() ? kShadowDepthBuffer16 : header.depthBufferCode;
}

bool UsesCascadedShadowMaps()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings && settings->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps;
}

// -1 to 1 clip depth doubles the bias the casters' shaders apply.
float ClipDepthBiasScale()
{
    return GetGraphicsCaps().usesClipDepthMinusOneToOne ? 2.0f : 1.0f;
}

QualityLevel CurrentQuality()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings ? settings->GetCurrent() : GetFallbackQualityLevel();
}

bool FaceCameraPositionBillboards()
{
    return CurrentQuality().billboardsFaceCameraPosition;
}

bool DynamicBatchingEnabled()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build && build->GetEnableDynamicBatching();
}

// The light values the casters' shaders read before any split.
void SetCasterLightValues(const ShadowMapJobHeader& header, GfxBuiltinParams& params)
{
    const ShadowBuiltinValues& values = GetShadowBuiltinValues();
    if (header.lightType == kLightDirectional)
    {
        // With w 0 the vector is a direction, here towards the light; with w 1 below it is a
        // position. The bias of a directional light is left to DrawCascades, as it differs by
        // cascade.
        SetShadowBuiltinVector(params, values.worldSpaceLightPos, Vector4f(-header.lightForward, 0.0f));
        return;
    }
    SetShadowBuiltinVector(params, values.worldSpaceLightPos, Vector4f(header.lightPosition, 1.0f));
    if (header.lightType != kLightPoint)
        return;
    SetPointShadowLightValues(params, header.lightPosition, header.range, header.shadowNearPlane, header.bias);
    // One value serves all cube faces: a bias of 0.05 is sent as 0.1 where clip depth runs from -1
    // to 1.
    SetShadowBuiltinVector(params, values.lightShadowBias, Vector4f(header.bias * ClipDepthBiasScale(), 0.0f, 0.0f, 0.0f));
}

// The soft filter of the screen-space mask widens the normal bias when every condition for it holds.
float DirectionalNormalBias(const ShadowMapJobHeader& header)
{
    const bool softFilter =
        header.useCascadedShadowMaps && ScreenSpaceSoftFilterApplies(header.shadowType, header.qualityShadows, header.qualityShadowDistance);
    return softFilter ? header.normalBias * kSoftNormalBiasScale : header.normalBias;
}

// The render jobs of every split and their views into the casters.
class ShadowSplitJobs
{
public:
    // Needs the set-up job finished, since it reads the header's caster arrays and keeps pointers
    // into them. Those arrays must not grow or go away before the jobs have run. Shared casters
    // count towards the job number of every split, whatever their masks say; the job itself tests
    // the masks.
    ShadowSplitJobs(ShadowMapJobHeader& header, int32_t splitCount) : m_Header(header), m_Scratches(kMemTempJobAlloc)
    {
        GfxDevice& device = GetGfxDevice();
        const uint8_t dynamicBatching = DynamicBatchingEnabled() ? 1 : 0;
        dynamic_array<ShadowCasterJobRange> ranges(kMemTempJobAlloc);
        const uint32_t shared = static_cast<uint32_t>(header.sharedCasters.size());
        for (int32_t split = 0; split < splitCount && split < kShadowCubeFaceCount; ++split)
        {
            const ShadowCasterSplit* visible =
                static_cast<size_t>(split) < header.visibleCasterSplits.size() ? &header.visibleCasterSplits[size_t(split)] : nullptr;
            const uint32_t visibleCount = visible ? visible->count : 0;
            const int32_t jobs = GetShadowCasterJobCount(device, shared + visibleCount, header.setupFence);
            SplitShadowCasterJobs(shared, visibleCount, jobs, ranges);
            m_First[split] = m_Scratches.size();
            for (const ShadowCasterJobRange& range : ranges)
            {
                ShadowMapJobHeaderScratch* scratch =
                    NewThreadShared<ShadowMapJobHeaderScratch>(kMemTempJobAlloc, kShadowMapRenderFile, __LINE__);
                // A range without a scratch is left out. The split's count is measured from the
                // array afterwards, so its run stays gapless.
                if (!scratch)
                    continue;
                scratch->sharedCasters = header.sharedCasters.data() + range.sharedBegin;
                scratch->sharedCasterSplitMasks = header.sharedCasterSplitMasks.data() + range.sharedBegin;
                scratch->sharedCasterCount = range.sharedCount;
                // Without an index list the count has to be 0 as well, or the job would read
                // through null.
                scratch->visibleCasters = visible && visible->indices ? visible->indices + range.visibleBegin : nullptr;
                scratch->visibleCasterCount = scratch->visibleCasters ? range.visibleCount : 0;
                scratch->dynamicBatching = dynamicBatching;
                scratch->splitIndex = split;
                m_Scratches.push_back(scratch);
            }
            m_Count[split] = m_Scratches.size() - m_First[split];
        }
    }
    // Ends the creator's hold on the scratches, whether or not their split was ever executed: an
    // invalid cascade has jobs that are never handed over.
    ~ShadowSplitJobs()
    {
        for (ShadowMapJobHeaderScratch* scratch : m_Scratches)
            scratch->Release();
    }
    ShadowSplitJobs(const ShadowSplitJobs&) = delete;
    ShadowSplitJobs& operator=(const ShadowSplitJobs&) = delete;

    bool HasJobs(int32_t split) const { return m_Count[split] != 0; }

    // The split's culling of batch renderer groups for its view, released with the caster queue.
    void PrepareBatchRendererGroups(int32_t split, const Matrix4x4f& cullingMatrix)
    {
        if (!HasJobs(split) || GetBatchRendererGroupCount() == 0)
            return;
        Plane planes[kShadowFrustumPlaneCount];
        ExtractProjectionPlanes(cullingMatrix, planes);
        BatchRendererGroupCullingOutput* output = CullBatchRendererGroups(kShadowFrustumPlaneCount, planes, m_Header.camera.lodParameters);
        if (!output)
            return;
        // The culling is finished and its output given to the caster queue for cleanup before a
        // scratch points at it; if the queue does not take it, the scratches keep null.
        SyncBatchRendererGroupJobs(*output);
        if (!SetRenderNodeQueueCleanup(kRendererBatchRendererGroup, m_Header.casterQueue, output))
            return;
        for (size_t i = m_First[split]; i < m_First[split] + m_Count[split]; ++i)
            m_Scratches[i]->batchRendererGroups = output;
    }

    // The pass context as it stands goes with the split's jobs to the device.
    void Execute(int32_t split, ShaderPassContext& context)
    {
        if (!HasJobs(split))
            return;
        ShadowMapJobHeaderScratch** first = m_Scratches.data() + m_First[split];
        // Copied per job because the context goes on changing for later splits while these jobs
        // may still be waiting to run.
        for (size_t i = 0; i < m_Count[split]; ++i)
            first[i]->passContext = context;
        // The cast reads an array of derived pointers as base pointers, which holds as long as
        // ArgScratch stays the sole base at the start of the scratch. The set-up fence goes along
        // as the jobs' dependency.
        GetGfxDevice().ExecuteAsync(static_cast<int32_t>(m_Count[split]), &RenderShadowMapJob,
                                    reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(first), &m_Header, m_Header.setupFence);
    }

private:
    ShadowMapJobHeader& m_Header;
    dynamic_array<ShadowMapJobHeaderScratch*> m_Scratches;
    // The split's scratches are the m_Count entries of m_Scratches from m_First on; a split never
    // reached by the constructor has count 0.
    size_t m_First[kShadowCubeFaceCount] = {};
    size_t m_Count[kShadowCubeFaceCount] = {};
};

// Draws the splits of one map. It owns nothing it refers to, so it must not outlive the header,
// context and texture it was given; RenderLightShadowMap makes it for a single call of Draw.
class ShadowMapDrawing
{
public:
    ShadowMapDrawing(ShadowMapJobHeader& header, ShaderPassContext& context, RenderTexture& map, uint32_t targetFlags)
        : m_Header(header), m_Context(context), m_Map(map), m_TargetFlags(targetFlags | kShadowMapTargetFlags), m_Device(GetGfxDevice()),
          m_Builtins(m_Device.GetBuiltinParamsForWrite()), m_Light(*header.light)
    {
    }

    void Draw(ShadowSplitJobs& jobs)
    {
        switch (m_Header.lightType)
        {
        case kLightDirectional: DrawCascades(jobs); break;
        case kLightPoint: DrawCubeFaces(jobs); break;
        // Any other type is treated as a spot light, in line with SplitCount, which gives it one
        // split.
        default: DrawSpot(jobs); break;
        }
    }

private:
    // The face is -1 for a map that is not a cube. The clear acts on the active target, so it has
    // to follow the activation.
    void ActivateAndClear(int32_t face)
    {
        RenderTexture::SetActive(&m_Map, 0, face, 0, m_TargetFlags);
        ClearWithStereoSupport(kShadowClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, m_Context);
    }

    void SetSplitMatrices(const Matrix4x4f& projection, const Matrix4x4f& view)
    {
        m_Device.SetProjectionMatrix(projection);
        m_Device.SetViewMatrix(view);
        UpdateDeviceFrustumPlanes(m_Device);
    }

    // The context is copied to the jobs between the two events, so what the first event does to it
    // still reaches the draws. The second event comes after the jobs are handed over, not
    // necessarily after they have run.
    void DrawPass(ShadowSplitJobs& jobs, int32_t split, uint32_t passMask)
    {
        FireLightEvent(m_Light, kLightEventBeforeShadowMapPass, passMask, m_Context);
        jobs.Execute(split, m_Context);
        FireLightEvent(m_Light, kLightEventAfterShadowMapPass, passMask, m_Context);
    }

    void DrawCascades(ShadowSplitJobs& jobs)
    {
        // One clear covers the whole map. The tiles share a target, so clearing per cascade would
        // wipe those already drawn.
        ActivateAndClear(-1);
        FireLightEvent(m_Light, kLightEventBeforeShadowMap, GetShadowPassMask(m_Header.lightType), m_Context);
        BillboardShaderParamsScope billboards(m_Context.keywords, m_Builtins);
        const bool oneTile = m_Header.cascadeColumns * m_Header.cascadeRows == 1;
        const float normalBias = DirectionalNormalBias(m_Header);
        const int32_t biasIndex = GetShadowBuiltinValues().lightShadowBias;
        int32_t cascade = 0;
        for (int32_t row = 0; row < m_Header.cascadeRows; ++row)
        {
            for (int32_t column = 0; column < m_Header.cascadeColumns; ++column, ++cascade)
            {
                // A skipped cascade still advances the index, so the later ones keep their tiles:
                // with two columns, cascade 2 is at row 1, column 0.
                if (cascade >= kShadowMapSplitCount || cascade >= m_Header.splitsComputed || !m_Header.splits[cascade].valid)
                    continue;
                const ShadowMapSplit& split = m_Header.splits[cascade];
                jobs.PrepareBatchRendererGroups(cascade, split.cullingMatrix);
                SetSplitMatrices(split.projectionMatrix, split.viewMatrix);
                billboards.Set(FaceCameraPositionBillboards(), split.viewMatrix, split.lightMatrix.GetPosition());
                // Read back from the device after SetSplitMatrices, as the scale and its sign
                // belong to the device's form of this cascade's projection. A bias of 0.05 and a
                // scale of -0.02 give 0.001 for x.
                const float depthScale = m_Device.GetDeviceProjectionMatrix().Get(2, 2);
                // The longer texel side is used, so the normal bias suffices in both directions. A
                // normal bias of 0.4, widened to 1.46 by the soft filter, and a texel of 0.02 give
                // 0.0292 for z.
                const float texel = std::max(split.texelSize.x, split.texelSize.y);
                SetShadowBuiltinVector(m_Builtins, biasIndex, Vector4f(-m_Header.bias * depthScale, 1.0f, normalBias * texel, 0.0f));
                const RectInt tile(column * m_Header.tileWidth, row * m_Header.tileHeight, m_Header.tileWidth, m_Header.tileHeight);
                m_Device.SetViewport(tile);
                // A one-texel border stays cleared: receivers outside the map read it as unshadowed.
                if (oneTile)
                    m_Device.SetScissorRect(RectInt(tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2));
                DrawPass(jobs, cascade, kShadowPassMaskFirstCascade << cascade);
                if (oneTile)
                    m_Device.DisableScissor();
            }
        }
    }

    void DrawCubeFaces(ShadowSplitJobs& jobs)
    {
        for (int32_t face = 0; face < kShadowCubeFaceCount; ++face)
        {
            ActivateAndClear(face);
            if (face == 0)
                FireLightEvent(m_Light, kLightEventBeforeShadowMap, kShadowPassMaskCubeFaces, m_Context);
            BillboardShaderParamsScope billboards(m_Context.keywords, m_Builtins);
            billboards.Set(true, m_Header.cubeViews[face], m_Header.lightPosition);
            Matrix4x4f culling = m_Header.cubeProjections[face];
            MultiplyMatrices4x4(culling, m_Header.cubeViews[face]);
            jobs.PrepareBatchRendererGroups(face, culling);
            SetSplitMatrices(m_Header.cubeProjections[face], m_Header.cubeViews[face]);
            DrawPass(jobs, face, 1u << face);
        }
    }

    void DrawSpot(ShadowSplitJobs& jobs)
    {
        ActivateAndClear(-1);
        FireLightEvent(m_Light, kLightEventBeforeShadowMap, kShadowPassMaskSpot, m_Context);
        Matrix4x4f culling = m_Header.spotProjection;
        MultiplyMatrices4x4(culling, m_Header.spotView);
        jobs.PrepareBatchRendererGroups(0, culling);
        SetSplitMatrices(m_Header.spotProjection, m_Header.spotView);
        BillboardShaderParamsScope billboards(m_Context.keywords, m_Builtins);
        billboards.Set(FaceCameraPositionBillboards(), m_Header.spotView, m_Header.lightPosition);
        // Reversed depth turns the bias around: 0.05 becomes -0.05 when the clip scale is 1. A
        // directional light needs no such step, since its sign comes with the device projection.
        const float reversed = m_Header.usesReversedDepth ? -1.0f : 1.0f;
        SetShadowBuiltinVector(m_Builtins, GetShadowBuiltinValues().lightShadowBias,
                               Vector4f(m_Header.bias * ClipDepthBiasScale() * reversed, 0.0f, 0.0f, 0.0f));
        DrawPass(jobs, 0, kShadowPassMaskSpot);
    }

    ShadowMapJobHeader& m_Header;
    ShaderPassContext& m_Context;
    RenderTexture& m_Map;
    uint32_t m_TargetFlags;
    // Declared before m_Builtins, which is initialised from it; members are initialised in order
    // of declaration.
    GfxDevice& m_Device;
    GfxBuiltinParams& m_Builtins;
    const SharedLightData& m_Light;
};

int32_t SplitCount(const ShadowMapJobHeader& header)
{
    if (header.lightType == kLightPoint)
        return kShadowCubeFaceCount;
    // A directional light may have computed no split; the map is then still cleared and returned,
    // without jobs.
    return header.lightType == kLightDirectional ? std::min(header.splitsComputed, kShadowMapSplitCount) : 1;
}

void RegisterShadowPropertyNames(void*)
{
    for (const char* name : {"_LightTextureB0", "_LightTexture0", "_ShadowMapTexture", "_HaloFalloff", "_LightPos", "_LightDir", "_LightColor",
                             "_LightAsQuad", "quarn_Lightmap_HDR", "quarn_DynamicLightmap_HDR", "_ODSWorldTexture"})
        PropertyIDFromName(name);
}
} // namespace

// Returns a pool texture still checked out, for the caller to give back, or null when there is no
// pool, no light or no texture. A null return comes before the wait for the set-up fence, so the
// set-up job may still be running then.
RenderTexture* RenderLightShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context, uint32_t extraTargetFlags)
{
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gRenderShadowMapMarker);
    RenderBufferManager* pool = GetRenderBufferManager();
    if (!pool || !header.light)
        return nullptr;
    RenderTextureDesc desc = MakeTempBufferDesc(header.width, header.height, 1, uint32_t(ShadowMapDepthBufferCode(header, device)), header.format,
                                                header.isCubemap ? kTempBufferCube : 0u, 1, 0);
    // A comparison map samples by comparing depths, as its creation makes it:
    // asked for so, a map given back is found again by the next one.
    if (header.format == kGraphicsFormatShadowAuto)
        desc.shadowSamplingMode = kShadowSamplingCompareDepths;
    // Receivers find their texel through the world-to-shadow matrices (and
    // cube faces by direction), made from the splits' own projections: the
    // map is drawn without the flip of the pool's temporaries.
    desc.flags &= ~uint32_t(kRenderTextureInvertProjectionWhenActive);
    RenderTexture* map = pool->GetTempBufferFromDesc(desc);
    if (!map)
        return nullptr;
    map->SetName("Shadowmap");
    // Bilinear filtering is kept to comparison maps, where it blends the results of depth
    // comparisons. In other formats it would blend depths, and a mean of two depths belongs to
    // neither surface.
    const bool filtered = header.format == kGraphicsFormatShadowAuto && (UsesCascadedShadowMaps() || header.light->shadows.type == kShadowTypeSoft);
    map->SetFilterMode(filtered ? kFilterBilinear : kFilterPoint);
    if (!map->IsCreated() && !map->Create())
    {
        pool->ReleaseTempBuffer(map);
        return nullptr;
    }
    // From here on the header's splits, matrices and casters are read, and the set-up job may
    // write them until its fence is done.
    SyncFence(header.setupFence);
    SetCasterLightValues(header, device.GetBuiltinParamsForWrite());

    ShadowSplitJobs jobs(header, SplitCount(header));
    {
        ShadowStereoScope stereo(device, context);
        // The device's previous setting is put back after the draw, so that the point light's mode
        // does not leak into other rendering.
        const bool invertedCulling = device.GetRenderFlags().userBackfaceMode;
        device.SetUserBackfaceMode(header.lightType == kLightPoint);
        ShadowMapDrawing(header, context, *map, extraTargetFlags).Draw(jobs);
        device.SetUserBackfaceMode(invertedCulling);
    }
    FireLightEvent(*header.light, kLightEventAfterShadowMap, GetShadowPassMask(header.lightType), context);
    return map;
}

static StaticInitCleanupEntry gShadowMapRenderStaticInit(&RegisterShadowPropertyNames, nullptr, 0);
