/*
 * Collects each module's descriptor and functions in one registry made on demand. The registration
 * functions InitializeModules calls store into GetModuleRegistry(), so the registry passed to it
 * has to be that same one. Registering runs no start-up code: the runtime entry's flag moves only
 * when its stored start-up and shutdown functions are invoked.
 */
#include "Runtime/Modules/ModuleRegistry.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Runtime/Modules/ModuleRegistry";
constexpr size_t kRegistryAlignment = 16;
ModuleRegistry* gModuleRegistry = nullptr;
bool gRuntimeModuleInitialized = false;

ModuleDescriptor gRuntimeDescriptor = {nullptr, 0};

void RuntimeModuleReserved()
{
}

void RuntimeModuleStartup()
{
    ModuleBeginStartup(gRuntimeModuleInitialized);
}

void RuntimeModuleShutdown()
{
    ModuleBeginShutdown(gRuntimeModuleInitialized);
}
} // namespace

ModuleRegistry::ModuleRegistry() : descriptors(kMemDynamicArray)
{
}

void ModuleRegistry::RegisterModule(const ModuleDescriptor* descriptor, ModuleFunction reservedFunction,
                                    ModuleFunction startup, ModuleFunction shutdown)
{
    // Keeps the pointer, not a copy, so a descriptor has to outlive the registry, as the static
    // gRuntimeDescriptor does.
    descriptors.push_back(descriptor);
    if (reservedFunction)
        reserved.Register(reservedFunction);
    if (startup)
        initialize.Register(startup);
    if (shutdown)
        cleanup.Register(shutdown);
}

ModuleRegistry& GetModuleRegistry()
{
    if (!gModuleRegistry)
    {
        void* memory = AllocateMemory(sizeof(ModuleRegistry), kRegistryAlignment, kMemManager, 0, kSourceFile, __LINE__);
        gModuleRegistry = new (memory) ModuleRegistry();
    }
    return *gModuleRegistry;
}

void ResetModuleRegistryForTests()
{
    // This flag lives outside the registry, so it is cleared even when no registry was made.
    gRuntimeModuleInitialized = false;
    ResetModuleFlagsForTests();
    if (!gModuleRegistry)
        return;
    // Placement new built the object, so destruction and release are separate steps, the release
    // under the allocation's label.
    gModuleRegistry->~ModuleRegistry();
    FreeMemory(gModuleRegistry, kMemManager);
    gModuleRegistry = nullptr;
}

void InitializeModules(ModuleRegistry& registry)
{
    if (registry.modulesRegistered)
        return;
    // TLS first: the scripting runtime may need it before any other module
    // starts. The list registers it again; its flag keeps the work single.
    RegisterModule_TLS();
    RegisterModule_Runtime();
    RegisterAllModules();
    RunStaticInitializers();
    registry.afterRegistration.Invoke(registry);
    // Set last, so IsDone() still answers false while the afterRegistration callbacks run.
    registry.modulesRegistered = true;
}

void RegisterModule_Runtime()
{
    gRuntimeDescriptor.pairCount = 0;
    GetModuleRegistry().RegisterModule(&gRuntimeDescriptor, &RuntimeModuleReserved, &RuntimeModuleStartup,
                                       &RuntimeModuleShutdown);
}

bool IsRuntimeModuleRunning()
{
    return gRuntimeModuleInitialized;
}
