/*
 * Implements materials: saved property values, a keyword string and settings on one side, and on
 * the other the reference-counted SharedMaterialData that drawing reads. BuildProperties fills the
 * shared sheet from the shader's defaults and lays the saved values over it; setters then change
 * the sheet and mark the hashes stale where the property matters to them. Writers first call
 * UnshareSharedData, which swaps in a private copy when someone else holds the block.
 * AcquireSharedData and ApplyPass bring the build and the hashes up to date before the data is
 * used.
 */
#include "Runtime/Shaders/Material.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/Shaders/RenderPipelineDefaultMaterials.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/PassApply.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Shaders/Material";
const char kInstanceSuffix[] = " (Instance)";
const char kEditModeInstanceError[] =
    "Instantiating material due to calling renderer.material during edit mode. This will leak materials into the scene. "
    "You most likely want to use renderer.sharedMaterial instead.";
constexpr uint32_t kDefaultMaterialHideFlags = 61;
// The keyword indices instanced shadow casters hash with.
constexpr int32_t kInstancingOnKeyword = 25;
constexpr int32_t kProceduralInstancingOnKeyword = 26;
Type gMaterialType;
int32_t gLastSetPassShaderID = 0;
int32_t gLastSetPassChannels = -1;
// The built-in materials are remembered by ID, not by pointer: once one is destroyed its ID no
// longer resolves, and the next request makes another.
int32_t gDefaultMaterialID = 0;
int32_t gStandardMaterialID = 0;
int32_t gStencilWriteMaterialID = 0;

// The line comes from the caller, so the log entry points at the place that found the problem and
// not at this helper.
void LogMaterialError(const char* message, int32_t instanceID, int line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// Does nothing while the earlier material still resolves, so it serves both as the graphics-start
// callback and as the on-demand path of GetDefaultMaterial.
void CreateDefaultMaterialOnGraphicsStart()
{
    if (PPtr<Material>::FromInstanceID(gDefaultMaterialID).Resolve())
        return;
    Material* material = CreateMaterialObject(4);
    if (!material)
        return;
    material->SetHideFlags(kDefaultMaterialHideFlags);
    gDefaultMaterialID = material->GetInstanceID();
}

// An unknown name or a missing mapper gives a material with the error shader, and that one is
// cached as well: the mapper is not asked again while it lives. A failed creation stores 0, so the
// next call tries again.
Material* CachedMaterialForShader(int32_t& cachedID, const char* shaderName)
{
    if (Material* kept = PPtr<Material>::FromInstanceID(cachedID).Resolve())
        return kept;
    Shader* shader = nullptr;
    if (const ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(shaderName);
    if (!shader)
        shader = LoadErrorShader();
    Material* material = Material::CreateMaterial(shader, kDefaultMaterialHideFlags);
    cachedID = material ? material->GetInstanceID() : 0;
    return material;
}

template <class Value>
void CrcValue(uint32_t& crc, const Value& value)
{
    // Hashes the raw bytes of the value, so a type that holds pointers would contribute addresses
    // and not contents.
    crc = Crc32UpdateWithTable(crc, &value, sizeof(value));
}

// The texture an object stands for: objects of other classes are none.
Texture* AsTexture(Object* object)
{
    return object && object->GetType()->IsDerivedFrom(Texture::GetClassType()) ? static_cast<Texture*>(object) : nullptr;
}
} // namespace

// Life cycle

Material::Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_ShaderKeywords(kMemMaterial) {}

Material::~Material()
{
    if (m_SharedData)
        m_SharedData->Release();
}

QUARN_IMPLEMENT_CLASS(Material, NamedObject, 21, .initializeClass = &Material::InitializeClass,
                      .cleanupClass = &Material::CleanupClass)

void Material::InitializeClass()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&CreateDefaultMaterialOnGraphicsStart);
}

void Material::CleanupClass()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&CreateDefaultMaterialOnGraphicsStart);
    // Forgets the cached IDs, so a later request starts with a new material.
    gDefaultMaterialID = 0;
    gStandardMaterialID = 0;
    gStencilWriteMaterialID = 0;
}

Material* CreateMaterialObject(int32_t awakeMode)
{
    Material* material = NewRegisteredObject<Material>(kMemMaterial);
    if (!material)
        return nullptr;
    material->Reset();
    material->AwakeFromLoad(awakeMode);
    return material;
}

// Creates the block on first use. The const readers cannot do that, so they test m_SharedData for
// null and answer as for a material without settings.
SharedMaterialData& Material::Shared()
{
    if (!m_SharedData)
    {
        m_SharedData = NewThreadShared<SharedMaterialData>(kMemMaterial, kSourceFile, __LINE__);
        m_SharedData->ownerMaterialID = GetInstanceID();
    }
    return *m_SharedData;
}

void Material::UnshareSharedData()
{
    AssertMaterialWriteOnMainThread();
    UnshareSharedDataFromAnyThread();
}

