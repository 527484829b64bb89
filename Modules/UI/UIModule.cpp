// The UI module's entry: its start-up and shutdown only move its flag.
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gUIModuleFlag;
const ComponentRequirementPair kUIRequirements[] = {
    {"Canvas", "RectTransform"},
};
ModuleDescriptor gUIDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_UI()
{
    gUIDescriptor = {kUIRequirements, sizeof(kUIRequirements) / sizeof(kUIRequirements[0])};
    return &gUIDescriptor;
}

void UIModuleStartup()
{
    gUIModuleFlag.BeginStartup();
}

void UIModuleShutdown()
{
    gUIModuleFlag.BeginShutdown();
}
