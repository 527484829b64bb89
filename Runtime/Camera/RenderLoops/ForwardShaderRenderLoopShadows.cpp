// Shadows of the forward loop: the shadowed lights its receivers meet,
// gathered while the lights of each object are written; their shadow maps
// (from the camera's cache or rendered before the draws, a directional
// light's turned into a screen-space mask); the values and keywords each
// receiving draw is given; and the clean-up after the list.
#include <algorithm>
#include <limits>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Camera/Shadows/ShadowMapSetup.h"
#include "Runtime/Camera/Shadows/ShadowStereoScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/BoundsOverlap.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Marks the collect pass of CollectMainLightShadows in the profiler.
ProfilerMarker gForwardShadowsCollectMarker(0, "RenderForwardOpaque.CollectShadows", 8);

// Receivers' bounds grow by this on every side before casters are culled against them.
constexpr float kForwardReceiverBoundsMargin = 0.01f;
// Shadow maps are made active with these besides the shadow target flags.
constexpr uint32_t kForwardShadowTargetFlags = 32;
// The loop's shadowProjection is compared with this value; a match asks for the split-sphere
// variant of the shadow keywords and of the screen-space pass.
constexpr int32_t kStableFitProjection = 1;

// Returned by value, so a caller works on one snapshot. Without a settings object the fallback
// level stands in, and callers need no null check.
QualityLevel CurrentQualityLevel()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings ? settings->GetCurrent() : GetFallbackQualityLevel();
}

// False also when there is no graphics settings object. Directional lights then get no mask and
// SetupShadowReceiver draws their receivers unshadowed.
bool TierUsesCascadedShadowMaps()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings && settings->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps;
}

// A box from 0 to 1 on an axis becomes -0.01 to 1.01, so a perfectly flat receiver still gets a
// thickness of 0.02. Empty bounds stay inverted, since infinity absorbs the margin.
MinMaxAABB WithMargin(const MinMaxAABB& bounds)
{
    const Vector3f margin(kForwardReceiverBoundsMargin, kForwardReceiverBoundsMargin, kForwardReceiverBoundsMargin);
    return MinMaxAABB(bounds.m_Min - margin, bounds.m_Max + margin);
}

// The key under which the camera's cache is searched; 0 stands for a visible light without shared
// data.
int32_t LightInstanceID(const VisibleLight& light)
{
    return light.light ? light.light->instanceID : 0;
}

// A null texture gives the default-constructed binding. Otherwise texelSize holds the reciprocal
// size in x and y and the size itself in z and w: a 2048 x 1024 map gives (1/2048, 1/1024, 2048,
// 1024). A zero dimension gives a reciprocal of 0 instead of a division by zero.
ShaderTextureBinding MakeShadowMapBinding(RenderTexture* texture)
{
    ShaderTextureBinding binding;
    if (!texture)
        return binding;
    binding.textureID = int32_t(texture->GetTextureID());
    binding.dimension = texture->GetTextureDimension();
    const float width = static_cast<float>(texture->GetDataWidth());
    const float height = static_cast<float>(texture->GetDataHeight());
    binding.texelSize = Vector4f(width > 0.0f ? 1.0f / width : 0.0f, height > 0.0f ? 1.0f / height : 0.0f, width, height);
    return binding;
}

// The target has four slots whatever kMaxShadowCascades is, so that constant must not exceed four.
void CopyMatrices(const Matrix4x4f (&from)[kMaxShadowCascades], Matrix4x4f (&to)[4])
{
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

// A cached map, or a job to render one; false when there is neither.
bool PrepareRecord(ForwardShadowRecord& record, const VisibleLight& light, const MinMaxAABB& bounds, const PersistentShadowMaps* cache,
                   CullResults& results)
{
    // Set before the outcome is known, so the record names its light even when there is no map.
    // The pointer is borrowed: the visible light must outlive the record.
    record.light = &light;
    // The cache is asked first. On a hit no job is made and the receiver bounds play no part.
    if (const ShadowMapRecord* cached = PersistentShadowMaps::Find(cache, LightInstanceID(light)))
    {
        record.cachedShadowMap = cached;
        record.shadowMap = MakeShadowMapBinding(cached->shadowMap);
        CopyMatrices(cached->worldToShadow, record.worldToShadow);
        return true;
    }
    // The margin is added once, here, so the bounds kept in the record stay the exact union of the
    // receivers.
    record.job = PrepareShadowMapJob(results, light, WithMargin(bounds));
    return record.job != nullptr;
}

// Textures this list made and must give back itself: stereo masks, and
// maps no camera cache keeps.
void ReleaseAfterList(ForwardShadowRecord& record, RenderTexture* texture)
{
    record.temporaryMask = texture;
    record.releaseMask = texture ? 1 : 0;
}

// Gives the texture back only when the record was marked by ReleaseAfterList. The fields are reset
// in every case, so a second call releases nothing.
void ReleaseRecordTexture(ForwardShadowRecord& record)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (record.releaseMask && record.temporaryMask && pool)
        pool->ReleaseTempBuffer(record.temporaryMask);
    record.temporaryMask = nullptr;
    record.releaseMask = 0;
}

