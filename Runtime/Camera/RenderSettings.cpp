/*
 * Holds one scene's fog, ambient, reflection, halo and flare values, loads and stores them, and
 * hands them to the renderer. Values come in through Reset or Transfer, CheckConsistency brings
 * some of them into range, and AwakeFromLoad pushes them out through ApplyGlobalState if the
 * object sits in the manager slot. A scene switch takes the same way out, through a callback that
 * InitializeClass registers and CleanupClass removes. The free GetRenderSettings functions look
 * the slot up on each call and fall back to defaults, zero or null when it holds no render
 * settings.
 */
#include "Runtime/Camera/RenderSettings.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"

namespace
{
Type gRenderSettingsType;

// Both limits are powers of two, so ClampReflectionResolution can round up or down without leaving
// the range.
constexpr int32_t kMinReflectionResolution = 16;
constexpr int32_t kMaxReflectionResolution = 2048;
constexpr int32_t kMaxReflectionBounces = 5;

// The active scene's settings take over the global state as the scene becomes active.
void ApplyActiveSceneRenderSettings(RuntimeScene* /*previous*/, RuntimeScene* /*active*/)
{
    // The scene arguments are ignored: this relies on the manager slot already holding the new
    // scene's settings when the callback fires.
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplyGlobalState();
}

int32_t DefaultSpotCookieInstanceID()
{
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    // Before the built-in resources are ready the id is 0, which makes a null reference;
    // ApplyGlobalState repeats the lookup later.
    if (!resources.IsInitialized())
        return 0;
    return resources.GetResourceInstanceID(Texture2D::GetClassType(), RenderSettings::kDefaultSpotCookieName);
}

ColorRGBAf ScaledRenderSettingsColor(const ColorRGBAf& color, float scale)
{
    // Alpha is scaled along with the colour, which the callers' results include.
    return ColorRGBAf(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
}
} // namespace

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
    // Neither Reset nor a member initialiser gives the two probes a value, so they are zeroed
    // here.
    m_AmbientProbe.SetZero();
    m_AmbientProbeInUse.SetZero();
}

RenderSettings::~RenderSettings() = default;

QUARN_IMPLEMENT_CLASS(RenderSettings, LevelGameManager, kPersistentTypeID, .isSealed = true,
                      .initializeClass = &RenderSettings::InitializeClass,
                      .postInitializeClass = &RenderSettings::PostInitializeClass,
                      .cleanupClass = &RenderSettings::CleanupClass)

void RenderSettings::InitializeClass()
{
    // Data stored under the first name is accepted where the second is asked for. m_AmbientLight
    // is itself an old field, read only by TransferOlderVersions.
    RegisterAllowNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterAllowNameConversion("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    CallbackArray<RuntimeScene*, RuntimeScene*>& changed = GlobalCallbacks::Get().activeSceneChanged;
    // The check keeps a repeated class initialisation from registering the callback twice, which
    // would apply the state twice per scene switch.
    if (!changed.IsRegistered(&ApplyActiveSceneRenderSettings))
        changed.Register(&ApplyActiveSceneRenderSettings);
}

void RenderSettings::PostInitializeClass()
{
    // Graphics can start without a device (tools, tests): nothing to upload to.
    if (IsGfxDeviceCreated())
        GeneratedTextures::Init();
}

void RenderSettings::CleanupClass()
{
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&ApplyActiveSceneRenderSettings);
    GeneratedTextures::Reset();
}

