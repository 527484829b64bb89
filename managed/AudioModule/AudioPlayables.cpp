// The audio graph's playable and output values: each wraps one node or
// output handle and compares by it.
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/CoreModule/CorePlayableWrapper.h"

using namespace QuarnEngine;
using QuarnEngine::Audio::AudioClipPlayable;
using QuarnEngine::Audio::AudioMixerPlayable;
using QuarnEngine::Audio::AudioPlayableOutput;
using QuarnEngine::Playables::DescribeWrapper;
using QuarnEngine::Playables::PlayableHandle;

// Registers the audio graph's three handle structs with the script runtime and holds no logic of
// its own. The two playables share the wrapper for node handles, while the output must use the
// output wrapper, because its m_Handle is of a different handle type.
KX_CLASS(kAudioModuleImage, "QuarnEngine.Audio", "AudioClipPlayable", AudioClipPlayable, System::ValueType)
    DescribeWrapper<AudioClipPlayable, PlayableHandle>(kx);
KX_END()

KX_CLASS(kAudioModuleImage, "QuarnEngine.Audio", "AudioMixerPlayable", AudioMixerPlayable, System::ValueType)
    DescribeWrapper<AudioMixerPlayable, PlayableHandle>(kx);
KX_END()

KX_CLASS(kAudioModuleImage, "QuarnEngine.Audio", "AudioPlayableOutput", AudioPlayableOutput, System::ValueType)
    QuarnEngine::Playables::DescribeOutputWrapper<AudioPlayableOutput, QuarnEngine::Playables::PlayableOutputHandle>(kx);
KX_END()
