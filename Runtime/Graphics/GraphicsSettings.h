#pragma once
// The project-wide rendering configuration (manager slot 6): the shader of
// each built-in effect, the shaders always included and the collections
// warmed up before the first scene, the default sprite material, the render
// pipeline asset, the transparency sort,
// three tiers of per-hardware settings, shader defines per shader platform
// and the light-intensity flags.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class Shader;
class ShaderVariantCollection;

enum BuiltinShaderType : int32_t
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
    kBuiltinShaderTypeCount = 8,
};

struct BuiltinShaderSettings
{
    // 0: the effect is off; otherwise m_Shader is used.
    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Keeps the caller's material in step with the shader: made on first
    // use, given the shader when it changed. A shader with fewer passes
    // than needed is refused with an error and leaves the cache alone.
    void CreateMaterialIfNeeded(Material*& cache, int32_t minimumPasses) const;
};

// The kept material of built-in effect `type`, made or given the shader
// anew: the setting's shader, or, when it names none, the effect's own
// built-in shader ("Hidden/Internal-DeferredShading",
// "Hidden/Internal-DeferredReflections", "Hidden/Internal-PrePassLighting",
// "Hidden/Internal-ScreenSpaceShadows", "Hidden/Internal-DepthNormalsTexture",
// "Hidden/Internal-MotionVectors" for types 0-5). Null (the cache kept) when
// there are no graphics settings, the effect is off or its shader is
// missing, unsupported or has fewer than minimumPasses passes.
Material* GetBuiltinShaderMaterial(int32_t type, PPtr<Material>& cache, int32_t minimumPasses);
// The shader that material is made from; null as above (passes not counted).
Shader* ResolveBuiltinShader(int32_t type);

struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Keyword defines of one shader platform, one 32-bit set per tier.
struct PlatformShaderDefines
{
    static constexpr int32_t kTierCount = 3;
    int32_t shaderPlatform = 0;
    uint32_t defines[kTierCount] = {0, 0, 0};

    static const char* GetTypeString() { return "PlatformShaderDefines"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// References to classes that have no engine object here, kept as stored.
struct ShaderVariantCollectionReference
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<ShaderVariantCollection>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
struct RenderPipelineAssetReference
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<KavexBehaviour>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class GraphicsSettings : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 30;
    static constexpr int32_t kStoredVersion = 12;
    static constexpr int32_t kTierCount = 3;

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    void AfterReset() override;
    DECLARE_OBJECT_TRANSFER();

    // Indices outside 1 .. 7 select the deferred-shading record.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t type);
    const dynamic_array<PPtr<Shader>>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    dynamic_array<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    Material* GetDefaultSpriteMaterial() const;
    // The custom render pipeline asset (loaded on use); null when none is set
    // or it is gone.
    Object* GetRenderPipeline() const;
    void SetRenderPipeline(Object* asset) { m_CustomRenderPipeline.instanceID = asset ? asset->GetInstanceID() : 0; }

    const TierGraphicsSettings& GetTierSettings(int32_t tier) const { return m_TierSettings[ClampTier(tier)]; }
    TierGraphicsSettings& GetTierSettings(int32_t tier) { return m_TierSettings[ClampTier(tier)]; }
    dynamic_array<PlatformShaderDefines>& GetShaderDefinesPerPlatform() { return m_ShaderDefinesPerShaderCompiler; }
    const PlatformShaderDefines& GetActiveShaderDefines() const { return m_ActiveDefines; }
    // Copies the defines entry of the running device's shader platform, if there is one.
    void SelectShaderDefinesForCurrentPlatform();

    // How transparent objects are sorted by default: 0 default, 1 perspective,
    // 2 orthographic, 3 along the axis. New and reset cameras copy them.
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    void SetTransparencySort(int32_t mode, const Vector3f& axis)
    {
        m_TransparencySortMode = mode;
        m_TransparencySortAxis = axis;
    }

    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    void SetLightsUseLinearIntensity(bool linear) { m_LightsUseLinearIntensity = linear; }
    // Whether rectangle lights are realtime (else they count as baked).
    bool GetRealtimeRectangleLights() const { return m_ThirdLightFlag; }
    void SetRealtimeRectangleLights(bool realtime) { m_ThirdLightFlag = realtime; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    // Every loaded light recomputes its colour with the setting.
    static void ApplyLightsUseLinearIntensity(bool linear);

    // The shader variant collections warmed up at start-up. Their stored
    // references are kept as read; collections have no asset form on this
    // platform, so the live list is filled by code. Null entries are skipped.
    dynamic_array<ShaderVariantCollection*>& GetPreloadedShaders() { return m_PreloadedShaders; }
    uint64_t GetStoredPreloadedShaderCount() const { return m_PreloadedShaderReferences.size(); }

private:
    static int32_t ClampTier(int32_t tier) { return tier < 0 ? 0 : (tier >= kTierCount ? kTierCount - 1 : tier); }
    template <class TransferFunction>
    void TransferLightFlags(TransferFunction& transfer);

    BuiltinShaderSettings m_BuiltinShaders[kBuiltinShaderTypeCount];
    dynamic_array<PPtr<Shader>> m_AlwaysIncludedShaders{kMemDefault};
    dynamic_array<ShaderVariantCollectionReference> m_PreloadedShaderReferences{kMemDefault};
    dynamic_array<ShaderVariantCollection*> m_PreloadedShaders{kMemDefault};
    PPtr<Material> m_SpritesDefaultMaterial;
    RenderPipelineAssetReference m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[kTierCount];
    dynamic_array<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler{kMemDynamicArray};
    PlatformShaderDefines m_ActiveDefines;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
    // Not stored: rectangle lights are baked unless set.
    bool m_ThirdLightFlag = false;
};

// The manager in slot 6; null when none is loaded.
GraphicsSettings* GetGraphicsSettings();
// Warms up every preloaded collection that resolves, unforced (before the first scene loads).
void WarmUpPreloadedShaders(GraphicsSettings& settings);
