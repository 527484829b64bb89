/*
 * Sets the emission defaults and turns stored pulses and older layouts into the current fields. On
 * a read, KeepStoredBursts fills the slots first; for tolerant reads ReadOldLayouts then
 * overwrites what older data kept elsewhere. That order matters, because the old pulse counts fall
 * back on what the slots already hold.
 */
#include "Modules/ParticleSystem/Modules/ParticleSystemEmissionData.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

namespace
{
// A count curve from a stored range of whole numbers: one value as a
// constant, two as a pick between them.
void SetPulseCountRange(MinMaxCurve& curve, float lo, float hi)
{
    // A range of 5 to 5 becomes the constant 5; 10 to 20 becomes a pick with scalar 20 and minimum
    // 10.
    if (lo == hi)
    {
        curve.Reset(kMinMaxCurveScalar, lo);
    }
    else
    {
        curve.Reset(kMinMaxCurveTwoScalars, hi);
        curve.SetMinScalar(lo);
    }
    // Runs last, so that it works on the final state and both scalars.
    curve.ClampAndBuildNonNegative();
}
} // namespace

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

void ParticleSystemEmissionBurst::ReadCountRange(SafeBinaryRead& transfer)
{
    // When the data has neither field, both stay 0 and the curve becomes a constant 0, replacing
    // the one read before.
    uint32_t lo = 0;
    uint32_t hi = 0;
    transfer.Transfer(lo, "minCount");
    transfer.Transfer(hi, "maxCount");
    SetPulseCountRange(countCurve, float(lo), float(hi));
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
    // No slot is in use now, but each is still reset, so raising the count later shows a default
    // pulse and not old settings.
    burstCount = 0;
    for (ParticleSystemEmissionBurst& burst : bursts)
        burst.Reset();
}

void ParticleSystemEmissionData::KeepStoredBursts(const dynamic_array<ParticleSystemEmissionBurst>& stored)
{
    // Ten stored pulses keep the first eight; three fill slots 0 to 2 and the other five return to
    // defaults, so nothing from before the read survives.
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
    // Only the count curve changes here; an unused slot keeps its time, cycles, interval and
    // probability.
    for (int32_t i = burstCount; i < kMaxParticleEmissionBursts; ++i)
        bursts[i].countCurve.Reset(kMinMaxCurveScalar, 1.0f);
}

void ParticleSystemEmissionData::ReadOldLayouts(SafeBinaryRead& transfer)
{
    // The version steps add up: version 1 data passes through all three, version 3 only through
    // the four pulses.
    if (transfer.IsVersionAtMost(2))
    {
        // One rate, over time (type 0) or over distance.
        int32_t type = 0;
        transfer.Transfer(type, "m_Type");
        MinMaxCurve& rate = type != 0 ? rateOverDistance : rateOverTime;
        MinMaxCurve& other = type != 0 ? rateOverTime : rateOverDistance;
        TransferMinMaxCurveRate(rate, transfer, "rate");
        // The old data had a single rate, so the other is zeroed; otherwise its earlier value
        // would emit as well.
        other.Reset(kMinMaxCurveScalar, 0.0f);
        other.ClampAndBuildRate();
        if (type != 0)
            burstCount = 0;
    }
    if (!transfer.IsVersionAtMost(3))
        return;
    // Four fixed pulses; a count the data lacks keeps the slot's own.
    static const char* const kCounts[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kMaxCounts[4] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
    static const char* const kTimes[4] = {"time0", "time1", "time2", "time3"};
    for (int32_t k = 0; k < 4; ++k)
    {
        MinMaxCurve& count = bursts[k].countCurve;
        // Read from the slot before the transfer, as whole particles: a scalar of 2.7 falls back
        // to 2.
        int32_t lo = ParticlePulseCount(count.GetMinScalar());
        int32_t hi = ParticlePulseCount(count.GetScalar());
        transfer.Transfer(lo, kCounts[k]);
        transfer.Transfer(hi, kMaxCounts[k]);
        SetPulseCountRange(count, float(lo), float(hi));
    }
    for (int32_t k = 0; k < 4; ++k)
        TransferFloatClamped(bursts[k].time, transfer, kTimes[k], 0.0f, std::numeric_limits<float>::infinity());
    if (!transfer.IsVersionAtMost(1))
        return;
    // The first layout: one count per pulse, none where the data has none.
    for (int32_t k = 0; k < 4; ++k)
    {
        // Starts at 0 for each pulse. If the slot held 30 and the data has only a count of 12, the
        // step above made a range up to 30; passing 12 for both ends turns it into the constant
        // 12.
        int32_t count = 0;
        transfer.Transfer(count, kCounts[k]);
        SetPulseCountRange(bursts[k].countCurve, float(count), float(count));
    }
}
