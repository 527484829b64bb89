#include "Modules/ParticleSystem/Modules/ParticleSystemEmissionData.h"

ParticleSystemEmissionBurst::ParticleSystemEmissionBurst(MemLabelId label)
    : time(0.0f), countCurve(label), cycleCount(1), repeatInterval(0.01f), probability(1.0f)
{
    Reset();
}

void ParticleSystemEmissionBurst::Reset()
{
    time = 0.0f;
    countCurve.Reset(kMinMaxCurveScalar, 30.0f);
    cycleCount = 1;
    repeatInterval = 0.01f;
    probability = 1.0f;
}

ParticleSystemEmissionData::ParticleSystemEmissionData(MemLabelId label)
    : rateOverTime(label), rateOverDistance(label), burstCount(0),
      bursts{ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label),
             ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label),
             ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label)}
{
    Reset();
}

void ParticleSystemEmissionData::Reset()
{
    rateOverTime.Reset(kMinMaxCurveScalar, 10.0f);
    rateOverDistance.Reset(kMinMaxCurveScalar, 0.0f);
    burstCount = 0;
    for (ParticleSystemEmissionBurst& burst : bursts)
        burst.Reset();
}

void ParticleSystemEmissionData::KeepStoredBursts(const dynamic_array<ParticleSystemEmissionBurst>& stored)
{
    const int32_t kept = std::min(static_cast<int32_t>(stored.size()), kMaxParticleEmissionBursts);
    for (int32_t i = 0; i < kMaxParticleEmissionBursts; ++i)
    {
        if (i < kept)
            bursts[i] = stored[static_cast<size_t>(i)];
        else
            bursts[i].Reset();
    }
}

void ParticleSystemEmissionData::ResetUnusedBurstCurves()
{
    for (int32_t i = burstCount; i < kMaxParticleEmissionBursts; ++i)
        bursts[i].countCurve.Reset(kMinMaxCurveScalar, 1.0f);
}
