/*
 * Processes audio in blocks through callbacks that find their state in effectData. The main thread
 * leaves target gains in atomics; the fader and the send ramp from the gain they last reached to
 * that target and store the result for the next block. The send adds into a side-chain buffer,
 * which a receive mixes into its own signal. The fader also measures its output and runs the
 * countdown AudioMixerRuntime::Update reads before it suspends.
 */
#include "Modules/Audio/Public/mixer/MixerEffects.h"
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include <cmath>
#include <cstring>
#include "Modules/Audio/Public/mixer/MixerMath.h"

namespace audio::mixer
{
namespace
{
AudioEffectDefinition MakeMixerEffectDefinition(const char* name, uint32_t flags, AudioEffectProcessCallback process)
{
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.paramStructSize = sizeof(AudioEffectParameterDefinition);
    definition.flags = flags;
    // The definition starts zeroed and the last byte is held back, so a name too long for the
    // field is cut but still terminated.
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.process = process;
    return definition;
}

void CopyWhenApart(const float* in, float* out, size_t samples)
{
    if (in != out && samples != 0)
        std::memmove(out, in, samples * sizeof(float));
}
} // namespace

void MixerFaderState::InitLevelDetector(float sampleRate)
{
    // At 48000 Hz the 0.3 seconds are 14400 samples; Process takes one detector step per frame,
    // not one per channel.
    levelCoefficient = SmoothingCoefficient(0.99f, 0.3f * sampleRate);
}

int32_t MixerFader::Process(AudioEffectState* state, float* in, float* out, uint32_t frames, int32_t, int32_t outChannels)
{
    MixerFaderState& fader = *static_cast<MixerFaderState*>(state->effectData);
    const uint32_t channels = outChannels > 0 ? static_cast<uint32_t>(outChannels) : 0u;
    const uint32_t flags = fader.flags.load(std::memory_order_relaxed);
    const float target = fader.targetGain.load(std::memory_order_relaxed);
    // A target within 0.001 of 1 skips the ramp: the block is copied and the current gain becomes
    // 1 at once.
    if ((flags & kFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f)
    {
        float gain = fader.currentGain.load(std::memory_order_relaxed);
        // From gain 1 to target 0.5 over 100 frames the step is -0.005: the first frame plays at
        // 1, the last at 0.505, and 0.5 is carried into the next block.
        const float step = frames != 0 ? (target - gain) / static_cast<float>(frames) : 0.0f;
        for (uint32_t frame = 0; frame < frames; ++frame)
        {
            for (uint32_t channel = 0; channel < channels; ++channel)
                out[frame * channels + channel] = gain * in[frame * channels + channel];
            gain += step;
        }
        fader.currentGain.store(gain, std::memory_order_relaxed);
    }
    else
    {
        CopyWhenApart(in, out, static_cast<size_t>(frames) * channels);
        if ((flags & kFaderApplyGain) != 0)
            fader.currentGain.store(1.0f, std::memory_order_relaxed);
    }
    if ((flags & kFaderSuspendLevel) != 0)
    {
        float level = fader.suspendLevel.load(std::memory_order_relaxed);
        for (uint32_t frame = 0; frame < frames; ++frame)
        {
            float peak = 0.0f;
            for (uint32_t channel = 0; channel < channels; ++channel)
                peak = std::fmax(peak, std::fabs(out[frame * channels + channel]));
            // The level follows the squared peak of the output, after the gain, so a group that is
            // faded down counts as quiet. The tiny constant keeps a decaying level out of the
            // denormal range.
            level += (peak * peak - level) * fader.levelCoefficient + 1e-16f;
        }
        fader.suspendLevel.store(level, std::memory_order_relaxed);
        // The main thread re-arms or disarms the countdown meanwhile: only a positive value counts down.
        int32_t countdown = fader.suspendCountdown.load(std::memory_order_relaxed);
        while (countdown > 0)
        {
            const int32_t next = countdown > static_cast<int32_t>(frames) ? countdown - static_cast<int32_t>(frames) : 0;
            // A failed exchange reloads countdown, so a value the main thread has just set is kept
            // and tested again. With 1000 left and blocks of 512 it goes to 488, then to 0.
            if (fader.suspendCountdown.compare_exchange_weak(countdown, next, std::memory_order_relaxed))
                break;
        }
    }
    return 0;
}

int32_t MixerSend::Process(AudioEffectState* state, float* in, float* out, uint32_t frames, int32_t, int32_t outChannels)
{
    MixerEffectInstance& instance = *static_cast<MixerEffectInstance*>(state->effectData);
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(outChannels > 0 ? outChannels : 0);
    if (samples == 0)
        return 0;
    float* sideChain = state->sideChainBuffer;
    float gain = instance.sendGain.load(std::memory_order_relaxed);
    // The ramp runs per interleaved sample, not per frame: 256 stereo frames from 0 to 1 step by
    // 1/512. The return above keeps the divisor from being 0.
    const float step = (instance.wetGain.load(std::memory_order_relaxed) - gain) / static_cast<float>(samples);
    for (size_t i = 0; i < samples; ++i)
    {
        const float sample = in[i];
        out[i] = sample;
        // Adding instead of storing lets several sends share one buffer. Without a buffer the
        // signal still passes and the ramp still advances.
        if (sideChain)
            sideChain[i] += gain * sample;
        gain += step;
    }
    instance.sendGain.store(gain, std::memory_order_relaxed);
    return 0;
}

int32_t MixerReceive::Process(AudioEffectState* state, float* in, float* out, uint32_t frames, int32_t, int32_t outChannels)
{
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(outChannels > 0 ? outChannels : 0);
    const float* sideChain = state->sideChainBuffer;
    // Without a side chain the input passes through unchanged.
    for (size_t i = 0; i < samples; ++i)
        out[i] = in[i] + (sideChain ? sideChain[i] : 0.0f);
    return 0;
}

const AudioEffectDefinition& GetVUFaderDefinition()
{
    static const AudioEffectDefinition sDefinition = MakeMixerEffectDefinition("VUFader", 0, MixerFader::Process);
    return sDefinition;
}

const AudioEffectDefinition& GetEmbeddedFaderDefinition()
{
    static const AudioEffectDefinition sDefinition = MakeMixerEffectDefinition("EmbeddedFader", 0, MixerFader::Process);
    return sDefinition;
}

const AudioEffectDefinition& GetSendDefinition()
{
    static const AudioEffectDefinition sDefinition = MakeMixerEffectDefinition("Send", 0, MixerSend::Process);
    return sDefinition;
}

const AudioEffectDefinition& GetReceiveDefinition()
{
    static const AudioEffectDefinition sDefinition = MakeMixerEffectDefinition("Receive", kAudioEffectFlagSideChainTarget, MixerReceive::Process);
    return sDefinition;
}
} // namespace audio::mixer