// Sets the stored fields only: the two probes keep their contents, and nothing is pushed to the
// shaders from here.
void RenderSettings::Reset()
{
    LevelGameManager::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientModeSkybox;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_UseRadianceAmbientProbe = false;
    m_HaloStrength = kDefaultHaloStrength;
    m_FlareStrength = kDefaultFlareStrength;
    m_FlareFadeSpeed = kDefaultFlareFadeSpeed;
    m_Fog = false;
    m_FogMode = kFogModeExponentialSquared;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    // Only the table's id: the cookie loads when a light first draws with it.
    m_SpotCookie = PPtr<Texture2D>::FromInstanceID(DefaultSpotCookieInstanceID());
    m_HaloTexture = PPtr<Texture2D>();
    // With skybox mode and no material, UpdateAmbientProbeInUse ends in its last branch, so
    // freshly reset settings light the scene with the flat sky colour.
    m_SkyboxMaterial = PPtr<Material>();
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection = PPtr<Cubemap>();
    m_GeneratedSkyboxReflection = PPtr<Cubemap>();
    m_Sun = PPtr<Light>();
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

int32_t ClampReflectionResolution(int32_t resolution)
{
    // Clamped first, so that no stored value can overflow the rounding.
    const int32_t r = std::clamp(resolution, kMinReflectionResolution, kMaxReflectionResolution);
    int32_t p = 1;
    while (p < r)
        p <<= 1;
    // Here p is the smallest power of two not below r, and p / 2 the one before it. The nearer
    // wins and a tie goes up: 150 lies 22 above 128 and 106 below 256, giving 128, while 192 is 64
    // from both and gives 256. An exact power such as 128 has p - r = 0 and is returned unchanged.
    return r - p / 2 < p - r ? p / 2 : p;
}

void RenderSettings::CheckConsistency()
{
    LevelGameManager::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = ClampReflectionResolution(m_DefaultReflectionResolution);
    // End is moved rather than start, so that the linear fog range has a positive length for
    // SetupFog to divide by: start 50 with end 20 becomes 50 to 50.01.
    m_LinearFogEnd = std::max(m_LinearFogEnd, m_LinearFogStart + 0.01f);
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, kMaxReflectionBounces);
}

void RenderSettings::AwakeFromLoad(int32_t mode)
{
    LevelGameManager::AwakeFromLoad(mode);
    // Settings of a scene that is not active stay passive after loading; the scene-change callback
    // applies them when their turn comes.
    if (mode == kAwakeFromLoadDefault && IsActiveSettings())
        ApplyGlobalState();
}

bool RenderSettings::IsActiveSettings() const
{
    return GetManagerPtrFromIndex(kManagerRenderSettings) == this;
}

void RenderSettings::SetUseFog(bool fog)
{
    // The flag has to be stored first because SetupFog reads it. Without a pass context only the
    // flag changes, and the next SetupFog call picks it up.
    m_Fog = fog;
    if (ShaderPassContext* context = GetShaderPassContext())
        SetupFog(*context);
}

void RenderSettings::UpdateLightHalosAndFlares(int32_t which)
{
    // Any value other than 0, 1 or 2 still walks the lights but updates nothing.
    GetLightManager().ForEachLight([which](Light& light) {
        if (which == 0 || which == 1)
            light.UpdateHalo();
        if (which == 0 || which == 2)
            light.UpdateFlare();
    });
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    return m_SpotCookie.Resolve();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Resolve();
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    // Only the instance id is kept, 0 standing for none. The ambient probe in use and the indirect
    // specular colour depend on whether a skybox resolves, and ApplyGlobalState is what recomputes
    // them.
    m_SkyboxMaterial = PPtr<Material>::FromInstanceID(material ? material->GetInstanceID() : 0);
}

Light* RenderSettings::GetSun() const
{
    // An assigned sun that no longer resolves is treated like an unset one, and the search takes
    // over.
    if (Light* sun = m_Sun.Resolve())
        return sun;
    return FindMainDirectionalLight(false, ~uint64_t(0));
}

void RenderSettings::SetSun(Light* light)
{
    m_Sun = PPtr<Light>::FromInstanceID(light ? light->GetInstanceID() : 0);
}

// The result is already in the device's colour space, then halved, alpha included: in gamma colour
// space a sky red of 0.212 comes out as 0.106. Callers must not convert it again.
ColorRGBAf RenderSettings::GetAmbientLightForLegacyShaders() const
{
    ColorRGBAf color = m_AmbientSkyColor;
    if (GetActiveColorSpace() == 1)
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    return ScaledRenderSettingsColor(color, 0.5f);
}

