#pragma once
// The native bodies of QuarnEngine.ParticleSystem, its main module and
// QuarnEngine.ParticleSystemRenderer. Each completes its system's pending
// update first; a null or destroyed system or renderer raises
// NullReferenceException.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct ParticleEmitParams;
struct ParticleScriptRecord;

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
void Emit_Injected(ScriptingObjectPtr self, ParticleEmitParams& params, int32_t count);
void EmitOld_Internal(ScriptingObjectPtr self, ParticleScriptRecord& particle);
// The particles alive once the pending update is done.
int32_t get_particleCount(ScriptingObjectPtr self);
// 0 for a module of no system.
float MainModule_get_startDelayMultiplier_Injected(ParticleSystemModuleHandle& module);
// A module of no system raises NullReferenceException with a fixed message.
void MainModule_set_startDelayMultiplier_Injected(ParticleSystemModuleHandle& module, float value);
// The renderer's meshes of its non-empty slots, in slot order, into the
// first elements of the array (as many as fit); the count written. A null
// array raises ArgumentNullException for "meshes".
int32_t ParticleSystemRenderer_GetMeshes(ScriptingObjectPtr self, ScriptingArrayPtr meshes);
} // namespace ParticleSystemBindings
