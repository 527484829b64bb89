// The TextRendering module's entry. Its start-up creates and publishes the text rendering module interface
// once the module's own code is in the build; until then only the flag moves.
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gTextRenderingModuleFlag;
const ComponentRequirementPair kTextRenderingRequirements[] = {
    {"GUIText", "Transform"},
};
ModuleDescriptor gTextRenderingDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_TextRendering()
{
    gTextRenderingDescriptor = {kTextRenderingRequirements, sizeof(kTextRenderingRequirements) / sizeof(kTextRenderingRequirements[0])};
    return &gTextRenderingDescriptor;
}

void TextRenderingModuleStartup()
{
    gTextRenderingModuleFlag.BeginStartup();
}

void TextRenderingModuleShutdown()
{
    gTextRenderingModuleFlag.BeginShutdown();
}
