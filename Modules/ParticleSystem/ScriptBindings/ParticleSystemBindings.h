#pragma once
// The native bodies of QuarnEngine.ParticleSystem and its main module. Every
// one raises NullReferenceException for a null or destroyed system first.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

// The script-side module record: the system it belongs to.
struct ParticleSystemModuleHandle
{
    ScriptingObjectPtr particleSystem;
};

namespace ParticleSystemBindings
{
void Play(ScriptingObjectPtr self, bool withChildren);
void Stop(ScriptingObjectPtr self, bool withChildren, int32_t stopBehavior);
void Emit_Internal(ScriptingObjectPtr self, int32_t count);
float MainModule_get_startDelayMultiplier_Injected(ParticleSystemModuleHandle& module);
void MainModule_set_startDelayMultiplier_Injected(ParticleSystemModuleHandle& module, float value);
} // namespace ParticleSystemBindings
