// One light of the deferred light pass: its keywords, matrices and values on
// the lighting material, its shadows, the stencil marking of its volume's
// inside, and its shape drawn with the lighting pass over the deferred
// pixels of the layers it lights.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightUtilities.h"
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPassInternal.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
// Draws one light in either deferred path, with RenderLight doing the work and a legacy flag
// choosing the differences. Keywords, the world-to-light matrix and material values are set first,
// then shadows are prepared, and last the light's volume or a full-screen quad is drawn. Shadow
// set-up can change the bound target, so deferred shading checks its target afterwards, while the
// legacy path makes its light buffer beforehand. What one light leaves in the material, keywords
// and built-ins is overwritten by the next or reset by the caller's clean-up.
ProfilerMarker gDeferredLightMarker(0, "RenderDeferred.Light", 8);
ProfilerMarker gPrePassLightMarker(0, "RenderPrePass.Light", 8);

// Stencil marking of a volume compares against this with the layer bits.
constexpr int32_t kStencilMarkBaseReference = kStencilDeferredPixel | kStencilNotLightmapped;
constexpr int32_t kLightBufferKind = 8;
constexpr int32_t kLightBufferLDRFormat = 8;
constexpr uint32_t kLightBufferClearColor = 1;
constexpr int32_t kNoForcedCull = -1;
// Legacy lighting passes: LDR into an encoded buffer, HDR added up.
constexpr int32_t kPrePassLDRPass = 0;
constexpr int32_t kPrePassHDRPass = 1;
constexpr int32_t kDeferredLightingPass = 0;

struct DeferredLightNames
{
    ShaderPropertyID lightPos = PropertyIDFromName("_LightPos");
    ShaderPropertyID lightDir = PropertyIDFromName("_LightDir");
    ShaderPropertyID lightColor = PropertyIDFromName("_LightColor");
    ShaderPropertyID lightAsQuad = PropertyIDFromName("_LightAsQuad");
    ShaderPropertyID srcBlend = PropertyIDFromName("_SrcBlend");
    ShaderPropertyID dstBlend = PropertyIDFromName("_DstBlend");
};

// A function-local static: the names are looked up on the first call, not during static
// initialisation, and then reused for later lights.
const DeferredLightNames& LightNames()
{
    static const DeferredLightNames names;
    return names;
}

// The search runs once and its result is kept, even a failure. On -1 RenderLight skips the matrix
// upload.
int32_t WorldToLightMatrixIndex()
{
    static const int32_t index = [] {
        if (!BuiltinShaderParamNames::IsInitialized())
            BuiltinShaderParamNames::Initialize();
        int32_t found = -1;
        return GetBuiltinMatrixIndex("quarn_WorldToLight", found) ? found : -1;
    }();
    return index;
}

RenderSurfaceBase* ColorSurfaceOf(GfxDevice& device, RenderTexture* texture)
{
    return texture ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
}

void BindLightTarget(GfxDevice& device, DeferredLightPassState& pass, RenderTexture* target, uint32_t flags)
{
    RenderSurfaceBase* color = ColorSurfaceOf(device, target);
    RenderTexture::SetActiveMRT(1, &color, pass.depthSurface, target, 0, -1, 0, flags);
}

// Deferred shading draws into the G-buffer's lighting target; shadows and
// events may have bound another.
void BindTargetIfChanged(GfxDevice& device, DeferredLightPassState& pass)
{
    // Colour and depth are both compared, so a target with the right colour but another depth
    // surface is bound again. When both match, the redundant target switch is avoided.
    RenderSurfaceBase* color = ColorSurfaceOf(device, pass.target);
    if (device.GetActiveRenderColorSurface(0) != color || device.GetActiveRenderDepthSurface() != pass.depthSurface)
        BindLightTarget(device, pass, pass.target, 0);
}

