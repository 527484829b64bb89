/*
 * Builds a registered, awoken scripting manager from a list of assembly names, then script assets
 * that join that manager's script list. The manager therefore has to exist before a script is
 * made.
 */
#include "tests/Runtime/Kavex/KavexTestManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"

KavexManager* MakeKavexTestManager(std::initializer_list<const char*> assemblies)
{
    KavexManager* manager = NewRegisteredObject<KavexManager>();
    dynamic_array<core::string> names(kMemTempAlloc);
    dynamic_array<int32_t> types(kMemTempAlloc);
    // The two arrays run in parallel: the type at index i belongs to the name at index i, so both
    // must grow together.
    for (const char* name : assemblies)
    {
        names.push_back(core::string(name));
        types.push_back(0);
    }
    manager->SetAssemblies(names, types);
    manager->AwakeFromLoad(0);
    return manager;
}

KavexScript* MakeKavexTestScript(KavexManager& manager, const char* className)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string(className), core::string(*className ? "KavexTests" : ""),
                 core::string(KavexTests::kImage));
    script->AwakeFromLoad(0);
    RegisterScript(manager.GetScriptList(), script);
    return script;
}
