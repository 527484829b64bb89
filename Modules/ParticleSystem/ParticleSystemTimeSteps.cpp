#include "Modules/ParticleSystem/ParticleSystemTimeSteps.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

float ComputeParticleStepDelta(const ParticleSystemTimeSource& time, bool fixedStep, float dt)
{
    if (fixedStep)
        return time.IsWorldPlaying() ? time.FixedDeltaTime() : 0.02f;
    const float longest = time.MaximumParticleDeltaTime();
    if (longest > 0.0f && dt > longest)
        return dt / std::ceil(dt / longest);
    return dt;
}

namespace
{
// A long backlog is caught up in coarse steps: at most 1 s above 10 s owed,
// at most 0.2 s above 5 s, each no longer than a cycle.
float CapParticleBacklogStep(float owed, float s, float previous, float lengthInSec)
{
    if (owed > 10.0f)
        return previous > 1.0f ? previous : std::min(lengthInSec, 1.0f);
    if (owed > 5.0f)
        return previous > 0.2f ? previous : std::min(lengthInSec, 0.2f);
    return s;
}

// The part of e beyond what is left of the start delay, which it uses up.
float ConsumeParticleStartDelay(ParticleSystemState& state, float e)
{
    if (state.startDelayLeft <= 0.0f)
        return e;
    const float left = state.startDelayLeft;
    state.startDelayLeft -= e;
    return std::max(e - left, 0.0f);
}
} // namespace

void UpdateParticleTimeSteps(ParticleSystemState& state, const ParticleSystemReadOnlyState& settings, uint32_t flags, bool emitting,
                             float step, ParticleStepTarget& target)
{
    const bool fixed = (flags & kParticleUpdateFixedStep) != 0;
    const float threshold = fixed ? step : 0.000001f;
    if (!(step > 0.0f) || state.accumulatedDt < threshold)
        return;
    const float t0 = state.t;
    float previous = step;
    do
    {
        float s = std::min(state.accumulatedDt, step);
        if ((flags & kParticleUpdateNoBacklogCaps) == 0)
            s = CapParticleBacklogStep(state.accumulatedDt, s, previous, settings.lengthInSec);
        const float from = state.t + (s >= settings.lengthInSec ? 0.000001f : 0.0f);
        if (state.startDelayLeft < s)
            AdvanceTime(state, settings, s - state.startDelayLeft);
        if (!settings.looping && state.t >= settings.lengthInSec && !state.stopEmitting)
            target.ReachedEnd();
        target.SimulateStep(s);
        if (!state.stopEmitting)
        {
            const float e = t0 == 0.0f ? ConsumeParticleStartDelay(state, s) : s;
            if (e > 0.0f && emitting)
                target.EmitStep(from, state.t, e, std::max(state.accumulatedDt / s - 1.0f, 0.0f));
        }
        const float owed = state.accumulatedDt - s;
        // Owed time too large for the step to make a dent is dropped, not
        // stepped through forever.
        state.accumulatedDt = owed < state.accumulatedDt ? owed : 0.0f;
        previous = s;
    } while (state.accumulatedDt >= threshold);
}
