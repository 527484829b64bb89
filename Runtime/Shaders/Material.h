#pragma once
// A material: its shader, the saved property values it was stored with, its
// keywords, and the live property sheet built from the shader's defaults and
// those values. The live data is shared copy-on-write between a material and
// its copies until one of them changes.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer;
class Shader;
struct MaterialSavedProperties;
struct MaterialSharedData;

class Material : public NamedObject
{
public:
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // A runtime material on the shader, named like it, its sheet built.
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    // A runtime copy: the source's name, shader, saved values, keywords and sheet.
    static Material* CreateMaterial(const Material& source, uint32_t hideFlags);
    // The material instanced for the renderer: itself when the renderer owns
    // it, else a new " (Instance)" copy owned by the renderer. Null means the
    // default material.
    static Material* GetInstantiatedMaterial(Material* material, const Renderer& renderer, bool dontLogEditMode);

    Shader* GetShader() const;
    void SetShader(Shader* shader);
    int32_t GetOwnerRendererID() const { return m_OwnerRendererID; }

    // The values the material was stored with; setters overwrite an existing
    // entry only, they never add one.
    void AddSavedFloat(ShaderPropertyID id, float value);
    void AddSavedColor(ShaderPropertyID id, const Vector4f& value);
    void AddSavedTexture(ShaderPropertyID id, int32_t textureInstanceID);
    const float* FindSavedFloat(ShaderPropertyID id) const;
    const Vector4f* FindSavedColor(ShaderPropertyID id) const;

    void SetFloat(ShaderPropertyID id, float value);
    void SetColor(ShaderPropertyID id, const Vector4f& value);
    // The texture by reference (null for none); textures are any engine object here.
    void SetTexture(ShaderPropertyID id, Object* texture);
    // (0, 0, 0, 0) after "Material doesn't have a color property '%s'".
    Vector4f GetColor(ShaderPropertyID id);
    // Null after "Material doesn't have a texture property '%s'".
    Object* GetTexture(ShaderPropertyID id);
    // 0 when the live sheet has no float of that id.
    float GetFloat(ShaderPropertyID id);
    bool HasProperty(ShaderPropertyID id);
    const ShaderPropertySheet& GetProperties();

    void EnableKeyword(const char* keyword);
    void DisableKeyword(const char* keyword);
    const dynamic_array<core::string>& GetKeywordNames() const { return m_KeywordNames; }
    // How often the keyword name list was rebuilt.
    uint32_t GetKeywordRebuildCount() const { return m_KeywordRebuildCount; }

    int32_t GetPassCount() const;
    // Sets the pass of sub-shader `subShader` up for drawing; the channel
    // handle (0), or -1 when the shader has no such pass.
    int32_t SetPassInShader(int32_t pass, int32_t subShader);
    bool IsPassSoftVegetation(int32_t pass) const;

    bool IsSharedDataShared() const;
    // How often the shared data was marked changed.
    uint32_t GetSharedDataChangeCount() const;

    DECLARE_OBJECT_TRANSFER();

private:
    template <class Value>
    struct SavedProperty
    {
        ShaderPropertyID id;
        Value value;
    };

    void BuildProperties();
    void StoreSavedProperties(MaterialSavedProperties& stored) const;
    void TakeSavedProperties(const MaterialSavedProperties& stored);
    void UnshareMaterialData();
    void UpdateHashesOnPropertyChange(ShaderPropertyID id);
    void SetKeyword(const char* keyword, bool enable);
    void RebuildKeywordNames();
    bool ShouldReportMissingProperty() const;
    MaterialSharedData& Shared();

    PPtr<Shader> m_Shader;
    dynamic_array<SavedProperty<float>> m_SavedFloats;
    dynamic_array<SavedProperty<Vector4f>> m_SavedColors;
    dynamic_array<SavedProperty<int32_t>> m_SavedTextures;
    dynamic_array<uint64_t> m_KeywordBits;
    dynamic_array<core::string> m_KeywordNames;
    MaterialSharedData* m_Shared = nullptr;
    int32_t m_OwnerRendererID = 0;
    uint32_t m_KeywordRebuildCount = 0;
};

// What the last successful Material.SetPass set up, read by immediate-mode drawing.
int32_t GetLastSetPassShaderID();
int32_t GetLastSetPassChannels();
void SetLastSetPass(int32_t shaderInstanceID, int32_t channels);

// The engine's default material: a runtime material on the error shader, made on first use.
Material* GetDefaultMaterial();
