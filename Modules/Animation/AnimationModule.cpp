// The Animation module's entry. Its start-up creates the animation module interface and installs the animation hooks once the
// module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gAnimationModuleFlag;
ModuleDescriptor gAnimationDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Animation()
{
    gAnimationDescriptor = {nullptr, 0};
    return &gAnimationDescriptor;
}

void AnimationModuleStartup()
{
    gAnimationModuleFlag.BeginStartup();
}

void AnimationModuleShutdown()
{
    gAnimationModuleFlag.BeginShutdown();
}
