#pragma once
// The native bodies of QuarnEngine.Experimental.Audio.AudioSampleProvider:
// the managed wrapper reaches its provider by id only, so an unknown id does
// nothing.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace AudioSampleProviderBindings
{
// Takes the provider out of the registry and drops the registry's reference;
// whether one had that id.
bool InternalRemove(uint32_t providerId);
// Gives the provider its managed wrapper (null lets go of it).
void InternalSetScriptingPtr(uint32_t providerId, ScriptingObjectPtr provider);
} // namespace AudioSampleProviderBindings
