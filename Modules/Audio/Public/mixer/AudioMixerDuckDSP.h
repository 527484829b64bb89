#pragma once
// "Duck Volume": the mixer's ducking compressor. It lowers the volume of its
// group when a side-chain signal rises above a threshold, with a soft knee,
// attack and release times and make-up gain.
#include <cstdint>
#include "Modules/Audio/Public/AudioPluginInterface.h"

namespace audio::mixer
{
struct DuckVolumeState
{
    float envelope;
    float gain;
    float gainStep;
    float threshold;
    float ratio;
    float attackTime;
    float releaseTime;
    float makeUpGain;
    float knee;
    float sideChainMix;
    int32_t recomputeCounter;
};

constexpr int32_t kDuckVolumeParameterCount = 7;

namespace DuckVolume
{
int32_t Create(AudioEffectState* state);
int32_t Release(AudioEffectState* state);
int32_t SetFloatParameter(AudioEffectState* state, int32_t index, float value);
// Writes the detector level and the current gain, both in dB, whatever is asked.
int32_t GetFloatBuffer(AudioEffectState* state, const char* name, float* buffer, int32_t length);
int32_t Process(AudioEffectState* state, float* in, float* out, uint32_t frames, int32_t inChannels, int32_t outChannels);
} // namespace DuckVolume

// The effect's definition with its seven parameter records.
const AudioEffectDefinition& GetDuckVolumeDefinition();
} // namespace audio::mixer
