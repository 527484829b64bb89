/*
 * Holds the project's graphics settings, moves them through the transfer functions and turns the
 * built-in shader settings into shaders and materials ready for use. Nested setting types transfer
 * their own fields, so the whole stored layout follows from the order of calls here. A built-in
 * effect first resolves its shader and then gets a material that is kept in the caller's cache.
 * Changes to the light flags during a read are passed on to the lights that exist at that time.
 */
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantWarmUp.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgramBlob.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/GraphicsSettings";
// Hidden, not saved, not editable: materials made for built-in effects.
constexpr uint32_t kBuiltinMaterialHideFlags = 61;
// The last stored version whose light flags are not trusted.
constexpr int32_t kLastVersionWithoutLightFlags = 10;
// The built-in records in stored order; each is read into its own type.
const struct
{
    // Indexes m_BuiltinShaders, so the stored order of the records need not match the order of the
    // enum values.
    BuiltinShaderType type;
    const char* name;
} kStoredBuiltinShaders[kBuiltinShaderTypeCount] = {
    {kBuiltinShaderDeferred, "m_Deferred"},
    {kBuiltinShaderDeferredReflections, "m_DeferredReflections"},
    {kBuiltinShaderScreenSpaceShadows, "m_ScreenSpaceShadows"},
    {kBuiltinShaderLegacyDeferred, "m_LegacyDeferred"},
    {kBuiltinShaderDepthNormals, "m_DepthNormals"},
    {kBuiltinShaderMotionVectors, "m_MotionVectors"},
    {kBuiltinShaderLightHalo, "m_LightHalo"},
    {kBuiltinShaderLensFlare, "m_LensFlare"},
};
// Indexed by tier from 0, so entry 0 is Tier1. These names, like the define names below, identify
// stored fields; changing one changes the stored format.
const char* const kTierFieldNames[GraphicsSettings::kTierCount] = {"m_TierSettings_Tier1", "m_TierSettings_Tier2", "m_TierSettings_Tier3"};
const char* const kDefineFieldNames[PlatformShaderDefines::kTierCount] = {"defines_Tier1", "defines_Tier2", "defines_Tier3"};

Type gGraphicsSettingsType;

// A 32-bit keyword set stored as its "Array" of one word, then aligned.
struct StoredDefineBits
{
    dynamic_array<uint32_t> m_Words{kMemTempAlloc};
    static const char* GetTypeString() { return "fixed_bitset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(m_Words);
        transfer.Align();
    }
};
} // namespace

template <class TransferFunction>
void ShaderVariantCollectionReference::Transfer(TransferFunction& transfer)
{
    // The ID is transferred as an object reference rather than as a plain number, which is why
    // this type has its own transfer.
    TransferInstanceIDAsReference(transfer, instanceID);
}

template <class TransferFunction>
void RenderPipelineAssetReference::Transfer(TransferFunction& transfer)
{
    TransferInstanceIDAsReference(transfer, instanceID);
}

template <class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

template <class TransferFunction>
void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    // The order of these fields and the alignment after the last one are part of the stored
    // layout.
    transfer.Transfer(renderingPath, "renderingPath");
    transfer.Transfer(hdrMode, "hdrMode");
    transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
    transfer.Transfer(enableLPPV, "enableLPPV");
    transfer.Transfer(useHDR, "useHDR");
    transfer.Align();
}

template <class TransferFunction>
void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shaderPlatform, "shaderPlatform");
    for (int32_t tier = 0; tier < kTierCount; ++tier)
    {
        // A temporary wrapper carries the word in both directions: on writing it holds the tier's
        // current bits, on reading the stored words end up in it. Stored words {5, 9} give 5, and
        // an empty array gives 0.
        StoredDefineBits bits;
        bits.m_Words.push_back(defines[tier]);
        transfer.Transfer(bits, kDefineFieldNames[tier]);
        // A stored set of another size keeps its first word, or none.
        if constexpr (TransferFunction::IsReading())
            defines[tier] = bits.m_Words.empty() ? 0u : bits.m_Words[0];
    }
    transfer.Align();
}

