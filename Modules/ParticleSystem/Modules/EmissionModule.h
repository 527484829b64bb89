#pragma once
// The module of how many particles are emitted over time, distance and in
// pulses. It holds the settings; the emission step counts from them.
#include "Modules/ParticleSystem/Modules/ParticleSystemEmissionData.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class EmissionModule : public ParticleSystemModule
{
public:
    explicit EmissionModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "EmissionModule"; }

    // The continuous amount over the cycle interval [from, to] (to < from:
    // wrapped past the end) at the rate of the end of each part; its whole
    // particles go to `continuous`, the fraction stays in the timing.
    // Returns them plus the pulses of the interval. One draw for the rate,
    // then the pulses' own draws.
    uint64_t CountOverTime(ParticleEmissionState& state, uint64_t& continuous, float from, float to, float duration);
    // The amount for the distance the emitter moved in dt at the rate of
    // `to`, same carry; nothing (and no draw) while the rate's scalar is 0.
    uint64_t CountOverDistance(ParticleEmissionState& state, const Vector3f& emitterVelocity, float from, float to, float dt,
                               float duration);
    // The particles of one firing of the pulse at normalized time t: none
    // when its probability draw fails (no draw at probability 0 or 1), else
    // its count, whole, never below 0, saturated at the 32-bit range.
    static uint64_t EvaluateBurstCount(ParticleEmissionState& state, ParticleSystemEmissionBurst& burst, float t);
    // Every pulse's count once at normalized time t.
    uint64_t CountPulsesAtOnce(ParticleEmissionState& state, float t);
    // The pulses that fire in [from, to) of the cycle: their own times and,
    // with repeats, the later firings of their cycles. An interval counts a
    // pulse at most once.
    uint64_t CountPulses(ParticleEmissionState& state, float from, float to, float duration, bool repeats);
    // Every slot's time within the cycle, its repeat interval at least 0.01 s.
    void CheckConsistency(float duration);
    // The most particles emitted within `window` seconds of one another by
    // the pulses, from their count scalars.
    uint64_t LargestPulseSum(float window) const;

    ParticleSystemEmissionData& GetEmissionData() { return m_Data; }
    const ParticleSystemEmissionData& GetEmissionData() const { return m_Data; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        TransferEnabled(transfer);
        m_Data.Transfer(transfer);
    }

private:
    ParticleSystemEmissionData m_Data;
};
