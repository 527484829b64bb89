#pragma once
// The emission settings as data: the two rates and up to eight pulses, each a
// fixed count fired at one time of the cycle and repeated.
#include <algorithm>
#include <cstdint>
#include <limits>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

// The whole particles of a pulse count: negatives and values that are not
// numbers give none, counts past the 32-bit range saturate.
inline int32_t ParticlePulseCount(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value < 2147483647.0f ? static_cast<int32_t>(value) : std::numeric_limits<int32_t>::max();
}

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
        TransferFloatClamped(time, transfer, "time", 0.0f, std::numeric_limits<float>::infinity());
        TransferMinMaxCurveNonNegative(countCurve, transfer, "countCurve");
        TransferIntClampedNonNegative(cycleCount, transfer, "cycleCount");
        TransferFloatClampedPositive(repeatInterval, transfer, "repeatInterval");
        TransferFloatClamped01(probability, transfer, "probability");
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            if (transfer.IsVersionAtMost(1))
                ReadCountRange(transfer);
        }
    }

private:
    // Version 1 kept the count as a range of two whole numbers.
    void ReadCountRange(SafeBinaryRead& transfer);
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
    // Layouts before version 4: one rate of a kind, four fixed pulses.
    void ReadOldLayouts(SafeBinaryRead& transfer);
};

template <class TransferFunction>
void ParticleSystemEmissionData::Transfer(TransferFunction& transfer)
{
    TransferMinMaxCurveRate(rateOverTime, transfer, "rateOverTime");
    TransferMinMaxCurveRate(rateOverDistance, transfer, "rateOverDistance");
    TransferIntClamped(burstCount, transfer, "m_BurstCount", 0, kMaxParticleEmissionBursts);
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
    {
        KeepStoredBursts(list);
    }
    else
    {
        // The pulses as their transfers held them.
        for (int32_t i = 0; i < burstCount; ++i)
            bursts[i] = list[static_cast<size_t>(i)];
        ResetUnusedBurstCurves();
    }
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        ReadOldLayouts(transfer);
}
