// What the deferred light pass knows of its lights: the list it draws (each
// with the shadow map the camera keeps for it, or a job that prepares one),
// the cookie a light projects, and the layers lights leave unlit as stencil
// bits of the G-buffer.
#include <new>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Camera/Shadows/ShadowMapSetup.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char kDeferredLightsSourceFile[] = "Runtime/Camera/RenderLoops/DeferredUtilsLights";
constexpr uint32_t kAllLightLayers = 0xFFFFFFFFu;

// The render settings' spot cookie, kept once found.
PPtr<Texture> gDefaultSpotCookie;

// Run at cleanup so that the kept reference does not outlive the objects it was resolved from.
void ForgetDefaultSpotCookie(void*)
{
    gDefaultSpotCookie = PPtr<Texture>();
}

int32_t DeferredQualityShadows()
{
    // Missing quality settings count as shadows off, so no shadow jobs are prepared then.
    const QualitySettings* settings = GetQualitySettings();
    return settings ? settings->GetCurrent().shadows : 0;
}

// A cached shadow map takes precedence. A job is prepared only when none is found, the light has a
// shadow culling entry and shadows are on, so a record never holds both. The record points at the
// visible light itself, so the VisibleLights it came from must stay alive and unmoved while the
// record is in use.
void FillDeferredLightRecord(DeferredShadowedLight& record, const VisibleLight& light, CullResults& cullResults, const PersistentShadowMaps* cache,
                const MinMaxAABB& receiverBounds, bool shadowsOn)
{
    record = DeferredShadowedLight();
    record.light = &light;
    const int32_t instanceID = light.light ? light.light->instanceID : 0;
    record.cachedShadowMap = cache ? PersistentShadowMaps::Find(cache, instanceID) : nullptr;
    if (!record.cachedShadowMap && light.shadowCullingIndex != -1 && shadowsOn)
        record.shadowJob = PrepareShadowMapJob(cullResults, light, receiverBounds);
}

void ReleaseDeferredLightRecord(DeferredShadowedLight& record)
{
    if (record.shadowJob)
    {
        // The setup has to be finished before this reference to the job is dropped, otherwise it
        // could still be working on the header being released.
        SyncFence(record.shadowJob->setupFence);
        record.shadowJob->Release();
    }
    record = DeferredShadowedLight();
}

Texture* DefaultSpotCookie()
{
    Texture* cookie = gDefaultSpotCookie.Resolve();
    // A found cookie is kept for as long as it resolves, so a different one set in the render
    // settings is not picked up before then. While there is none, each call asks again.
    if (!cookie)
    {
        cookie = GetRenderSettingsSpotCookie();
        gDefaultSpotCookie = PPtr<Texture>(cookie);
    }
    return cookie;
}

Texture* ResolveCookieTexture(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}
} // namespace

void BuildDeferredShadowedLights(DeferredShadowedLights& out, const VisibleLights& visibleLights, CullResults& cullResults,
                                 const PersistentShadowMaps* shadowMapCache, const MinMaxAABB& receiverBounds)
{
    // The list is reset without releasing what it held, so one that is already filled must first
    // go through ReleaseDeferredShadowedLights.
    out = DeferredShadowedLights();
    const size_t lightCount = visibleLights.lights.size();
    const bool hasMainLight = visibleLights.hasMainLight && lightCount != 0;
    const bool shadowsOn = DeferredQualityShadows() != 0;
    // The main light is the first visible light and has its own record, filled whether or not
    // castsShadowsInView is set. The array therefore starts at the second light.
    const size_t first = hasMainLight ? 1 : 0;
    if (hasMainLight)
        FillDeferredLightRecord(out.mainLight, visibleLights.lights[0], cullResults, shadowMapCache, receiverBounds, shadowsOn);
    const size_t capacity = lightCount - first;
    if (capacity == 0)
        return;
    // Room is made for the worst case, in which each remaining light casts shadows. With 5 lights
    // including a main one there is space for 4 records; if 2 of them cast, count ends at 2. On
    // failure the list keeps just the main light.
    void* memory = AllocateMemory(capacity * sizeof(DeferredShadowedLight), alignof(DeferredShadowedLight), kMemTempAlloc, 0,
                                  kDeferredLightsSourceFile, __LINE__);
    if (!memory)
        return;
    out.lights = static_cast<DeferredShadowedLight*>(memory);
    for (size_t i = first; i < lightCount; ++i)
    {
        const VisibleLight& light = visibleLights.lights[i];
        if (!light.castsShadowsInView)
            continue;
        // The memory is raw, so the record is constructed before FillDeferredLightRecord assigns
        // to it. Using count as the slot leaves no gaps for skipped lights.
        DeferredShadowedLight* record = new (&out.lights[out.count]) DeferredShadowedLight();
        FillDeferredLightRecord(*record, light, cullResults, shadowMapCache, receiverBounds, shadowsOn);
        ++out.count;
    }
}