void EnsureLightBuffer(GfxDevice& device, DeferredLightPassState& pass)
{
    // Lets only the first light through. Clearing again for a later light would erase the lighting
    // gathered so far.
    if (!pass.lightBuffer || *pass.lightBuffer)
        return;
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState();
    const int32_t format = pass.hdr ? int32_t(GetGraphicsCaps().GetDefaultFormat(kDefaultFormatHDR)) : kLightBufferLDRFormat;
    RenderTexture* buffer = stack ? stack->GetTemporaryBuiltinTexture(kLightBufferKind, -1, -1, kDepthFormatNone, format, 0, 1) : nullptr;
    if (!buffer)
        return;
    buffer->SetName("Light Buffer");
    buffer->SetFilterMode(kTexFilterPoint);
    // The pointer is still null after a failure, so the next light tries again.
    if (!RenderTexture::CreateIfNeeded(buffer))
        return;
    *pass.lightBuffer = buffer;
    // The old colour need not be loaded, because the clear right below replaces it.
    BindLightTarget(device, pass, buffer, kActivationDontLoadColor);
    const float clear = pass.hdr ? 0.0f : 1.0f;
    ClearWithStereoSupport(kLightBufferClearColor, ColorRGBAf(clear, clear, clear, clear), 1.0f, 0, *pass.passContext);
}

void SetLightValues(const SharedLightData& light, bool lightAsQuad, Material& material)
{
    const DeferredLightNames& names = LightNames();
    const float range = light.GetEffectiveRange();
    material.SetFloat(names.lightAsQuad, lightAsQuad ? 1.0f : 0.0f);
    // w is the inverse squared range, so squared distance times w reaches 1 at the range. With
    // range 2, w is 0.25: distance 1 gives 0.25 and distance 2 gives 1. A zero range gives 0
    // instead of a division by zero.
    material.SetVector(names.lightPos, Vector4f(light.GetPosition(), range != 0.0f ? 1.0f / (range * range) : 0.0f));
    material.SetVector(names.lightDir, Vector4f(light.localToWorld.GetAxisZ(), 0.0f));
    material.SetVector(names.lightColor, light.shaderData.color);
    SetLightCookie(light, material.GetPropertiesForWriting());
    material.SetTexture(PropertyIDFromName("_LightTextureB0"), GetBuiltinAttenuationTexture());
}

// The shadow and lightmap fades: a realtime light fades its shadows only, a
// baked one the lightmap's.
void SetFadeValues(GfxBuiltinParams& builtins, const Vector4f& fade, int32_t bakeCategory, float strength)
{
    const ShadowBuiltinValues& values = GetShadowBuiltinValues();
    const bool realtime = bakeCategory == kLightBakeRealtime;
    // Fade z and w go into exactly one of the two vectors: here for a light that is not realtime,
    // into the shadow data below for a realtime one. The other vector gets zeros.
    SetShadowBuiltinVector(builtins, values.lightmapFade, realtime ? Vector4f(fade.x, fade.y, 0.0f, 0.0f) : fade);
    // x is the share of light left in full shadow: strength 0.75 gives 0.25.
    SetShadowBuiltinVector(builtins, values.lightShadowData,
                           Vector4f(1.0f - strength, fade.y, realtime ? fade.z : 0.0f, realtime ? fade.w : 0.0f));
}

uint32_t ApplyLightingPass(DeferredLightPassState& pass, bool legacy)
{
    Material& material = *pass.material;
    int32_t index = kDeferredLightingPass;
    if (legacy)
        index = pass.hdr ? kPrePassHDRPass : kPrePassLDRPass;
    else
    {
        // HDR adds the light to the target (One, One). LDR multiplies it in (DstColor, Zero): a
        // target value of 0.8 and a light output of 0.5 give 0.4. Both floats must be set before
        // SetPass, which applies the material's state.
        material.SetFloat(LightNames().srcBlend, float(pass.hdr ? kBlendOne : kBlendDstColor));
        material.SetFloat(LightNames().dstBlend, float(pass.hdr ? kBlendOne : kBlendZero));
    }
    const Shader* shader = material.GetShader();
    return material.SetPass(index, *pass.passContext, shader ? shader->GetActiveSubShaderIndex() : 0);
}

