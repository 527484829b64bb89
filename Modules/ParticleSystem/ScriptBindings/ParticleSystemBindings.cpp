#include "Modules/ParticleSystem/ScriptBindings/ParticleSystemBindings.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
ParticleSystem& System(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<ParticleSystem>(self).GetReference();
}
} // namespace

void ParticleSystemBindings::Play(ScriptingObjectPtr self, bool withChildren)
{
    System(self).Play(withChildren);
}

void ParticleSystemBindings::Stop(ScriptingObjectPtr self, bool withChildren, int32_t stopBehavior)
{
    System(self).Stop(withChildren, stopBehavior);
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
