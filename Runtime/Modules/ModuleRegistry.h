#pragma once
// The meeting point of the engine's modules: each module hands in its
// descriptor (its component requirement list) and its start-up and clean-up
// callbacks; engine start-up and shutdown fire them at fixed points.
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

class ModuleRegistry
{
public:
    using PhaseCallback = void (*)();

    ModuleRegistry();

    // Appends the descriptor and registers the callbacks into phases 1, 0 and 2.
    void RegisterModule(const ModuleDescriptor* descriptor, PhaseCallback phase1, PhaseCallback phase0, PhaseCallback phase2);

    const dynamic_array<const ModuleDescriptor*>& GetDescriptors() const { return m_Descriptors; }
    bool IsDone() const { return m_Done; }

    // Phase 0: start-up; phase 2: clean-up; phase 3: right after registration.
    CallbackArray<> m_Phase0;
    CallbackArray<> m_Phase1;
    CallbackArray<> m_Phase2;
    CallbackArray<ModuleRegistry&> m_Phase3;

private:
    friend void InitializeModules(ModuleRegistry& registry);
    dynamic_array<const ModuleDescriptor*> m_Descriptors;
    bool m_Done = false;
};

// Created on first use.
ModuleRegistry& GetModuleRegistry();
void ResetModuleRegistryForTests();

// Registers every module once, runs the static initialisers, then fires phase 3.
void InitializeModules(ModuleRegistry& registry);

// The job system's module: its running flag follows phases 0 and 2.
void RegisterModule_Jobs(ModuleRegistry& registry);
bool IsJobModuleRunning();

// Every other module's registration function, in one fixed list.
void RegisterStaticallyLinkedModules(ModuleRegistry& registry);
