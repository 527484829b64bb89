// The shadows of one light in the deferred light pass: the map kept in the
// camera's cache or rendered now, a directional light's screen-space mask
// made from it, the values and keywords the lighting shader samples it with,
// and what is kept for the forward pass and the second eye.
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPassInternal.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
// Compared with the pass's shadow projection setting; a match makes cascades be picked by split
// spheres.
constexpr int32_t kStableFitShadowProjection = 1;
// At this shadow quality soft shadows turn hard; soft filtering needs a higher value, and 0 means
// no shadows at all.
constexpr int32_t kHardOnlyQualityShadows = 1;

// Without graphics settings the answer is false, which below only keeps directional shadows out of
// the cache for forward receivers.
bool TierHasCascadedShadowMaps()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings && settings->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps;
}

// The job is taken by reference because the call that renders the map is an argument here: it
// finishes before this body runs, so matrices and splits written while rendering are the ones
// copied.
ShadowMapRecord RecordFromJob(ShadowMapJobHeader& job, RenderTexture* map)
{
    ShadowMapRecord record;
    record.shadowMap = map;
    std::copy(std::begin(job.worldToShadow), std::end(job.worldToShadow), std::begin(record.worldToShadow));
    std::copy(std::begin(job.splitSpheres), std::end(job.splitSpheres), std::begin(record.splitSpheres));
    std::copy(std::begin(job.splitDistances), std::end(job.splitDistances), std::begin(record.splitDistances));
    record.cascadeCount = job.cascadeCount;
    return record;
}

// Half-texel steps to the four corners around a sample, in the order (-,-), (+,-), (-,+), (+,+). A
// map 1024 wide gives u = 0.5 / 1024, about 0.000488. A zero size gives a zero offset instead of a
// division by zero.
void SetShadowOffsets(GfxBuiltinParams& builtins, const RenderTexture& texture)
{
    const float width = float(texture.GetDataWidth());
    const float height = float(texture.GetDataHeight());
    const float u = width > 0.0f ? 0.5f / width : 0.0f;
    const float v = height > 0.0f ? 0.5f / height : 0.0f;
    const Vector4f offsets[4] = {Vector4f(-u, -v, 0.0f, 0.0f), Vector4f(u, -v, 0.0f, 0.0f), Vector4f(-u, v, 0.0f, 0.0f), Vector4f(u, v, 0.0f, 0.0f)};
    const int32_t first = GetShadowBuiltinValues().firstShadowOffset;
    for (int32_t i = 0; i < 4; ++i)
        SetShadowBuiltinVector(builtins, first + i, offsets[i]);
}

// Accepts null, so callers need not check whether a map was made or a pool exists.
void GiveBack(RenderTexture* texture)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (texture && pool)
        pool->ReleaseTempBuffer(texture);
}

// The camera's matrices again after shadow drawing moved them.
void RestoreCameraMatrices(GfxDevice& device, const DeferredLightPassState& pass)
{
    device.SetProjectionMatrix(pass.projection);
    device.SetViewMatrix(pass.worldToCamera);
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetUserBackfaceMode(false);
}

// Shadow drawing leaves its own target bound, so the legacy path binds its light buffer again, or
// the camera's target when there is none, or the back buffer when that is null too.
void RebindLegacyTarget(DeferredLightPassState& pass)
{
    RenderTexture* target = pass.lightBuffer && *pass.lightBuffer ? *pass.lightBuffer : pass.cameraTarget;
    RenderSurfaceBase* color = target ? target->GetColorSurface() : GetGfxDevice().GetBackBufferColorSurface();
    RenderTexture::SetActiveMRT(1, &color, pass.depthSurface, target, 0, -1, 0, 0);
}
} // namespace

