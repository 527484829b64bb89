/*
 * Finds or makes the device declaration for a channel mask: the cached list is searched in order,
 * and the device is asked only on a miss.
 */
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"

VertexFormat::VertexFormat(const VertexChannelsInfo& channels) : m_Channels(channels), m_Declarations(kMemVertexData) {}

VertexDeclaration* VertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t channelMask)
{
    for (const CachedDeclaration& cached : m_Declarations)
    {
        if (cached.mask == channelMask)
            return cached.declaration;
    }
    // Channels outside the mask keep their default entries, so the device sees just the requested
    // subset.
    VertexChannelsInfo subset;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (channelMask & (1u << channel))
            subset.channels[channel] = m_Channels.channels[channel];
    }
    VertexDeclaration* declaration = device.GetVertexDeclaration(subset);
    m_Declarations.push_back(CachedDeclaration{channelMask, declaration});
    return declaration;
}
