#include "Runtime/Modules/ModuleRegistry.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Runtime/Modules/ModuleRegistry";
ModuleRegistry* gModuleRegistry = nullptr;
bool gJobModuleRunning = false;

const ModuleDescriptor kJobsDescriptor = {nullptr, 0};

void JobsPhase1()
{
}

void JobsStartup()
{
    gJobModuleRunning = true;
}

void JobsCleanup()
{
    gJobModuleRunning = false;
}
} // namespace

ModuleRegistry::ModuleRegistry() : m_Descriptors(kMemDynamicArray)
{
}

void ModuleRegistry::RegisterModule(const ModuleDescriptor* descriptor, PhaseCallback phase1, PhaseCallback phase0, PhaseCallback phase2)
{
    m_Descriptors.push_back(descriptor);
    if (phase1)
        m_Phase1.Register(phase1);
    if (phase0)
        m_Phase0.Register(phase0);
    if (phase2)
        m_Phase2.Register(phase2);
}

ModuleRegistry& GetModuleRegistry()
{
    if (!gModuleRegistry)
    {
        void* memory = AllocateMemory(sizeof(ModuleRegistry), alignof(ModuleRegistry), kMemManager, 0, kSourceFile, __LINE__);
        gModuleRegistry = new (memory) ModuleRegistry();
    }
    return *gModuleRegistry;
}

void ResetModuleRegistryForTests()
{
    gJobModuleRunning = false;
    if (!gModuleRegistry)
        return;
    gModuleRegistry->~ModuleRegistry();
    FreeMemory(gModuleRegistry, kMemManager);
    gModuleRegistry = nullptr;
}

void InitializeModules(ModuleRegistry& registry)
{
    if (registry.m_Done)
        return;
    RegisterModule_Jobs(registry);
    RegisterStaticallyLinkedModules(registry);
    RunStaticInitializers();
    registry.m_Phase3.Invoke(registry);
    registry.m_Done = true;
}

void RegisterModule_Jobs(ModuleRegistry& registry)
{
    registry.RegisterModule(&kJobsDescriptor, &JobsPhase1, &JobsStartup, &JobsCleanup);
}

bool IsJobModuleRunning()
{
    return gJobModuleRunning;
}
