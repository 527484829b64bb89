/*
 * Fills the per-particle custom data arrays of two streams, from curves or from a colour setting.
 * Update chooses per stream: a vector stream runs one curve per component over the given range,
 * while a colour stream goes through WriteCustomColors, which picks a source by the setting's mode
 * and hands it to WriteCustomColorStream. That loop gives the source the ages and random values of
 * a group and stores the four channels it returns. Random values are derived from each particle's
 * stored seed and a constant per use, so the module keeps no random state of its own.
 */
#include "Modules/ParticleSystem/Modules/CustomDataModule.h"
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Gradient.h"

namespace
{
// The random use of component c of vector stream s is kCustomVectorRandomSeed + 4s + c;
// the colour stream s draws kCustomColorRandomSeed - s.
constexpr uint32_t kCustomVectorRandomSeed = 1940387771u;
// Vector uses count up from 1940387771 and colour uses count down from 1940387770, so the two
// ranges never meet.
constexpr uint32_t kCustomColorRandomSeed = 1940387770u;

template <bool Fixed>
void EvaluateCustomGradientLanes(const Gradient& gradient, const float t[4], GradientColorLanes& out)
{
    if constexpr (Fixed)
        gradient.EvaluateSIMDVariant(t, out);
    else
        gradient.EvaluateSIMD(t, out);
}

// The colour stream's lanes for one group of four: source(t, r, out)
// gives the colours, which land as red, green, blue and alpha in x, y, z, w.
template <class Source>
void WriteCustomColorStream(ParticleSystemParticles& p, int stream, Source&& source)
{
    float* const out[4] = {p.customData[stream][0].data(), p.customData[stream][1].data(), p.customData[stream][2].data(),
                           p.customData[stream][3].data()};
    // A negative count becomes 0 before the cast; cast directly it would turn into a huge unsigned
    // value.
    const size_t count = static_cast<size_t>(std::max(p.count, 0));
    const uint32_t k = kCustomColorRandomSeed - static_cast<uint32_t>(stream);
    ForEachParticleGroupOfFour(0, count, [&](size_t i, size_t n) {
        float t[4];
        float r[4];
        math4::Store(t, ParticleAgeLanes(p, i, n));
        math4::Store(r, ParticleRandomLanes(p.randomSeed.data(), i, n, k));
        GradientColorLanes colors;
        source(t, r, colors);
        const float* const channels[4] = {colors.r, colors.g, colors.b, colors.a};
        for (int c = 0; c < 4; ++c)
            StoreParticleLanes(out[c], i, n, math4::Load(channels[c]));
    });
}

// Each lane uses one random value for all four channels, so the result lies on the straight line
// between the two colours. With lo 0.2, hi 0.6 and r 0.25 a channel gives 0.3.
void MixCustomColorLanes(const GradientColorLanes& lo, const GradientColorLanes& hi, const float r[4], GradientColorLanes& out)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        out.r[lane] = lo.r[lane] + r[lane] * (hi.r[lane] - lo.r[lane]);
        out.g[lane] = lo.g[lane] + r[lane] * (hi.g[lane] - lo.g[lane]);
        out.b[lane] = lo.b[lane] + r[lane] * (hi.b[lane] - lo.b[lane]);
        out.a[lane] = lo.a[lane] + r[lane] * (hi.a[lane] - lo.a[lane]);
    }
}

void FillCustomColorLanes(const ColorRGBAf& color, GradientColorLanes& out)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        out.r[lane] = color.r;
        out.g[lane] = color.g;
        out.b[lane] = color.b;
        out.a[lane] = color.a;
    }
}

// Whether each gradient blends is a template argument, so it is settled once per stream and not
// tested again for each group.
template <bool MaxFixed, bool MinFixed>
void WriteCustomGradientStream(ParticleSystemParticles& p, int stream, const MinMaxGradient& colors)
{
    const Gradient& max = colors.MaxGradientOrDefault();
    const Gradient& min = colors.MinGradientOrDefault();
    switch (colors.GetMode())
    {
    case kMinMaxGradientGradient:
        WriteCustomColorStream(p, stream, [&](const float t[4], const float*, GradientColorLanes& out) { EvaluateCustomGradientLanes<MaxFixed>(max, t, out); });
        break;
    case kMinMaxGradientTwoGradients:
        WriteCustomColorStream(p, stream, [&](const float t[4], const float r[4], GradientColorLanes& out) {
            GradientColorLanes lo;
            GradientColorLanes hi;
            // Both gradients are read at the same age; the random value only weighs the two
            // results.
            EvaluateCustomGradientLanes<MinFixed>(min, t, lo);
            EvaluateCustomGradientLanes<MaxFixed>(max, t, hi);
            MixCustomColorLanes(lo, hi, r, out);
        });
        break;
    default: break;
    }
}

