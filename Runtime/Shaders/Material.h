#pragma once
// A material: a shader, the values it gives the shader's properties, its
// keywords and a few options. The stored part is the shader reference, the
// keyword string, the options and the saved values; the live part is a
// SharedMaterialData built from the shader's defaults and those values,
// which render jobs hold by reference and the material copies before any
// change while others hold it.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

class Pass;
class Renderer;
class Shader;
class SubProgram;
class Texture;
struct ShaderPassContext;
struct SharedMaterialData;

class Material : public NamedObject
{
public:
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // Class set-up and clean-up: the default material's graphics callback.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(int32_t mode) override;
    void CleanupBeforeDelete() override;
    uint64_t GetRuntimeMemorySize() const override;

    // A runtime material on the shader, named like it, its properties built.
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    // A runtime copy: the source's name, shader, saved values and settings.
    static Material* CreateMaterialCopy(const Material& source, uint32_t hideFlags);
    static Material* CreateMaterial(const Material& source, uint32_t hideFlags) { return CreateMaterialCopy(source, hideFlags); }
    // The material of the renderer alone: itself when the renderer owns it,
    // else a new " (Instance)" copy owned by the renderer (flag bit 0 set:
    // no edit-mode error). Null slot material: the default one.
    static Material* GetInstantiatedMaterial(Material* material, const Renderer& renderer, uint32_t flags);

    static Material* GetDefaultMaterial();
    // Any thread, never creating or building: the default material's shared
    // data with one more reference, null until it exists built and hashed.
    static SharedMaterialData* AcquireDefaultSharedDataIfReady();
    static Material* GetStandardMaterial();
    static Material* GetStencilWriteMaterial();
    static Material* GetRenderPipelineOrStandardMaterial();

