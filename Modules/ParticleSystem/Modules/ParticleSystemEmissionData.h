#pragma once
// The emission settings as data: the two rates and up to eight pulses, each a
// fixed count fired at one time of the cycle and repeated.
#include <algorithm>
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleSystemEmissionBurst
{
    explicit ParticleSystemEmissionBurst(MemLabelId label = kMemParticles);
    void Reset();

    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }

    float time;
    MinMaxCurve countCurve;
    int32_t cycleCount;
    float repeatInterval; // seconds
    float probability;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(time, "time");
        time = std::max(time, 0.0f);
        transfer.Transfer(countCurve, "countCurve");
        countCurve.ClampAndBuildPositive();
        transfer.Transfer(cycleCount, "cycleCount");
        cycleCount = std::max(cycleCount, 0);
        transfer.Transfer(repeatInterval, "repeatInterval");
        repeatInterval = std::max(repeatInterval, 0.0001f);
        transfer.Transfer(probability, "probability");
        probability = std::clamp(probability, 0.0f, 1.0f);
    }
};

// Its curve owns its heap curves through plain pointers, never into itself.
template <>
struct IsTriviallyRelocatable<ParticleSystemEmissionBurst> : std::true_type
{
};

inline constexpr int32_t kMaxParticleEmissionBursts = 8;

struct ParticleSystemEmissionData
{
    explicit ParticleSystemEmissionData(MemLabelId label);
    void Reset();

    MinMaxCurve rateOverTime;     // particles per second
    MinMaxCurve rateOverDistance; // particles per unit moved
    int32_t burstCount;           // the first burstCount pulses are used
    ParticleSystemEmissionBurst bursts[kMaxParticleEmissionBursts];

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void KeepStoredBursts(const dynamic_array<ParticleSystemEmissionBurst>& stored);
    void ResetUnusedBurstCurves();
};

template <class TransferFunction>
void ParticleSystemEmissionData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rateOverTime, "rateOverTime");
    rateOverTime.ClampAndBuildRate();
    transfer.Transfer(rateOverDistance, "rateOverDistance");
    rateOverDistance.ClampAndBuildRate();
    transfer.Transfer(burstCount, "m_BurstCount");
    burstCount = std::clamp(burstCount, 0, kMaxParticleEmissionBursts);
    transfer.Align();
    // The pulses go through a list of exactly the used ones; a stored list
    // longer than the fixed storage is read whole and cut to it.
    dynamic_array<ParticleSystemEmissionBurst> list(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        list.reserve(static_cast<size_t>(burstCount));
        for (int32_t i = 0; i < burstCount; ++i)
            list.push_back(bursts[i]);
    }
    transfer.Transfer(list, "m_Bursts");
    if constexpr (TransferFunction::IsReading())
        KeepStoredBursts(list);
    else
        ResetUnusedBurstCurves();
}
