#include "Runtime/Shaders/Material.h"
#include <cstring>
#include <new>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

// The live data a material shares with its copies until one of them changes.
struct MaterialSharedData : ThreadSharedObject
{
    explicit MaterialSharedData(MemLabelId label) : ThreadSharedObject(label), properties(label) {}
    MaterialSharedData(MemLabelId label, const MaterialSharedData& other)
        : ThreadSharedObject(label), properties(other.properties), built(other.built)
    {
    }

    ShaderPropertySheet properties;
    bool built = false;
    uint32_t changeCount = 0;
};

namespace
{
const char kSourceFile[] = "Runtime/Shaders/Material";
const char kInstanceSuffix[] = " (Instance)";
const char kEditModeInstanceError[] =
    "Instantiating material due to calling renderer.material during edit mode. This will leak materials into the scene. "
    "You most likely want to use renderer.sharedMaterial instead.";
Type gMaterialType;
int32_t gLastSetPassShaderID = 0;
int32_t gLastSetPassChannels = -1;
int32_t gDefaultMaterialInstanceID = 0;

void LogMaterialError(const char* message, int32_t instanceID, int line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

template <class Saved, class Value>
bool OverwriteSaved(dynamic_array<Saved>& saved, ShaderPropertyID id, const Value& value)
{
    for (Saved& entry : saved)
    {
        if (entry.id == id)
        {
            entry.value = value;
            return true;
        }
    }
    return false;
}

template <class Saved>
const Saved* FindSaved(const dynamic_array<Saved>& saved, ShaderPropertyID id)
{
    for (const Saved& entry : saved)
    {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}
} // namespace

Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SavedFloats(label), m_SavedColors(label), m_SavedTextures(label), m_KeywordBits(label),
      m_KeywordNames(label)
{
}

Material::~Material()
{
    if (m_Shared)
        m_Shared->Release();
}

const Type* Material::GetClassType()
{
    return &gMaterialType;
}

const Type* Material::GetType() const
{
    return &gMaterialType;
}

void Material::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gMaterialType, NamedObject::GetClassType(), "Material", "", 21, sizeof(Material), false);
    desc.init.factory = &ProduceObjectOfClass<Material>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

MaterialSharedData& Material::Shared()
{
    if (!m_Shared)
        m_Shared = NewThreadShared<MaterialSharedData>(kMemMaterial, kSourceFile, __LINE__);
    return *m_Shared;
}

Shader* Material::GetShader() const
{
    return m_Shader.Resolve();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    UnshareMaterialData();
    Shared().built = false;
    Shared().properties.Clear();
}

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = NewRegisteredObject<Material>(kMemMaterial);
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader ? shader->GetName() : "");
    material->m_Shader = PPtr<Shader>(shader);
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterial(const Material& source, uint32_t hideFlags)
{
    Material* material = NewRegisteredObject<Material>(kMemMaterial);
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedFloats = source.m_SavedFloats;
    material->m_SavedColors = source.m_SavedColors;
    material->m_SavedTextures = source.m_SavedTextures;
    material->m_KeywordBits = source.m_KeywordBits;
    material->m_KeywordNames = source.m_KeywordNames;
    if (source.m_Shared)
    {
        source.m_Shared->Retain();
        material->m_Shared = source.m_Shared;
    }
    material->BuildProperties();
    return material;
}

Material* Material::GetInstantiatedMaterial(Material* material, const Renderer& renderer, bool dontLogEditMode)
{
    Material* source = material ? material : GetDefaultMaterial();
    if (!source)
        return nullptr;
    if (source->m_OwnerRendererID == renderer.GetInstanceID())
        return source;
    if (!dontLogEditMode && !IsWorldPlaying())
        LogMaterialError(kEditModeInstanceError, renderer.GetInstanceID(), __LINE__);
    Material* instance = CreateMaterial(*source, 0);
    if (!instance)
        return nullptr;
    core::string name(source->GetName(), kMemMaterial);
    name += kInstanceSuffix;
    instance->SetName(name.c_str());
    instance->m_OwnerRendererID = renderer.GetInstanceID();
    // The instance changes apart from its source from the start.
    instance->UnshareMaterialData();
    return instance;
}