// Switched off while the light draws, then back as it was.
class StereoCubemapKeywordOff
{
public:
    // The flag is read in the initialiser, before the body disables the keyword, so the destructor
    // knows whether to enable it again.
    explicit StereoCubemapKeywordOff(ShaderKeywordSet& keywords) : m_Keywords(keywords), m_On(keywords.IsEnabled(kCameraKeywordStereoCubemap))
    {
        m_Keywords.Disable(kCameraKeywordStereoCubemap);
    }
    ~StereoCubemapKeywordOff()
    {
        if (m_On)
            m_Keywords.Enable(kCameraKeywordStereoCubemap);
    }
    StereoCubemapKeywordOff(const StereoCubemapKeywordOff&) = delete;
    StereoCubemapKeywordOff& operator=(const StereoCubemapKeywordOff&) = delete;

private:
    ShaderKeywordSet& m_Keywords;
    bool m_On;
};

void RenderLight(const DeferredShadowedLight& entry, DeferredLightPassState& pass, bool legacy)
{
    if (!entry.light || !entry.light->light || !pass.context || !pass.context->camera || !pass.material || !pass.passContext ||
        !pass.layerStencilBits)
        return;
    const VisibleLight& visible = *entry.light;
    const SharedLightData& light = *visible.light;
    Camera& camera = *pass.context->camera;
    ShaderPassContext& context = *pass.passContext;
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, legacy ? gPrePassLightMarker : gDeferredLightMarker);
    // Must precede the shadow set-up, which binds the legacy light buffer again after rendering
    // shadows.
    if (legacy)
        EnsureLightBuffer(device, pass);

    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    SetLightTypeKeywords(light, context.keywords);
    SetupOcclusionMaskSelector(pass.qualityShadowmaskMode == 0, light, context, builtins);
    Matrix4x4f worldToLight;
    const int32_t matrixIndex = WorldToLightMatrixIndex();
    // Area lights return false here and upload no matrix.
    if (matrixIndex >= 0 && CalculateDeferredWorldToLight(light, worldToLight))
    {
        builtins.matrices[matrixIndex] = worldToLight;
        builtins.dirty = true;
    }
    const bool local = light.type == kLightSpot || light.type == kLightPoint;
    // A volume cut by both planes has neither a complete front nor a complete back to draw, so a
    // quad covers the screen instead. Directional lights have no volume at all.
    const bool lightAsQuad = (visible.intersectsNearPlane && visible.intersectsFarPlane) || light.type == kLightDirectional;
    SetLightValues(light, lightAsQuad, *pass.material);

    DeferredLightShadow shadow = SetupDeferredLightShadows(entry, pass, legacy);
    if (!legacy)
        BindTargetIfChanged(device, pass);

    const uint32_t layerBits = LayersToStencilBits(visible.cullingMask, *pass.layerStencilBits);
    // Marking counts depth failures of both faces of the volume, so neither may be clipped by a
    // camera plane. That is why it is limited to local lights touching neither plane.
    const bool marking = !visible.intersectsNearPlane && !visible.intersectsFarPlane && visible.bakeCategory == kLightBakeRealtime && local;
    const bool drawsQuad = lightAsQuad || !local;
    // An inverted projection flips the quad's winding, and the back-face culling set below would
    // then discard it.
    const bool forceCullOff = !legacy && drawsQuad && device.GetRenderFlags().invertProjectionMatrix;
    {
        // Declared inside the block so that the camera's matrices return after the draw, undoing
        // the orthographic ones loaded for a quad.
        const DeviceMVPMatricesState matrices(device);
        if (drawsQuad)
            LoadFullScreenOrthoMatrix(device, camera.GetNear(), camera.GetFar());
        // Has to be in force before the passes below are applied, since the enabled keywords take
        // part in choosing the shader variant.
        const StereoCubemapKeywordOff stereoCubemap(context.keywords);
        if (marking)
        {
            // Each face that fails the depth test inverts the mark bit. For a surface inside the
            // volume only the back face fails, so the bit flips once and stays set. In front of
            // the volume both faces fail and the bit flips back; behind it neither fails.
            const uint32_t channels = SetupStencilMarkPass(device, context, layerBits, kStencilMarkBaseReference);
            DrawLightVolume(device, camera, visible, light.localToWorld, light.worldToLocal, false, channels);
            // The marking pass turned colour writes off; without this the lighting draw would
            // leave no colour.
            RestoreColorWrites(device);
        }
        SetFadeValues(builtins, pass.lightmapFade, visible.bakeCategory, light.shadows.strength);
        const uint32_t channels = ApplyLightingPass(pass, legacy);
        // Stencil, raster and depth states are set after the pass is applied, because applying a
        // pass brings its own render states and would replace them.
        SetDeferredLightStencil(device, layerBits, visible.bakeCategory, marking);
        // With the camera's near plane inside the volume the front faces may be clipped away, so
        // the back faces are drawn instead. If the far plane cuts it too, the quad is used and
        // needs the ordinary state.
        SetDeferredLightRasterAndDepth(device, local && visible.intersectsNearPlane && !visible.intersectsFarPlane);
        if (forceCullOff)
            device.SetForceCullMode(kCullOff);
        DrawLightVolume(device, camera, visible, light.localToWorld, light.worldToLocal, lightAsQuad, channels);
        // Lifts the override so that later draws use their own cull mode.
        if (forceCullOff)
            device.SetForceCullMode(kNoForcedCull);
    }
    // Only now may the shadow texture go back to the pool, since the draw above samples it.
    ReleaseDeferredLightShadow(shadow);
}
} // namespace

