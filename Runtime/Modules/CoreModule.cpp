// The core module's entry: its start-up and shutdown only move its flag. The
// core's requirement pairs are read by the component requirement tables directly.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gCoreModuleFlag;
ModuleDescriptor gCoreDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Core()
{
    gCoreDescriptor = {nullptr, 0};
    return &gCoreDescriptor;
}

void CoreModuleStartup()
{
    gCoreModuleFlag.BeginStartup();
}

void CoreModuleShutdown()
{
    gCoreModuleFlag.BeginShutdown();
}
