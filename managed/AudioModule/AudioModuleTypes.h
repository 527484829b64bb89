#pragma once
// The managed classes of the audio module ("QuarnEngine.AudioModule.dll").
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CorePlayables.h"

namespace QuarnEngine
{
inline constexpr const char kAudioModuleImage[] = "QuarnEngine.AudioModule.dll";

// A sound asset. A clip whose samples a script makes calls its two
// callbacks from the engine when the mixer reads or seeks it.
struct AudioClip : Object
{
    // Fills the float array handed to it.
    struct PCMReaderCallback : System::MulticastDelegate {};
    // Hears the sample frame the clip seeks to.
    struct PCMSetPositionCallback : System::MulticastDelegate {};

    PCMReaderCallback* m_PCMReaderCallback;
    PCMSetPositionCallback* m_PCMSetPositionCallback;

    void InvokePCMReaderCallback_Internal(KavexArrayOf<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};

// Global audio state; its one event hears of device and configuration changes.
struct AudioSettings : KavexObject
{
    struct AudioConfigurationChangeHandler : System::MulticastDelegate {};
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};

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

namespace QuarnEngine::Experimental::Audio
{
// The managed face of a native sample provider, which it names by id. Without
// an owner the wrapper removes the provider when disposed or finalized.
struct AudioSampleProvider : KavexObject
{
    // (provider, sample frame count)
    struct SampleFramesHandler : System::MulticastDelegate {};

    uint32_t m_Id;
    Object* m_Owner;
    SampleFramesHandler* m_SampleFramesAvailable;
    SampleFramesHandler* m_SampleFramesOverflow;

    void Dispose();
    void Finalize();
    void InvokeSampleFramesAvailable(int32_t sampleFrameCount);
    void InvokeSampleFramesOverflow(int32_t droppedSampleFrameCount);
};
} // namespace QuarnEngine::Experimental::Audio

namespace QuarnEngine::Audio
{
// Playables of the audio graph: equal when their node handles are.
struct AudioClipPlayable
{
    Playables::PlayableHandle m_Handle;
};
// The audio output of a graph.
struct AudioPlayableOutput
{
    Playables::PlayableOutputHandle m_Handle;
};
struct AudioMixerPlayable
{
    Playables::PlayableHandle m_Handle;
};
} // namespace QuarnEngine::Audio