bool CalculateDeferredWorldToLight(const SharedLightData& light, Matrix4x4f& out)
{
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    switch (light.type)
    {
    case kLightPoint:
        out = light.worldToLocal;
        return true;
    case kLightDirectional:
    {
        // Maps one cookie tile, centred on the light, to 0..1. With cookie size 10 the scale is
        // 0.1, so light-space x of -5, 0 and 5 become 0, 0.5 and 1. A zero size gives scale 0,
        // which puts all positions at 0.5.
        const float inverse = light.cookieSize != 0.0f ? 1.0f / light.cookieSize : 0.0f;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(inverse, inverse, 0.0f));
        MultiplyMatrices4x4(moved, scale);
        MultiplyMatrices4x4(moved, light.worldToLocal);
        out = moved;
        return true;
    }
    case kLightSpot:
    {
        Matrix4x4f projection;
        projection.SetPerspective(light.spotAngle, 1.0f, 0.0f, light.GetEffectiveRange());
        Matrix4x4f flip;
        flip.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        // The matrices are chained so that the world-to-local one acts on a position first and the
        // 0.5 shift last. The shift happens before the divide by w and is itself multiplied by w,
        // so it is still 0.5 afterwards, and the half scale narrows the projected -1..1 to a width
        // of 1.
        MultiplyMatrices4x4(moved, projection);
        MultiplyMatrices4x4(moved, flip);
        MultiplyMatrices4x4(moved, light.worldToLocal);
        out = moved;
        return true;
    }
    default:
        return false;
    }
}

// This and the legacy function below share the signature of the draw pointer in DrawLights;
// changing one means changing all three.
void RenderDeferredLight(const DeferredShadowedLight& light, DeferredLightPassState& pass)
{
    RenderLight(light, pass, false);
}

void RenderPrePassLight(const DeferredShadowedLight& light, DeferredLightPassState& pass)
{
    RenderLight(light, pass, true);
}
