// The mixer runtime's frame: the snapshot transition and exposed overrides
// move the parameters, what changed reaches the kit (group gains, pitches,
// wet and dry mixes, bypass, effect parameters), and a silent master output
// suspends until something plays into it again.
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Modules/Audio/Public/mixer/AudioMixerParameters.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntimeKit.h"
#include "Modules/Audio/Public/mixer/MixerEffects.h"
#include "Modules/Audio/Public/mixer/MixerMath.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"

namespace audio::mixer
{
namespace AudioMixerRuntimeUpdateDetail
{
// The current state is read first, so the kit gets a write only when the bypass has to change. If
// the read fails, this call leaves the effect as it is.
void ApplyBypassRule(const AudioMixerConstant& constant, const EffectConstant& effect, KitDSP& dsp, float wetGain)
{
    const bool bypass = IsMixerEffectBypassed(effect, constant.groups[effect.groupConstantIndex], wetGain);
    bool current = false;
    if (CheckMixerKitCall(dsp.GetBypass(&current), __LINE__) && current != bypass)
        CheckMixerKitCall(dsp.SetBypass(bypass), __LINE__);
}

void UpdateGroups(const AudioMixerConstant& constant, AudioMixerRuntime& runtime)
{
    const MixerParameterState& parameters = *runtime.parameters;
    for (uint32_t i = 0; i < constant.numGroups; ++i)
    {
        const GroupConstant& group = constant.groups[i];
        KitChannelGroup* channelGroup = runtime.groupChannelGroups[i];
        if (parameters.dirty[group.volumeIndex])
        {
            // The parameter is in decibels and the faders multiply, so it is converted here: -20
            // dB becomes a gain of about 0.1, and -80 dB or less becomes exactly 0.
            const float gain = DecibelToGain(parameters.currentValues[group.volumeIndex]);
            for (MixerFaderState* fader : {&runtime.headFaderStates[i], &runtime.embeddedFaderStates[i]})
            {
                // Only a fader state flagged kFaderApplyGain takes the group's volume. The target
                // is just stored here; MixerFader::Process ramps towards it.
                if ((fader->flags.load(std::memory_order_relaxed) & kFaderApplyGain) == 0)
                    continue;
                fader->targetGain.store(gain, std::memory_order_relaxed);
                if (channelGroup)
                    CheckMixerKitCall(channelGroup->SetAudibilityFactor(gain), __LINE__);
            }
        }
        // The pitch is not checked: a value the kit refuses changes nothing.
        if (parameters.dirty[group.pitchIndex] && channelGroup)
            channelGroup->SetPitch(parameters.currentValues[group.pitchIndex]);
    }
}

void UpdateEffects(const AudioMixerConstant& constant, AudioMixerRuntime& runtime)
{
    const MixerParameterState& parameters = *runtime.parameters;
    for (uint32_t i = 0; i < constant.numEffects; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        MixerEffectInstance& instance = runtime.effectInstances[i];
        if (!instance.dsp)
            continue;
        // kNoIndex marks an effect without a wet level and must not reach the dirty array as an
        // index. The effect's own parameters are still handled below.
        if (effect.wetMixLevelIndex != kNoIndex && parameters.dirty[effect.wetMixLevelIndex])
        {
            const float wet = DecibelToGain(parameters.currentValues[effect.wetMixLevelIndex]);
            instance.wetGain.store(wet, std::memory_order_relaxed);
            if (instance.wetConnection)
                instance.wetConnection->SetMix(wet);
            if (instance.dryConnection)
            {
                // The previous effect's linear wet gain goes through the
                // decibel rule once more: its stored 1.0 gives about 1.122.
                float previous = 1.0f;
                if (effect.prevEffectIndex != kNoIndex && runtime.effectInstances[effect.prevEffectIndex].dryConnection)
                    previous = DecibelToGain(runtime.effectInstances[effect.prevEffectIndex].wetGain.load(std::memory_order_relaxed));
                // The dry path gets what the wet path leaves: with previous at 1, a wet gain of
                // 0.25 gives a dry mix of 0.75.
                instance.dryConnection->SetMix((1.0f - wet) * previous);
            }
            ApplyBypassRule(constant, effect, *instance.dsp, wet);
        }
        for (uint32_t k = 0; k < effect.numParameterIndices; ++k)
        {
            // k is the parameter's number within this DSP, while parameterIndices[k] is its place
            // in the mixer-wide value and dirty arrays.
            const uint32_t parameter = effect.parameterIndices[k];
            if (!parameters.dirty[parameter])
                continue;
            // A value the kit finds not finite is dropped without a word.
            const KitResult result = instance.dsp->SetParameter(static_cast<int32_t>(k), parameters.currentValues[parameter]);
            if (result != kKitErrInvalidFloat)
                CheckMixerKitCall(result, __LINE__);
        }
    }
}
} // namespace AudioMixerRuntimeUpdateDetail

bool IsMixerEffectBypassed(const EffectConstant& effect, const GroupConstant& group, float wetGain)
{
    // A send flagged as bypassed that still has a level keeps running: at a wet gain of 0.5,
    // wanted is true but bypassable is false.
    const bool wanted = wetGain == 0.0f || group.bypassEffects || effect.bypass;
    const bool bypassable = effect.type >= 0 || (effect.type == kMixerEffectSend && wetGain == 0.0f);
    return wanted && bypassable;
}

void AudioMixerRuntime::Update(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, KitSystem*, float deltaTime, float suspendThreshold)
{
    using namespace AudioMixerRuntimeUpdateDetail;
    MixerParameterState& parameters = *runtime.parameters;
    // Both update passes read the values and dirty flags, so the parameters move before them and
    // are marked applied only after the second.
    AdvanceMixerParameters(constant, parameters, deltaTime);
    UpdateGroups(constant, runtime);
    UpdateEffects(constant, runtime);
    MarkMixerParametersApplied(parameters);

    if (constant.numGroups == 0)
        return;
    if (IsAnythingPlaying(runtime.groupChannelGroups[0]))
    {
        SetSuspended(runtime, false);
        return;
    }
    MixerFaderState& master = runtime.headFaderStates[0];
    // The level is a smoothed squared peak, so the threshold is a power, not an amplitude: a
    // steady peak of 0.01 settles near 0.0001. The countdown must also stand at exactly 0, which
    // MixerFader::Process reaches by counting samples.
    if ((master.flags.load(std::memory_order_relaxed) & kFaderSuspendLevel) != 0 &&
        master.suspendLevel.load(std::memory_order_relaxed) < suspendThreshold && master.suspendCountdown.load(std::memory_order_relaxed) == 0)
    {
        // The fader counts down only positive values, so -1 stays put and this branch is not taken
        // again until the countdown is set anew.
        master.suspendCountdown.store(-1, std::memory_order_relaxed);
        SetSuspended(runtime, true);
    }
}

// Update applies the rule only when a wet level changes. This pass applies it to every effect that
// has a DSP, with the last stored wet gain, so a changed bypass flag takes hold as well.
void AudioMixerRuntime::ApplyEffectBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime)
{
    for (uint32_t i = 0; i < constant.numEffects; ++i)
    {
        const MixerEffectInstance& instance = runtime.effectInstances[i];
        if (instance.dsp)
            AudioMixerRuntimeUpdateDetail::ApplyBypassRule(constant, constant.effects[i], *instance.dsp, instance.wetGain.load(std::memory_order_relaxed));
    }
}
} // namespace audio::mixer
