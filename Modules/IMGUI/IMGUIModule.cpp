// The IMGUI module's entry. The module's face to the core (GUIStyleModule: native styles and the
// managed style class) is published with SetIMGUIModule once the managed style class holds its
// native style; until then the slot stays empty and only the flag moves.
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
