#pragma once
// A registered scripting manager over the named assemblies, as the stored
// manager would bring it up: assemblies set, then AwakeFromLoad. The engine
// classes are found through the fallback search of assemblies of type 2.
#include <initializer_list>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/KavexManager.h"

struct KavexManagerTestAssembly
{
    const char* name;
    int32_t type;
};

inline KavexManager* StartKavexManagerForTests(std::initializer_list<KavexManagerTestAssembly> assemblies)
{
    KavexManager* manager = NewRegisteredObject<KavexManager>();
    dynamic_array<core::string> names(kMemTempAlloc);
    dynamic_array<int32_t> types(kMemTempAlloc);
    for (const KavexManagerTestAssembly& assembly : assemblies)
    {
        names.push_back(core::string(assembly.name));
        types.push_back(assembly.type);
    }
    manager->SetAssemblies(names, types);
    manager->AwakeFromLoad(0);
    return manager;
}
