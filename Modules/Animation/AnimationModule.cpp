// The Animation module's entry. Its start-up fills the script caches' state-machine message slots and makes the binding
// cache; the animation module interface and hooks follow once the module's own code is in the build.
#include "Modules/Animation/AnimationScriptMessages.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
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
    CreateGenericAnimationBindingCache();
}

void AnimationModuleShutdown()
{
    if (!gAnimationModuleFlag.BeginShutdown())
        return;
    DestroyGenericAnimationBindingCache();
    UnregisterAnimationScriptMessages();
}