// Copy on write. A count of 1 means this material is the sole holder and may write in place. With
// a job holding a second reference the count is 2: the material moves to a copy, and the job keeps
// the old block unchanged. Callers must read m_SharedData again afterwards, since a reference
// taken earlier may name the old block.
void Material::UnshareSharedDataFromAnyThread()
{
    SharedMaterialData& shared = Shared();
    if (shared.GetRefCount() == 1)
        return;
    SharedMaterialData* copy = NewThreadShared<SharedMaterialData>(kMemMaterial, kSourceFile, __LINE__, shared);
    if (!copy)
        return;
    shared.Release();
    m_SharedData = copy;
}

void Material::Reset()
{
    NamedObject::Reset();
    UnshareSharedData();
    m_SharedData->properties.Clear();
    m_SharedData->SetFlag(kMaterialPropertiesBuilt, false);
    m_SavedProperties.Clear();
    Shader* shader = m_Shader.Resolve();
    m_SharedData->shader = shader;
    // Stores the reference again from the resolved shader, so one that no longer resolves becomes
    // null.
    m_Shader = PPtr<Shader>(shader);
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    // With neither a shader nor the error shader there is nothing to build from, so the queue, tag
    // and keywords stay as they were.
    if (!shader && !LoadErrorShader())
        return;
    m_CustomRenderQueue = -1;
    SetTag("RenderType", "");
    UpdateKeywordSet();
    BuildProperties();
}

void Material::AwakeFromLoad(int32_t mode)
{
    NamedObject::AwakeFromLoad(mode);
    UpdateKeywordSet();
    UnshareSharedData();
    // Loading may have changed the saved values, so whatever was built from the old ones is
    // dropped and built again below.
    m_SharedData->properties.Clear();
    m_SharedData->SetFlag(kMaterialPropertiesBuilt, false);
    // UpdateHashes reads this flag and not the member, and BuildProperties runs it, so the flag
    // has to be current before the build.
    m_SharedData->SetFlag(kMaterialInstancingVariants, m_EnableInstancingVariants);
    BuildProperties();
}

void Material::CleanupBeforeDelete()
{
    if (m_SharedData)
    {
        m_SharedData->SetFlag(kMaterialPropertiesBuilt, false);
        m_SharedData->Release();
        // Cleared so that the destructor does not release the same reference a second time.
        m_SharedData = nullptr;
    }
    NamedObject::CleanupBeforeDelete();
}

uint64_t Material::GetRuntimeMemorySize() const
{
    uint64_t size = NamedObject::GetRuntimeMemorySize();
    if (m_SharedData && m_SharedData->IsBuilt())
    {
        const ShaderPropertySheet& sheet = m_SharedData->properties;
        // Adds the value buffer, 8 bytes per property and a fixed 196: a 256-byte buffer with 10
        // properties adds 256 + 80 + 196 = 532. A sheet that is not built adds nothing.
        size += sheet.GetValueBufferSize() + 8u * uint64_t(sheet.GetPropertyCount()) + 196u;
    }
    return size;
}

// Creation

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = NewRegisteredObject<Material>(kMemMaterial);
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader ? shader->GetName() : "");
    // The shader must be set before AwakeFromLoad, which parses the keywords against it and builds
    // from its defaults. With a null shader the build falls back to the error shader.
    material->m_Shader = PPtr<Shader>(shader);
    material->AwakeFromLoad(4);
    return material;
}

Material* Material::CreateMaterialCopy(const Material& source, uint32_t hideFlags)
{
    Material* material = NewRegisteredObject<Material>(kMemMaterial);
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    // Saved values and keywords go in before AwakeFromLoad, so the build it runs already lays them
    // over the shader's defaults.
    material->m_SavedProperties = source.m_SavedProperties;
    material->m_ShaderKeywords = source.m_ShaderKeywords;
    material->AwakeFromLoad(4);
    // Brings over what the build does not: tags, disabled passes, the render queue and the
    // lightmap flags.
    material->CopySettingsFrom(source);
    return material;
}

// Gives a renderer its own copy of a material. A null material is replaced by the pipeline's
// default and then by the Standard one; the result is null when those are missing too or the new
// object cannot be made.
Material* Material::GetInstantiatedMaterial(Material* material, const Renderer& renderer, uint32_t flags)
{
    Material* source = material;
    if (!source)
        source = GetRenderPipelineDefaultMaterial(0);
    if (!source)
        source = GetStandardMaterial();
    if (!source)
        return nullptr;
    // This renderer already owns the material, so asking again returns the same instance and
    // copies do not pile up.
    if (source->m_OwnerRendererID == renderer.GetInstanceID())
        return source;
    // Bit 0 of the flags silences the message. It is logged against the renderer, not the
    // material, and the instance is made either way.
    if ((flags & 1u) == 0 && !IsWorldPlaying())
        LogMaterialError(kEditModeInstanceError, renderer.GetInstanceID(), __LINE__);
    // The source is built first, so the block copied below already holds its filled sheet.
    source->EnsureBuilt();

    Material* instance = NewRegisteredObject<Material>(kMemMaterial);
    if (!instance)
        return nullptr;
    core::string name(source->GetName(), kMemMaterial);
    name += kInstanceSuffix;
    instance->SetName(name.c_str());
    instance->m_Shader = source->m_Shader;
    instance->m_OwnerRendererID = renderer.GetInstanceID();
    // The instance starts from a copy of the source's live data.
    if (instance->m_SharedData)
        instance->m_SharedData->Release();
    instance->m_SharedData = NewThreadShared<SharedMaterialData>(kMemMaterial, kSourceFile, __LINE__, source->Shared());
    // The block is a copy of the source's, so it is given the instance as its owner.
    instance->m_SharedData->ownerMaterialID = instance->GetInstanceID();
    instance->CopySettingsFrom(*source);
    instance->m_SavedProperties = source->m_SavedProperties;
    return instance;
}

