#pragma once
// A shader asset. Reading fills its stored record tree and unpacks the
// running platform's program blob; parsing builds the runtime form drawing
// uses and then drops both. A shader the device cannot run uses the shared
// default runtime form, the error shader's. A loaded shader registers with
// the script mapper under its name.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Shaders/SerializedMap.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderLayoutAnalysis.h"
#include "Runtime/Utilities/dynamic_array.h"

class Pass;
class RuntimeShader;
class ShaderPropertySheet;
class Texture;
struct SerializedShader;

// Textures a shader fixes by property name, in name order.
using ShaderTextureMap = SerializedMap<PPtr<Texture>>;

class Shader : public NamedObject
{
public:
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // A freshly read shader still on the default form is marked for parsing.
    void AfterDataRead() override;
    // Parses when marked (or without a runtime form), then registers with
    // the script mapper (once).
    void AwakeFromLoad(int32_t mode) override;
    void CleanupBeforeDelete() override;

    const char* GetName() const override { return m_ShaderName.c_str(); }
    void SetName(const char* name) override;

    // Builds the runtime form from the stored form (then dropped with the
    // program blob); ends on the default form when nothing can run.
    void Parse();
    // Parses a shader marked by AfterDataRead.
    void ParseIfNeeded();
    bool NeedsParse() const { return m_NeedsParse; }
    // Chooses the sub-shaders to draw with and the shadow-caster pass.
    void UpdateSelection();

    // The runtime form in use (possibly the default one), or null.
    const RuntimeShader* GetParsedForm() const { return m_RuntimeForm; }
    RuntimeShader* GetParsedFormForChange() { return m_RuntimeForm; }
    // The stored form until parsing drops it.
    SerializedShader* GetStoredForm() { return m_ParsedForm; }
    // The default property values; null without a runtime form.
    const ShaderPropertySheet* GetDefaultProperties() const;
    ShaderKeywordSpace& GetKeywordSpace() { return m_KeywordSpace; }
    const dynamic_array<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    const ShaderTextureMap& GetNonModifiableTextures() const { return m_NonModifiableTextures; }
    // The shaders a baked shader references by name, as a build stores them.
    void SetDependencies(const dynamic_array<PPtr<Shader>>& dependencies) { m_Dependencies = dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    // What the last parse found of the programs' constant buffers and
    // material textures; as constructed when nothing could be built.
    const ShaderConstantBufferLayout& GetConstantBufferLayout() const { return m_Layout; }

    // The passes of the active sub-shader; the error shader's without a form.
    int32_t GetPassCount() const;
    bool IsPassSoftVegetation(int32_t pass) const;
    int32_t GetActiveSubShaderIndex() const;
    // The shadow-caster pass for a sub-shader: its own, else the shader's.
    Pass* GetShadowCasterPassToUse(int32_t subShader, int32_t& passIndex) const;
    int32_t FindSubShaderByTag(int32_t tag, int32_t value) const;
    // The global index of a keyword one of the shader's variants uses; -1 else.
    int32_t FindKeywordIndex(const char* keyword) const;

    // False when the shader's drawing is the error shader's.
    bool IsSupported() const;
    static bool IsSupported(const Shader& shader) { return shader.IsSupported(); }

    // Entry `index` of the running platform's program blob; false (outputs
    // cleared) when no blob is unpacked (after parsing) or the index lies
    // beyond its table.
    bool GetProgramBlobEntry(uint32_t index, const uint8_t*& data, uint32_t& size) const;
    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }

    // Replaces the stored form (as a read would) and marks the shader for
    // parsing at its AwakeFromLoad.
    void SetStoredForm(const SerializedShader& stored);
    // The re-check: drops sub-shaders the device can no longer run, falling
    // back to the default form when none is left.
    void Recheck();

    DECLARE_OBJECT_TRANSFER();

    // The error shader's form becomes the default one, owned from then on
    // by DestroyDefaultRuntimeShader.
    void HandOverRuntimeFormAsDefault();
    // Drops the runtime form without destroying it.
    void ForgetRuntimeForm();

private:
    void DestroyOwnRuntimeForm();
    void UseDefaultRuntimeForm();
    void GatherVariantKeywords();

    RuntimeShader* m_RuntimeForm = nullptr;
    // False for the default form, which the shader only points at.
    bool m_OwnsRuntimeForm = false;
    Pass* m_ShadowCasterPass = nullptr;
    uint32_t m_ShadowCasterPassIndex = 0;
    core::string m_ShaderName{kMemString};
    dynamic_array<uint8_t> m_ProgramBlob{kMemDynamicArray};
    dynamic_array<PPtr<Shader>> m_Dependencies{kMemShader};
    bool m_ShaderIsBaked = false;
    bool m_NeedsParse = false;
    bool m_RegisteredWithMapper = false;
    SerializedShader* m_ParsedForm = nullptr;
    ShaderConstantBufferLayout m_Layout;
    ShaderTextureMap m_NonModifiableTextures;
    ShaderKeywordSpace m_KeywordSpace;
    // Every keyword some variant of the runtime form uses.
    ShaderKeywordSet m_VariantKeywords;
};

// The built-in "Internal-ErrorShader.shader", kept after the first call; its
// runtime form becomes the default one. Graphics start-up loads it before
// any scene. Null while the shader class is not registered or the built-ins
// lack it.
Shader* LoadErrorShader();
// The kept error shader, without loading it.
Shader* GetErrorShader();
void ForgetBuiltinErrorShaderForTests();
// The built-in "Internal-Clear.shader", looked up on first use and kept;
// null (after the resource manager's error) when the built-ins lack it.
Shader* GetClearShader();
// The error shader's runtime form, or null.
RuntimeShader* GetDefaultRuntimeShader();
void DestroyDefaultRuntimeShader();
// Graphics shutdown: the default form, the LOD limit's start and the clear shader go.
void CleanupShaderDefaults();

// Goes through the shaders queued for a re-check since the last call, then
// empties the queue and lets every material drop what it built from its
// shader. Run once per frame by the player loop and after a camera's custom
// post-render step.
void ProcessShaderRechecks();
// Materials whose live data was built for `shader` draw with the error
// shader from then on (defined with the materials).
void InvalidateMaterialsUsingShader(Shader* shader);

// Creates a registered shader of one sub-shader with `passCount` passes
// (each a vertex and fragment program of one variant without code), parsed
// and awakened, so the script mapper finds it by name.
Shader* CreateRuntimeShader(const char* name, int32_t passCount);
// The stored form CreateRuntimeShader parses.
void MakePlaceholderStoredShader(SerializedShader& stored, const char* name, int32_t passCount);
// A registered shader of that stored form, parsed and awakened.
Shader* CreateShaderFromStoredForm(const SerializedShader& stored);
