// The Animation module's entry. Its start-up fills the script caches' state-machine message slots; the animation module
// interface and hooks follow once the module's own code is in the build.
#include "Modules/Animation/AnimationScriptMessages.h"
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
    if (!gAnimationModuleFlag.BeginStartup())
        return;
    // Before any script cache is populated.
    RegisterAnimationScriptMessages();
}

void AnimationModuleShutdown()
{
    if (!gAnimationModuleFlag.BeginShutdown())
        return;
    UnregisterAnimationScriptMessages();
}
