#pragma once
// A shader: its name and hide flags, and the parsed form the drawing code
// uses (the passes of its active sub-shader with their soft-vegetation marks,
// its keyword map and its property defaults), or none when it failed to load.
// The stored form is the name, the compiled programs of every target
// platform and the pass count; reading keeps only the running platform's
// programs. A loaded shader registers with the script mapper under its name.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

// The parsed form: what a material and the pass set-up read of a shader.
struct ShaderParsedForm
{
    explicit ShaderParsedForm(MemLabelId label) : softVegetationPasses(label), keywords(label), propertyDefaults(label) {}

    // One entry per pass of the active sub-shader: whether the pass needs soft vegetation.
    dynamic_array<uint8_t> softVegetationPasses;
    // The keywords the shader declares; their indices are those of the global keyword map.
    dynamic_array<core::string> keywords;
    ShaderPropertySheet propertyDefaults;
};

class Shader : public NamedObject
{
public:
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Registers with the script mapper (once).
    void AwakeFromLoad(int32_t mode) override;
    // A shader whose pass was set up last leaves no channel handle behind.
    void CleanupBeforeDelete() override;

    // Null when the shader failed to load; its drawing then uses the error shader's.
    const ShaderParsedForm* GetParsedForm() const { return m_Parsed; }
    ShaderParsedForm* GetParsedFormForChange() { return m_Parsed; }
    // Gives the shader a parsed form of that many passes (none when negative).
    void SetPassCount(int32_t passCount);
    // The passes of the active sub-shader; the error shader's without a parsed form.
    int32_t GetPassCount() const;
    // The index of a keyword the shader declares; -1 when it declares none of that name.
    int32_t FindKeywordIndex(const char* keyword) const;

    // False when the shader's drawing is the error shader's.
    static bool IsSupported(const Shader& shader);

    // Entry `index` of the running platform's program blob; false (outputs
    // cleared) when no blob was unpacked or the index lies beyond its table.
    bool GetProgramBlobEntry(uint32_t index, const uint8_t*& data, uint32_t& size) const;
    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    // Frees the program blob once the programs have been built from it.
    void ReleaseProgramBlob() { m_ProgramBlob.clear_dealloc(); }

    DECLARE_OBJECT_TRANSFER();

private:
    void ReleaseParsedForm();

    ShaderParsedForm* m_Parsed = nullptr;
    // The decompressed programs of the running platform.
    dynamic_array<uint8_t> m_ProgramBlob{kMemDynamicArray};
    // The stored pass count; -1 for a shader that has no parsed form.
    int32_t m_StoredPassCount = -1;
    bool m_RegisteredWithMapper = false;
};

// The error shader: the built-in "Internal-ErrorShader.shader" when the
// built-in resources hold it, else a one-pass runtime shader of that name,
// made on first use and kept. Graphics start-up loads it before any scene.
// Null while the shader class is not registered.
Shader* LoadErrorShader();
// The kept error shader, without loading it.
Shader* GetErrorShader();
void ForgetBuiltinErrorShaderForTests();
// The built-in "Internal-Clear.shader", looked up on first use and kept;
// null (after the resource manager's error) when the built-ins lack it.
Shader* GetClearShader();
// Graphics shutdown: forgets the error and clear shaders.
void CleanupShaderDefaults();

// Goes through the shaders queued for a re-check since the last call, then
// empties the queue and lets every material drop what it built from its
// shader. Run once per frame by the player loop.
void ProcessShaderRechecks();
// Materials drop what they built from `shader` (from every shader for null).
// Materials build nothing from their shader that outlives a draw yet.
void InvalidateMaterialsUsingShader(Shader* shader);

// Creates a registered runtime shader with a parsed form of `passCount`
// passes and awakens it, so the script mapper finds it by name.
Shader* CreateRuntimeShader(const char* name, int32_t passCount);
