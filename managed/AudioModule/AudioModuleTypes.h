#pragma once
// The managed classes of the audio module ("QuarnEngine.AudioModule.dll").
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
inline constexpr const char kAudioModuleImage[] = "QuarnEngine.AudioModule.dll";

// A sound asset; the source's calls only pass it on.
struct AudioClip : Object {};

struct AudioBehaviour : Behaviour {};

// Play control of a sound-making component, over the engine's internal calls.
struct AudioSource : AudioBehaviour
{
    void Play();
    // Stops the main sound and the one-shots.
    void Stop();
    // A missing clip warns and plays nothing.
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void PlayOneShot(AudioClip* clip) { PlayOneShot(clip, 1.0f); }
    bool get_isPlaying();
    float get_volume();
    void set_volume(float value);
    // Infinite, NaN and negative pitches are refused with a warning.
    void set_pitch(float value);
    void set_loop(bool value);
    void set_playOnAwake(bool value);
    void set_clip(AudioClip* value);
};
} // namespace QuarnEngine
