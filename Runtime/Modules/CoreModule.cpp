// The core module's entry: the requirement pairs of the core's classes; its
// start-up and shutdown only move its flag.
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gCoreModuleFlag;

// Classes of the core that others require; duplicates are harmless.
const ComponentRequirementPair kCoreRequirements[] = {
    {"Camera", "Transform"},       {"FlareLayer", "Camera"},       {"TrailRenderer", "Transform"}, {"LineRenderer", "Transform"},
    {"Renderer", "Transform"},     {"Light", "Transform"},         {"Light", "Transform"},         {"MeshFilter", "Transform"},
    {"MeshRenderer", "Transform"}, {"GUIElement", "Transform"},    {"GUITexture", "Transform"},    {"GUILayer", "Camera"},
    {"SpriteRenderer", "Transform"}, {"SpriteRenderer", "Transform"},
};

constexpr ModuleDescriptor kCoreDescriptor = {kCoreRequirements, sizeof(kCoreRequirements) / sizeof(kCoreRequirements[0])};
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Core()
{
    return &kCoreDescriptor;
}

void CoreModuleStartup()
{
    gCoreModuleFlag.BeginStartup();
}

void CoreModuleShutdown()
{
    gCoreModuleFlag.BeginShutdown();
}