// The pointer is cleared after the release, so ReleaseShadowJobs can run early and again from
// ReleaseForwardShadows without releasing a job twice.
void ReleaseRecordJob(ForwardShadowRecord& record)
{
    if (record.job)
        record.job->Release();
    record.job = nullptr;
}
} // namespace

// Inverted infinite bounds are the neutral start for GrowShadowReceiverBounds: growing them by a
// box from 1 to 2 gives min(inf, 1) = 1 and max(-inf, 2) = 2, exactly that box, with no special
// case for the first receiver.
MinMaxAABB EmptyShadowReceiverBounds()
{
    const float infinity = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
}

void GrowShadowReceiverBounds(MinMaxAABB& bounds, const AABB& box)
{
    const Vector3f min = box.GetMin();
    const Vector3f max = box.GetMax();
    bounds.m_Min = Vector3f(std::min(bounds.m_Min.x, min.x), std::min(bounds.m_Min.y, min.y), std::min(bounds.m_Min.z, min.z));
    bounds.m_Max = Vector3f(std::max(bounds.m_Max.x, max.x), std::max(bounds.m_Max.y, max.y), std::max(bounds.m_Max.z, max.z));
}

// All three conditions must hold: device support, a quality level with shadows on, and a positive
// shadow distance. The camera has no say.
bool ShouldCollectShadows(const Camera* /*camera*/)
{
    const QualityLevel quality = CurrentQualityLevel();
    return GetGraphicsCaps().hasShadows && quality.shadows != 0 && quality.shadowDistance > 0.0f;
}

// Keeps one record per light, matched by the address of its VisibleLight, so those objects must
// not move while receivers are gathered. A known light only has its receiver bounds grown.
void AddShadowReceiver(const AABB& receiverBounds, const VisibleLight& light, const Matrix4x4f& worldToCamera,
                       dynamic_array<ForwardShadowRecord>& shadowedLights, float shadowDistance)
{
    for (ForwardShadowRecord& record : shadowedLights)
    {
        if (record.light == &light)
        {
            GrowShadowReceiverBounds(record.receiverBounds, receiverBounds);
            return;
        }
    }
    // Directional lights reach everywhere and skip the distance test. For the others the nearest
    // lit depth counts: with a shadow distance of 40, a light 60 ahead with range 10 starts at 50
    // and is dropped, while range 25 starts at 35 and is kept. A light behind the camera has a
    // negative depth and stays.
    if (light.light && light.light->type != kLightDirectional)
    {
        // Camera space looks down -z.
        const float depth = -worldToCamera.MultiplyPoint3(light.light->GetPosition()).z;
        const float range = light.light->IsAreaLight() ? light.light->areaRange : light.light->range;
        if (depth - range > shadowDistance)
            return;
    }
    // The first receiver's box starts the bounds, so these records need no empty bounds. Adding to
    // the array may move its elements; pointers to records should not be held across this call.
    ForwardShadowRecord record;
    record.light = &light;
    record.receiverBounds = MinMaxAABB(receiverBounds);
    shadowedLights.push_back(record);
}

// Tests against either the shadow sphere or the six culling planes, as the culling data was set
// up; the two are alternatives and are not combined.
bool InShadowReceiverVolume(const ShadowCullData& cullingData, const AABB& bounds)
{
    if (cullingData.useSphereCulling)
        return IsInShadowRange(cullingData, bounds);
    return AABBInsideSixPlanes(bounds, cullingData.cullingPlanes);
}

// Runs after the receivers are gathered, since their bounds decide which casters each job needs,
// and before RenderForwardShadows, which skips records with neither map nor job. Returns the main
// light only when its record got one of the two, otherwise null.
const VisibleLight* CreateShadowJobs(ForwardShaderRenderLoop& loop, const VisibleLight* mainLight, CullResults& results)
{
    const PersistentShadowMaps* cache = loop.context ? loop.context->shadowMapCache : nullptr;
    const VisibleLight* kept = nullptr;
    if (mainLight && PrepareRecord(loop.mainLightShadowRecord, *mainLight, loop.mainReceiverBounds, cache, results))
        kept = mainLight;
    for (ForwardShadowRecord& record : loop.shadowedLights)
    {
        // The main light has a record of its own, so an entry for it in the list is passed over;
        // otherwise its map would be prepared twice.
        if (record.light && record.light != mainLight)
            PrepareRecord(record, *record.light, record.receiverBounds, cache, results);
    }
    return kept;
}

