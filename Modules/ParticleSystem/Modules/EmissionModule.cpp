#include "Modules/ParticleSystem/Modules/EmissionModule.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

EmissionModule::EmissionModule(MemLabelId label) : ParticleSystemModule(false), m_Data(label)
{
    Reset();
}

void EmissionModule::Reset()
{
    SetEnabled(true);
    m_Data.Reset();
}

namespace
{
// A rate's value, below 0 or not a number giving none.
float PositivePart(float value)
{
    return value > 0.0f ? value : 0.0f;
}

// Adds amount (at least 0) to the carry; its whole particles are emitted,
// the fraction stays. The timing's step spreads them over the interval.
uint64_t AccumulateParticleAmount(EmissionTiming& timing, float amount)
{
    float total = timing.fractionOffset + amount;
    // A carry gone bad emits nothing rather than stalling; a huge one saturates.
    if (!(total >= 0.0f))
        total = 0.0f;
    total = std::min(total, 1.0e18f);
    const float whole = std::floor(total);
    timing.fractionOffset = total - whole;
    timing.fractionStep = amount < 0.0001f ? 1.0f : 1.0f / amount;
    return static_cast<uint64_t>(whole);
}
} // namespace

uint64_t EmissionModule::CountOverTime(ParticleEmissionState& state, uint64_t& continuous, float from, float to, float duration)
{
    // Drawn on every call, whatever the rates, so the sequence depends only
    // on the calls.
    const float r = ParticleRandomFloat(state.random);
    const float a = std::max(from, 0.0f);
    const float b = std::max(to, 0.0f);
    MinMaxCurve& rate = m_Data.rateOverTime;
    const bool wrapped = b < a;
    float amount = 0.0f;
    // The rate at the end of each part of the interval, not its integral.
    if (rate.GetScalar() > 0.0f)
        amount = wrapped ? b * PositivePart(rate.Evaluate(b / duration, r)) + (duration - a) * PositivePart(rate.Evaluate(1.0f, r))
                         : (b - a) * PositivePart(rate.Evaluate(b / duration, r));
    // A wrapped interval: the new cycle's start with its repeats, then the
    // old cycle's tail, where only the pulses' own times count.
    const uint64_t pulses = wrapped ? CountPulses(state, 0.0f, b, duration, true) + CountPulses(state, a, duration + 0.0001f, duration, false)
                                    : CountPulses(state, a, b, duration, true);
    continuous = AccumulateParticleAmount(state.timing, amount);
    return continuous + pulses;
}

uint64_t EmissionModule::CountOverDistance(ParticleEmissionState& state, const Vector3f& emitterVelocity, float, float to, float dt,
                                           float duration)
{
    MinMaxCurve& rate = m_Data.rateOverDistance;
    if (rate.GetScalar() == 0.0f)
        return 0;
    const float r = ParticleRandomFloat(state.random);
    const float amount = PositivePart(PositivePart(rate.Evaluate(to / duration, r)) * dt * Magnitude(emitterVelocity));
    return AccumulateParticleAmount(state.timing, amount);
}

uint64_t EmissionModule::EvaluateBurstCount(ParticleEmissionState& state, ParticleSystemEmissionBurst& burst, float t)
{
    const float p = burst.probability;
    if (!(p > 0.0f))
        return 0;
    if (p < 1.0f && p <= ParticleRandomFloat(state.random))
        return 0;
    MinMaxCurve& count = burst.countCurve;
    switch (count.GetState())
    {
    case kMinMaxCurveScalar: return uint64_t(ParticlePulseCount(count.GetScalar()));
    case kMinMaxCurveTwoScalars:
    {
        // A whole number from the lower to the upper count, both included.
        const int32_t lo = ParticlePulseCount(std::min(count.GetMinScalar(), count.GetScalar()));
        const int32_t hi = std::min(ParticlePulseCount(std::max(count.GetMinScalar(), count.GetScalar())),
                                    std::numeric_limits<int32_t>::max() - 1);
        return uint64_t(RandomRangeInt(state.random, std::min(lo, hi), hi + 1));
    }
    default: return uint64_t(ParticlePulseCount(count.Evaluate(t, ParticleRandomFloat(state.random))));
    }
}

uint64_t EmissionModule::CountPulses(ParticleEmissionState& state, float from, float to, float duration, bool repeats)
{
    uint64_t total = 0;
    for (int32_t i = 0; i < m_Data.burstCount; ++i)
    {
        ParticleSystemEmissionBurst& burst = m_Data.bursts[i];
        const float time = burst.time;
        bool fires = from <= time && time < to;
        // A later repeat fires when the interval crosses a whole number of
        // repeat intervals past the pulse's time, within its cycle count.
        if (!fires && repeats && time < from && burst.cycleCount != 1)
        {
            const float k = (from - time) / burst.repeatInterval;
            if (burst.cycleCount == 0 || k < float(burst.cycleCount) - 1.0f)
                fires = std::trunc((to - time) / burst.repeatInterval) > std::trunc(k);
        }
        if (fires)
            total += EvaluateBurstCount(state, burst, to / duration);
    }
    return total;
}

uint64_t EmissionModule::CountPulsesAtOnce(ParticleEmissionState& state, float t)
{
    uint64_t total = 0;
    for (int32_t i = 0; i < m_Data.burstCount; ++i)
        total += EvaluateBurstCount(state, m_Data.bursts[i], t);
    return total;
}

void EmissionModule::CheckConsistency(float duration)
{
    // Every slot, also those past the count, so that a count raised later
    // finds valid pulses.
    for (ParticleSystemEmissionBurst& burst : m_Data.bursts)
    {
        burst.time = ClampParticleSetting(burst.time, 0.0f, duration);
        burst.repeatInterval = ClampParticleSetting(burst.repeatInterval, 0.01f, std::numeric_limits<float>::infinity());
    }
}

uint64_t EmissionModule::LargestPulseSum(float window) const
{
    uint64_t largest = 0;
    for (int32_t i = 0; i < m_Data.burstCount; ++i)
    {
        uint64_t sum = 0;
        for (int32_t j = i; j < m_Data.burstCount; ++j)
            if (std::fabs(m_Data.bursts[j].time - m_Data.bursts[i].time) <= window)
                sum += uint64_t(ParticlePulseCount(m_Data.bursts[j].countCurve.GetScalar()));
        largest = std::max(largest, sum);
    }
    return largest;
}