// Upgrades loaded data step by step, oldest change first. The tests are cumulative, so version 1
// data runs through all the steps, and each step may rely on what the earlier ones left in the
// fields.
template <class TransferFunction>
void RenderSettings::TransferOlderVersions(TransferFunction& transfer)
{
    if (transfer.IsVersionAtMost(1))
    {
        // Starts from the current sky colour, so a default exists if the old field is not found in
        // the data.
        ColorRGBAf ambient = m_AmbientSkyColor;
        transfer.Transfer(ambient, "m_AmbientLight");
        m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
        m_AmbientMode = kAmbientModeFlat;
    }
    // Flat mode takes its light from the sky colour, while data up to version 4 carries it in the
    // equator colour.
    if (transfer.IsVersionAtMost(4) && m_AmbientMode == kAmbientModeFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsVersionAtMost(5))
    {
        // UpdateAmbientProbeInUse passes the intensity through GammaToLinearSpace, so an intensity
        // that was stored as linear has to be turned to gamma here to come out the same.
        if (GetActiveColorSpace() == 1 && m_AmbientMode != kAmbientModeTrilight)
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    if (transfer.IsVersionAtMost(6))
    {
        // The colours are used without the intensity at run time, so it is multiplied into them
        // once: red 0.4 with intensity 2 becomes 0.8. This must follow the step above, which may
        // change the intensity.
        m_AmbientSkyColor = ScaledRenderSettingsColor(m_AmbientSkyColor, m_AmbientIntensity);
        m_AmbientEquatorColor = ScaledRenderSettingsColor(m_AmbientEquatorColor, m_AmbientIntensity);
        m_AmbientGroundColor = ScaledRenderSettingsColor(m_AmbientGroundColor, m_AmbientIntensity);
    }
    if (transfer.IsVersionAtMost(7))
        transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
    // Keeps older trilight data on the six-face branch of UpdateAmbientProbeInUse.
    if (transfer.IsVersionAtMost(8))
        m_UseRadianceAmbientProbe = false;
}

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    LevelGameManager::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    transfer.Transfer(m_UseRadianceAmbientProbe, "m_UseRadianceAmbientProbe", kHideInEditorMask);
    // Fields are read before the upgrade because its steps rewrite them. The branch is compiled
    // only for tolerant reads, so other transfers never alter the settings this way.
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        TransferOlderVersions(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(RenderSettings)

RenderSettings* GetRenderSettings()
{
    Object* manager = GetManagerPtrFromIndex(kManagerRenderSettings);
    // The type test makes the cast valid: a manager of another type in the slot yields null, the
    // same as an empty slot.
    return manager && manager->Is<RenderSettings>() ? static_cast<RenderSettings*>(manager) : nullptr;
}

Texture2D* GetRenderSettingsSpotCookie()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings ? settings->GetSpotCookie() : nullptr;
}

float GetRenderSettingsHaloStrength()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings ? settings->GetHaloStrength() : RenderSettings::kDefaultHaloStrength;
}

float GetRenderSettingsFlareStrength()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings ? settings->GetFlareStrength() : RenderSettings::kDefaultFlareStrength;
}

float GetRenderSettingsFlareFadeSpeed()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings ? settings->GetFlareFadeSpeed() : RenderSettings::kDefaultFlareFadeSpeed;
}

SphericalHarmonicsL2 GetRenderSettingsAmbientProbe()
{
    if (const RenderSettings* settings = GetRenderSettings())
        return settings->GetAmbientProbeInUse();
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    return zero;
}

float FogFactorExp2(float density, float distance)
{
    // Squaring makes the sign of the distance irrelevant. Density 0.01 at distance 100 gives x = 1
    // and a factor of about 0.632; distance 0 gives 0.
    const float x = density * distance;
    return 1.0f - std::exp(-(x * x));
}