// Turns a directional light's shadow map into the screen-space mask and returns the mask, or null
// when there is no camera or light data.
RenderTexture* CollectMainLightShadows(ForwardShaderRenderLoop& loop, const ShadowMapRecord& shadowMap, const VisibleLight& light,
                                       ShaderPassContext& context)
{
    Camera* camera = loop.context ? loop.context->camera : nullptr;
    if (!camera || !light.light)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gForwardShadowsCollectMarker);
    // The shadow map may just have been drawn from the light's view, so the camera's own setup is
    // put back before the pass that works in its screen space.
    camera->SetupRender(context, 0);
    {
        ShadowStereoScope stereo(device, context);
        GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
        // Binds the shadow map itself as _ShadowMapTexture for this pass. SetupShadowReceiver
        // later binds the mask under the same name for the receivers.
        SetShadowReceiverValues(loop, light, MakeShadowMapBinding(shadowMap.shadowMap), shadowMap.worldToShadow, context, builtins);
        SetCascadedShadowShaderValues(shadowMap.worldToShadow, shadowMap.cascadeCount, shadowMap.splitDistances, shadowMap.splitSpheres, context);
        SetLightColorAndTexture(*light.light, builtins, &context.properties, DefaultLightTextures{loop.spotCookie, loop.attenuationTexture}, 1.0f);
    }
    return RenderScreenSpaceShadows(*camera, *light.light, shadowMap.shadowMap, light.light->shadows.type,
                                    loop.shadowProjection == kStableFitProjection, context, kForwardShadowTargetFlags);
}

// Gets the map from the cache or by running the job, makes a mask from it where a directional
// light needs one, leaves in the record what receivers will sample, and settles who owns the
// texture.
void RenderShadowRecord(ForwardShaderRenderLoop& loop, ForwardShadowRecord& record, bool softShadows, ShaderPassContext& context)
{
    if (!record.light || !record.light->light)
        return;
    const SharedLightData& light = *record.light->light;
    const bool splitSpheres = loop.shadowProjection == kStableFitProjection;
    // The fifth argument is false because the map itself is meant here; SetupShadowReceiver passes
    // true for directional lights, whose receivers read the mask.
    SetShadowKeywords(context, light.type, light.shadows.type, splitSpheres, false, softShadows);
    GfxDevice& device = GetGfxDevice();
    if (loop.context)
        device.SetViewMatrix(loop.context->sorting.worldToCamera);

    Camera* camera = loop.context ? loop.context->camera : nullptr;
    const bool stereo = camera && camera->GetStereoEnabled();
    ShadowMapRecord entry;
    if (record.cachedShadowMap)
        entry = *record.cachedShadowMap;
    else if (record.job)
    {
        // Stereo cameras have no mono view to switch to here: shadow maps are drawn from the light's own view.
        entry.shadowMap = RenderLightShadowMap(*record.job, context, kForwardShadowTargetFlags);
        // Copied out of the job because the entry can end up in the camera's cache, which outlasts
        // the job released after the list.
        std::copy(std::begin(record.job->worldToShadow), std::end(record.job->worldToShadow), std::begin(entry.worldToShadow));
        std::copy(std::begin(record.job->splitSpheres), std::end(record.job->splitSpheres), std::begin(entry.splitSpheres));
        std::copy(std::begin(record.job->splitDistances), std::end(record.job->splitDistances), std::begin(entry.splitDistances));
        entry.cascadeCount = record.job->cascadeCount;
    }
    record.shadowMap = MakeShadowMapBinding(entry.shadowMap);
    CopyMatrices(entry.worldToShadow, record.worldToShadow);
    // Reset before the branches below, which read releaseMask to learn whether this record already
    // holds a mask to give back.
    record.temporaryMask = nullptr;
    record.releaseMask = 0;

    // No mask is made without cascaded shadow maps, without a map, or for other light types, whose
    // receivers sample the map directly. A cached directional map of a mono camera enters neither
    // branch: what the cache holds for it is already the mask, stored by the mono case below.
    if (!TierUsesCascadedShadowMaps() || record.shadowMap.textureID == 0 || light.type != kLightDirectional)
        ClearShadowKeywords(context);
    else if (stereo || !record.cachedShadowMap)
    {
        SetShadowKeywords(context, light.type, light.shadows.type, splitSpheres, false, softShadows);
        RenderTexture* mask = CollectMainLightShadows(loop, entry, *record.light, context);
        // The map went back to the pool with the mask made (or refused): only the mask is left to sample.
        record.shadowMap = MakeShadowMapBinding(mask);
        // In mono the mask takes the map's place in the entry, so it is what the cache receives.
        // In stereo the record keeps the mask until ReleaseForwardShadows.
        if (stereo)
            ReleaseAfterList(record, mask);
        else
            entry.shadowMap = mask;
    }

    // A cached texture still belongs to the cache, and an entry without a texture, as when the
    // mono mask could not be made, has nothing to pass on.
    if (record.cachedShadowMap || !entry.shadowMap)
        return;
    // With a camera cache the entry is filed under the light's instance ID, where PrepareRecord
    // can find it later instead of making a job.
    if (PersistentShadowMaps* cache = loop.context ? loop.context->shadowMapCache : nullptr)
        PersistentShadowMaps::Add(cache, entry, light.instanceID);
    else if (!record.releaseMask)
        ReleaseAfterList(record, entry.shadowMap);
    else if (RenderBufferManager* pool = GetRenderBufferManager())
        // A stereo mask is all the list samples: the map is done with.
        pool->ReleaseTempBuffer(entry.shadowMap);
}