Material* Material::GetDefaultMaterial()
{
    if (Material* kept = PPtr<Material>::FromInstanceID(gDefaultMaterialID).Resolve())
        return kept;
    // Before graphics start (tools, tests) the first use makes it.
    CreateDefaultMaterialOnGraphicsStart();
    return PPtr<Material>::FromInstanceID(gDefaultMaterialID).Resolve();
}

// Looks the default material up without creating it. The result is null when there is none or its
// data is not ready; otherwise it carries a reference that the caller has to release.
SharedMaterialData* Material::AcquireDefaultSharedDataIfReady()
{
    const Object* kept = Object::IDToPointer(gDefaultMaterialID);
    return kept && kept->Is<Material>() ? static_cast<const Material*>(kept)->AcquireSharedDataIfReady() : nullptr;
}

Material* Material::GetStandardMaterial()
{
    return CachedMaterialForShader(gStandardMaterialID, "Standard");
}

Material* Material::GetStencilWriteMaterial()
{
    return CachedMaterialForShader(gStencilWriteMaterialID, "Hidden/Internal-StencilWrite");
}

Material* Material::GetRenderPipelineOrStandardMaterial()
{
    if (Material* pipeline = GetRenderPipelineDefaultMaterial(0))
        return pipeline;
    return GetStandardMaterial();
}

// Shader, settings and tags

Shader* Material::GetShader() const
{
    return m_Shader.Resolve();
}

Shader* Material::GetShaderOrDefault() const
{
    Shader* shader = m_Shader.Resolve();
    return shader ? shader : LoadErrorShader();
}

// Changes the shader but keeps the saved values and the keyword string. The string is parsed again
// in the new shader's keyword space, and saved values are applied to the new sheet. The custom
// queue and the RenderType tag do not carry over.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    m_CustomRenderQueue = -1;
    SetTag("RenderType", "");
    UpdateKeywordSet();
    // The properties built for the previous shader go.
    UnshareSharedData();
    m_SharedData->SetFlag(kMaterialPropertiesBuilt, false);
    BuildProperties();
}

void Material::SetTag(const char* name, const char* value)
{
    SetTagByID(ShaderTags::TagNameToId(name ? name : ""), ShaderTags::TagNameToId(value ? value : ""));
}

void Material::SetTagByID(int32_t name, int32_t value)
{
    UnshareSharedData();
    m_SharedData->SetTag(name, value);
}

core::string Material::GetTag(const char* name) const
{
    if (!m_SharedData)
        return core::string(kMemMaterial);
    const ShaderTagID value = m_SharedData->FindTag(ShaderTags::TagNameToId(name ? name : ""));
    // IDs of 0 and below count as no value and give an empty string.
    return value > 0 ? ShaderTags::TagIdToName(value) : core::string(kMemMaterial);
}

void Material::SetShaderPassEnabled(const char* passLightMode, bool enabled)
{
    const ShaderTagID id = ShaderTags::TagNameToId(passLightMode ? passLightMode : "");
    UnshareSharedData();
    // The list names the disabled passes, so a pass that is not in it is enabled. An ID is added
    // only after the search missed it, so it occurs at most once and a single erase is enough to
    // enable the pass again.
    dynamic_array<ShaderTagID>& disabled = m_SharedData->disabledPassIDs;
    ShaderTagID* found = std::find(disabled.begin(), disabled.end(), id);
    if (enabled && found != disabled.end())
        disabled.erase(found);
    else if (!enabled && found == disabled.end())
        disabled.push_back(id);
}

bool Material::GetShaderPassEnabled(const char* passLightMode) const
{
    if (!m_SharedData)
        return true;
    const ShaderTagID id = ShaderTags::TagNameToId(passLightMode ? passLightMode : "");
    const dynamic_array<ShaderTagID>& disabled = m_SharedData->disabledPassIDs;
    return std::find(disabled.begin(), disabled.end(), id) == disabled.end();
}

