// The Input module's entry. Its start-up creates and publishes the input-system module interface
// once the module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gInputModuleFlag;
ModuleDescriptor gInputDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Input()
{
    gInputDescriptor = {nullptr, 0};
    return &gInputDescriptor;
}

void InputModuleStartup()
{
    gInputModuleFlag.BeginStartup();
}

void InputModuleShutdown()
{
    gInputModuleFlag.BeginShutdown();
}
