/*
 * Builds the descriptions of the built-in effects by type number. Both filters share one state
 * type, one parameter record and one set of callbacks, and differ only in the template flag of
 * their read callback. The create callback allocates the state that the others cast from
 * pluginData without a check, so it has to run before them, and none may run after release.
 */
#include "Platform/Audio/KitBuiltinDSPs.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Math/MathConstants.h"

namespace KitBuiltinDSPsDetail
{
struct OnePoleState
{
    float cutoff = 5000.0f;
    // The low-passed value of each channel, carried from one read call to the next so that blocks
    // join without a jump.
    float memory[kKitMaxInputChannels] = {};
};

// The one source of the cutoff's range: SetCutoff clamps to it. Its default matches the initial
// value in OnePoleState.
KitDSPParameterDescription gCutoff[1] = {{10.0f, 22000.0f, 5000.0f, "Cutoff", "Hz", "Cutoff frequency"}};

KitResult CreateOnePole(KitDSPState* state)
{
    state->pluginData = new OnePoleState();
    return kKitOK;
}

KitResult ReleaseOnePole(KitDSPState* state)
{
    delete static_cast<OnePoleState*>(state->pluginData);
    state->pluginData = nullptr;
    return kKitOK;
}

KitResult ResetOnePole(KitDSPState* state)
{
    OnePoleState& filter = *static_cast<OnePoleState*>(state->pluginData);
    // Clears only the signal history; the cutoff set by the user is kept.
    std::memset(filter.memory, 0, sizeof(filter.memory));
    return kKitOK;
}

KitResult SetCutoff(KitDSPState* state, int32_t index, float value)
{
    if (index != 0)
        return kKitErrInvalidParam;
    // Out-of-range values are clamped, not refused: 5 becomes 10 and 30000 becomes 22000. A NaN
    // becomes the minimum, since fmax returns its other operand.
    static_cast<OnePoleState*>(state->pluginData)->cutoff = std::fmin(std::fmax(value, gCutoff[0].min), gCutoff[0].max);
    return kKitOK;
}

KitResult GetCutoff(KitDSPState* state, int32_t index, float* value, char* valueText)
{
    if (index != 0)
        return kKitErrInvalidParam;
    const float cutoff = static_cast<OnePoleState*>(state->pluginData)->cutoff;
    // Either output may be null when the caller wants only the other.
    if (value)
        *value = cutoff;
    if (valueText)
        std::snprintf(valueText, 16, "%.0f", cutoff);
    return kKitOK;
}

// The low-passed signal follows the input by the share a of the distance each frame.
template <bool kHighpass>
KitResult ReadOnePole(KitDSPState* state, float* in, float* out, uint32_t length, int32_t, int32_t outChannels)
{
    OnePoleState& filter = *static_cast<OnePoleState*>(state->pluginData);
    KitSystem* system = nullptr;
    state->instance->GetSystemObject(&system);
    const float rate = static_cast<float>(system->MixingRate());
    // At 5000 Hz and a rate of 48000 the share is about 0.48, so a step from 0 to 1 gives a low of
    // 0.48, then 0.73; the highpass gives 0.52, then 0.27.
    const float share = 1.0f - std::exp(-2.0f * kPi * filter.cutoff / rate);
    const int32_t channels = outChannels < static_cast<int32_t>(kKitMaxInputChannels) ? outChannels : static_cast<int32_t>(kKitMaxInputChannels);
    for (uint32_t frame = 0; frame < length; ++frame)
        for (int32_t channel = 0; channel < outChannels; ++channel)
        {
            const size_t at = static_cast<size_t>(frame) * static_cast<size_t>(outChannels) + static_cast<size_t>(channel);
            if (channel >= channels)
            {
                // Channels beyond the state's memory pass through unfiltered.
                out[at] = in[at];
                continue;
            }
            float& low = filter.memory[channel];
            low += (in[at] - low) * share;
            // The input sample is read before its output is written, so both may be the same
            // buffer.
            out[at] = kHighpass ? in[at] - low : low;
        }
    return kKitOK;
}

KitDSPDescription Named(const char* name)
{
    // Value-initialised, so every callback that is not set later stays null.
    KitDSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", name);
    return description;
}

KitDSPDescription OnePole(const char* name, KitDSPReadCallback read)
{
    KitDSPDescription description = Named(name);
    description.create = &CreateOnePole;
    description.release = &ReleaseOnePole;
    description.reset = &ResetOnePole;
    description.read = read;
    description.numParameters = 1;
    description.paramDesc = gCutoff;
    description.setParameter = &SetCutoff;
    description.getParameter = &GetCutoff;
    return description;
}
} // namespace KitBuiltinDSPsDetail

bool GetKitBuiltinDSPDescription(int32_t type, KitDSPDescription& out)
{
    using namespace KitBuiltinDSPsDetail;
    switch (type)
    {
        case kKitDSPTypeMixer:
            // Only the name is set; no callback here does the passing on.
            out = Named("Mixer");
            return true;
        case kKitDSPTypeLowpass:
            out = OnePole("Lowpass", &ReadOnePole<false>);
            return true;
        case kKitDSPTypeHighpass:
            out = OnePole("Highpass", &ReadOnePole<true>);
            return true;
        default:
            return false;
    }
}