// Copies settings but neither the shader nor the saved property values; callers that need those
// copy them separately.
void Material::CopySettingsFrom(const Material& source)
{
    EnsureBuilt();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    UnshareSharedData();
    if (source.m_SharedData)
    {
        m_SharedData->stringTags = source.m_SharedData->stringTags;
        m_SharedData->disabledPassIDs = source.m_SharedData->disabledPassIDs;
        m_SharedData->SetFlag(kMaterialInstancingVariants, (source.m_SharedData->flags & kMaterialInstancingVariants) != 0);
    }
    // The source's keyword set is not taken over. The copied string is parsed again, because a set
    // is read in the keyword space of a particular shader.
    UpdateKeywordSet();
}

int32_t Material::GetPassCount() const
{
    const Shader* shader = GetShaderOrDefault();
    return shader ? shader->GetPassCount() : 0;
}

bool Material::IsPassSoftVegetation(int32_t pass) const
{
    const Shader* shader = GetShader();
    return shader && shader->IsPassSoftVegetation(pass);
}

// Building and hashing

bool Material::EnsureBuilt()
{
    // A block that lost its shader pointer is built again even if its flag still says built. The
    // result is false when no usable shader could be found.
    if (!m_SharedData || !m_SharedData->IsBuilt() || !m_SharedData->shader)
        BuildProperties();
    return m_SharedData && m_SharedData->IsBuilt();
}

void Material::BuildProperties()
{
    Shader* shader = GetShaderOrDefault();
    if (!shader || !shader->GetParsedForm() || !shader->GetDefaultProperties())
    {
        // Even without a usable shader the block is created, because getters such as GetFloat use
        // m_SharedData right after EnsureBuilt without a null test.
        Shared();
        return;
    }
    UnshareSharedData();
    SharedMaterialData& shared = *m_SharedData;
    const ShaderPropertySheet& defaults = *shader->GetDefaultProperties();
    // The order decides which value wins: defaults come first, saved values go over them. With a
    // default of 1 and a saved 0.5 the sheet ends up with 0.5. Defaults are also added to the
    // saved values where missing, since setters such as SetFloat update a saved entry only if it
    // exists.
    shared.properties.CopyFrom(defaults);
    m_SavedProperties.AddMissingFromSheet(defaults);
    m_SavedProperties.ApplyToSheet(shared.properties);
    // Shader and flag must be set before the calls below. UpdateHashes returns early on a block
    // that is not built, and SetTexture calls EnsureBuilt, which would otherwise start this build
    // again.
    shared.shader = shader;
    shared.SetFlag(kMaterialPropertiesBuilt, true);
    shared.ownerMaterialID = GetInstanceID();
    UpdateHashes();
    // Textures the shader fixes win over saved ones.
    for (const ShaderTextureMap::Entry& entry : shader->GetNonModifiableTextures().entries)
    {
        FastPropertyName name;
        name.Init(entry.first.c_str());
        SetTexture(ShaderPropertyID{name.index}, entry.second.Resolve());
    }
}

// Recomputes the value hash of the shadow caster pass and the key of the render state. Both are
// zeroed first, so a block without a usable shader ends with 0 for each and is no longer marked
// stale.
void Material::UpdateHashes()
{
    UnshareSharedData();
    SharedMaterialData& shared = *m_SharedData;
    shared.SetFlag(kMaterialHashesOutOfDate, false);
    shared.valueHash = 0;
    shared.stateKey = 0;
    Shader* shader = shared.shader;
    if (!shader || !shared.IsBuilt() || !shader->GetParsedForm())
        return;
    RuntimeShader& form = *shader->GetParsedFormForChange();
    int32_t passIndex = 0;
    if (const Pass* caster = shader->GetShadowCasterPassToUse(form.activeSubShader, passIndex))
    {
        // A copy: the instancing keywords enabled below affect the hash and not the material's own
        // keywords.
        ShaderKeywordSet keywords = shared.keywords;
        if (GetGraphicsCaps().hasInstancing)
        {
            // At most one of the two is enabled here. Ordinary instancing wins when the material's
            // flag is on and the pass has the variant; with the flag off, a pass that has both
            // kinds hashes with the procedural keyword.
            if ((shared.flags & kMaterialInstancingVariants) && caster->hasInstancingVariant)
                keywords.Enable(kInstancingOnKeyword);
            else if (caster->hasProceduralInstancingVariant)
                keywords.Enable(kProceduralInstancingOnKeyword);
        }
        shared.valueHash = ComputePassValueHash(*caster, keywords, shared.properties);
    }
    const ShaderPropertySheet& global = GetGlobalShaderPropertySheet();
    shared.stateKey = static_cast<uint32_t>(RuntimeShader::ComputeStateKey(form.statePropertyNames, &shared.properties, &global));
    // The state objects come from the device; without one they are made at the first draw's build.
    if (IsGfxDeviceCreated())
        form.AddStateObjects(static_cast<int32_t>(shared.stateKey), &shared.properties, &global);
}

