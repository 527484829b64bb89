/*
 * Tints a buffer of packed colours by a gradient read at each particle's age, and does the same
 * for a single particle record. The pass over all particles packs the gradient and picks a kernel
 * by gradient mode once, then a shared loop collects times and random values in fours, lets the
 * kernel produce four tints and multiplies them in. The record path evaluates the gradient
 * directly and multiplies with a different rounding. Neither path changes the module or the
 * particles.
 */
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Both the pass and the single record mix this constant with the particle's seed, so a particle
// gets the same random value in either; changing it in one place alone would make them disagree.
constexpr uint32_t kColorRandomSeed = 1494990940u;

// The tint of each group of four by tint(times, randoms, out), multiplied
// into the buffer; the lanes of a last short group past the count read age 0
// and seed 0 and are not written. Random values are drawn only when the
// kernel reads them.
template <bool Random, class Tint>
void TintParticleColors(const ParticleSystemParticles& p, uint32_t* colors, Tint&& tint)
{
    // A negative count must become 0 before the cast, or it would turn into a huge unsigned
    // number.
    const size_t count = p.count > 0 ? static_cast<size_t>(p.count) : 0;
    const float* age = p.agePercent.data();
    const uint32_t* seeds = p.randomSeed.data();
    for (size_t i = 0; i < count; i += 4)
    {
        // With 6 particles the second group starts at 4 and has n = 2, so the buffer needs no
        // padding past the count.
        const size_t n = std::min<size_t>(4, count - i);
        float t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t lane = 0; lane < n; ++lane)
        {
            t[lane] = age[i + lane] * 0.01f;
            if constexpr (Random)
                r[lane] = RandomFromSeed(seeds[i + lane], kColorRandomSeed);
        }
        uint32_t g[4];
        tint(t, r, g);
        for (size_t lane = 0; lane < n; ++lane)
            colors[i + lane] = MultiplyParticleColor(colors[i + lane], g[lane]);
    }
}

template <bool MaxFixed, bool MinFixed>
void TintByTwoGradients(const ParticleSystemParticles& p, uint32_t* colors, const PackedGradient pair[2])
{
    TintParticleColors<true>(p, colors, [pair](const float t[4], const float r[4], uint32_t out[4]) {
        EvaluateTwoOptimizedGradients<MaxFixed, MinFixed>(pair, t, r, out);
    });
}
} // namespace

uint32_t MultiplyParticleColor(uint32_t color, uint32_t tint)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Adding 128 and folding the high byte back divides by 255 with rounding and no division:
        // 1 * 128 + 128 = 256, then (256 + 1) >> 8 = 1. MultiplySingleParticleColor gives 0 for
        // the same pair, as 1 * 129 >> 8 = 0.
        const uint32_t x = ((color >> shift) & 0xFFu) * ((tint >> shift) & 0xFFu) + 128u;
        out |= ((x + (x >> 8)) >> 8) << shift;
    }
    return out;
}

// The + 1 makes a tint channel of 255 leave the colour unchanged, and 255 * 256 >> 8 = 255 still
// fits its byte.
uint32_t MultiplySingleParticleColor(uint32_t color, uint32_t tint)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((color >> shift) & 0xFFu) * (((tint >> shift) & 0xFFu) + 1u)) >> 8) << shift;
    return out;
}

ColorModule::ColorModule(MemLabelId label) : ParticleSystemModule(false), gradient(label)
{
    gradient.Reset(kMinMaxGradientColor);
    Reset();
}

void ColorModule::Reset()
{
    SetEnabled(false);
    gradient.Reset(kMinMaxGradientGradient);
}

void ColorModule::ApplyToColors(const ParticleSystemParticles& p, uint32_t* colors) const
{
    if (p.count <= 0)
        return;
    PackedGradient packed[2];
    switch (gradient.GetMode())
    {
    case kMinMaxGradientGradient:
    {
        gradient.BuildOptimized(packed);
        const PackedGradient& g = packed[0];
        if (gradient.MaxGradientMode() == Gradient::kModeBlend)
            TintParticleColors<false>(p, colors, [&g](const float t[4], const float*, uint32_t out[4]) { EvaluatePackedGradientBlend(g, t, out); });
        else
            TintParticleColors<false>(p, colors, [&g](const float t[4], const float*, uint32_t out[4]) { EvaluatePackedGradientFixed(g, t, out); });
        return;
    }
    case kMinMaxGradientTwoGradients:
    {
        gradient.BuildOptimized(packed);
        WithTwoGradientModes(gradient, [&]<bool MaxFixed, bool MinFixed>() { TintByTwoGradients<MaxFixed, MinFixed>(p, colors, packed); });
        return;
    }
    default:
        // A constant, two colours, a random colour: the gradients taken directly.
        TintParticleColors<true>(p, colors, [this](const float t[4], const float r[4], uint32_t out[4]) { gradient.EvaluateColor32x4(t, r, out); });
        return;
    }
}

uint32_t ColorModule::EvaluateSingleParticle(const ParticleScriptRecord& record, uint32_t& color) const
{
    const float start = record.startLifetime;
    // A start lifetime of 5 with 2 remaining gives 0.6. The test for 0 avoids a division by zero;
    // the result is not clamped here.
    const float t = start != 0.0f ? (start - record.remainingLifetime) / start : 0.0f;
    const uint32_t tint = gradient.EvaluateColor32(t, RandomFromSeed(record.randomSeed, kColorRandomSeed));
    color = MultiplySingleParticleColor(color, tint);
    return tint;
}
