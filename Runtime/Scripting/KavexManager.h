#pragma once
// The global manager that owns the scripting domain's project state (class
// id 116). Loading it from "globalgamemanagers" runs the domain's set-up in
// AwakeFromLoad: assemblies, managed start-up calls, common classes and the
// generated tables, the class tables, the log stack-trace provider, the
// serialization traits caches and the domain-loaded callbacks.
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/ScriptingManager.h"

struct KavexAssemblyNameHasher
{
    // XXH32 of the name's bytes with the engine's hash-map seed.
    static constexpr uint32_t kSeed = 0x8F37154B;
    uint32_t operator()(const core::string& name) const;
};

class KavexManager : public ScriptingManager
{
public:
    KavexManager(MemLabelId label, ObjectCreationMode mode);
    ~KavexManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    int32_t GetAssemblyIndexFromName(const char* name) const override;

    // Every script asset of the build, ascending by instance id.
    KavexScriptList& GetScriptList() { return m_Scripts; }
    const KavexScriptList& GetScriptList() const { return m_Scripts; }

    DECLARE_OBJECT_TRANSFER();

private:
    void OpenAssemblies();
    void SetupCommonClasses();
    void SetProjectFolder();

    core::hash_map<core::string, int32_t, KavexAssemblyNameHasher> m_AssemblyNameIndex;
    KavexScriptList m_Scripts;
};

// The managed class proxies' release and set-up around the common classes'
// fill (step 4 of the set-up); none until the proxies are in the build.
using ScriptingDomainStepFunction = void (*)();
void SetScriptingManagedProxyFunctions(ScriptingDomainStepFunction cleanup, ScriptingDomainStepFunction initialize);