// Marks the hashes stale only when the shadow caster pass or the render state names the property,
// so changing an unrelated colour costs no rehash. The work itself waits for AcquireSharedData or
// ApplyPass, which lets several changes in a row share one update.
void Material::MarkHashesOnPropertyChange(ShaderPropertyID id)
{
    if (!m_SharedData || !m_SharedData->IsBuilt())
        return;
    Shader* shader = GetShaderOrDefault();
    if (!shader || !shader->GetParsedForm())
        return;
    UnshareSharedData();
    m_SharedData->shader = shader;
    const RuntimeShader& form = *shader->GetParsedForm();
    int32_t passIndex = 0;
    bool read = false;
    if (const Pass* caster = shader->GetShadowCasterPassToUse(form.activeSubShader, passIndex))
        read = std::any_of(caster->propertyNames.begin(), caster->propertyNames.end(),
                           [&](const FastPropertyName& name) { return name.index == id.index; });
    if (!read)
    {
        for (const FastPropertyName& name : form.statePropertyNames)
            read |= name.index == id.index;
    }
    if (read)
        m_SharedData->SetFlag(kMaterialHashesOutOfDate, true);
}

void Material::ClearProperties()
{
    UnshareSharedData();
    m_SharedData->properties.Clear();
    // The saved values stay, so the next EnsureBuilt fills the sheet again from them.
    m_SharedData->SetFlag(kMaterialPropertiesBuilt, false);
}

// Swaps the pointer kept in the shared data for the error shader. The material's own m_Shader
// reference is not touched, so a later build resolves it afresh.
void Material::RedirectSharedShader(const Shader* shader)
{
    UnshareSharedData();
    if (m_SharedData->shader == shader)
        m_SharedData->shader = GetErrorShader();
}

// Returns the data with a reference that the caller must release. Retaining comes last on purpose:
// with the extra reference already taken, UpdateHashes would see a shared block and move the
// material to a copy.
SharedMaterialData* Material::AcquireSharedData()
{
    EnsureBuilt();
    if (m_SharedData->HashesOutOfDate())
        UpdateHashes();
    m_SharedData->Retain();
    return m_SharedData;
}

// Neither builds nor rehashes, so it can be called on a const material. Null tells the caller that
// this work is still to be done.
SharedMaterialData* Material::AcquireSharedDataIfReady() const
{
    SharedMaterialData* shared = m_SharedData;
    if (!shared || !shared->IsReady())
        return nullptr;
    shared->Retain();
    return shared;
}

bool Material::IsSharedDataReady() const
{
    return m_SharedData && m_SharedData->IsReady();
}

bool Material::IsSharedDataShared() const
{
    return m_SharedData && m_SharedData->GetRefCount() > 1;
}

// Keywords

void Material::UpdateKeywordSet()
{
    // Goes from string to set. Without a shader there is no keyword space to parse in, so the set
    // stays as it is. The hashes turn stale in either case, because the value hash is computed
    // from the keywords.
    UnshareSharedData();
    if (Shader* shader = GetShader())
        ParseKeywordString(shader->GetKeywordSpace(), m_ShaderKeywords.c_str(), m_SharedData->keywords);
    m_SharedData->SetFlag(kMaterialHashesOutOfDate, true);
}

// The opposite direction of UpdateKeywordSet: writes the edited set back to the string, which is
// what survives a change of shader.
void Material::UpdateKeywordString()
{
    if (Shader* shader = GetShader())
        KeywordSetToString(shader->GetKeywordSpace(), m_SharedData->keywords, m_ShaderKeywords);
    UnshareSharedData();
    m_SharedData->SetFlag(kMaterialHashesOutOfDate, true);
}

void Material::EnableKeyword(const char* keyword)
{
    // The set is edited in place, so it has to be unshared first. The string follows only when the
    // global function returns true.
    UnshareSharedData();
    if (Shader* shader = GetShader(); shader && ::EnableKeyword(shader->GetKeywordSpace(), m_SharedData->keywords, keyword))
        UpdateKeywordString();
}

void Material::DisableKeyword(const char* keyword)
{
    UnshareSharedData();
    if (Shader* shader = GetShader(); shader && ::DisableKeyword(shader->GetKeywordSpace(), m_SharedData->keywords, keyword))
        UpdateKeywordString();
}

bool Material::IsKeywordEnabled(const char* keyword) const
{
    Shader* shader = GetShader();
    return shader && m_SharedData && ::IsKeywordEnabled(shader->GetKeywordSpace(), m_SharedData->keywords, keyword);
}

// Saved values

void Material::AddSavedFloat(ShaderPropertyID id, float value)
{
    // Reaches the saved values only; the sheet that drawing reads gets the value at the next
    // build.
    m_SavedProperties.m_Floats.Set(id, value);
}

void Material::AddSavedColor(ShaderPropertyID id, const Vector4f& value)
{
    m_SavedProperties.m_Colors.Set(id, ColorRGBAf(value.x, value.y, value.z, value.w));
}

