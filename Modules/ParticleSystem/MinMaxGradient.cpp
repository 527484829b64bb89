/*
 * Samples a colour setting from two plain colours or up to two heap-allocated gradients. SetMode
 * and the non-const getters create a gradient on first need, the destructor releases both, and the
 * const paths read a static default rather than allocate. The single-colour evaluator goes through
 * the four-lane one, where the mode picks the source and the result is written as packed bytes.
 */
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const ColorRGBAf kMinMaxGradientWhite(1.0f, 1.0f, 1.0f, 1.0f);
} // namespace

MinMaxGradient::MinMaxGradient(MemLabelId label)
    : minColor(kMinMaxGradientWhite), maxColor(kMinMaxGradientWhite), m_Label(label), m_MinGradient(nullptr), m_MaxGradient(nullptr),
      m_State(kMinMaxGradientColor)
{
}

MinMaxGradient::~MinMaxGradient()
{
    for (Gradient* gradient : {m_MinGradient, m_MaxGradient})
    {
        if (!gradient)
            continue;
        // NewGradient builds the object with placement new in labelled memory, so it must be
        // destroyed by hand and freed under the same label; a plain delete would not match.
        gradient->~Gradient();
        FreeMemory(gradient, m_Label);
    }
}

Gradient* MinMaxGradient::NewGradient() const
{
    void* memory = AllocateMemory(sizeof(Gradient), 4, m_Label, 0, __FILE__, __LINE__);
    return new (memory) Gradient();
}

Gradient& MinMaxGradient::GetMaxGradient()
{
    if (!m_MaxGradient)
        m_MaxGradient = NewGradient();
    return *m_MaxGradient;
}

Gradient& MinMaxGradient::GetMinGradient()
{
    if (!m_MinGradient)
        m_MinGradient = NewGradient();
    return *m_MinGradient;
}

void MinMaxGradient::Reset(uint16_t mode)
{
    minColor = maxColor = kMinMaxGradientWhite;
    // Overwriting in place keeps references from the getters valid.
    if (m_MinGradient)
        *m_MinGradient = Gradient();
    if (m_MaxGradient)
        *m_MaxGradient = Gradient();
    SetMode(mode);
}

void MinMaxGradient::SetMode(uint16_t mode)
{
    // Stored first, because both Uses checks below read it.
    m_State = mode;
    if (UsesMaxGradient())
        GetMaxGradient();
    if (UsesMinGradient())
        GetMinGradient();
}

const Gradient& MinMaxGradient::MaxGradientOrDefault() const
{
    static const Gradient kDefault;
    return m_MaxGradient ? *m_MaxGradient : kDefault;
}

const Gradient& MinMaxGradient::MinGradientOrDefault() const
{
    static const Gradient kDefault;
    return m_MinGradient ? *m_MinGradient : kDefault;
}

void MinMaxGradient::BuildOptimized(PackedGradient out[2]) const
{
    // A slot the mode does not use is left untouched, so with modes 0 and 2 neither entry is
    // written.
    if (UsesMaxGradient())
        PackGradient(MaxGradientOrDefault(), out[0]);
    if (UsesMinGradient())
        PackGradient(MinGradientOrDefault(), out[1]);
}

void MinMaxGradient::EvaluateColor32x4(const float t[4], const float r[4], uint32_t out[4]) const
{
    ColorRGBA colors[4];
    switch (m_State)
    {
    case kMinMaxGradientColor:
    {
        const uint32_t color = ColorToBytes(maxColor).GetUInt32();
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = color;
        return;
    }
    case kMinMaxGradientGradient: MaxGradientOrDefault().EvaluateColor32x4ByMode(t, colors); break;
    case kMinMaxGradientTwoColors:
        for (int lane = 0; lane < 4; ++lane)
        {
            // With red 0.2 in minColor and 0.6 in maxColor, f = 0.25 gives 0.3.
            const float f = r[lane];
            colors[lane] = ColorToBytes(ColorRGBAf(minColor.r + f * (maxColor.r - minColor.r), minColor.g + f * (maxColor.g - minColor.g),
                                                   minColor.b + f * (maxColor.b - minColor.b), minColor.a + f * (maxColor.a - minColor.a)));
        }
        break;
    case kMinMaxGradientTwoGradients:
    {
        ColorRGBA lo[4];
        MaxGradientOrDefault().EvaluateColor32x4ByMode(t, colors);
        MinGradientOrDefault().EvaluateColor32x4ByMode(t, lo);
        // Writes the packed mix itself and returns, since the shared copy at the end would replace
        // it with the unmixed max colours.
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = MixColorBytes(lo[lane].GetUInt32(), colors[lane].GetUInt32(), ColorMixWeight(r[lane]));
        return;
    }
    default: MaxGradientOrDefault().EvaluateColor32x4ByMode(r, colors); break;
    }
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = colors[lane].GetUInt32();
}

uint32_t MinMaxGradient::EvaluateColor32(float t, float r) const
{
    const float times[4] = {t, t, t, t};
    const float randoms[4] = {r, r, r, r};
    uint32_t out[4];
    EvaluateColor32x4(times, randoms, out);
    return out[0];
}
