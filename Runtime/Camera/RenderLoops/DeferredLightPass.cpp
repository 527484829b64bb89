// The light loops of both deferred paths: the lighting material and the
// buffers the shaders read, the device state the lights draw in (saved and
// put back), the lighting command buffers, every light of the list then the
// main light, and for the legacy path a light buffer even when no light drew.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPassInternal.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Collects into one DeferredLightPassState what the lights of a camera share (material, quality
// values, matrices, targets, stencil) and passes it by reference to a per-light draw function.
// RenderDeferredLights and RenderPrePassLights keep the same order: material, input textures, pass
// state, volume meshes, device state, the event before lighting, lights, clean-up, the event after
// lighting. A missing camera, shader context or material ends either of them before an event
// fires. The two materials live in file-level references, which ForgetLightingMaterials empties.
ProfilerMarker gDeferredLightingMarker(0, "RenderDeferred.Lighting", 8);
ProfilerMarker gPrePassLightingMarker(0, "RenderPrePass.Lighting", 8);

// Deferred shading lights with pass 0 (pass 1 is its final pass); legacy
// lighting has an LDR and an HDR pass.
constexpr int32_t kDeferredLightingPasses = 1;
constexpr int32_t kPrePassLightingPasses = 2;
// The same kind number as the real light buffer in the per-light code, so both use one slot of the
// camera stack. The fake one is requested only while the caller's lightBuffer is still null.
constexpr int32_t kFakeLightBufferKind = 8;
constexpr int32_t kFakeLightBufferSize = 16;
constexpr int32_t kFakeLightBufferFormat = 8;
constexpr uint32_t kFakeLightBufferClear = 1;

PPtr<Material> gDeferredLightingMaterial;
PPtr<Material> gPrePassLightingMaterial;

// The unused parameter gives the function the callback signature the static cleanup entry takes.
// It drops the references and does not destroy the materials.
void ForgetLightingMaterials(void*)
{
    gDeferredLightingMaterial = PPtr<Material>();
    gPrePassLightingMaterial = PPtr<Material>();
}

// The state the lights draw in, put back when the pass ends.
class LightPassDeviceScope
{
public:
    // The initialisers capture the matrices and the wireframe flag before the body changes them.
    // Moving either capture into the body after the setters would save the light pass's own
    // values.
    explicit LightPassDeviceScope(GfxDevice& device) : m_Device(device), m_Matrices(device), m_Wireframe(device.GetWireframe())
    {
        m_Device.SetWireframe(false);
        m_Device.SetUserBackfaceMode(false);
        m_Device.SetWorldMatrix(Matrix4x4f::identity);
    }
    // Wireframe goes back first. The matrices follow when m_Matrices is destroyed, after this body
    // has run.
    ~LightPassDeviceScope() { m_Device.SetWireframe(m_Wireframe); }
    LightPassDeviceScope(const LightPassDeviceScope&) = delete;
    LightPassDeviceScope& operator=(const LightPassDeviceScope&) = delete;

private:
    GfxDevice& m_Device;
    DeviceMVPMatricesState m_Matrices;
    bool m_Wireframe;
};

// Call this while the device still holds the camera's view and projection: the copies taken here
// are what shadow rendering puts back. Targets, depth surface, fade and layer bits are left for
// the caller to fill in.
DeferredLightPassState MakePassState(RenderLoopContext& context, Material& material, ShaderPassContext& passContext, GfxDevice& device)
{
    DeferredLightPassState pass;
    pass.context = &context;
    pass.material = &material;
    // Without quality settings the shadow fields keep their zero defaults.
    if (const QualitySettings* quality = GetQualitySettings())
    {
        const QualityLevel& level = quality->GetCurrent();
        pass.qualityShadows = level.shadows;
        pass.qualityShadowProjection = level.shadowProjection;
        pass.qualityShadowDistance = level.shadowDistance;
        pass.qualityShadowmaskMode = level.shadowmaskMode;
    }
    pass.worldToCamera = device.GetViewMatrix();
    pass.projection = device.GetProjectionMatrix();
    // This one flag later picks the blend factors, the legacy pass, the light buffer's format and
    // its clear colour, so these agree for the whole pass.
    pass.hdr = context.camera && IsDeferredCameraHDR(*context.camera);
    pass.passContext = &passContext;
    return pass;
}