void Material::AddSavedTexture(ShaderPropertyID id, int32_t textureInstanceID)
{
    QuarnTexEnv env;
    // Starts from an existing entry, so its scale and offset survive the change of texture.
    if (const QuarnTexEnv* existing = m_SavedProperties.m_TexEnvs.Find(id))
        env = *existing;
    env.m_Texture = PPtr<Texture>::FromInstanceID(textureInstanceID);
    m_SavedProperties.m_TexEnvs.Set(id, env);
}

const float* Material::FindSavedFloat(ShaderPropertyID id) const
{
    return m_SavedProperties.m_Floats.Find(id);
}

const Vector4f* Material::FindSavedColor(ShaderPropertyID id) const
{
    static_assert(sizeof(ColorRGBAf) == sizeof(Vector4f), "colours are four floats");
    // Relies on the colour's r, g, b, a lying in the order of x, y, z, w. The assertion above
    // checks the size, not the order.
    return reinterpret_cast<const Vector4f*>(m_SavedProperties.m_Colors.Find(id));
}

// Property setters

void Material::SetFloat(ShaderPropertyID id, float value)
{
    // Building comes first, or a build after the write would replace the new value in the sheet.
    // It also adds missing saved entries from the defaults, so the lookup below finds a property
    // that the shader declares as a float.
    EnsureBuilt();
    if (float* saved = m_SavedProperties.m_Floats.Find(id))
        *saved = value;
    UnshareSharedData();
    m_SharedData->properties.SetFloat(id, value);
    MarkHashesOnPropertyChange(id);
}

void Material::SetColor(ShaderPropertyID id, const Vector4f& value)
{
    EnsureBuilt();
    if (ColorRGBAf* saved = m_SavedProperties.m_Colors.Find(id))
        *saved = ColorRGBAf(value.x, value.y, value.z, value.w);
    UnshareSharedData();
    m_SharedData->properties.SetVector(id, value);
    MarkHashesOnPropertyChange(id);
}

void Material::SetColorComponent(ShaderPropertyID id, int32_t component, float value)
{
    if (component < 0 || component > 3)
        return;
    EnsureBuilt();
    // Counts on from r, so component 2 is b. The range test above keeps the index inside the
    // colour.
    if (ColorRGBAf* saved = m_SavedProperties.m_Colors.Find(id))
        (&saved->r)[component] = value;
    UnshareSharedData();
    m_SharedData->properties.SetVectorComponent(id, component, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0, value);
    MarkHashesOnPropertyChange(id);
}

void Material::SetVector(ShaderPropertyID id, const Vector4f& value)
{
    // Writes the sheet and no saved value, unlike SetColor. A later build therefore starts again
    // from the saved value or the default. The matrix and array setters below work the same way.
    EnsureBuilt();
    UnshareSharedData();
    m_SharedData->properties.SetVector(id, value);
    MarkHashesOnPropertyChange(id);
}

void Material::SetMatrix(ShaderPropertyID id, const Matrix4x4f& value)
{
    EnsureBuilt();
    UnshareSharedData();
    m_SharedData->properties.SetMatrix(id, value);
    MarkHashesOnPropertyChange(id);
}

void Material::SetFloatArray(ShaderPropertyID id, const float* values, int32_t count)
{
    EnsureBuilt();
    UnshareSharedData();
    m_SharedData->properties.SetArray(id, kShaderPropertyFloat, values, count);
    MarkHashesOnPropertyChange(id);
}

void Material::SetVectorArray(ShaderPropertyID id, const Vector4f* values, int32_t count)
{
    EnsureBuilt();
    UnshareSharedData();
    m_SharedData->properties.SetArray(id, kShaderPropertyVector, values, count);
    MarkHashesOnPropertyChange(id);
}

void Material::SetMatrixArray(ShaderPropertyID id, const Matrix4x4f* values, int32_t count)
{
    EnsureBuilt();
    UnshareSharedData();
    m_SharedData->properties.SetArray(id, kShaderPropertyMatrix, values, count);
    MarkHashesOnPropertyChange(id);
}

void Material::SetTexture(ShaderPropertyID id, Object* object)
{
    // An object that is not a texture is treated as null and clears the slot.
    Texture* texture = AsTexture(object);
    // The saved value is changed before EnsureBuilt, so a build triggered below already picks up
    // the new texture.
    if (QuarnTexEnv* saved = m_SavedProperties.m_TexEnvs.Find(id))
        saved->m_Texture = PPtr<Texture>(texture);
    const Shader* shader = GetShaderOrDefault();
    if (shader && shader->GetParsedForm())
    {
        EnsureBuilt();
        UnshareSharedData();
        SetSheetTexture(m_SharedData->properties, id, texture);
    }
    MarkHashesOnPropertyChange(id);
    // An owner is set on the instances made by GetInstantiatedMaterial; for other materials the
    // streaming manager is not told.
    if (m_OwnerRendererID != 0)
        if (TextureStreamingManager* streaming = GetTextureStreamingManager())
            streaming->OnMaterialTextureChanged(*this);
}

