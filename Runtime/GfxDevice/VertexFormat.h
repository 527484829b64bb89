#pragma once
// One shared object per distinct vertex layout, and the device declarations
// it gives for the channels a shader asks for: a missing texture coordinate
// reads the last lower one present, any other missing channel reads the
// device's default vertex stream placed after the real streams.
#include <cstdint>
#include "Runtime/GfxDevice/VertexChannelsInfo.h"

class GfxDevice;
class VertexDeclaration;
struct GfxBuffer;

// A draw binds at most this many vertex buffers.
constexpr int kMaxDrawVertexStreams = 8;

class VertexFormat
{
public:
    static constexpr int kDeclarationCacheSize = 16;

    explicit VertexFormat(const VertexChannelsInfo& channels);

    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    uint32_t GetAvailableChannels() const { return m_ChannelMask; }
    // Highest stream number used + 1; 0 when empty.
    uint32_t GetStreamCount() const { return m_StreamCount; }

    // The declaration for the requested channels, kept per 4-bit key; with a
    // second format whose streams follow this one's, built afresh each time.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t requestedMask, const VertexFormat* additionalStreams = nullptr);
    // The cache key of a requested mask: missing normal, tangent or colour
    // (bit 0), the level of missing texture coordinates (bits 1-2) and
    // skinning asked for (bit 3).
    uint32_t GetDeclarationKey(uint32_t requestedMask) const;
    // The channel set a key's declaration is built for.
    uint32_t GetKeyChannels(uint32_t key) const;
    // The channel table a declaration for the requested set holds.
    VertexChannelsInfo BuildDeclarationChannels(uint32_t requestedSet, const VertexFormat* additionalStreams) const;

private:
    VertexChannelsInfo m_Channels;
    VertexDeclaration* m_Declarations[kDeclarationCacheSize] = {};
    uint32_t m_ChannelMask = 0;
    uint8_t m_StreamCount = 0;
};

// Generated geometry: each requested channel the table lacks reads a
// default stream, numbered from the first free stream in the order first
// needed; with floatNormals normal and tangent read the float defaults of a
// second default stream. From the device's declaration cache 2.
VertexDeclaration* GetImmediateVertexDeclaration(const VertexChannelsInfo& channels, GfxDevice& device, uint32_t requestedMask,
                                                 uint32_t firstFreeStream, bool floatNormals);
VertexChannelsInfo BuildImmediateDeclarationChannels(const VertexChannelsInfo& channels, uint32_t requestedMask, uint32_t firstFreeStream,
                                                     bool floatNormals);

// Whether the declaration for the requested channels reads the default stream.
bool NeedsDefaultVertexStream(uint32_t requestedMask, uint32_t availableMask);
// Appends the device's default buffer for the vertex count when needed.
void AddDefaultVertexStream(GfxDevice& device, GfxBuffer** buffers, int32_t* strides, int32_t& streamCount, uint32_t vertexCount,
                            uint32_t requestedMask, uint32_t availableMask);
// Appends one default buffer per default stream the immediate declaration uses.
void AddDefaultVertexStreams(GfxDevice& device, GfxBuffer** buffers, int32_t* strides, int32_t& streamCount, uint32_t vertexCount,
                             uint32_t requestedMask, uint32_t availableMask, bool floatNormals);
// The channels generated geometry adds to its own layout for a shader.
uint32_t GetDefaultChannelsToAdd(uint32_t requestedMask, uint32_t availableMask);