// An explicit surface wins, then the camera target's depth, then the back buffer's. Resolving it
// here lets the per-light code compare pass.depthSurface directly with the surface bound on the
// device.
RenderSurfaceBase* DepthOf(GfxDevice& device, RenderTexture* cameraTarget, RenderSurfaceBase* depthSurface)
{
    if (depthSurface)
        return depthSurface;
    return cameraTarget ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
}

// The function pointer selects the path. The main light comes last and needs a light pointer:
// three listed lights plus a main light give four calls, while an empty list without one gives
// none and leaves a legacy light buffer unmade.
void DrawLights(const DeferredShadowedLights& lights, DeferredLightPassState& pass, void (*draw)(const DeferredShadowedLight&, DeferredLightPassState&))
{
    for (int32_t i = 0; i < lights.count; ++i)
        draw(lights.lights[i], pass);
    if (lights.mainLight.light)
        draw(lights.mainLight, pass);
}

// Needs pass.disabledStencil, so the stencil must be created before the lights. Running this ahead
// of the event after lighting keeps the last light's stencil test and shadow keywords from
// affecting that event's command buffers.
void FinishLights(GfxDevice& device, DeferredLightPassState& pass)
{
    ClearShadowKeywords(*pass.passContext);
    device.SetStencilState(pass.disabledStencil, 0);
}

// Writes to the shader context's property sheet, not to the lighting material, so the texture is
// not tied to that one material.
void SetGlobalTexture(ShaderPassContext& passContext, const char* name, const RenderTexture* texture)
{
    SetSheetTexture(passContext.properties, PropertyIDFromName(name), texture);
}

// The final pass reads a light buffer also when no light made one.
void MakeFakeLightBuffer(DeferredLightPassState& pass, RenderTexture*& lightBuffer)
{
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState();
    // A tiny texture is enough because it holds one flat colour, which reads the same at any
    // coordinate.
    RenderTexture* buffer = stack ? stack->GetTemporaryBuiltinTexture(kFakeLightBufferKind, kFakeLightBufferSize, kFakeLightBufferSize,
                                                                      kDepthFormatNone, kFakeLightBufferFormat, 0, 1)
                                  : nullptr;
    if (!buffer)
        return;
    buffer->SetName("Fake Light Buffer");
    buffer->SetFilterMode(kTexFilterPoint);
    // The caller's pointer is set only after creation succeeds; on failure it stays null.
    if (!RenderTexture::CreateIfNeeded(buffer))
        return;
    lightBuffer = buffer;
    RenderTexture::SetActive(buffer, 0, -1, 0, 0);
    // The same start value EnsureLightBuffer clears to before its first light, so the result
    // equals a light buffer to which nothing was added: 0 for HDR, 1 for LDR.
    const float clear = pass.hdr ? 0.0f : 1.0f;
    ClearWithStereoSupport(kFakeLightBufferClear, ColorRGBAf(clear, clear, clear, clear), 1.0f, 0, *pass.passContext);
}
} // namespace

void RenderDeferredLights(RenderLoopContext& context, const DeferredShadowedLights& lights, RenderTexture* cameraTarget,
                          RenderTexture* const (&gBuffer)[kDeferredGBufferTargetCount], const Vector4f& lightmapFade,
                          const LayerStencilBits& layerStencilBits, bool forwardShadowReceivers, RenderSurfaceBase* depthSurface)
{
    ShaderPassContext* passContext = GetShaderPassContext();
    if (!context.camera || !passContext)
        return;
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gDeferredLightingMarker);
    Material* material = GetDeferredLightingMaterial(false);
    if (!material)
        return;
    if (RenderTexture* normals = gBuffer[2])
    {
        SetGlobalTexture(*passContext, "_CameraNormalsTexture", normals);
        SetGlobalTexture(*passContext, "_LastCameraNormalsTexture", normals);
    }
    DeferredLightPassState pass = MakePassState(context, *material, *passContext, device);
    pass.target = gBuffer[kDeferredLightTarget] ? gBuffer[kDeferredLightTarget] : cameraTarget;
    pass.cameraTarget = cameraTarget;
    pass.depthSurface = DepthOf(device, cameraTarget, depthSurface);
    pass.lightmapFade = lightmapFade;
    pass.layerStencilBits = &layerStencilBits;
    pass.forwardShadowReceivers = forwardShadowReceivers;

    LoadLightVolumeMeshes();
    // Lives to the end of the function, so both events also run with wireframe off and this saved
    // state still pending.
    const LightPassDeviceScope scope(device);
    pass.disabledStencil = CreateDisabledDeferredStencil(device);
    FireCameraEvent(*context.camera, kCameraEventBeforeLighting, *passContext);
    DrawLights(lights, pass, &RenderDeferredLight);
    FinishLights(device, pass);
    FireCameraEvent(*context.camera, kCameraEventAfterLighting, *passContext);
}