// Creates the material on first use and afterwards only switches its shader when that differs.
// With no shader, or one with too few passes, the cache is left untouched, so an old material may
// still be in it and callers have to check what they got.
void BuiltinShaderSettings::CreateMaterialIfNeeded(Material*& cache, int32_t minimumPasses) const
{
    Shader* shader = m_Shader.Resolve();
    if (!shader)
        return;
    if (shader->GetPassCount() < minimumPasses)
    {
        const core::string message = Format("This custom render path shader needs to have at least %i passes.", minimumPasses);
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__);
        entry.instanceID = shader->GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    if (!cache)
        cache = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    else if (cache->GetShader() != shader)
        cache->SetShader(shader);
}

namespace
{
// The built-in shaders effects 0-5 draw with when their setting names none.
const char* const kBuiltinEffectShaderNames[] = {
    "Hidden/Internal-DeferredShading",  "Hidden/Internal-DeferredReflections", "Hidden/Internal-PrePassLighting",
    "Hidden/Internal-ScreenSpaceShadows", "Hidden/Internal-DepthNormalsTexture", "Hidden/Internal-MotionVectors",
};
} // namespace

Shader* ResolveBuiltinShader(int32_t type)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    // The type has to be checked here, because GetBuiltinShaderSettings answers an out-of-range
    // type with the deferred entry instead of failing.
    if (!settings || type < 0 || type >= kBuiltinShaderTypeCount)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(type);
    // Mode 0 switches the effect off, even if a shader is assigned.
    if (setting.m_Mode == 0)
        return nullptr;
    Shader* shader = setting.m_Shader.Resolve();
    // The default is used only when the setting names no shader at all. A reference that is set
    // but does not resolve gives null, and so does an empty one for type 6 or above, which has no
    // default name.
    if (!shader && setting.m_Shader.IsNull() && type < int32_t(sizeof(kBuiltinEffectShaderNames) / sizeof(kBuiltinEffectShaderNames[0])))
    {
        const char* name = kBuiltinEffectShaderNames[type];
        const ScriptMapper* mapper = GetScriptMapper();
        // The script mapper is asked first; the built-in resources are searched only if it is
        // missing or does not know the name.
        shader = mapper ? mapper->FindShader(name) : nullptr;
        if (!shader)
            shader = FindBuiltinShaderByName(name);
    }
    // A shader that was found but is not supported counts as none, so callers can use a non-null
    // result without asking again.
    return shader && shader->IsSupported() ? shader : nullptr;
}

Material* GetBuiltinShaderMaterial(int32_t type, PPtr<Material>& cache, int32_t minimumPasses)
{
    Shader* shader = ResolveBuiltinShader(type);
    if (!shader)
        return nullptr;
    // Works on a copy, so a default shader found by name is not written into the project's
    // settings. The settings pointer needs no check, since a shader was resolved through it just
    // above.
    BuiltinShaderSettings setting = GetGraphicsSettings()->GetBuiltinShaderSettings(type);
    setting.m_Shader = PPtr<Shader>(shader);
    Material* material = cache.Resolve();
    setting.CreateMaterialIfNeeded(material, minimumPasses);
    // Stores the material back, so one created by this call is found again by the next call with
    // the same cache.
    cache = PPtr<Material>(material);
    // The shader comparison catches a cached material that was left on its previous shader because
    // the new one has too few passes.
    return material && material->GetShader() == shader ? material : nullptr;
}

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

GraphicsSettings::~GraphicsSettings() = default;

// The render, halo and flare managers live as long as the class.
QUARN_IMPLEMENT_CLASS(GraphicsSettings, GlobalGameManager, kPersistentTypeID, .isSealed = true,
                      .initializeClass = &InitializeRenderManager, .cleanupClass = &CleanupRenderManager)

void GraphicsSettings::AfterReset()
{
    GlobalGameManager::AfterReset();
    // Any mode other than 0 leaves the effect on, so after a reset an entry without a shader of
    // its own draws with the default one where a default name exists.
    for (BuiltinShaderSettings& settings : m_BuiltinShaders)
        settings.m_Mode = 1;
    m_PreloadedShaderReferences.clear();
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
    m_ThirdLightFlag = false;
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t type) const
{
    // A type outside the valid range gets the deferred entry, so the index stays within the array.
    return m_BuiltinShaders[type >= 1 && type < kBuiltinShaderTypeCount ? type : kBuiltinShaderDeferred];
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t type)
{
    return m_BuiltinShaders[type >= 1 && type < kBuiltinShaderTypeCount ? type : kBuiltinShaderDeferred];
}

