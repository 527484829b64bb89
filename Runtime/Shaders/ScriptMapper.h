#pragma once
// The registry of shaders by name (manager slot 4). Shaders enter when they
// are awakened; lookups skip references that no longer resolve.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;

// One registered shader under the name it had when it entered.
struct ScriptMapperEntry
{
    core::string name;
    PPtr<Shader> shader;
};
template <>
struct IsTriviallyRelocatable<ScriptMapperEntry> : std::true_type
{
};

class ScriptMapper : public GlobalGameManager
{
public:
    ScriptMapper(MemLabelId label, ObjectCreationMode mode);
    ~ScriptMapper() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Also drops the entries whose shader is gone.
    void AddShader(Shader& shader);
    // The shader by exact name; the last one found without all of hide flags
    // 61 wins over earlier ones. With no match, an old name is looked up
    // again once under its current name. Null when none.
    Shader* FindShader(const char* name) const;

    // The current name of an old shader name; null when the name is not old.
    static const char* FindCurrentShaderName(const char* oldName);

private:
    Shader* FindShaderExactly(const char* name) const;

    dynamic_array<ScriptMapperEntry> m_Shaders;
};

// The manager at slot 4; null when there is none.
ScriptMapper* GetScriptMapper();
