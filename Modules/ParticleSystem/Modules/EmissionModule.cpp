#include "Modules/ParticleSystem/Modules/EmissionModule.h"
#include <algorithm>
#include <cmath>
#include <limits>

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
// Adds amount to the accumulator; its whole particles are emitted.
uint64_t AccumulateParticleAmount(EmissionTiming& timing, float amount)
{
    float total = timing.fractionOffset + (amount > 0.0f ? amount : 0.0f);
    // A rate curve that evaluates to NaN emits nothing instead of stalling the carry.
    if (!(total >= 0.0f))
        total = 0.0f;
    const float whole = std::floor(total);
    timing.fractionOffset = total - whole;
    timing.fractionStep = amount < 0.0001f ? 1.0f : 1.0f / amount;
    return whole > 0.0f ? static_cast<uint64_t>(whole) : 0;
}

// A pulse's particles from its count curve; NaN and negatives give none.
uint64_t ParticlePulseCount(float value)
{
    return value > 0.0f ? static_cast<uint64_t>(std::min(value, 1.0e9f)) : 0;
}

// A step can be arbitrarily long; beyond this many repeats of one pulse in
// one interval the rest are counted without their probability draws.
constexpr uint64_t kMaxDrawnPulseRepeats = 100000;
} // namespace

uint64_t EmissionModule::CountOverTime(ParticleEmissionState& state, uint64_t& continuous, float from, float to, float duration)
{
    const float length = to >= from ? to - from : (duration - from) + to;
    const float r = state.random.GetFloat();
    const float amount = length * m_Data.rateOverTime.Evaluate(to / duration, r);
    continuous = AccumulateParticleAmount(state.timing, amount);
    return continuous + CountPulses(state, from, to, duration);
}

uint64_t EmissionModule::CountOverDistance(ParticleEmissionState& state, const Vector3f& emitterVelocity, float, float to, float dt,
                                           float duration)
{
    if (m_Data.rateOverDistance.GetScalar() == 0.0f)
        return 0;
    const float r = state.random.GetFloat();
    const float amount = m_Data.rateOverDistance.Evaluate(to / duration, r) * dt * Magnitude(emitterVelocity);
    return AccumulateParticleAmount(state.timing, amount);
}

uint64_t EmissionModule::CountPulses(ParticleEmissionState& state, float from, float to, float duration)
{
    uint64_t total = 0;
    // [from, to), or [from, duration) and [0, to) once it wrapped.
    const float spans[2][2] = {{from, to >= from ? to : duration}, {0.0f, to >= from ? 0.0f : to}};
    for (int32_t i = 0; i < m_Data.burstCount; ++i)
    {
        ParticleSystemEmissionBurst& burst = m_Data.bursts[i];
        const double interval = burst.repeatInterval;
        const double lastRepeat = burst.cycleCount > 0 ? double(burst.cycleCount - 1) : std::numeric_limits<double>::infinity();
        for (const auto& span : spans)
        {
            if (!(span[1] > span[0]))
                continue;
            // The repeats k with time + k * interval inside the span and the cycle.
            const double first = std::max(0.0, std::ceil((span[0] - burst.time) / interval));
            const double end = std::min({std::ceil((span[1] - burst.time) / interval), std::ceil((duration - burst.time) / interval),
                                         lastRepeat + 1.0});
            if (!(end > first))
                continue;
            const uint64_t repeats = static_cast<uint64_t>(end - first);
            const uint64_t each = ParticlePulseCount(burst.countCurve.Evaluate(span[0] / duration, state.random.GetFloat()));
            if (burst.probability >= 1.0f || repeats > kMaxDrawnPulseRepeats)
            {
                total += each * static_cast<uint64_t>(repeats * std::min(burst.probability, 1.0f));
                continue;
            }
            for (uint64_t k = 0; k < repeats; ++k)
                if (state.random.GetFloat() < burst.probability)
                    total += each;
        }
    }
    return total;
}

uint64_t EmissionModule::CountPulsesAtOnce(ParticleEmissionState& state, float r)
{
    uint64_t total = 0;
    for (int32_t i = 0; i < m_Data.burstCount; ++i)
    {
        ParticleSystemEmissionBurst& burst = m_Data.bursts[i];
        if (burst.probability < 1.0f && !(state.random.GetFloat() < burst.probability))
            continue;
        total += ParticlePulseCount(burst.countCurve.Evaluate(0.0f, r));
    }
    return total;
}

void EmissionModule::CheckConsistency(float duration)
{
    for (int32_t i = 0; i < m_Data.burstCount; ++i)
        m_Data.bursts[i].time = std::min(m_Data.bursts[i].time, duration);
}

uint64_t EmissionModule::LargestPulseSum(float window) const
{
    uint64_t largest = 0;
    for (int32_t i = 0; i < m_Data.burstCount; ++i)
    {
        double sum = 0.0;
        for (int32_t j = i; j < m_Data.burstCount; ++j)
            if (std::fabs(m_Data.bursts[j].time - m_Data.bursts[i].time) <= window)
                sum += double(ParticlePulseCount(m_Data.bursts[j].countCurve.GetScalar()));
        largest = std::max(largest, static_cast<uint64_t>(std::min(sum, 1.0e12)));
    }
    return largest;
}