    Shader* GetShader() const;
    // The shader, else the error shader.
    Shader* GetShaderOrDefault() const;
    // Resets the queue to -1, drops the "RenderType" tag and rebuilds.
    void SetShader(Shader* shader);
    int32_t GetOwnerRendererID() const { return m_OwnerRendererID; }
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }

    // Tag texts; the empty value removes the tag.
    void SetTag(const char* name, const char* value);
    void SetTagByID(int32_t name, int32_t value);
    // "" when the material has no such tag.
    core::string GetTag(const char* name) const;
    void SetShaderPassEnabled(const char* passLightMode, bool enabled);
    bool GetShaderPassEnabled(const char* passLightMode) const;
    void CopySettingsFrom(const Material& source);
    int32_t GetPassCount() const;

    void EnableKeyword(const char* keyword);
    void DisableKeyword(const char* keyword);
    bool IsKeywordEnabled(const char* keyword) const;
    // Enabled keywords sorted, separated by single spaces.
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }

    // The values the material was stored with. Setters overwrite an
    // existing saved entry only; these add one.
    QuarnPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const QuarnPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    void AddSavedFloat(ShaderPropertyID id, float value);
    void AddSavedColor(ShaderPropertyID id, const Vector4f& value);
    void AddSavedTexture(ShaderPropertyID id, int32_t textureInstanceID);
    const float* FindSavedFloat(ShaderPropertyID id) const;
    const Vector4f* FindSavedColor(ShaderPropertyID id) const;

    void SetFloat(ShaderPropertyID id, float value);
    void SetColor(ShaderPropertyID id, const Vector4f& value);
    void SetColorComponent(ShaderPropertyID id, int32_t component, float value);
    void SetVector(ShaderPropertyID id, const Vector4f& value);
    void SetMatrix(ShaderPropertyID id, const Matrix4x4f& value);
    void SetFloatArray(ShaderPropertyID id, const float* values, int32_t count);
    void SetVectorArray(ShaderPropertyID id, const Vector4f* values, int32_t count);
    void SetMatrixArray(ShaderPropertyID id, const Matrix4x4f* values, int32_t count);
    // A texture (objects of other classes count as none).
    void SetTexture(ShaderPropertyID id, Object* texture);
    void SetTextureScaleAndOffset(ShaderPropertyID id, float scaleX, float scaleY, float offsetX, float offsetY);
    void SetTextureScaleOffsetComponent(ShaderPropertyID id, int32_t component, float value);
    // 0 (and an error when the shader is supported) for an absent float.
    float GetFloat(ShaderPropertyID id);
    // A float as an integer: saturated at the range, NaN 0.
    int32_t GetInt(ShaderPropertyID id);
    // (0, 0, 0, 0) after "Material doesn't have a color property '%s'".
    Vector4f GetColor(ShaderPropertyID id);
    // The saved texture; null after "Material doesn't have a texture property '%s'".
    Object* GetTexture(ShaderPropertyID id);
    bool HasProperty(ShaderPropertyID id);
    // How the material takes part in global illumination: bit 0 realtime
    // emissive, bit 1 baked emissive, bit 2 emission black (off).
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    const ShaderPropertySheet& GetProperties();
    // The live sheet for drawing code that writes its values straight in
    // (the saved values stay as they are): built when it never was, made
    // this material's own, its hashes marked out of date.
    ShaderPropertySheet& GetPropertiesForWriting();

    // Applies a pass of the sub-shader for drawing: the vertex channels the
    // draw must provide, 0xFFFFFFFF when nothing was set up.
    uint32_t SetPass(int32_t pass, ShaderPassContext& context, int32_t subShader);
    uint32_t ApplyPass(Pass& pass, ShaderPassContext& context, Shader* shader, int32_t passIndex, SubProgram** outPrograms);
    // The immediate-mode path of Material.SetPass: the pass applied with the
    // global pass context (its vertex channels), -1 when the shader has no
    // such pass or it sets nothing up; 0 without a device.
    int32_t SetPassInShader(int32_t pass, int32_t subShader);
    bool IsPassSoftVegetation(int32_t pass) const;

    // Main thread: the data built and hashed, one more reference.
    SharedMaterialData* AcquireSharedData();
    // Any thread: one more reference only when built with current hashes.
    SharedMaterialData* AcquireSharedDataIfReady() const;
    bool IsSharedDataReady() const;
    bool IsSharedDataShared() const;

    void BuildProperties();
    void UpdateHashes();
    void UnshareSharedData();
    void UpdateKeywordSet();
    void UpdateKeywordString();
    void ClearProperties();
    // The built properties of `shader` (any for null) go on with the error shader.
    void RedirectSharedShader(const Shader* shader);
    // CRC-32 of everything that affects drawing; meaningful within one run.
    uint32_t ComputeContentHash() const;
    // Reports the shader and the saved textures (instance id 0 is skipped).
    void CollectReferences(void (*mark)(int32_t instanceID, void* user), void* user) const;

    DECLARE_OBJECT_TRANSFER();

private:
    SharedMaterialData& Shared();
    void UnshareSharedDataFromAnyThread();
    bool EnsureBuilt();
    void MarkHashesOnPropertyChange(ShaderPropertyID id);
    bool ShouldReportMissingProperty() const;
    void ReportMissingProperty(const char* format, ShaderPropertyID id, int line) const;

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRendererID = 0;
    QuarnPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedData = nullptr;
};

// A material-creation helper: allocated, given an id, reset and awakened.
Material* CreateMaterialObject(int32_t awakeMode);

// Materials whose live data was built for the shader draw with the error
// shader from then on (called when a shader goes away or was rebuilt).
void InvalidateMaterialsUsingShader(Shader* shader);

// What the last successful Material.SetPass set up, read by immediate-mode drawing.
int32_t GetLastSetPassShaderID();
int32_t GetLastSetPassChannels();
void SetLastSetPass(int32_t shaderInstanceID, int32_t channels);

// The engine's default material (made when graphics start; on first use before).
Material* GetDefaultMaterial();