void Material::BuildProperties()
{
    MaterialSharedData& shared = Shared();
    if (shared.built)
        return;
    UnshareMaterialData();
    ShaderPropertySheet& sheet = m_Shared->properties;
    if (const Shader* shader = GetShader(); shader && shader->GetDefaultProperties())
        sheet = *shader->GetDefaultProperties();
    for (const SavedProperty<float>& saved : m_SavedFloats)
        sheet.SetFloat(saved.id, saved.value);
    for (const SavedProperty<Vector4f>& saved : m_SavedColors)
        sheet.SetVector(saved.id, saved.value);
    for (const SavedProperty<int32_t>& saved : m_SavedTextures)
        sheet.SetTexture(saved.id, saved.value);
    m_Shared->built = true;
}

void Material::UnshareMaterialData()
{
    if (!m_Shared)
    {
        Shared();
        return;
    }
    if (m_Shared->GetRefCount() <= 1)
        return;
    MaterialSharedData* copy = NewThreadShared<MaterialSharedData>(kMemMaterial, kSourceFile, __LINE__, *m_Shared);
    if (!copy)
        return;
    m_Shared->Release();
    m_Shared = copy;
}

bool Material::IsSharedDataShared() const
{
    return m_Shared && m_Shared->GetRefCount() > 1;
}

uint32_t Material::GetSharedDataChangeCount() const
{
    return m_Shared ? m_Shared->changeCount : 0;
}

void Material::UpdateHashesOnPropertyChange(ShaderPropertyID id)
{
    // The pass state of this build's shaders refers to their declared properties.
    const Shader* shader = GetShader();
    if (shader && shader->GetDefaultProperties() && m_Shared && m_Shared->built && shader->GetDefaultProperties()->HasProperty(id))
        ++m_Shared->changeCount;
}

void Material::AddSavedFloat(ShaderPropertyID id, float value)
{
    if (!OverwriteSaved(m_SavedFloats, id, value))
        m_SavedFloats.push_back(SavedProperty<float>{id, value});
}

void Material::AddSavedColor(ShaderPropertyID id, const Vector4f& value)
{
    if (!OverwriteSaved(m_SavedColors, id, value))
        m_SavedColors.push_back(SavedProperty<Vector4f>{id, value});
}

void Material::AddSavedTexture(ShaderPropertyID id, int32_t textureInstanceID)
{
    if (!OverwriteSaved(m_SavedTextures, id, textureInstanceID))
        m_SavedTextures.push_back(SavedProperty<int32_t>{id, textureInstanceID});
}

const float* Material::FindSavedFloat(ShaderPropertyID id) const
{
    const SavedProperty<float>* saved = FindSaved(m_SavedFloats, id);
    return saved ? &saved->value : nullptr;
}

const Vector4f* Material::FindSavedColor(ShaderPropertyID id) const
{
    const SavedProperty<Vector4f>* saved = FindSaved(m_SavedColors, id);
    return saved ? &saved->value : nullptr;
}

void Material::SetFloat(ShaderPropertyID id, float value)
{
    OverwriteSaved(m_SavedFloats, id, value);
    BuildProperties();
    UnshareMaterialData();
    m_Shared->properties.SetFloat(id, value);
    UpdateHashesOnPropertyChange(id);
}

void Material::SetColor(ShaderPropertyID id, const Vector4f& value)
{
    OverwriteSaved(m_SavedColors, id, value);
    BuildProperties();
    UnshareMaterialData();
    m_Shared->properties.SetVector(id, value);
    UpdateHashesOnPropertyChange(id);
}

