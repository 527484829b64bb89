// The ParticleSystem module's entry. Its start-up creates and publishes the particles module interface
// once the module's own code is in the build; until then only the flag moves.
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gParticleSystemModuleFlag;
const ComponentRequirementPair kParticleSystemRequirements[] = {
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
};
ModuleDescriptor gParticleSystemDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_ParticleSystem()
{
    gParticleSystemDescriptor = {kParticleSystemRequirements, sizeof(kParticleSystemRequirements) / sizeof(kParticleSystemRequirements[0])};
    return &gParticleSystemDescriptor;
}

void ParticleSystemModuleStartup()
{
    gParticleSystemModuleFlag.BeginStartup();
}

void ParticleSystemModuleShutdown()
{
    gParticleSystemModuleFlag.BeginShutdown();
}