void Material::SetTextureScaleAndOffset(ShaderPropertyID id, float scaleX, float scaleY, float offsetX, float offsetY)
{
    EnsureBuilt();
    if (QuarnTexEnv* saved = m_SavedProperties.m_TexEnvs.Find(id))
    {
        saved->m_Scale = Vector2f(scaleX, scaleY);
        saved->m_Offset = Vector2f(offsetX, offsetY);
    }
    UnshareSharedData();
    FastTexturePropertyName names(id);
    m_SharedData->properties.SetTextureScaleOffset(names, scaleX, scaleY, offsetX, offsetY);
    MarkHashesOnPropertyChange(id);
}

void Material::SetTextureScaleOffsetComponent(ShaderPropertyID id, int32_t component, float value)
{
    if (component < 0 || component > 3)
        return;
    EnsureBuilt();
    // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's: component 2 with 0.5 sets
    // the offset's x to 0.5.
    if (QuarnTexEnv* saved = m_SavedProperties.m_TexEnvs.Find(id))
        (component < 2 ? (component == 0 ? saved->m_Scale.x : saved->m_Scale.y) : (component == 2 ? saved->m_Offset.x : saved->m_Offset.y)) =
            value;
    UnshareSharedData();
    FastTexturePropertyName names(id);
    m_SharedData->properties.SetTextureScaleOffsetComponent(names, component, value);
    MarkHashesOnPropertyChange(id);
}

// Getters

bool Material::ShouldReportMissingProperty() const
{
    // Missing properties are reported only for a shader that resolves and is supported. Otherwise
    // the sheet may come from the error shader, and a message would blame the property for the
    // missing shader.
    const Shader* shader = GetShader();
    return shader && Shader::IsSupported(*shader);
}

void Material::ReportMissingProperty(const char* format, ShaderPropertyID id, int line) const
{
    if (!ShouldReportMissingProperty())
        return;
    const core::string message = Format(format, PropertyNameFromID(id));
    LogMaterialError(message.c_str(), GetInstanceID(), line);
}

float Material::GetFloat(ShaderPropertyID id)
{
    EnsureBuilt();
    const ShaderPropertySheet& sheet = m_SharedData->properties;
    // The lookup includes the type, so an ID that exists only as a vector is reported as a missing
    // float.
    const int32_t index = sheet.FindPropertyIndex(id, kShaderPropertyFloat);
    if (index >= 0)
        return sheet.GetFloatAt(index);
    ReportMissingProperty("Material doesn't have a float or range property '%s'", id, __LINE__);
    return 0.0f;
}

int32_t Material::GetInt(ShaderPropertyID id)
{
    return InstancedFloatToInt(GetFloat(id));
}

