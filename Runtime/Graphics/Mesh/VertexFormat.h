#pragma once
// A vertex layout and the device declarations of its channel subsets, one
// per channel mask, made on first request.
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class VertexDeclaration;

class VertexFormat
{
public:
    explicit VertexFormat(const VertexChannelsInfo& channels);

    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    // The declaration of the channels in the mask; the device's answer is
    // kept per mask.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t channelMask);

private:
    struct CachedDeclaration
    {
        uint32_t mask;
        VertexDeclaration* declaration;
    };
    VertexChannelsInfo m_Channels;
    dynamic_array<CachedDeclaration> m_Declarations;
};