// Must follow CreateShadowJobs and precede the draws. Renders the main light's record, then the
// others, and leaves the device on the camera's target with shadow keywords off.
void RenderForwardShadows(ForwardShaderRenderLoop& loop, const VisibleLight* mainLight, bool /*opaque*/, uint32_t cameraSetupFlags,
                          const ShadowCullData& cullingData, ShaderPassContext& context)
{
    ClearShadowKeywords(context);
    const QualityLevel quality = CurrentQualityLevel();
    const bool softShadows = SoftShadowsEnabled(quality.shadows, quality.shadowDistance);
    // Set when there are lights to shadow, even if none of them has a map. This flag decides below
    // whether the camera is set up again.
    if (mainLight || !loop.shadowedLights.empty())
        loop.flags |= kForwardLoopShadowsCollected;
    if (softShadows)
        loop.flags |= kForwardLoopSoftShadows;

    Vector4f fadeCenter;
    // Comes before any record is rendered: the collect pass reaches SetShadowReceiverValues, which
    // computes its fade from loop.shadowDistance and loop.shadowFadeEnd, handed over here.
    GetShadowCullSphere(cullingData, fadeCenter, loop.shadowDistance, loop.shadowFadeEnd);
    SetShadowBuiltinVector(GetGfxDevice().GetBuiltinParamsForWrite(), GetShadowBuiltinValues().fadeCenterAndType, fadeCenter);

    ForwardShadowRecord& main = loop.mainLightShadowRecord;
    if (mainLight && (main.cachedShadowMap || main.job))
        RenderShadowRecord(loop, main, softShadows, context);
    for (ForwardShadowRecord& record : loop.shadowedLights)
    {
        // The main light was dealt with above; a second entry for it in the list is skipped here
        // as it is in CreateShadowJobs.
        if (record.light != mainLight && (record.cachedShadowMap || record.job))
            RenderShadowRecord(loop, record, softShadows, context);
    }
    if ((loop.flags & kForwardLoopShadowsCollected) == 0)
        return;
    // Shadow maps and masks were made the active targets, so the camera is set up again, with the
    // viewport flag added to whatever the caller asked for.
    if (Camera* camera = loop.context ? loop.context->camera : nullptr)
        camera->SetupRender(context, static_cast<int32_t>(cameraSetupFlags | kCameraRenderSetViewport));
    // The draws start unshadowed; SetupShadowReceiver turns the keywords on for each receiver that
    // has a map.
    ClearShadowKeywords(context);
}

