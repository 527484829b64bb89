/*
 * Computes the parameter values of a mixer while it moves between snapshots. CreateMixerParameters
 * makes the MixerParameterState that the other functions work on: TransitionMixerParameters picks
 * the target snapshot, AdvanceMixerParameters evaluates the values and flags changes, and
 * MarkMixerParametersApplied ends the round once the caller has pushed them. Exposed overrides are
 * written over the evaluated values at each advance. The arrays come from the caller's allocator,
 * so the release has to be given the same one.
 */
#include "Modules/Audio/Public/mixer/AudioMixerParameters.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include "Modules/Audio/Public/mixer/AudioAllocator.h"

namespace audio::mixer
{
namespace
{
// Stands for both "not applied yet" and "no override". Unlike a NaN it compares equal to itself,
// so the plain != tests below work, and a finite value always differs from it.
constexpr float kNotSetValue = -std::numeric_limits<float>::infinity();

// Fills raw memory by plain assignment, which suits the float and uint8_t arrays made here; they
// need no destructor calls later.
template <class T>
T* AllocateParameterArray(memory::Allocator& allocator, uint32_t count, T fill)
{
    if (count == 0)
        return nullptr;
    T* values = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    std::fill(values, values + count, fill);
    return values;
}

void FreeParameterArray(memory::Allocator& allocator, void* values)
{
    if (values)
        allocator.Deallocate(values);
}
} // namespace

float EvaluateTransition(uint32_t type, float start, float target, float t)
{
    if (start == target)
        return target;
    const float range = target - start;
    switch (type)
    {
        case kTransitionLinear:
            return start + t * range;
        case kTransitionSmoothstep:
        {
            // Progress below 0 is raised to 0. At t = 0.25 the curve gives 0.1875 - 0.03125 =
            // 0.15625, so a move from 0 to 10 yields 1.5625.
            const float u = std::max(t, 0.0f);
            return start + (3.0f * u * u - 2.0f * u * u * u) * range;
        }
        case kTransitionSquared:
            return start + t * t * range;
        case kTransitionSquareRoot:
            return start + std::sqrt(t) * range;
        case kTransitionStepAtStart:
            return t > 1e-9f ? target : start;
        case kTransitionStepAtEnd:
            return t < 1.0f ? start : target;
        default:
            return 0.0f;
    }
}

MixerParameterState* CreateMixerParameters(const AudioMixerConstant& constant, memory::Allocator& allocator, int32_t startSnapshot)
{
    MixerParameterState* parameters = new (allocator.Allocate(sizeof(MixerParameterState), alignof(MixerParameterState))) MixerParameterState();
    parameters->snapshotCount = constant.numSnapshots;
    const int32_t lastSnapshot = static_cast<int32_t>(constant.numSnapshots) - 1;
    // Without snapshots lastSnapshot is -1; raising the bound to 0 keeps the clamp's upper limit
    // from falling below its lower one.
    parameters->currentSnapshot = std::clamp(startSnapshot, 0, std::max(lastSnapshot, 0));
    // Snapshot 0 sets the count for the whole state: the advance reads this many values from
    // whichever snapshot is current.
    const uint32_t count = constant.numSnapshots != 0 ? constant.snapshots[0].numValues : 0;
    parameters->parameterCount = count;
    parameters->startValues = AllocateParameterArray(allocator, count, 0.0f);
    parameters->currentValues = AllocateParameterArray(allocator, count, 0.0f);
    parameters->appliedValues = AllocateParameterArray(allocator, count, kNotSetValue);
    parameters->dirty = AllocateParameterArray<uint8_t>(allocator, count, 0);
    parameters->exposedCount = constant.numExposedParameters;
    parameters->exposedValues = AllocateParameterArray(allocator, constant.numExposedParameters, kNotSetValue);
    // Progress keeps its default of 1 and the duration its 0, so the first advance lands on the
    // start snapshot at once. Until then currentValues hold 0.
    if (count != 0)
        std::memcpy(parameters->startValues, constant.snapshots[0].values.Get(), sizeof(float) * count);
    return parameters;
}

void ReleaseMixerParameters(MixerParameterState* parameters, memory::Allocator& allocator)
{
    if (!parameters)
        return;
    FreeParameterArray(allocator, parameters->startValues);
    FreeParameterArray(allocator, parameters->currentValues);
    FreeParameterArray(allocator, parameters->appliedValues);
    FreeParameterArray(allocator, parameters->dirty);
    FreeParameterArray(allocator, parameters->exposedValues);
    parameters->~MixerParameterState();
    allocator.Deallocate(parameters);
}

void AdvanceMixerParameters(const AudioMixerConstant& constant, MixerParameterState& parameters, float deltaTime)
{
    // Half a second of a 2 second transition adds 0.25. A duration of 0 or less finishes at once
    // and avoids the division.
    if (parameters.duration > 0.0f)
        parameters.progress += deltaTime / parameters.duration;
    else
        parameters.progress = 1.0f;
    parameters.progress = std::min(parameters.progress, 1.0f);
    const float t = parameters.progress;
    const SnapshotConstant& snapshot = constant.snapshots[parameters.currentSnapshot];
    for (uint32_t i = 0; i < parameters.parameterCount; ++i)
        parameters.currentValues[i] = EvaluateTransition(kTransitionLinear, parameters.startValues[i], snapshot.values[i], t);
    // Parameters with a listed curve are computed again from startValues, so the linear result is
    // replaced and not built upon.
    for (uint32_t j = 0; j < snapshot.numTransitions; ++j)
    {
        const uint32_t p = snapshot.transitionIndices[j];
        parameters.currentValues[p] = EvaluateTransition(snapshot.transitionTypes[j], parameters.startValues[p], snapshot.values[p], t);
    }
    // The overrides follow the curves so that they win, and precede the dirty pass so that they
    // are compared like other values.
    for (uint32_t e = 0; e < parameters.exposedCount; ++e)
        if (parameters.exposedValues[e] != kNotSetValue)
            parameters.currentValues[constant.exposedParameterIndices[e]] = parameters.exposedValues[e];
    for (uint32_t i = 0; i < parameters.parameterCount; ++i)
        parameters.dirty[i] = parameters.currentValues[i] != parameters.appliedValues[i] ? 1 : 0;
}

void MarkMixerParametersApplied(MixerParameterState& parameters)
{
    // The dirty flags stay as they are; the next advance works them out again against this copy.
    if (parameters.parameterCount != 0)
        std::memcpy(parameters.appliedValues, parameters.currentValues, sizeof(float) * parameters.parameterCount);
}

void TransitionMixerParameters(MixerParameterState& parameters, int32_t snapshot, float duration)
{
    const bool known = snapshot >= 0 && static_cast<uint32_t>(snapshot) < parameters.snapshotCount;
    if (known && snapshot != parameters.currentSnapshot)
    {
        // Starting from the current values avoids a jump: a parameter that has reached 4 on its
        // way from 0 to 10 begins the next transition at 4.
        if (parameters.parameterCount != 0)
            std::memcpy(parameters.startValues, parameters.currentValues, sizeof(float) * parameters.parameterCount);
        parameters.progress = 0.0f;
        parameters.currentSnapshot = snapshot;
    }
    // Progress is a fraction, so a new duration rescales what remains: at 0.5, changing 2 seconds
    // to 4 leaves 2 seconds to go.
    parameters.duration = duration;
}

void SetMixerExposedValue(MixerParameterState& parameters, uint32_t exposedIndex, float value)
{
    if (exposedIndex < parameters.exposedCount)
        parameters.exposedValues[exposedIndex] = value;
}

void ClearMixerExposedValue(MixerParameterState& parameters, uint32_t exposedIndex)
{
    SetMixerExposedValue(parameters, exposedIndex, kNotSetValue);
}

void ClearMixerExposedValues(MixerParameterState& parameters)
{
    for (uint32_t e = 0; e < parameters.exposedCount; ++e)
        parameters.exposedValues[e] = kNotSetValue;
}
} // namespace audio::mixer
