#pragma once
// The map of shaders by name (manager slot 4), stored with the global
// managers; shaders made or awakened at run time enter it too. Lookups skip
// references that no longer resolve.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;

// One stored entry: a shader and its name.
struct ScriptMapperObjectEntry
{
    static const char* GetTypeString() { return "pair"; }
    PPtr<Shader> first;
    core::string second{kMemShader};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
template <>
struct IsTriviallyRelocatable<ScriptMapperObjectEntry> : std::true_type
{
};

// The stored map from shader to name, ordered by instance id, keys unique.
struct ScriptMapperObjectMap
{
    static const char* GetTypeString() { return "map"; }
    dynamic_array<ScriptMapperObjectEntry> entries{kMemShader};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The name index over the stored map: by name (byte-wise), equal names in
// instance id order. Not stored; rebuilt after every read.
struct ScriptMapperNameEntry
{
    const char* name;
    PPtr<Shader> shader;
};

struct NameToObjectMap
{
    static const char* GetTypeString() { return "NameToObjectMap"; }
    ScriptMapperObjectMap m_ObjectToName;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ScriptMapper : public GlobalGameManager
{
public:
    ScriptMapper(MemLabelId label, ObjectCreationMode mode);
    ~ScriptMapper() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Enters a shader created or awakened at run time under its name; a
    // shader already entered keeps its first entry.
    void AddShader(Shader& shader);
    // The shader by exact name; the last one found without all of hide flags
    // 61 wins over earlier ones. With no match, an old name is looked up
    // again once under its current name. Null when none.
    Shader* FindShader(const char* name) const;

    // The current name of an old shader name; null when the name is not old.
    static const char* FindCurrentShaderName(const char* oldName);

    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }
    size_t GetShaderCount() const { return m_Shaders.m_ObjectToName.entries.size(); }

    DECLARE_OBJECT_TRANSFER();

private:
    Shader* FindShaderExactly(const char* name) const;
    // Sorts the stored entries by instance id (the first of a repeated key
    // stays) and rebuilds the name index.
    void RebuildNameIndex();

    NameToObjectMap m_Shaders;
    dynamic_array<ScriptMapperNameEntry> m_NameToObject{kMemShader};
    bool m_PreloadShaders = false;
};

// The manager at slot 4; null when there is none.
ScriptMapper* GetScriptMapper();
