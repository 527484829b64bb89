#pragma once
// The meeting point of the engine's modules: each module hands in its
// descriptor (its component requirement list) and its start-up and shutdown
// functions; engine start-up and shutdown fire them at fixed points.
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ComponentRequirementPair;

// A module's requirement pairs; {null, 0} when it has none.
struct ModuleDescriptor
{
    const ComponentRequirementPair* pairs;
    uint64_t pairCount;
};

using ModuleFunction = void (*)();

class ModuleRegistry
{
public:
    ModuleRegistry();

    // Appends the descriptor (a descriptor given twice is kept twice) and
    // registers the functions into reserved, initialize and cleanup; null
    // functions are skipped.
    void RegisterModule(const ModuleDescriptor* descriptor, ModuleFunction reservedFunction, ModuleFunction startup,
                        ModuleFunction shutdown);

    const dynamic_array<const ModuleDescriptor*>& GetDescriptors() const { return descriptors; }
    bool IsDone() const { return modulesRegistered; }

    // The modules' start-up functions, in registration order.
    CallbackArray<> initialize;
    // One empty function per module; never invoked.
    CallbackArray<> reserved;
    // The modules' shutdown functions, in registration order (not reversed).
    CallbackArray<> cleanup;
    // Invoked once, right after every module is registered.
    CallbackArray<ModuleRegistry&> afterRegistration;

private:
    friend void InitializeModules(ModuleRegistry& registry);
    dynamic_array<const ModuleDescriptor*> descriptors;
    bool modulesRegistered = false;
};

// Created on first use.
ModuleRegistry& GetModuleRegistry();
void ResetModuleRegistryForTests();

// Once: TLS, the core runtime's own entry, RegisterAllModules, the static
// initialisers not run yet, then afterRegistration. Later calls return at once.
void InitializeModules(ModuleRegistry& registry);

// The core runtime's own entry: no pairs; its functions only move its flag,
// which the job system reads as "the runtime module runs".
void RegisterModule_Runtime();
bool IsRuntimeModuleRunning();

// The fixed list of the build's modules (Runtime/Modules/ModuleList.h).
void RegisterAllModules();
