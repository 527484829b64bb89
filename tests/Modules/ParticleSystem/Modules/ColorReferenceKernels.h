#pragma once
// The plain references of the colour kernels, none of them calling the
// engine's own gradient code: a tint taken as the mode table says, from the
// packed gradients searched entry by entry or from a gradient's keys, the
// byte mix, and the colour pass's rounded multiply; random gradients to feed
// them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Math/Gradient.h"

namespace ColorReferenceKernels
{
inline const ColorRGBAf kBlack(0.0f, 0.0f, 0.0f, 1.0f);
inline const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

inline void SetTwoKeys(Gradient& g, const ColorRGBAf& from, const ColorRGBAf& to)
{
    const GradientColorKey keys[] = {{from, 0.0f}, {to, 1.0f}};
    g.SetColorKeys(keys, 2);
}

// a + (b - a) * w / 256 rounded down after adding a half, byte by byte.
inline uint32_t ReferenceMixBytes(uint32_t a, uint32_t b, int32_t w)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int32_t from = int32_t((a >> shift) & 0xFF), to = int32_t((b >> shift) & 0xFF);
        out |= uint32_t(from + int32_t(std::floor(((to - from) * w + 128) / 256.0))) << shift;
    }
    return out;
}

// A gradient's colour at time t from its keys: times in 65535ths, clamped to
// the first and last key of each kind; blend keys interpolated between the
// two keys about t, fixed keys held up to their time; each channel clamped to
// [0, 1], times 255 plus a half, truncated.
inline uint32_t ReferenceGradientColor(const Gradient& g, float t)
{
    const bool fixed = g.GetMode() != Gradient::kModeBlend;
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const bool alpha : {false, true})
    {
        const int n = alpha ? g.GetNumAlphaKeys() : g.GetNumColorKeys();
        if (n < 2)
            continue;
        auto time = [&](int i) { return float(alpha ? g.GetAlphaTime(i) : g.GetColorTime(i)); };
        auto value = [&](int i, int c) { return (&g.GetKey(i).r)[c]; };
        const float at = std::clamp(t * 65535.0f, time(0), time(n - 1));
        int j = 1;
        while (j < n - 1 && time(j) < at)
            ++j;
        const int from = alpha ? 3 : 0, to = alpha ? 4 : 3;
        for (int c = from; c < to; ++c)
        {
            if (fixed)
            {
                int k = 0;
                while (k < n - 1 && time(k) < at)
                    ++k;
                channels[c] = value(k, c);
                continue;
            }
            const float f = std::min((at - time(j - 1)) / std::max(time(j) - time(j - 1), 1e-6f), 1.0f);
            channels[c] = value(j - 1, c) + f * (value(j, c) - value(j - 1, c));
        }
    }
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= uint32_t(std::clamp(channels[c], 0.0f, 1.0f) * 255.0f + 0.5f) << (8 * c);
    return out;
}

// The tint of one particle as the mode table says, from the packed
// gradients searched entry by entry.
inline uint32_t PackedReference(const PackedGradient& g, bool fixed, float t)
{
    if (fixed)
    {
        for (int i = 0; i < g.count; ++i)
            if (g.times[i] > t)
                return g.colors[i].GetUInt32();
        return g.colors[g.count - 1].GetUInt32();
    }
    int j = g.count - 1;
    for (int i = 1; i < g.count; ++i)
        if (g.times[i] > t)
        {
            j = i;
            break;
        }
    const float d = std::min(1.0f, std::max(0.0f, t - g.times[j - 1]));
    const int32_t w = std::min(255, int32_t(d * g.invDeltas[j] * 255.0f));
    return ReferenceMixBytes(g.colors[j - 1].GetUInt32(), g.colors[j].GetUInt32(), w);
}

inline uint32_t ReferenceTint(const MinMaxGradient& g, float t, float r)
{
    PackedGradient packed[2];
    switch (g.GetMode())
    {
    case kMinMaxGradientColor: return ColorToBytes(g.maxColor).GetUInt32();
    case kMinMaxGradientTwoColors:
    {
        const ColorRGBAf& a = g.minColor;
        const ColorRGBAf& b = g.maxColor;
        return ColorToBytes(ColorRGBAf(a.r + r * (b.r - a.r), a.g + r * (b.g - a.g), a.b + r * (b.b - a.b), a.a + r * (b.a - a.a)))
            .GetUInt32();
    }
    case kMinMaxGradientGradient:
        g.BuildOptimized(packed);
        return PackedReference(packed[0], g.MaxGradientMode() != Gradient::kModeBlend, t);
    case kMinMaxGradientTwoGradients:
    {
        g.BuildOptimized(packed);
        const uint32_t hi = PackedReference(packed[0], g.MaxGradientMode() != Gradient::kModeBlend, t);
        const uint32_t lo = PackedReference(packed[1], g.MinGradientMode() != Gradient::kModeBlend, t);
        return ReferenceMixBytes(lo, hi, int32_t(r * 255.0f));
    }
    default: return ReferenceGradientColor(const_cast<MinMaxGradient&>(g).GetMaxGradient(), r);
    }
}

// C * G / 255 rounded, channel by channel.
inline uint32_t ReferenceMultiply(uint32_t c, uint32_t g)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= uint32_t(std::lround(double((c >> shift) & 0xFF) * double((g >> shift) & 0xFF) / 255.0)) << shift;
    return out;
}

inline void RandomGradient(std::mt19937& rng, Gradient& g, bool fixed)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> keyCount(1, 8);
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    const int nc = keyCount(rng), na = keyCount(rng);
    for (int i = 0; i < nc; ++i)
        colors[i] = {ColorRGBAf(unit(rng), unit(rng), unit(rng), 1.0f), unit(rng)};
    for (int i = 0; i < na; ++i)
        alphas[i] = {unit(rng), unit(rng)};
    g.SetColorKeys(colors, nc);
    g.SetAlphaKeys(alphas, na);
    g.SetMode(fixed ? Gradient::kModeFixed : Gradient::kModeBlend);
}

// The colour kernels, one per state and pair of gradient modes.
struct ColorKernelCase
{
    const char* name;
    uint16_t mode;
    bool maxFixed, minFixed;
};
inline const ColorKernelCase kColorKernelCases[] = {
    {"one blend gradient", kMinMaxGradientGradient, false, false},
    {"one fixed gradient", kMinMaxGradientGradient, true, false},
    {"two blend gradients", kMinMaxGradientTwoGradients, false, false},
    {"a fixed maximum and a blend minimum", kMinMaxGradientTwoGradients, true, false},
    {"a blend maximum and a fixed minimum", kMinMaxGradientTwoGradients, false, true},
    {"two fixed gradients", kMinMaxGradientTwoGradients, true, true},
    {"the generic kernel: a colour", kMinMaxGradientColor, false, false},
    {"the generic kernel: two colours", kMinMaxGradientTwoColors, false, false},
    {"the generic kernel: a random colour", kMinMaxGradientRandomColor, true, false},
};

// The kernel's state with random gradients in its modes and random colours.
inline void RandomColorSetting(std::mt19937& rng, const ColorKernelCase& k, MinMaxGradient& g)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    g.SetMode(k.mode);
    RandomGradient(rng, g.GetMaxGradient(), k.maxFixed);
    RandomGradient(rng, g.GetMinGradient(), k.minFixed);
    g.minColor = ColorRGBAf(unit(rng), unit(rng), unit(rng), unit(rng));
    g.maxColor = ColorRGBAf(unit(rng), unit(rng), unit(rng), unit(rng));
}
} // namespace ColorReferenceKernels