void Material::SetTexture(ShaderPropertyID id, Object* texture)
{
    const int32_t textureID = texture ? texture->GetInstanceID() : 0;
    OverwriteSaved(m_SavedTextures, id, textureID);
    const Shader* shader = GetShader();
    if (shader && shader->GetParsedForm())
    {
        BuildProperties();
        UnshareMaterialData();
        m_Shared->properties.SetTexture(id, textureID);
    }
    UpdateHashesOnPropertyChange(id);
    // No texture streaming in this build: nothing to tell about the change.
}

bool Material::ShouldReportMissingProperty() const
{
    const Shader* shader = GetShader();
    return shader && Shader::IsSupported(*shader);
}

Vector4f Material::GetColor(ShaderPropertyID id)
{
    BuildProperties();
    Vector4f color;
    if (m_Shared->properties.GetColor(id, color))
        return color;
    if (ShouldReportMissingProperty())
    {
        const core::string message = Format("Material doesn't have a color property '%s'", PropertyNameFromID(id));
        LogMaterialError(message.c_str(), GetInstanceID(), __LINE__);
    }
    return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

Object* Material::GetTexture(ShaderPropertyID id)
{
    BuildProperties();
    if (const SavedProperty<int32_t>* saved = FindSaved(m_SavedTextures, id))
        return ResolvePPtrInstanceID(saved->value);
    if (const int32_t* live = m_Shared->properties.FindTexture(id))
        return ResolvePPtrInstanceID(*live);
    if (ShouldReportMissingProperty())
    {
        const core::string message = Format("Material doesn't have a texture property '%s'", PropertyNameFromID(id));
        LogMaterialError(message.c_str(), GetInstanceID(), __LINE__);
    }
    return nullptr;
}

float Material::GetFloat(ShaderPropertyID id)
{
    BuildProperties();
    const float* value = m_Shared->properties.FindFloat(id);
    return value ? *value : 0.0f;
}

bool Material::HasProperty(ShaderPropertyID id)
{
    BuildProperties();
    return m_Shared->properties.HasProperty(id);
}

const ShaderPropertySheet& Material::GetProperties()
{
    BuildProperties();
    return m_Shared->properties;
}

void Material::EnableKeyword(const char* keyword)
{
    SetKeyword(keyword, true);
}

void Material::DisableKeyword(const char* keyword)
{
    SetKeyword(keyword, false);
}

void Material::SetKeyword(const char* keyword, bool enable)
{
    UnshareMaterialData();
    const Shader* shader = GetShader();
    if (!shader)
        return;
    int32_t index = shader->FindKeywordIndex(keyword);
    if (index < 0)
        index = GetOrCreateGlobalKeywordIndex(keyword);
    if (index < 0)
    {
        const core::string message = Format("Can not find the keyword (%s).", keyword ? keyword : "");
        LogMaterialError(message.c_str(), GetInstanceID(), __LINE__);
        return;
    }
    const size_t word = static_cast<size_t>(index) / 64;
    const uint64_t bit = uint64_t(1) << (index % 64);
    if (m_KeywordBits.size() <= word)
        m_KeywordBits.resize_filled(word + 1, 0);
    const uint64_t before = m_KeywordBits[word];
    m_KeywordBits[word] = enable ? before | bit : before & ~bit;
    if (m_KeywordBits[word] == before)
        return;
    RebuildKeywordNames();
    ++m_Shared->changeCount;
}

void Material::RebuildKeywordNames()
{
    ++m_KeywordRebuildCount;
    m_KeywordNames.clear();
    for (size_t word = 0; word < m_KeywordBits.size(); ++word)
    {
        for (uint32_t bit = 0; bit < 64; ++bit)
        {
            if (!(m_KeywordBits[word] & (uint64_t(1) << bit)))
                continue;
            if (const char* name = GetGlobalKeywordName(static_cast<int32_t>(word * 64 + bit)))
                m_KeywordNames.push_back(core::string(name, kMemMaterial));
        }
    }
}

int32_t Material::GetPassCount() const
{
    const Shader* shader = GetShader();
    if (!shader)
        shader = LoadErrorShader();
    return shader ? shader->GetPassCount() : 0;
}

bool Material::IsPassSoftVegetation(int32_t pass) const
{
    const Shader* shader = GetShader();
    return shader && shader->IsPassSoftVegetation(pass);
}

int32_t Material::SetPassInShader(int32_t pass, int32_t subShader)
{
    if (subShader != 0)
        return -1;
    return pass >= 0 && pass < GetPassCount() ? 0 : -1;
}

void Material::StoreSavedProperties(MaterialSavedProperties& stored) const
{
    for (const SavedProperty<int32_t>& saved : m_SavedTextures)
    {
        MaterialSavedEntry<MaterialTexEnv>& entry = stored.m_TexEnvs.emplace_back();
        entry.first = PropertyNameFromID(saved.id);
        entry.second.m_Texture = PPtr<Object>::FromInstanceID(saved.value);
    }
    for (const SavedProperty<float>& saved : m_SavedFloats)
    {
        MaterialSavedEntry<float>& entry = stored.m_Floats.emplace_back();
        entry.first = PropertyNameFromID(saved.id);
        entry.second = saved.value;
    }
    for (const SavedProperty<Vector4f>& saved : m_SavedColors)
    {
        MaterialSavedEntry<ColorRGBAf>& entry = stored.m_Colors.emplace_back();
        entry.first = PropertyNameFromID(saved.id);
        entry.second = ColorRGBAf(saved.value.x, saved.value.y, saved.value.z, saved.value.w);
    }
}

void Material::TakeSavedProperties(const MaterialSavedProperties& stored)
{
    m_SavedTextures.clear();
    m_SavedFloats.clear();
    m_SavedColors.clear();
    for (const MaterialSavedEntry<MaterialTexEnv>& entry : stored.m_TexEnvs)
        AddSavedTexture(PropertyIDFromName(entry.first.c_str()), entry.second.m_Texture.GetInstanceID());
    for (const MaterialSavedEntry<float>& entry : stored.m_Floats)
        AddSavedFloat(PropertyIDFromName(entry.first.c_str()), entry.second);
    for (const MaterialSavedEntry<ColorRGBAf>& entry : stored.m_Colors)
    {
        const ColorRGBAf& c = entry.second;
        AddSavedColor(PropertyIDFromName(entry.first.c_str()), Vector4f(c.r, c.g, c.b, c.a));
    }
}

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    MaterialSavedProperties stored;
    if constexpr (!TransferFunction::IsReading())
        StoreSavedProperties(stored);
    transfer.Transfer(stored, "m_SavedProperties");
    // Reading and reference remapping both hand the values back.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
        TakeSavedProperties(stored);
    if constexpr (TransferFunction::IsReading())
    {
        if (m_Shared)
            m_Shared->built = false;
    }
}

IMPLEMENT_OBJECT_TRANSFER(Material)

int32_t GetLastSetPassShaderID()
{
    return gLastSetPassShaderID;
}

int32_t GetLastSetPassChannels()
{
    return gLastSetPassChannels;
}

void SetLastSetPass(int32_t shaderInstanceID, int32_t channels)
{
    gLastSetPassShaderID = shaderInstanceID;
    gLastSetPassChannels = channels;
}

Material* GetDefaultMaterial()
{
    if (Material* kept = PPtr<Material>::FromInstanceID(gDefaultMaterialInstanceID).Resolve())
        return kept;
    Shader* errorShader = LoadErrorShader();
    if (!errorShader)
        return nullptr;
    Material* material = Material::CreateMaterial(errorShader, 0);
    gDefaultMaterialInstanceID = material ? material->GetInstanceID() : 0;
    return material;
}
