#pragma once
// A scripting manager over the named assemblies, as the stored manager would
// bring it up: assemblies set, then AwakeFromLoad. Type 2 marks an assembly
// the engine class lookups reach through their fallback search.
//
//     KavexManager* manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
#include <cstdint>
#include <initializer_list>
#include <span>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/KavexManager.h"

struct KavexManagerTestAssembly
{
    const char* name;
    int32_t type;
};

// Names and types in the order given; the manager is not awoken.
inline void SetKavexManagerAssembliesForTests(KavexManager& manager, std::span<const KavexManagerTestAssembly> assemblies)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    dynamic_array<int32_t> types(kMemTempAlloc);
    for (const KavexManagerTestAssembly& assembly : assemblies)
    {
        names.push_back(core::string(assembly.name));
        types.push_back(assembly.type);
    }
    manager.SetAssemblies(names, types);
}

inline void SetKavexManagerAssembliesForTests(KavexManager& manager, std::initializer_list<KavexManagerTestAssembly> assemblies)
{
    SetKavexManagerAssembliesForTests(manager, std::span(assemblies.begin(), assemblies.size()));
}

// A registered manager with these assemblies, awoken.
inline KavexManager* StartKavexManagerForTests(std::span<const KavexManagerTestAssembly> assemblies)
{
    KavexManager* manager = NewRegisteredObject<KavexManager>();
    SetKavexManagerAssembliesForTests(*manager, assemblies);
    manager->AwakeFromLoad(0);
    return manager;
}

inline KavexManager* StartKavexManagerForTests(std::initializer_list<KavexManagerTestAssembly> assemblies)
{
    return StartKavexManagerForTests(std::span(assemblies.begin(), assemblies.size()));
}
