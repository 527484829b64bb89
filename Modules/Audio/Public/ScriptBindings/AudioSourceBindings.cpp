/*
 * Turns each script call into a call on the native source: Self resolves the wrapper, then the
 * arguments are checked or converted and passed on. Because Self runs before the checks on the
 * other arguments, a missing source raises even when those are bad too.
 */
#include "Modules/Audio/Public/ScriptBindings/AudioSourceBindings.h"
#include <cmath>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Audio/Public/ScriptBindings/AudioSourceBindings";
// Samples per second for PlayHelper's delay, whatever the clip's own frequency is.
constexpr double kDelaySampleRate = 44100.0;

AudioSource& Self(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<AudioSource>(self).GetReference();
}

void WarnAbout(const AudioSource& source, const char* message, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeWarningWithFileLine, kSourceFile, line);
    // Links the log entry to the source it concerns.
    entry.instanceID = source.GetInstanceID();
    SubmitLogEntry(entry);
}
} // namespace

void AudioSourceBindings::SetPitch(ScriptingObjectPtr self, float pitch)
{
    AudioSource& source = Self(self);
    // Returning here leaves the source's present pitch untouched.
    if (std::isinf(pitch))
        return WarnAbout(source, "Attempt to set pitch to infinite value from script ignored!", __LINE__);
    if (std::isnan(pitch))
        return WarnAbout(source, "Attempt to set pitch to NaN value from script ignored!", __LINE__);
    source.SetPitch(pitch);
}

void AudioSourceBindings::PlayHelper(ScriptingObjectPtr self, uint64_t delay)
{
    AudioSource& source = Self(self);
    if (delay != 0)
        WarnAbout(source, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", __LINE__);
    // Samples become seconds: 22050 gives 0.5. The warning above does not stop the playback.
    source.Play(static_cast<double>(delay) * (1.0 / kDelaySampleRate));
}

void AudioSourceBindings::PlayOneShotHelper(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    AudioSource& source = Self(self);
    // The clip's native object, as scripts hand it over; a destroyed clip has none.
    AudioClip* native = clip ? ScriptingObjectOfType<AudioClip>(clip).GetPtr() : nullptr;
    // The dereference below relies on the raise not returning.
    if (!native)
        Scripting::RaiseNullReferenceException();
    source.PlayOneShot(*native, volumeScale);
}

void AudioSourceBindings::Stop(ScriptingObjectPtr self, bool stopOneShots)
{
    Self(self).Stop(stopOneShots);
}

float AudioSourceBindings::get_volume(ScriptingObjectPtr self)
{
    return Self(self).GetVolume();
}

void AudioSourceBindings::set_volume(ScriptingObjectPtr self, float volume)
{
    Self(self).SetVolume(volume);
}

void AudioSourceBindings::set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // The source is given an instance id instead of an object; 0 stands for no clip.
    Self(self).SetAudioClip(clip ? Scripting::GetInstanceIDFromScriptingWrapper(clip) : 0);
}

bool AudioSourceBindings::get_isPlaying(ScriptingObjectPtr self)
{
    return Self(self).IsPlaying();
}

void AudioSourceBindings::set_loop(ScriptingObjectPtr self, bool loop)
{
    Self(self).SetLoop(loop);
}

void AudioSourceBindings::set_playOnAwake(ScriptingObjectPtr self, bool playOnAwake)
{
    Self(self).SetPlayOnAwake(playOnAwake);
}
