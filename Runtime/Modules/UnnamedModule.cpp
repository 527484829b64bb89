// The entry of the one module without a name of its own: flag only.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gUnnamedModuleFlag;
ModuleDescriptor gUnnamedDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Unnamed()
{
    gUnnamedDescriptor = {nullptr, 0};
    return &gUnnamedDescriptor;
}

void UnnamedModuleStartup()
{
    gUnnamedModuleFlag.BeginStartup();
}

void UnnamedModuleShutdown()
{
    gUnnamedModuleFlag.BeginShutdown();
}