void RenderPrePassLights(RenderLoopContext& context, const DeferredShadowedLights& lights, RenderTexture* cameraTarget,
                         RenderTexture* depthTexture, RenderTexture* normalsBuffer, RenderTexture*& lightBuffer, const Vector4f& lightmapFade,
                         const LayerStencilBits& layerStencilBits, bool forwardShadowReceivers, RenderSurfaceBase* depthSurface)
{
    ShaderPassContext* passContext = GetShaderPassContext();
    if (!context.camera || !passContext)
        return;
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gPrePassLightingMarker);
    Material* material = GetDeferredLightingMaterial(true);
    if (!material)
        return;
    // Skipped when the device cannot sample this depth; the two depth names then keep whatever
    // they had.
    if (GetGraphicsCaps().canSampleDeferredDepth && depthTexture)
    {
        SetGlobalTexture(*passContext, "_CameraDepthTexture", depthTexture);
        SetGlobalTexture(*passContext, "_LastCameraDepthTexture", depthTexture);
    }
    if (normalsBuffer)
    {
        SetGlobalTexture(*passContext, "_CameraNormalsTexture", normalsBuffer);
        SetGlobalTexture(*passContext, "_LastCameraNormalsTexture", normalsBuffer);
    }
    DeferredLightPassState pass = MakePassState(context, *material, *passContext, device);
    pass.target = cameraTarget;
    pass.cameraTarget = cameraTarget;
    pass.depthSurface = DepthOf(device, cameraTarget, depthSurface);
    pass.lightmapFade = lightmapFade;
    pass.layerStencilBits = &layerStencilBits;
    pass.forwardShadowReceivers = forwardShadowReceivers;
    // Points at the caller's own variable. The first light drawn stores the buffer through it,
    // which is how the null test after the loop can tell whether one was made.
    pass.lightBuffer = &lightBuffer;

    LoadLightVolumeMeshes();
    {
        const LightPassDeviceScope scope(device);
        pass.disabledStencil = CreateDisabledDeferredStencil(device);
        FireCameraEvent(*context.camera, kCameraEventBeforeLighting, *passContext);
        DrawLights(lights, pass, &RenderPrePassLight);
        FinishLights(device, pass);
        // The lights overwrite this built-in one after another, and a realtime light leaves z and
        // w at 0. It is set again here, with z and w at 1, so later draws do not inherit the last
        // light's values.
        SetShadowBuiltinVector(device.GetBuiltinParamsForWrite(), GetShadowBuiltinValues().lightmapFade,
                               Vector4f(lightmapFade.x, lightmapFade.y, 1.0f, 1.0f));
        // Also true when lights were drawn but their buffer could not be made. It comes before the
        // event so that its command buffers run with the replacement already in place.
        if (!lightBuffer)
            MakeFakeLightBuffer(pass, lightBuffer);
        FireCameraEvent(*context.camera, kCameraEventAfterLighting, *passContext);
    }
}

// Each path has its own kept reference and pass count, so using one path does not replace the
// other's material.
Material* GetDeferredLightingMaterial(bool legacy)
{
    if (legacy)
        return GetBuiltinShaderMaterial(kBuiltinShaderLegacyDeferred, gPrePassLightingMaterial, kPrePassLightingPasses);
    return GetBuiltinShaderMaterial(kBuiltinShaderDeferred, gDeferredLightingMaterial, kDeferredLightingPasses);
}

void ForgetDeferredLightingMaterials()
{
    ForgetLightingMaterials(nullptr);
}

// Registers a cleanup callback without an initialisation one, since the materials are fetched on
// demand.
static StaticInitCleanupEntry gDeferredLightPassStaticInit(nullptr, &ForgetLightingMaterials, 0);
