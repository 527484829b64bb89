/*
 * Writes the null solver's one colour per system into the GPU textures attached to it. The
 * constructor decides which outputs are attached; after that TakeSolution stores a colour and
 * raises the new-output flag, and HandOutput encodes it into each attached texture, marks that
 * output valid and lowers the flag.
 */
#include "Platform/GI/GINullSolutionSpace.h"
#include "Platform/GI/GIOutputEncoding.h"
#include "Runtime/Utilities/LogAssert.h"

GINullSolutionSpace::GINullSolutionSpace(int32_t width, int32_t height, int32_t irradianceOutputFormat, GIGpuTexture* irradiance,
                                         GIGpuTexture* directionality)
    : m_Width(width), m_Height(height), m_IrradianceOutputFormat(irradianceOutputFormat)
{
    // Indexed by GIOutputKind, so the order here must follow that enum.
    GIGpuTexture* const textures[kGIOutputKindCount] = {irradiance, directionality};
    for (int32_t kind = 0; kind < kGIOutputKindCount; ++kind)
    {
        GITextureUpdater* updater = textures[kind] ? textures[kind]->GetTextureUpdater() : nullptr;
        if (!updater)
            continue;
        if (!updater->IsFormatCompatible(GetOutputTextureFormat(GIOutputKind(kind))))
        {
            SubmitLogEntry(MakeLogEntry("SetGpuTexture: incompatible texture format", kLogModeError, "Platform/GI/GINullSolutionSpace.cpp", __LINE__));
            continue;
        }
        m_Textures[kind] = textures[kind];
    }
}

int32_t GINullSolutionSpace::GetOutputTextureFormat(GIOutputKind kind) const
{
    if (kind == kGIOutputIrradiance && m_IrradianceOutputFormat == kGIIrradianceOutputRGB9E5)
        return kGITextureFormatRGB9E5;
    return kGITextureFormatRGBA8;
}

void GINullSolutionSpace::TakeSolution(const float irradiance[3])
{
    // A converged solution is not written again: its outputs stay as handed.
    bool same = m_HasHandedOutput;
    // There is no early exit: the comparison stops at the first difference, but the remaining
    // channels must still be stored.
    for (int channel = 0; channel < 3; ++channel)
    {
        same = same && m_Solution[channel] == irradiance[channel];
        m_Solution[channel] = irradiance[channel];
    }
    // Before the first hand-out same is false, so even a black first colour counts as new. The or
    // keeps waiting output waiting when the same colour is taken twice before a hand-out.
    m_HasNewOutput = m_HasNewOutput || !same;
}

void GINullSolutionSpace::HandOutput()
{
    for (int32_t kind = 0; kind < kGIOutputKindCount; ++kind)
    {
        GITextureUpdater* updater = m_Textures[kind] ? m_Textures[kind]->GetTextureUpdater() : nullptr;
        if (!updater)
            continue;
        WriteGIOutputTexels(static_cast<uint8_t*>(updater->GetTextureData()), updater->GetRowPitch(), m_Width, m_Height,
                            GetOutputTextureFormat(GIOutputKind(kind)), kind, m_Solution, updater->GetColorSpace());
        // Stored with release order after the texels are written, so a thread that sees true
        // through IsOutputValid also sees those writes.
        m_Valid[kind].store(true, std::memory_order_release);
    }
    m_HasNewOutput = false;
    m_HasHandedOutput = true;
}

bool GINullSolutionSpace::IsOutputValid(GIOutputKind kind) const
{
    return kind >= 0 && kind < kGIOutputKindCount && m_Valid[kind].load(std::memory_order_acquire);
}