void ReleaseDeferredShadowedLights(DeferredShadowedLights& list)
{
    // Jobs are released before the array holding their pointers is freed. The final reset makes a
    // second call harmless.
    for (int32_t i = 0; i < list.count; ++i)
        ReleaseDeferredLightRecord(list.lights[i]);
    ReleaseDeferredLightRecord(list.mainLight);
    if (list.lights)
        FreeMemory(list.lights, kMemTempAlloc);
    list = DeferredShadowedLights();
}

Texture* SetLightCookie(const SharedLightData& light, ShaderPropertySheet& propertySheet)
{
    // A cookie id that no longer resolves to a texture falls back to the default cookie, just like
    // a light without one.
    Texture* cookie = light.hasCookie ? ResolveCookieTexture(light.cookie) : nullptr;
    if (!cookie)
        cookie = DefaultSpotCookie();
    SetSheetTexture(propertySheet, PropertyIDFromName("_LightTexture0"), cookie);
    return cookie;
}

LayerStencilBits MakeLayerStencilBits(uint32_t layers)
{
    LayerStencilBits table;
    for (int32_t layer = 0; layer < kLayerStencilLayerCount && table.count < kLayerStencilBitCount; ++layer)
    {
        if ((layers & (1u << layer)) == 0)
            continue;
        // Bits are handed out from the highest down, in ascending layer order. For layers 0x108,
        // layer 3 gets kLayerStencilBitCount - 1 and layer 8 the bit below it. Once the bits run
        // out, higher layers are left out of both mask and count.
        table.bits[layer] = kLayerStencilBitCount - 1 - table.count;
        table.mask |= 1u << layer;
        ++table.count;
    }
    return table;
}

uint32_t GetLightCullingExcludedLayers(const VisibleLights& visibleLights)
{
    uint32_t lit = kAllLightLayers;
    for (const VisibleLight& light : visibleLights.lights)
    {
        // A mask of 0 is skipped, since it would otherwise mark each layer as excluded.
        if (light.cullingMask != 0)
            lit &= light.cullingMask;
    }
    // These are the layers that at least one light leaves out. Masks 0xFFFFFFFF and 0xFFFFFEFF
    // give 0x100, and an empty light list gives 0.
    return ~lit;
}

uint32_t LayersToStencilBits(uint32_t layerMask, const LayerStencilBits& layerToStencilBit)
{
    if (layerMask == kAllLightLayers)
        return 0;
    uint32_t bits = 0;
    for (int32_t layer = 0; layer < kLayerStencilLayerCount; ++layer)
    {
        const int32_t bit = layerToStencilBit.bits[layer];
        // Bits are collected for the layers missing from the mask. With the table made from 0x108,
        // a mask of 0xFFFFFFF7 lacks layer 3 and yields that layer's bit alone. A negative entry
        // means the layer has no stencil bit and adds nothing.
        if ((layerMask & (1u << layer)) == 0 && bit >= 0 && bit < kLayerStencilLayerCount)
            bits |= 1u << bit;
    }
    return bits;
}

static StaticInitCleanupEntry gDeferredLightsStaticInit(nullptr, &ForgetDefaultSpotCookie, 0);