// Picks or renders the map, turns a directional map into a mask, and leaves the values, keywords
// and texture set for the light's draw. The caller passes the result to ReleaseDeferredLightShadow
// after that draw. The pass context, render context, camera and material are used without null
// checks.
DeferredLightShadow SetupDeferredLightShadows(const DeferredShadowedLight& entry, DeferredLightPassState& pass, bool legacy)
{
    DeferredLightShadow result;
    ShaderPassContext& context = *pass.passContext;
    const SharedLightData& light = *entry.light->light;
    int32_t shadowType = light.shadows.type;
    // Keywords are cleared even when nothing is drawn, or this light would sample with those of
    // the light before it. No target or matrix has changed yet, so there is nothing to restore.
    if (pass.qualityShadows == 0 || shadowType == 0 || (!entry.shadowJob && !entry.cachedShadowMap))
    {
        ClearShadowKeywords(context);
        return result;
    }
    if (pass.qualityShadows == kHardOnlyQualityShadows)
        shadowType = kShadowTypeHard;
    const bool splitSpheres = pass.qualityShadowProjection == kStableFitShadowProjection;
    const bool softAllowed = pass.qualityShadows > kHardOnlyQualityShadows;
    Camera& camera = *pass.context->camera;
    const bool stereo = camera.GetStereoEnabled();
    const bool directional = light.type == kLightDirectional;
    // A directional light's cached record holds its screen-space mask.
    const bool cachedMask = directional && entry.cachedShadowMap && !stereo;
    SetShadowKeywords(context, light.type, shadowType, splitSpheres, cachedMask, softAllowed);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(pass.worldToCamera);
    // A stencil test left from the previous light's draw would otherwise also apply to the shadow
    // drawing.
    device.SetStencilState(pass.disabledStencil, 0);
    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    const ShadowBuiltinValues& values = GetShadowBuiltinValues();

    ShadowMapRecord record;
    if (entry.cachedShadowMap)
    {
        record = *entry.cachedShadowMap;
        // A cached point light map skips the shadow render, so the light's values are written
        // here.
        if (light.type == kLightPoint)
            SetPointShadowLightValues(builtins, light.GetPosition(), light.range, light.shadows.nearPlane, light.shadows.bias);
    }
    else
        record = RecordFromJob(*entry.shadowJob, RenderLightShadowMap(*entry.shadowJob, context, 0));

    // What the lighting shader will sample: the map itself, or for a directional light the mask
    // that replaces it below.
    RenderTexture* bound = record.shadowMap;
    if (bound)
    {
        const Vector4f previous = builtins.vectors[values.lightShadowData];
        // x is the light left in full shadow: strength 0.75 stores 0.25. The old w is read first
        // and written back, since the whole vector is replaced.
        SetShadowBuiltinVector(builtins, values.lightShadowData, Vector4f(1.0f - light.shadows.strength, 0.0f, 0.0f, previous.w));
        SetShadowBuiltinMatrix(builtins, values.firstWorldToShadow, record.worldToShadow[0]);
        if (directional)
        {
            SetCascadedShadowShaderValues(record.worldToShadow, record.cascadeCount, record.splitDistances, record.splitSpheres, context);
            // Skipped only for a cached record without stereo, which already is a mask. A cached
            // stereo record holds the map, so each eye makes its own mask from it.
            if (!entry.cachedShadowMap || stereo)
            {
                // Made from the map, which goes back to the pool unless the camera renders both eyes.
                bound = RenderScreenSpaceShadows(camera, light, record.shadowMap, shadowType, splitSpheres, context, 0);
                // From here the record names the mask, so that is what gets cached and what a
                // later hit finds.
                if (!stereo)
                    record.shadowMap = bound;
            }
        }
    }
    if (!bound)
    {
        // Nothing to sample: the light draws unshadowed (a released map is never bound).
        ClearShadowKeywords(context);
        // Only a stereo camera still owns the map at this point. Otherwise the record already
        // holds the null mask, and a cached map belongs to the cache.
        if (!entry.cachedShadowMap && record.shadowMap && stereo)
            GiveBack(record.shadowMap);
        RestoreCameraMatrices(device, pass);
        if (legacy)
            RebindLegacyTarget(pass);
        return result;
    }

    bool stored = false;
    if (!entry.cachedShadowMap)
    {
        PersistentShadowMaps* cache = pass.context->shadowMapCache;
        // Forward objects need the map later, except a directional one on a tier without cascades;
        // a stereo camera needs it for the other eye.
        const bool wanted = (pass.forwardShadowReceivers && !(directional && !TierHasCascadedShadowMaps())) || stereo;
        // A light already in the cache is not added twice; its new map then counts as not stored
        // and is given back.
        stored = wanted && cache && record.shadowMap && !PersistentShadowMaps::Find(cache, light.instanceID);
        if (stored)
            PersistentShadowMaps::Add(cache, record, light.instanceID);
        // A stereo camera's map that no cache keeps is done with once its mask is made.
        if (!stored && stereo && record.shadowMap && record.shadowMap != bound)
            GiveBack(record.shadowMap);
    }
    // What only this light samples (a map or mask no cache keeps, a stereo camera's mask) goes back after its draw.
    const bool kept = (entry.cachedShadowMap || stored) && bound == record.shadowMap;
    // A mono mask that was cached is kept, so no texture is returned. In stereo the mask differs
    // from the cached map, so it is returned for release.
    result.texture = kept ? nullptr : bound;
    result.releaseAfterDraw = !kept;
    // Taken from the bound texture, so for a directional light the offsets follow the mask's size,
    // not the map's.
    SetShadowOffsets(builtins, *bound);
    pass.material->SetTexture(PropertyIDFromName("_ShadowMapTexture"), bound);
    RestoreCameraMatrices(device, pass);
    if (legacy)
        RebindLegacyTarget(pass);
    return result;
}

// Call it only after the light's draw, which still samples the texture. The reset makes a second
// call do nothing, so a texture is not given back twice.
void ReleaseDeferredLightShadow(DeferredLightShadow& shadow)
{
    if (shadow.releaseAfterDraw)
        GiveBack(shadow.texture);
    shadow = DeferredLightShadow();
}
