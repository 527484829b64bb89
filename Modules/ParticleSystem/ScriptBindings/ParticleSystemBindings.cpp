#include "Modules/ParticleSystem/ScriptBindings/ParticleSystemBindings.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
// Every script entry first completes the system's pending update.
ParticleSystem& System(ScriptingObjectPtr self)
{
    ParticleSystem& system = ScriptingObjectOfType<ParticleSystem>(self).GetReference();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(system, true);
    return system;
}
} // namespace

void ParticleSystemBindings::Play(ScriptingObjectPtr self, bool withChildren)
{
    System(self).PlayWithChildren(withChildren);
}

void ParticleSystemBindings::Stop(ScriptingObjectPtr self, bool withChildren, int32_t stopBehavior)
{
    System(self).StopWithChildren(withChildren, stopBehavior);
}

void ParticleSystemBindings::Emit_Internal(ScriptingObjectPtr self, int32_t count)
{
    System(self).Emit(count);
}

float ParticleSystemBindings::MainModule_get_startDelayMultiplier_Injected(ParticleSystemModuleHandle& module)
{
    return System(module.particleSystem).GetStartDelayMultiplier();
}

void ParticleSystemBindings::MainModule_set_startDelayMultiplier_Injected(ParticleSystemModuleHandle& module, float value)
{
    System(module.particleSystem).SetStartDelayMultiplier(value);
}
