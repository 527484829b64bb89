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
    // wrapped past the end) at the rate of its end; its whole particles go to
    // `continuous`, the fraction stays in the timing. Returns them plus the
    // pulses of the interval.
    uint64_t CountOverTime(ParticleEmissionState& state, uint64_t& continuous, float from, float to, float duration);
    // The amount for the distance the emitter moved in dt, same accumulator.
    uint64_t CountOverDistance(ParticleEmissionState& state, const Vector3f& emitterVelocity, float from, float to, float dt,
                               float duration);
    // Every pulse's count once, r the random value of their count curves.
    uint64_t CountPulsesAtOnce(ParticleEmissionState& state, float r);
    // The pulses that fire in [from, to) of the cycle, with their repeats.
    uint64_t CountPulses(ParticleEmissionState& state, float from, float to, float duration);
    // Pulses past the end of the cycle never fire.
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
