// What the active render settings push into the global shader state: the
// light defaults, fog, halo texture, default reflection, the ambient probe
// in use and the ambient built-ins the forward loop reads.
#include <cmath>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubeFaceSH.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
// Global keyword bits of the fog modes 1, 2, 3.
constexpr int32_t kFogKeywords[3] = {17, 18, 19};
constexpr int32_t kTextureDimension2D = 2;

// The faces +X, -X, +Y, -Y, +Z, -Z with their right, up and forward axes.
struct AmbientCubeFace
{
    Vector3f right, up, forward;
};
// The order matters: UpdateAmbientProbeInUse picks the sky colour for index 2 (+Y) and the ground
// colour for index 3 (-Y).
const AmbientCubeFace kAmbientCubeFaces[6] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

// Converts in either colour space, because the ambient probe is built from linear colours.
// RenderSettingsDeviceColor is the variant that looks at the active space.
ColorRGBAf GammaToLinearColor(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// r, g and b made linear in linear colour space; alpha as it is.
ColorRGBAf RenderSettingsDeviceColor(const ColorRGBAf& c)
{
    return IsLinearColorSpace() ? GammaToLinearColor(c) : c;
}

Vector4f ColorAsVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

void SetRenderSettingsBuiltinVector(GfxBuiltinParams& params, const char* name, const Vector4f& value)
{
    // The index starts out invalid, and a name that is not found or an index outside the array
    // skips the write, leaving both the vectors and the dirty flag untouched.
    int32_t index = -1;
    if (!GetBuiltinVectorIndex(name, index) || index < 0 || index >= kBuiltinVectorCount)
        return;
    params.vectors[index] = value;
    params.dirty = true;
}

void SetRenderSettingsGlobalTexture(const char* name, const Texture* texture)
{
    // A null texture sets texture id 0 instead of leaving the previous one bound.
    SetGlobalTextureProperty(PropertyIDFromName(name), texture ? texture->GetTextureID() : 0u, kTextureDimension2D);
}

void SetRenderSettingsGlobalVector(const char* name, const Vector4f& value)
{
    GetGlobalShaderPropertySheet().SetVector(PropertyIDFromName(name), value);
}

// A 2 x 2 face of one colour in four floats per texel (alpha first).
void AddUniformCubeFaceToSH(SphericalHarmonicsL2& sh, const AmbientCubeFace& face, const ColorRGBAf& color)
{
    float texels[4][4];
    for (float(&texel)[4] : texels)
    {
        texel[0] = color.a;
        texel[1] = color.r;
        texel[2] = color.g;
        texel[3] = color.b;
    }
    // The row size is 2 texels of 16 bytes, 32 bytes in all, so the four entries of the array form
    // two rows without padding.
    const ImageReference image(2, 2, 2 * 16, kTexFormatARGBFloat, texels);
    AddCubeFaceToSH(sh, image, face.right, face.up, face.forward, false);
}
} // namespace

// Rebuilds the probe that lights read from the mode and colours. It starts from zero, so repeated
// calls do not add up, and m_AmbientProbe, the stored source, is never changed.
void RenderSettings::UpdateAmbientProbeInUse()
{
    const ColorRGBAf sky = GammaToLinearColor(m_AmbientSkyColor);
    const ColorRGBAf equator = GammaToLinearColor(m_AmbientEquatorColor);
    const ColorRGBAf ground = GammaToLinearColor(m_AmbientGroundColor);
    SphericalHarmonicsL2& sh = m_AmbientProbeInUse;
    sh.SetZero();
    if (m_AmbientMode == kAmbientModeSkybox && GetSkyboxMaterial())
    {
        // The only branch that applies the ambient intensity, which is held in gamma and made
        // linear for the weighting.
        sh.AddWeighted(m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
    }
    else if (m_AmbientMode == kAmbientModeCustom)
    {
        sh = m_AmbientProbe;
    }
    else if (m_AmbientMode == kAmbientModeTrilight && m_UseRadianceAmbientProbe)
    {
        // The equator colour is the constant base, and light from above and below adds only the
        // difference to it. With equator 0.2, sky 0.3 and ground 0.05 the two lights carry 0.1 and
        // -0.15, so a negative colour is normal here.
        sh.AddAmbient(equator.r, equator.g, equator.b);
        sh.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), sky.r - equator.r, sky.g - equator.g, sky.b - equator.b);
        sh.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), ground.r - equator.r, ground.g - equator.g, ground.b - equator.b);
    }
    else if (m_AmbientMode == kAmbientModeTrilight)
    {
        // Builds the probe from a cube with sky on top, ground below and equator on the four
        // sides.
        for (int32_t face = 0; face < 6; ++face)
            AddUniformCubeFaceToSH(sh, kAmbientCubeFaces[face], face == 2 ? sky : (face == 3 ? ground : equator));
    }
    else
    {
        // Covers flat mode, skybox mode without a material, and any mode value not handled above.
        sh.AddAmbient(sky.r, sky.g, sky.b);
    }
}

