// QuarnEngine.AudioSource and its base: the script interface of a
// sound-making component over its internal calls.
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Forwards playback, volume, pitch, loop and clip requests from script-facing methods to engine
// functions that are looked up by class, name and parameter count. Each method keeps its call site
// in a function-local static, built on first use and shared by all sources, and passes the source
// itself as the first argument. The class descriptions at the end register both sides, the
// internal calls the sites name and the methods scripts see. No playback state is held here, so
// the getters ask the engine on every call.
template <class Signature>
using AudioCall = KavexInternalCallSite<Signature>;

// A clip counts as missing in two cases: the reference is null, or the script object exists but
// its m_CachedPtr is null.
bool ClipMissing(const AudioClip* clip)
{
    return !clip || !clip->m_CachedPtr;
}
} // namespace

void AudioSource::Play()
{
    // The last argument counts declared parameters. PlayHelper is registered as static, so the
    // source counts too and makes 2; Stop is registered as an instance call, so its bool alone
    // makes 1.
    static const AudioCall<void(AudioSource*, uint64_t)> site(&gKavexClassSlot<AudioSource>, "PlayHelper", 2);
    site(this, 0);
}

void AudioSource::Stop()
{
    // The parameterless Stop is registered under the same name, so the count of 1 is what singles
    // out the internal call taking a bool.
    static const AudioCall<void(AudioSource*, bool)> site(&gKavexClassSlot<AudioSource>, "Stop", 1);
    site(this, true);
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    // A missing clip ends in a warning tied to this source and never reaches the engine. The
    // volume scale is passed on as given, without clamping.
    if (ClipMissing(clip))
    {
        DebugLogWarning(KavexStringNew("PlayOneShot was called with a null AudioClip."), this);
        return;
    }
    static const AudioCall<void(AudioSource*, AudioClip*, float)> site(&gKavexClassSlot<AudioSource>, "PlayOneShotHelper", 3);
    site(this, clip, volumeScale);
}

bool AudioSource::get_isPlaying()
{
    static const AudioCall<bool(AudioSource*)> site(&gKavexClassSlot<AudioSource>, "get_isPlaying", 0);
    return site(this);
}

float AudioSource::get_volume()
{
    static const AudioCall<float(AudioSource*)> site(&gKavexClassSlot<AudioSource>, "get_volume", 0);
    return site(this);
}

void AudioSource::set_volume(float value)
{
    static const AudioCall<void(AudioSource*, float)> site(&gKavexClassSlot<AudioSource>, "set_volume", 1);
    site(this, value);
}

void AudioSource::set_pitch(float value)
{
    static const AudioCall<void(AudioSource*, float)> site(&gKavexClassSlot<AudioSource>, "SetPitch", 2);
    site(this, value);
}

void AudioSource::set_loop(bool value)
{
    static const AudioCall<void(AudioSource*, bool)> site(&gKavexClassSlot<AudioSource>, "set_loop", 1);
    site(this, value);
}

void AudioSource::set_playOnAwake(bool value)
{
    static const AudioCall<void(AudioSource*, bool)> site(&gKavexClassSlot<AudioSource>, "set_playOnAwake", 1);
    site(this, value);
}

void AudioSource::set_clip(AudioClip* value)
{
    // Null is forwarded as it is; unlike PlayOneShot, there is no check of the clip here.
    static const AudioCall<void(AudioSource*, AudioClip*)> site(&gKavexClassSlot<AudioSource>, "set_clip", 1);
    site(this, value);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kAudioModuleImage, "QuarnEngine", "AudioBehaviour", AudioBehaviour, Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
KX_END()

KX_CLASS(kAudioModuleImage, "QuarnEngine", "AudioSource", AudioSource, AudioBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<void(AudioSource*, float)>("SetPitch");
    kx.StaticInternalCall<void(AudioSource*, uint64_t)>("PlayHelper");
    kx.StaticInternalCall<void(AudioSource*, AudioClip*, float)>("PlayOneShotHelper");
    kx.InternalCall<void(bool)>("Stop");
    kx.InternalCall<float()>("get_volume");
    kx.InternalCall<void(float)>("set_volume");
    kx.InternalCall<void(AudioClip*)>("set_clip");
    kx.InternalCall<bool()>("get_isPlaying");
    kx.InternalCall<void(bool)>("set_loop");
    kx.InternalCall<void(bool)>("set_playOnAwake");
    kx.Method<&Self::Play>("Play");
    kx.Method<static_cast<void (AudioSource::*)()>(&Self::Stop)>("Stop");
    // PlayOneShot is overloaded, so the cast selects which member's address is registered; both go
    // in under one name.
    kx.Method<static_cast<void (AudioSource::*)(AudioClip*, float)>(&Self::PlayOneShot)>("PlayOneShot");
    kx.Method<static_cast<void (AudioSource::*)(AudioClip*)>(&Self::PlayOneShot)>("PlayOneShot");
    kx.Method<&Self::set_pitch>("set_pitch");
KX_END()
