/*
 * Works out how long a stretch before a target time has to be simulated, since older particles
 * would have died by then. A recursive walk over the sub-emitters finds the longest chain of
 * lifetimes, and the longer of that and the system's own lifetime sets the window. The starting
 * position in the cycle goes into the system's state, the window into the out parameter. The
 * precision failure returns false after both have been written.
 */
#include "Modules/ParticleSystem/ParticleSystemPrewarm.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Utilities/LogAssert.h"

namespace ParticlePrewarmDetail
{
float MaxStartLifetime(const ParticleSystem& system)
{
    return const_cast<ParticleSystem&>(system).GetModules().initial.startLifetime.FindMaxValue();
}

// Deeper than any real hierarchy; a cycle of sub-emitters stops here.
constexpr int kMaxSubEmitterDepth = 32;

// Here x is the lifetime summed so far. A system of 2 s with a child of 3 s and a grandchild of 1
// s reaches 5, then 6, and returns 6. Without sub-emitters the result is 0, not x, so the caller
// still compares it with its own lifetime.
float ChainLifetime(const ParticleSystem& system, float x, int depth)
{
    if (depth >= kMaxSubEmitterDepth)
        return 0.0f;
    dynamic_array<ParticleSystem*> subs(kMemTempAlloc);
    const_cast<ParticleSystem&>(system).GetModules().sub.GetSubEmitterSystems(subs);
    float longest = 0.0f;
    for (ParticleSystem* sub : subs)
    {
        // A system listing itself would otherwise add its lifetime again at each level down to the
        // depth limit.
        if (!sub || sub == &system)
            continue;
        const float reached = x + MaxStartLifetime(*sub);
        longest = std::max({longest, reached, ChainLifetime(*sub, reached, depth + 1)});
    }
    return longest;
}
} // namespace ParticlePrewarmDetail

float MaxSubEmitterChainLifetime(const ParticleSystem& system, float x)
{
    return ParticlePrewarmDetail::ChainLifetime(system, x, 0);
}

bool ParticlePrewarmWindow(ParticleSystem& system, float time, float step, float& window)
{
    using namespace ParticlePrewarmDetail;
    const ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    ParticleSystemModules& modules = system.GetModules();
    const float lifetime = MaxStartLifetime(system);
    const float duration = settings.lengthInSec;
    // With a duration of 5 and a lifetime of 3, a time of 9 returns here and leaves window
    // untouched, while 8 goes on.
    if (!settings.looping && lifetime + duration < time)
        return false;
    const float chain = modules.sub.GetEnabled() ? MaxSubEmitterChainLifetime(system, lifetime) : 0.0f;
    const float longest = std::max(chain, lifetime);
    // The part of time that does not fill a whole step is moved into the window, so skipTo plus
    // window equals time before any clamping. The step must not be 0, or fmod yields NaN.
    const float beyondStep = std::fmod(time, step);
    float skipTo = time - longest - beyondStep;
    window = beyondStep + longest;
    // Without prewarm nothing exists before time 0: at time 2 with a longest life of 3 and no
    // remainder, skipTo goes from -1 to 0 and window from 3 to 2.
    if (!settings.prewarm)
    {
        window = std::min(window, time);
        skipTo = std::max(skipTo, 0.0f);
    }
    // The floor avoids a division by zero at speed 0; a speed of 2 halves the window.
    window /= std::max(settings.simulationSpeed, 0.001f);
    float from = skipTo;
    // Whole cycles are added until the start is no longer negative: -7 with a duration of 5 adds 2
    // cycles and gives 3.
    if (skipTo < 0.0f)
        from = skipTo + duration * std::ceil(-skipTo / duration);
    const float until = std::fabs(skipTo) + from;
    system.GetState().t = std::fmod(from, duration);

    ParticleEmissionState scratch;
    SeedParticleRandom(scratch.random, settings.randomSeed);
    // A step too small to change a float of this size would keep the loop below from ever
    // advancing. The negated comparisons are also true for NaN.
    if (!(from + step > from) || !(until + step > until))
    {
        LogEntry entry = MakeLogEntry(
            "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.", kLogModeError,
            "Modules/ParticleSystem/ParticleSystemPrewarm", __LINE__);
        entry.instanceID = system.GetInstanceID();
        SubmitLogEntry(entry);
        return false;
    }
    if (!modules.emission.GetEnabled())
        return true;
    const Vector3f still(0.0f, 0.0f, 0.0f);
    uint64_t continuous = 0;
    for (float o = from; o + 0.0001f < until;)
    {
        const float cycleFrom = std::fmod(o, duration);
        o += step;
        const float cycleTo = std::fmod(o, duration);
        modules.emission.CountOverDistance(scratch, still, cycleFrom, cycleTo, step, duration);
        modules.emission.CountOverTime(scratch, continuous, cycleFrom, cycleTo, duration);
    }
    return true;
}