void RenderSettings::UpdateIndirectSpecularColor()
{
    // Without a skybox there is nothing to reflect: the colour is black and alpha is 1, whatever
    // the reflection intensity.
    if (!GetSkyboxMaterial())
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    float rgb[3];
    for (int32_t channel = 0; channel < 3; ++channel)
    {
        // Coefficient 0 is the constant term, the probe's average light. It comes from the stored
        // probe, not the one in use, so ambient mode and intensity have no part in it. A
        // coefficient of 0.4 with reflection intensity 0.5 gives 0.2 in linear colour space, and
        // alpha receives the 0.5.
        const float value = m_AmbientProbe.GetCoefficient(channel, 0) * m_ReflectionIntensity;
        rgb[channel] = IsLinearColorSpace() ? value : LinearToGammaSpace(value);
    }
    m_IndirectSpecularColor = ColorRGBAf(rgb[0], rgb[1], rgb[2], m_ReflectionIntensity);
}

void RenderSettings::ApplyGlobalState()
{
    // The global state is shared by all scenes, so settings outside the slot must not overwrite
    // what the active ones have set.
    if (!IsActiveSettings())
        return;
    // Baseline light inputs that do not depend on these settings. The position has w = 1 and the
    // direction w = 0, as usual for homogeneous points and directions, and the light colour is
    // black.
    SetRenderSettingsGlobalTexture("_LightTextureB0", GetBuiltinAttenuationTexture());
    SetRenderSettingsGlobalTexture("_LightTexture0", GetBuiltinWhiteTexture());
    SetRenderSettingsGlobalTexture("_ShadowMapTexture", GetBuiltinWhiteTexture());
    GetGlobalShaderPropertySheet().SetFloat(PropertyIDFromName("_LightAsQuad"), 0.0f);
    SetRenderSettingsGlobalVector("_LightPos", Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    SetRenderSettingsGlobalVector("_LightDir", Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    SetRenderSettingsGlobalVector("_LightColor", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    SetRenderSettingsGlobalVector("quarn_Lightmap_HDR", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    SetRenderSettingsGlobalVector("quarn_DynamicLightmap_HDR", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

    // Fills in the default when the reference is null or no longer resolves, for example after a
    // Reset that ran before the built-in resources were ready. The member itself is replaced, so
    // later readers get the default too.
    if (!m_SpotCookie.Resolve())
    {
        const BuiltinResourceManager& resources = GetBuiltinResourceManager();
        const int32_t cookie = resources.IsInitialized() ? resources.GetResourceInstanceID(Texture2D::GetClassType(), kDefaultSpotCookieName) : 0;
        m_SpotCookie = PPtr<Texture2D>::FromInstanceID(cookie);
    }
    UpdateAmbientProbeInUse();
    if (ShaderPassContext* context = GetShaderPassContext())
        SetupFog(*context);

    const Texture2D* halo = m_HaloTexture.Resolve();
    SetRenderSettingsGlobalTexture("_HaloFalloff", halo ? halo : GetBuiltinHaloTexture());
    // Lights take halo and flare strength from the active settings, so theirs are redone now that
    // these settings apply.
    UpdateLightHalosAndFlares(0);

    // Any mode other than 0 selects the custom cubemap. The result may be null and is handed on as
    // it is.
    Cubemap* reflection = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.Resolve() : m_CustomReflection.Resolve();
    GetReflectionProbes().SetDefaultReflection(reflection, m_ReflectionIntensity);
    UpdateIndirectSpecularColor();
}

void RenderSettings::SetupFog(ShaderPassContext& context) const
{
    // With fog off these values are uploaded: a far range and zero density, with mode none so that
    // no keyword is enabled.
    float start = 10000.0f;
    float end = 20000.0f;
    float density = 0.0f;
    int32_t mode = kFogModeNone;
    if (m_Fog && m_FogMode != kFogModeNone)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        mode = m_FogMode;
    }
    const bool linear = mode == kFogModeLinear;
    // The fields are public and can be set without CheckConsistency, so a range of nearly zero
    // length gives 0 here instead of a division by it.
    const float k = linear && std::fabs(end - start) > 1e-4f ? 1.0f / (end - start) : 0.0f;
    if (IsGfxDeviceCreated())
    {
        GfxBuiltinParams& params = GetGfxDevice().GetBuiltinParamsForWrite();
        SetRenderSettingsBuiltinVector(params, "quarn_FogStart", Vector4f(start, start, start, start));
        SetRenderSettingsBuiltinVector(params, "quarn_FogEnd", Vector4f(end, end, end, end));
        SetRenderSettingsBuiltinVector(params, "quarn_FogDensity", Vector4f(density, density, density, density));
        // The last two components make linear fog a multiply and add: distance * z + w equals (end
        // - distance) / (end - start). For 0 to 300, z is -1/300 and w is 1, which gives 1 at the
        // start, 0.5 at 150 and 0 at the end. Other modes leave both at 0.
        SetRenderSettingsBuiltinVector(params, "quarn_FogParams",
                                       Vector4f(density * 1.2011224f, density * 1.442695f, linear ? -k : 0.0f, linear ? end * k : 0.0f));
        SetRenderSettingsBuiltinVector(params, "quarn_FogColor", ColorAsVector(RenderSettingsDeviceColor(m_FogColor)));
    }
    // Clearing all three first means that a change of mode cannot leave two fog keywords enabled
    // together.
    for (int32_t keyword : kFogKeywords)
        context.keywords.Disable(keyword);
    // The range test guards the array index: mode 3 enables entry 2, keyword 19, while a stored
    // mode outside 1 to 3 enables none.
    if (mode >= kFogModeLinear && mode <= kFogModeExponentialSquared)
        context.keywords.Enable(kFogKeywords[mode - 1]);
}

void RenderSettings::SetupAmbient(GfxDevice& device) const
{
    GfxBuiltinParams& params = device.GetBuiltinParamsForWrite();
    // Passed without RenderSettingsDeviceColor because the getter has already converted it; the
    // sky, equator and ground colours below are raw fields and still need the conversion.
    SetRenderSettingsBuiltinVector(params, "glstate_lightmodel_ambient", ColorAsVector(GetAmbientLightForLegacyShaders()));
    SetRenderSettingsBuiltinVector(params, "quarn_AmbientSky", ColorAsVector(RenderSettingsDeviceColor(m_AmbientSkyColor)));
    SetRenderSettingsBuiltinVector(params, "quarn_AmbientEquator", ColorAsVector(RenderSettingsDeviceColor(m_AmbientEquatorColor)));
    SetRenderSettingsBuiltinVector(params, "quarn_AmbientGround", ColorAsVector(RenderSettingsDeviceColor(m_AmbientGroundColor)));
    // Already in the device's colour space: made from the linear probe, and
    // turned to gamma in gamma colour space only.
    SetRenderSettingsBuiltinVector(params, "quarn_IndirectSpecColor", ColorAsVector(m_IndirectSpecularColor));
    SetRenderSettingsBuiltinVector(params, "quarn_ShadowColor", ColorAsVector(RenderSettingsDeviceColor(m_SubtractiveShadowColor)));
}

void SetupRenderSettingsFogAndAmbient(GfxDevice& device, ShaderPassContext& context)
{
    const RenderSettings* settings = GetRenderSettings();
    if (!settings)
    {
        // The context may still carry a fog keyword from settings that were applied earlier.
        for (int32_t keyword : kFogKeywords)
            context.keywords.Disable(keyword);
        return;
    }
    settings->SetupFog(context);
    settings->SetupAmbient(device);
}