Vector4f Material::GetColor(ShaderPropertyID id)
{
    EnsureBuilt();
    const ShaderPropertySheet& sheet = m_SharedData->properties;
    const int32_t index = sheet.FindPropertyIndex(id, kShaderPropertyVector);
    if (index >= 0)
        return sheet.GetVectorAt(index);
    ReportMissingProperty("Material doesn't have a color property '%s'", id, __LINE__);
    return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

Object* Material::GetTexture(ShaderPropertyID id)
{
    EnsureBuilt();
    // Reads the saved reference, not the sheet, and resolves it at the time of the call. An entry
    // whose texture does not resolve is not reported; the message is for a property without an
    // entry.
    if (const QuarnTexEnv* saved = m_SavedProperties.m_TexEnvs.Find(id))
        return ResolvePPtrInstanceID(saved->m_Texture.GetInstanceID());
    ReportMissingProperty("Material doesn't have a texture property '%s'", id, __LINE__);
    return nullptr;
}

bool Material::HasProperty(ShaderPropertyID id)
{
    EnsureBuilt();
    return m_SharedData->properties.HasProperty(id);
}

const ShaderPropertySheet& Material::GetProperties()
{
    EnsureBuilt();
    return m_SharedData->properties;
}

ShaderPropertySheet& Material::GetPropertiesForWriting()
{
    EnsureBuilt();
    UnshareSharedData();
    // What the caller will change cannot be seen from here, so the hashes are marked stale in
    // advance. The reference should not be kept: a later unshare may move the material to another
    // block.
    m_SharedData->SetFlag(kMaterialHashesOutOfDate, true);
    return m_SharedData->properties;
}

// Drawing

uint32_t Material::ApplyPass(Pass& pass, ShaderPassContext& context, Shader* shader, int32_t passIndex, SubProgram** outPrograms)
{
    // Build first, then hashes: UpdateHashes has nothing to work from on an unbuilt block.
    if (!m_SharedData || !m_SharedData->IsBuilt() || !m_SharedData->shader)
        BuildProperties();
    if (m_SharedData->HashesOutOfDate())
        UpdateHashes();
    // Held for the length of the call, as a render job would hold it.
    SharedMaterialData* shared = m_SharedData;
    shared->Retain();
    const uint32_t mask = SharedMaterialData::ApplyPass(*shared, context, shader, pass, passIndex, nullptr, outPrograms, nullptr);
    shared->Release();
    return mask;
}

// The pass index counts within the chosen sub-shader. A bad index or a shader without a parsed
// form gives the all-ones mask before anything is applied.
uint32_t Material::SetPass(int32_t pass, ShaderPassContext& context, int32_t subShader)
{
    constexpr uint32_t kNothingToDraw = 0xFFFFFFFFu;
    Shader* shader = GetShaderOrDefault();
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    if (!form || subShader < 0 || subShader >= form->GetSubShaderCount())
        return kNothingToDraw;
    const SubShader& chosen = form->GetSubShader(subShader);
    if (pass < 0 || pass >= chosen.GetPassCount())
        return kNothingToDraw;
    return ApplyPass(*chosen.GetPass(pass), context, shader, pass, nullptr);
}

// Has three outcomes: -1 for a bad index or when nothing was applied, 0 when there is no device or
// pass context, and otherwise the mask of vertex channels.
int32_t Material::SetPassInShader(int32_t pass, int32_t subShader)
{
    if (subShader != 0 || pass < 0 || pass >= GetPassCount())
        return -1;
    // The pass is set up on the device for the draws that follow; without a
    // device or its pass context there is nothing to set up on.
    ShaderPassContext* context = GetShaderPassContext();
    if (!IsGfxDeviceCreated() || !context)
        return 0;
    const uint32_t channels = SetPass(pass, *context, subShader);
    return channels == 0xFFFFFFFFu ? -1 : static_cast<int32_t>(channels);
}

// Content hash and references

uint32_t Material::ComputeContentHash() const
{
    // Hashes the saved values, not the sheet, so a value set through SetVector does not show here.
    // The order of the steps is part of the result.
    uint32_t crc = Crc32Init();
    CrcValue(crc, m_Shader.GetInstanceID());
    CrcValue(crc, m_CustomRenderQueue);
    CrcValue(crc, m_EnableInstancingVariants);
    CrcValue(crc, m_DoubleSidedGI);
    CrcValue(crc, m_LightmapFlags);
    if (m_SharedData)
    {
        CrcValue(crc, m_SharedData->keywords);
        for (ShaderTagID id : m_SharedData->disabledPassIDs)
            CrcValue(crc, id);
        for (const ShaderTagPair& pair : m_SharedData->stringTags)
            CrcValue(crc, pair);
    }
    else
    {
        // An empty keyword set stands in, so a material without shared data hashes like one with
        // default keywords and no tags or disabled passes.
        CrcValue(crc, ShaderKeywordSet());
    }
    for (const SavedPropertyMap<QuarnTexEnv>::Entry& entry : m_SavedProperties.m_TexEnvs)
    {
        CrcValue(crc, entry.name.index);
        CrcValue(crc, entry.value.m_Scale);
        CrcValue(crc, entry.value.m_Offset);
        CrcValue(crc, entry.value.m_Texture.GetInstanceID());
    }
    for (const SavedPropertyMap<float>::Entry& entry : m_SavedProperties.m_Floats)
    {
        CrcValue(crc, entry.name.index);
        CrcValue(crc, entry.value);
    }
    for (const SavedPropertyMap<ColorRGBAf>::Entry& entry : m_SavedProperties.m_Colors)
    {
        CrcValue(crc, entry.name.index);
        CrcValue(crc, entry.value);
    }
    return Crc32Finish(crc);
}

// Reports the instance IDs of the shader and of the saved textures; an ID of 0 is an empty
// reference and is passed over. IDs are handed on unresolved and may repeat when two properties
// share a texture.
void Material::CollectReferences(void (*mark)(int32_t instanceID, void* user), void* user) const
{
    if (m_Shader.GetInstanceID() != 0)
        mark(m_Shader.GetInstanceID(), user);
    for (const SavedPropertyMap<QuarnTexEnv>::Entry& entry : m_SavedProperties.m_TexEnvs)
    {
        if (entry.value.m_Texture.GetInstanceID() != 0)
            mark(entry.value.m_Texture.GetInstanceID(), user);
    }
}


// Shader changes

void InvalidateMaterialsUsingShader(Shader* shader)
{
    const Type* type = Material::GetClassType();
    if (!type->GetName())
        return;
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(type, materials);
    for (Object* object : materials)
    {
        Material& material = static_cast<Material&>(*object);
        // Called on the materials found without asking which shader they use; the method compares
        // the pointer itself.
        material.RedirectSharedShader(shader);
    }
}

int32_t GetLastSetPassShaderID()
{
    return gLastSetPassShaderID;
}

int32_t GetLastSetPassChannels()
{
    return gLastSetPassChannels;
}

// Stores both values together, so the two getters describe the same pass. Material::SetPass does
// not record them; that is left to the caller.
void SetLastSetPass(int32_t shaderInstanceID, int32_t channels)
{
    gLastSetPassShaderID = shaderInstanceID;
    gLastSetPassChannels = channels;
}

Material* GetDefaultMaterial()
{
    return Material::GetDefaultMaterial();
}