// Writes what a shader needs to sample one light's map. Returns false, with nothing written, when
// there is no map or light data, so the caller must then turn the shadow keywords off.
bool SetShadowReceiverValues(const ForwardShaderRenderLoop& loop, const VisibleLight& light, const ShaderTextureBinding& shadowMap,
                             const Matrix4x4f worldToShadow[4], ShaderPassContext& context, GfxBuiltinParams& builtins)
{
    if (shadowMap.textureID == 0 || !light.light)
        return false;
    const ShadowBuiltinValues& values = GetShadowBuiltinValues();
    // Four matrices are written whatever the cascade count, so none from an earlier light lingers.
    for (int32_t i = 0; i < 4; ++i)
        SetShadowBuiltinMatrix(builtins, values.firstWorldToShadow + i, worldToShadow[i]);
    // With its dimension and texel size, as a sampler finds it.
    FastTexturePropertyName name(PropertyIDFromName("_ShadowMapTexture"));
    context.properties.SetTextureBinding(name, &shadowMap);
    const SharedLightData& settings = *light.light;
    if (settings.type == kLightPoint)
        SetPointShadowLightValues(builtins, settings.GetPosition(), settings.range, settings.shadows.nearPlane, settings.shadows.bias);
    // Without a context the far distance goes in as 0. The resulting fade is written to two
    // built-in values, which therefore stay equal.
    const float cameraFar = loop.context ? loop.context->shadowCullingData.projectionFar : 0.0f;
    const Vector4f fade = CalculateShadowFadeParams(cameraFar, settings.shadows.strength, loop.shadowDistance, loop.shadowFadeEnd);
    SetShadowBuiltinVector(builtins, values.lightShadowData, fade);
    SetShadowBuiltinVector(builtins, values.lightmapFade, fade);
    // Half a texel each way: a map 1024 wide gives u = 0.5 / 1024, about 0.00049. The four offsets
    // pair the signs of u and v, giving the corners of a one-texel square around the sample point.
    // A map without a size gives offsets of 0.
    const float u = shadowMap.texelSize.z > 0.0f ? 0.5f / shadowMap.texelSize.z : 0.0f;
    const float v = shadowMap.texelSize.w > 0.0f ? 0.5f / shadowMap.texelSize.w : 0.0f;
    const Vector4f offsets[4] = {Vector4f(-u, -v, 0.0f, 0.0f), Vector4f(u, -v, 0.0f, 0.0f), Vector4f(-u, v, 0.0f, 0.0f), Vector4f(u, v, 0.0f, 0.0f)};
    for (int32_t i = 0; i < 4; ++i)
        SetShadowBuiltinVector(builtins, values.firstShadowOffset + i, offsets[i]);
    return true;
}

void SetupShadowReceiver(const ForwardShaderRenderLoop& loop, const VisibleLight& light, const ForwardShadowRecord& record, bool isDirectional,
                         ShaderPassContext& context, GfxBuiltinParams& builtins, bool& shadowKeywordsOn)
{
    // A directional light's receivers sample its screen-space mask; without
    // cascaded shadow maps there is none, and they draw unshadowed.
    const bool receives = !(isDirectional && !TierUsesCascadedShadowMaps()) && light.light &&
                          SetShadowReceiverValues(loop, light, record.shadowMap, record.worldToShadow, context, builtins);
    // An earlier draw may have left the keywords on, so they are cleared here and not merely left
    // unset; shadowKeywordsOn tells the caller which state holds.
    if (!receives)
    {
        ClearShadowKeywords(context);
        shadowKeywordsOn = false;
        return;
    }
    SetShadowKeywords(context, light.light->type, light.light->shadows.type, loop.shadowProjection == kStableFitProjection, isDirectional,
                      (loop.flags & kForwardLoopSoftShadows) != 0);
    shadowKeywordsOn = true;
}

// Returns null for a light that was never recorded, for example one dropped by the distance test
// in AddShadowReceiver. The result points into the loop and lasts only as long as its records stay
// in place.
const ForwardShadowRecord* FindForwardShadowRecord(const ForwardShaderRenderLoop& loop, const VisibleLight* light)
{
    if (!light)
        return nullptr;
    // The main light's own record is checked first because an entry for it in the list is left
    // unprepared by CreateShadowJobs.
    if (loop.mainLightShadow == light)
        return &loop.mainLightShadowRecord;
    for (const ForwardShadowRecord& record : loop.shadowedLights)
    {
        if (record.light == light)
            return &record;
    }
    return nullptr;
}

// Call after the last draw of the list, since the draws sample these textures.
void ReleaseForwardShadows(ForwardShaderRenderLoop& loop)
{
    ReleaseRecordTexture(loop.mainLightShadowRecord);
    for (ForwardShadowRecord& record : loop.shadowedLights)
        ReleaseRecordTexture(record);
    ReleaseShadowJobs(loop);
}

// Drops the jobs alone and leaves the textures bound in the records usable. It must not run before
// RenderForwardShadows, which takes its maps from the jobs.
void ReleaseShadowJobs(ForwardShaderRenderLoop& loop)
{
    ReleaseRecordJob(loop.mainLightShadowRecord);
    for (ForwardShadowRecord& record : loop.shadowedLights)
        ReleaseRecordJob(record);
}
