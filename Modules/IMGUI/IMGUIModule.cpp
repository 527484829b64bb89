// The IMGUI module's entry. Its start-up creates and publishes the immediate-mode GUI module interface
// once the module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gIMGUIModuleFlag;
ModuleDescriptor gIMGUIDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_IMGUI()
{
    gIMGUIDescriptor = {nullptr, 0};
    return &gIMGUIDescriptor;
}

void IMGUIModuleStartup()
{
    gIMGUIModuleFlag.BeginStartup();
}

void IMGUIModuleShutdown()
{
    gIMGUIModuleFlag.BeginShutdown();
}
