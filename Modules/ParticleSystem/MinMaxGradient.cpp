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
    if (m_MinGradient)
        *m_MinGradient = Gradient();
    if (m_MaxGradient)
        *m_MaxGradient = Gradient();
    SetMode(mode);
}

void MinMaxGradient::SetMode(uint16_t mode)
{
    m_State = mode;
    if (UsesMaxGradient())
        GetMaxGradient();
    if (UsesMinGradient())
        GetMinGradient();
}

void MinMaxGradient::BuildOptimized(PackedGradient out[2])
{
    if (UsesMaxGradient())
        PackGradient(GetMaxGradient(), out[0]);
    if (UsesMinGradient())
        PackGradient(GetMinGradient(), out[1]);
}