Material* GraphicsSettings::GetDefaultSpriteMaterial() const
{
    return m_SpritesDefaultMaterial.Resolve();
}

Object* GraphicsSettings::GetRenderPipeline() const
{
    // Only the instance ID is held, so the object is looked up on every call and the result is
    // null when the ID does not resolve.
    return PPtr<Object>::FromInstanceID(m_CustomRenderPipeline.instanceID).Resolve();
}

// Copies the defines of the first entry that matches the device's shader platform. Without a
// device or a matching entry the active defines keep their previous value, and later edits to the
// list have no effect until this runs again.
void GraphicsSettings::SelectShaderDefinesForCurrentPlatform()
{
    if (!IsGfxDeviceCreated())
        return;
    const int32_t platform = static_cast<int32_t>(GetShaderCompilerPlatform(GetGfxDevice().GetRenderer()));
    for (const PlatformShaderDefines& defines : m_ShaderDefinesPerShaderCompiler)
    {
        if (defines.shaderPlatform == platform)
        {
            m_ActiveDefines = defines;
            return;
        }
    }
}

// Recalculates the lights found at this moment with the given value. It does not store the flag;
// the caller does that.
void GraphicsSettings::ApplyLightsUseLinearIntensity(bool linear)
{
    dynamic_array<Object*> lights(kMemTempAlloc);
    Object::FindObjectsOfType(Light::GetClassType(), lights);
    for (Object* light : lights)
        static_cast<Light*>(light)->RecalculateColor(linear);
}

template <class TransferFunction>
void GraphicsSettings::TransferLightFlags(TransferFunction& transfer)
{
    // Reading goes into locals first, so the stored values can be compared with the current ones
    // before they are replaced.
    bool linear = m_LightsUseLinearIntensity;
    bool temperature = m_LightsUseColorTemperature;
    transfer.Transfer(linear, "m_LightsUseLinearIntensity");
    transfer.Transfer(temperature, "m_LightsUseColorTemperature");
    if constexpr (!TransferFunction::IsReading())
        return;
    // Lights follow a changed flag once; the same value costs nothing.
    if (linear != m_LightsUseLinearIntensity)
    {
        m_LightsUseLinearIntensity = linear;
        ApplyLightsUseLinearIntensity(linear);
    }
    // Comes after the linear flag is stored, so the lights are recalculated with its new value. If
    // both flags changed, the lights are recalculated twice.
    if (temperature != m_LightsUseColorTemperature)
    {
        m_LightsUseColorTemperature = temperature;
        ApplyLightsUseLinearIntensity(m_LightsUseLinearIntensity);
    }
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsVersionAtMost(kLastVersionWithoutLightFlags))
        {
            m_LightsUseLinearIntensity = false;
            m_LightsUseColorTemperature = false;
        }
    }
}

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    // Set before any field is transferred; TransferLightFlags later asks the transfer about the
    // stored version.
    transfer.SetVersion(kStoredVersion);
    GlobalGameManager::Transfer(transfer);
    for (const auto& stored : kStoredBuiltinShaders)
        transfer.Transfer(m_BuiltinShaders[stored.type], stored.name);
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    // The stored name is that of another member: the references are transferred here, while
    // m_PreloadedShaders itself is not.
    transfer.Transfer(m_PreloadedShaderReferences, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    // Remapping is concerned with object references, and the fields below are plain values. A new
    // reference field has to go above this return, or remapping would miss it.
    if constexpr (TransferFunction::IsRemapping())
        return;
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis", kMathValueFlag);
    for (int32_t tier = 0; tier < kTierCount; ++tier)
        transfer.Transfer(m_TierSettings[tier], kTierFieldNames[tier]);
    transfer.Transfer(m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    TransferLightFlags(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(GraphicsSettings)

GraphicsSettings* GetGraphicsSettings()
{
    Object* manager = GetManagerPtrFromIndex(kManagerGraphicsSettings);
    // The type is checked before the cast, so a missing manager or an object of another class
    // gives null, which callers have to handle.
    return manager && manager->Is<GraphicsSettings>() ? static_cast<GraphicsSettings*>(manager) : nullptr;
}

void WarmUpPreloadedShaders(GraphicsSettings& settings)
{
    for (ShaderVariantCollection* collection : settings.GetPreloadedShaders())
    {
        // The list may hold null entries, which are skipped without stopping the rest.
        if (collection)
            collection->WarmUp(false);
    }
}
