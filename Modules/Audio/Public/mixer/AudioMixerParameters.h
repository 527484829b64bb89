#pragma once
// The flat parameter values of a mixer runtime: the values when the current
// snapshot transition began, the values evaluated by the last update, the
// values last pushed to the kit and the per-parameter change flags, with the
// exposed overrides and the transition's progress. The runtime's update
// advances them and pushes only what changed.
#include <cstdint>
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"

namespace audio::mixer
{
enum MixerTransitionType : uint32_t
{
    kTransitionLinear = 0,
    kTransitionSmoothstep = 1,
    kTransitionSquared = 2,
    kTransitionSquareRoot = 3,
    kTransitionStepAtStart = 4,
    kTransitionStepAtEnd = 5
};

// The value of a parameter moving from start to target at progress t; the
// target whenever they are equal, 0 for an unknown type otherwise.
float EvaluateTransition(uint32_t type, float start, float target, float t);

struct MixerParameterState
{
    uint32_t parameterCount = 0;
    float* startValues = nullptr;
    float* currentValues = nullptr;
    // Minus infinity until the first push.
    float* appliedValues = nullptr;
    uint8_t* dirty = nullptr;
    uint32_t exposedCount = 0;
    // Minus infinity where no override is set.
    float* exposedValues = nullptr;
    uint32_t snapshotCount = 0;
    float progress = 1.0f;
    float duration = 0.0f;
    int32_t currentSnapshot = 0;
};

// The parameters of a constant that keeps the runtime's rules, moving to the
// start snapshot (clamped to the snapshots there are) from snapshot 0's values.
MixerParameterState* CreateMixerParameters(const AudioMixerConstant& constant, memory::Allocator& allocator, int32_t startSnapshot);
void ReleaseMixerParameters(MixerParameterState* parameters, memory::Allocator& allocator);

// Advances the transition by deltaTime seconds, evaluates every parameter,
// applies the exposed overrides and marks what differs from the applied values.
void AdvanceMixerParameters(const AudioMixerConstant& constant, MixerParameterState& parameters, float deltaTime);
// The evaluated values have reached the kit.
void MarkMixerParametersApplied(MixerParameterState& parameters);

// A new snapshot starts from the current values; the duration is taken in
// every case. An index outside the snapshots changes only the duration.
void TransitionMixerParameters(MixerParameterState& parameters, int32_t snapshot, float duration);
void SetMixerExposedValue(MixerParameterState& parameters, uint32_t exposedIndex, float value);
void ClearMixerExposedValue(MixerParameterState& parameters, uint32_t exposedIndex);
void ClearMixerExposedValues(MixerParameterState& parameters);
} // namespace audio::mixer
