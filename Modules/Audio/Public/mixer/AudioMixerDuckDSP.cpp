/*
 * Implements a compressor that turns its input down according to a side-chain signal, and
 * describes it as an audio effect. GetDuckVolumeDefinition hands out the callbacks and parameter
 * records; Create makes the DuckVolumeState that the other callbacks find in effectData,
 * SetFloatParameter fills in its settings, and Process follows the signal level and derives a gain
 * from it. Envelope, gain and counter live in that state, so they carry on from one block to the
 * next.
 */
#include "Modules/Audio/Public/mixer/AudioMixerDuckDSP.h"
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace audio::mixer
{
namespace
{
AudioEffectParameterDefinition DuckParameter(const char* name, const char* unit, const char* description, float min, float max, float defaultValue,
                                             float displayScale, float displayExponent)
{
    // Value initialization zeroes the record, and copying at most size - 1 characters keeps the
    // last zero, so a long name is cut but still terminated. The description is kept as a pointer
    // and must outlive the record, as a literal does.
    AudioEffectParameterDefinition parameter{};
    std::strncpy(parameter.name, name, sizeof(parameter.name) - 1);
    std::strncpy(parameter.unit, unit, sizeof(parameter.unit) - 1);
    parameter.description = description;
    parameter.min = min;
    parameter.max = max;
    parameter.defaultValue = defaultValue;
    parameter.displayScale = displayScale;
    parameter.displayExponent = displayExponent;
    return parameter;
}

// The position in this array is the parameter's index, and SetFloatParameter lists the state's
// fields in the same order. Change both together.
AudioEffectParameterDefinition gDuckVolumeParameters[kDuckVolumeParameterCount] = {
    DuckParameter("Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f),
    DuckParameter("Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f),
    DuckParameter("Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f),
    DuckParameter("Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f),
    DuckParameter("Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f),
    DuckParameter("Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f),
    DuckParameter("Sidechain Mix", "%", "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f,
                  1.0f, 100.0f, 1.0f),
};

DuckVolumeState* DuckStateOf(AudioEffectState* state)
{
    return static_cast<DuckVolumeState*>(state->effectData);
}

// 1 - 0.00999999^(1/a) with a the time in samples of every channel; 1 for no time.
float DuckDetectorCoefficient(float seconds, float sampleRate, float channels)
{
    // 0.1 s at 48000 Hz with 2 channels gives 9600 and a coefficient of about 0.00048; the gap to
    // a steady level is down to about 1 % after 9600 updates. A coefficient of 1 makes the
    // envelope jump to the level at once.
    const float samples = seconds * sampleRate * channels;
    return samples > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / samples) : 1.0f;
}
} // namespace

int32_t DuckVolume::Create(AudioEffectState* state)
{
    // Zeroed memory means that the gain rises from silence and that the first frame computes a
    // target. The settings are 0 too, not the defaults in the records; Process divides by ratio,
    // so that must be set before it runs.
    void* memory = AllocateMemoryZeroed(1, sizeof(DuckVolumeState), alignof(DuckVolumeState), kMemAudio, 0, __FILE__, __LINE__);
    state->effectData = memory;
    return 0;
}

int32_t DuckVolume::Release(AudioEffectState* state)
{
    if (state->effectData)
        FreeMemory(state->effectData, kMemAudio);
    state->effectData = nullptr;
    return 0;
}

int32_t DuckVolume::SetFloatParameter(AudioEffectState* state, int32_t index, float value)
{
    DuckVolumeState* duck = DuckStateOf(state);
    if (!duck || index < 0 || index >= kDuckVolumeParameterCount)
        return 0;
    // Index 1 writes ratio, for example. The value is stored as given, without clamping to the
    // record's range.
    float* parameters[kDuckVolumeParameterCount] = {&duck->threshold, &duck->ratio, &duck->attackTime, &duck->releaseTime,
                                                    &duck->makeUpGain, &duck->knee, &duck->sideChainMix};
    *parameters[index] = value;
    return 0;
}

int32_t DuckVolume::GetFloatBuffer(AudioEffectState* state, const char*, float* buffer, int32_t)
{
    const DuckVolumeState* duck = DuckStateOf(state);
    if (!duck || !buffer)
        return 0;
    // The envelope is a squared level, hence the factor 10; the gain is an amplitude, hence 20.
    // The buffer needs room for two floats. Before the first frame both values are 0 and give
    // minus infinity.
    buffer[0] = 10.0f * std::log10(duck->envelope);
    buffer[1] = 20.0f * std::log10(duck->gain);
    return 0;
}

int32_t DuckVolume::Process(AudioEffectState* state, float* in, float* out, uint32_t frames, int32_t, int32_t outChannels)
{
    DuckVolumeState& duck = *DuckStateOf(state);
    const uint32_t channels = outChannels > 0 ? static_cast<uint32_t>(outChannels) : 0u;
    const float rate = static_cast<float>(state->sampleRate);
    const float attack = DuckDetectorCoefficient(duck.attackTime, rate, static_cast<float>(channels));
    const float release = DuckDetectorCoefficient(duck.releaseTime, rate, static_cast<float>(channels));
    const float makeUp = std::pow(10.0f, duck.makeUpGain * 0.05f);
    // The level is a power, so dB are divided by 10 here: a threshold of -10 dB gives 10, and r
    // below is the envelope relative to the threshold.
    const float inverseThreshold = std::pow(10.0f, duck.threshold * -0.1f);
    const float lowerKnee = std::pow(10.0f, duck.knee * -0.1f);
    // Avoids dividing by 0. With a knee of 0 both knee limits are 1, so the middle branch is not
    // reached.
    const float kneeWidth = duck.knee > 0.0f ? duck.knee : 1.0f;
    // The half turns a power ratio into an amplitude gain. Ratio 2 gives -0.25, so 20 dB over the
    // threshold (r = 100) gives a gain of 0.316, or -10 dB.
    const float exponent = (1.0f / duck.ratio - 1.0f) * 0.5f;
    const float kneeFactor = exponent * 0.025f / kneeWidth;
    const float upperKnee = 1.0f / lowerKnee;
    const float* sideChain = state->sideChainBuffer;
    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        const size_t base = static_cast<size_t>(frame) * channels;
        // The floor of -110 dB keeps the envelope above 0 in silence, so its logarithm stays
        // finite.
        float level = 1e-11f;
        for (uint32_t channel = 0; channel < channels; ++channel)
        {
            const float input = in[base + channel];
            // Without a side chain and with the mix at 1, x is 0 and the detector hears silence.
            const float chain = sideChain ? sideChain[base + channel] : 0.0f;
            const float x = input + (chain - input) * duck.sideChainMix;
            level = std::fmax(level, x * x);
        }
        duck.envelope += (level - duck.envelope) * (level > duck.envelope ? attack : release) + 1e-16f;
        if (--duck.recomputeCounter > 0)
            duck.gain += duck.gainStep;
        else
        {
            // The costly curve is computed once in 8 frames. The step of one eighth is added in
            // this frame and the next 7, which brings the gain to the target without a jump.
            duck.recomputeCounter = 8;
            const float r = inverseThreshold * duck.envelope;
            float target;
            if (r < lowerKnee)
                target = makeUp;
            else if (r < upperKnee)
            {
                // y runs from 0 to twice the knee. With knee 10 and ratio 2 the upper end gives
                // 10^(-0.000625 * 400) = 0.562, equal to r^exponent at r = 10, so the branches
                // join smoothly.
                const float y = 10.0f * std::log10(r) + duck.knee;
                target = makeUp * std::pow(10.0f, kneeFactor * y * y);
            }
            else
                target = makeUp * std::pow(r, exponent);
            duck.gainStep = (target - duck.gain) * 0.125f;
            duck.gain += duck.gainStep;
        }
        // One gain for all channels keeps their balance. The frame's input was measured before
        // this write, so in and out may be the same buffer.
        for (uint32_t channel = 0; channel < channels; ++channel)
            out[base + channel] = in[base + channel] * duck.gain;
    }
    return 0;
}

const AudioEffectDefinition& GetDuckVolumeDefinition()
{
    // Built on the first call and kept for the life of the program, so the reference stays valid.
    // Callbacks not set here stay null.
    static const AudioEffectDefinition sDefinition = [] {
        AudioEffectDefinition definition{};
        definition.structSize = sizeof(AudioEffectDefinition);
        definition.paramStructSize = sizeof(AudioEffectParameterDefinition);
        definition.numParameters = kDuckVolumeParameterCount;
        definition.flags = kAudioEffectFlagSideChainTarget;
        std::strncpy(definition.name, "Duck Volume", sizeof(definition.name) - 1);
        definition.create = DuckVolume::Create;
        definition.release = DuckVolume::Release;
        definition.process = DuckVolume::Process;
        definition.paramDefs = gDuckVolumeParameters;
        definition.setFloatParameter = DuckVolume::SetFloatParameter;
        definition.getFloatBuffer = DuckVolume::GetFloatBuffer;
        return definition;
    }();
    return sDefinition;
}
} // namespace audio::mixer