void WriteCustomColors(ParticleSystemParticles& p, int stream, const MinMaxGradient& colors)
{
    switch (colors.GetMode())
    {
    case kMinMaxGradientColor:
        WriteCustomColorStream(p, stream, [&](const float*, const float*, GradientColorLanes& out) { FillCustomColorLanes(colors.maxColor, out); });
        return;
    case kMinMaxGradientTwoColors:
    {
        // Neither colour depends on the particle, so the lanes are filled once, ahead of the loop.
        GradientColorLanes lo;
        GradientColorLanes hi;
        FillCustomColorLanes(colors.minColor, lo);
        FillCustomColorLanes(colors.maxColor, hi);
        WriteCustomColorStream(p, stream, [&](const float*, const float r[4], GradientColorLanes& out) { MixCustomColorLanes(lo, hi, r, out); });
        return;
    }
    case kMinMaxGradientGradient:
    case kMinMaxGradientTwoGradients:
    {
        // Every mode other than blend takes the variant evaluator.
        const bool maxFixed = colors.MaxGradientMode() != Gradient::kModeBlend;
        const bool minFixed = colors.MinGradientMode() != Gradient::kModeBlend;
        if (maxFixed)
            minFixed ? WriteCustomGradientStream<true, true>(p, stream, colors) : WriteCustomGradientStream<true, false>(p, stream, colors);
        else
            minFixed ? WriteCustomGradientStream<false, true>(p, stream, colors) : WriteCustomGradientStream<false, false>(p, stream, colors);
        return;
    }
    default:
    {
        // A random colour: the max gradient at the particle's random value.
        const Gradient& max = colors.MaxGradientOrDefault();
        // The random value stands in for the age as the gradient position, so ageing does not
        // change the colour.
        WriteCustomColorStream(p, stream, [&](const float*, const float r[4], GradientColorLanes& out) { max.EvaluateSIMDByMode(r, out); });
        return;
    }
    }
}
} // namespace

CustomDataModule::CustomDataModule(MemLabelId label)
    : ParticleSystemModule(false),
      m_Vectors{{MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)},
                {MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)}},
      m_Colors{MinMaxGradient(label), MinMaxGradient(label)}
{
    for (auto& stream : m_Vectors)
        for (MinMaxCurve& curve : stream)
            curve.Reset(kMinMaxCurveScalar, 1.0f);
    // The modes and component counts have no initialiser and get their first values here.
    Reset();
}

void CustomDataModule::Reset()
{
    SetEnabled(false);
    for (int s = 0; s < kStreamCount; ++s)
    {
        modes[s] = kCustomDataDisabled;
        m_VectorComponentCount[s] = kComponentCount;
        m_Colors[s].Reset(kMinMaxGradientColor);
        for (MinMaxCurve& curve : m_Vectors[s])
            curve.Reset(kMinMaxCurveScalar, 0.0f);
    }
}

void CustomDataModule::Update(ParticleSystemParticles& p, size_t begin, size_t end) const
{
    // With 10 particles, a range of 8 to 16 is cut to 8 to 10.
    end = std::min(end, static_cast<size_t>(std::max(p.count, 0)));
    for (int s = 0; s < kStreamCount; ++s)
    {
        if (!p.usesCustomData[s])
            continue;
        // Tested ahead of the range check, so a colour stream is rewritten even when the range is
        // empty.
        if (modes[s] == kCustomDataColor)
        {
            WriteCustomColors(p, s, m_Colors[s]);
            continue;
        }
        // A disabled stream keeps whatever its arrays already hold.
        if (modes[s] != kCustomDataVector || begin >= end)
            continue;
        // The count is a public field that Transfer clamps but direct writes do not, hence the
        // second bound. Components past the count are left unwritten.
        for (int c = 0; c < m_VectorComponentCount[s] && c < kComponentCount; ++c)
        {
            float* const out = p.customData[s][c].data();
            // Each component has its own random use: stream 1, component 2 adds 6, giving
            // 1940387777. As c stays below 4, no two components share one.
            RunModuleCurve(m_Vectors[s][c], p.randomSeed.data(), kCustomVectorRandomSeed + 4u * s + c, begin, end,
                           [&p](size_t i, size_t n) { return ParticleAgeLanes(p, i, n); },
                           [out](size_t i, size_t n, math4::float4 value) { StoreParticleLanes(out, i, n, value); });
        }
    }
}
