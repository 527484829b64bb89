#pragma once
// A scene's render settings: fog, ambient light, default reflection, halo
// and flare strengths, the skybox material and the sun. One exists per
// loaded scene; the active scene's sits in manager slot 21 and is the only
// one that pushes its values into the global shader state.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

class Cubemap;
class GfxDevice;
class Light;
class Material;
class Texture2D;
struct ShaderPassContext;

enum AmbientMode : int32_t
{
    kAmbientModeSkybox = 0,
    kAmbientModeTrilight = 1,
    kAmbientModeFlat = 3,
    kAmbientModeCustom = 4,
};

enum FogMode : int32_t
{
    kFogModeNone = 0,
    kFogModeLinear = 1,
    kFogModeExponential = 2,
    kFogModeExponentialSquared = 3,
};

class RenderSettings : public LevelGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 104;
    static constexpr int32_t kStoredVersion = 9;
    static constexpr float kDefaultHaloStrength = 0.5f;
    static constexpr float kDefaultFlareStrength = 1.0f;
    static constexpr float kDefaultFlareFadeSpeed = 3.0f;
    // The built-in 2D texture that spot lights without a cookie use.
    static constexpr const char* kDefaultSpotCookieName = "Soft.psd";

    RenderSettings(MemLabelId label, ObjectCreationMode mode);
    ~RenderSettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // The class callbacks (engine start-up and shutdown run them).
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int32_t mode) override;
    DECLARE_OBJECT_TRANSFER();

    // Whether this is the manager of slot 21 (the active scene's).
    bool IsActiveSettings() const;
    // Pushes everything into the global shader state; nothing unless active.
    void ApplyGlobalState();
    // Fog values and keywords (device built-ins, pass context keywords).
    void SetupFog(ShaderPassContext& context) const;
    void SetUseFog(bool fog);
    // The ambient device built-ins the forward loop draws with.
    void SetupAmbient(GfxDevice& device) const;
    // Halos (1), flares (2) or both (0) of every active light, redone.
    static void UpdateLightHalosAndFlares(int32_t which);

    Texture2D* GetSpotCookie() const;
    Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Material* material);
    // The set sun, else the scenes' main directional light.
    Light* GetSun() const;
    void SetSun(Light* light);
    ColorRGBAf GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    ColorRGBAf GetAmbientLightForLegacyShaders() const;
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetAmbientProbeInUse() const { return m_AmbientProbeInUse; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    bool GetUseFog() const { return m_Fog; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }

    // Public for the content builder's fields and the tests.
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientModeSkybox;
    ColorRGBAf m_SubtractiveShadowColor;
    bool m_UseRadianceAmbientProbe = false;
    float m_HaloStrength = kDefaultHaloStrength;
    float m_FlareStrength = kDefaultFlareStrength;
    float m_FlareFadeSpeed = kDefaultFlareFadeSpeed;
    bool m_Fog = false;
    int32_t m_FogMode = kFogModeExponentialSquared;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;

private:
    template <class TransferFunction>
    void TransferOlderVersions(TransferFunction& transfer);
    void UpdateAmbientProbeInUse();
    void UpdateIndirectSpecularColor();

    SphericalHarmonicsL2 m_AmbientProbeInUse;
};

// The manager of slot 21; null when none is installed.
RenderSettings* GetRenderSettings();
// The render loops' entry points: without settings the fog is off and the
// ambient built-ins stay as they are; the cookie is null.
void SetupRenderSettingsFogAndAmbient(GfxDevice& device, ShaderPassContext& context);
Texture2D* GetRenderSettingsSpotCookie();
// What lights read, with the defaults when no settings are installed.
float GetRenderSettingsHaloStrength();
float GetRenderSettingsFlareStrength();
float GetRenderSettingsFlareFadeSpeed();
// The ambient probe in use; zero without settings.
SphericalHarmonicsL2 GetRenderSettingsAmbientProbe();

// 1 - exp(-(density * distance)^2).
float FogFactorExp2(float density, float distance);
// The stored default reflection resolution made valid: clamped to 16..2048,
// then rounded to the nearest power of two.
int32_t ClampReflectionResolution(int32_t resolution);
