#pragma once
// The native bodies of QuarnEngine.AudioSource. Every one raises
// NullReferenceException for a null or destroyed source first.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace AudioSourceBindings
{
// Infinite and NaN pitches warn and change nothing; others go to the source.
void SetPitch(ScriptingObjectPtr self, float pitch);
// The delay is in samples at 44100 Hz; a non-zero one warns that it is deprecated.
void PlayHelper(ScriptingObjectPtr self, uint64_t delay);
// A null or destroyed clip raises NullReferenceException.
void PlayOneShotHelper(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale);
void Stop(ScriptingObjectPtr self, bool stopOneShots);
float get_volume(ScriptingObjectPtr self);
void set_volume(ScriptingObjectPtr self, float volume);
// A null or destroyed clip clears the source's clip.
void set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip);
bool get_isPlaying(ScriptingObjectPtr self);
void set_loop(ScriptingObjectPtr self, bool loop);
void set_playOnAwake(ScriptingObjectPtr self, bool playOnAwake);
} // namespace AudioSourceBindings
