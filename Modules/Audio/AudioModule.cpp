// The Audio module's entry. Its start-up creates and publishes the audio module interface
// once the module's own code is in the build; until then only the flag moves.
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gAudioModuleFlag;
const ComponentRequirementPair kAudioRequirements[] = {
    {"AudioListener", "Transform"},
    {"AudioSource", "Transform"},
};
ModuleDescriptor gAudioDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Audio()
{
    gAudioDescriptor = {kAudioRequirements, sizeof(kAudioRequirements) / sizeof(kAudioRequirements[0])};
    return &gAudioDescriptor;
}

void AudioModuleStartup()
{
    gAudioModuleFlag.BeginStartup();
}

void AudioModuleShutdown()
{
    gAudioModuleFlag.BeginShutdown();
}
