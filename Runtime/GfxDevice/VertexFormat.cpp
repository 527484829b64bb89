#include "Runtime/GfxDevice/VertexFormat.h"
#include <bit>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr int32_t kMeshDeclarationCache = 0;
constexpr int32_t kImmediateDeclarationCache = 2;
constexpr uint32_t kTexCoord0Bit = 1u << kShaderChannelTexCoord0;
// Default stream kinds of GfxDevice::GetDefaultVertexBuffer.
constexpr int32_t kDefaultStreamBytes = 0;
constexpr int32_t kDefaultStreamFloats = 1;

// Where the device's default stream holds each channel's value.
ChannelInfo DefaultStreamEntry(int channel, uint32_t stream)
{
    uint8_t offset = 0;
    uint8_t format = kChannelFormatUNorm8;
    switch (channel)
    {
        case kShaderChannelNormal: offset = 8; break;
        case kShaderChannelTangent: offset = 12; break;
        case kShaderChannelColor: offset = 4; break;
        case kShaderChannelBlendWeights: offset = 16; break;
        case kShaderChannelBlendIndices: format = kChannelFormatUInt8; break;
        default: break;
    }
    return {uint8_t(stream), offset, format, 4};
}

// The float defaults of the second default stream: normal (0, 0, -1), tangent (1, 0, 0, -1).
ChannelInfo FloatDefaultStreamEntry(int channel, uint32_t stream)
{
    return channel == kShaderChannelNormal ? ChannelInfo{uint8_t(stream), 0, kChannelFormatFloat32, 3}
                                           : ChannelInfo{uint8_t(stream), 12, kChannelFormatFloat32, 4};
}

bool IsTexCoord(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord7;
}

bool IsFloatDefault(int channel, bool floatNormals)
{
    return floatNormals && (channel == kShaderChannelNormal || channel == kShaderChannelTangent);
}

void AppendDefaultBuffer(GfxDevice& device, int32_t kind, GfxBuffer** buffers, int32_t* strides, int32_t& streamCount, uint32_t vertexCount)
{
    if (streamCount >= kMaxDrawVertexStreams)
        return;
    GfxBuffer* buffer = device.GetDefaultVertexBuffer(kind, int32_t(vertexCount));
    if (!buffer)
        return;
    buffers[streamCount] = buffer;
    strides[streamCount] = int32_t(buffer->desc.stride);
    ++streamCount;
}
} // namespace

VertexFormat::VertexFormat(const VertexChannelsInfo& channels) : m_Channels(channels)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = channels.channels[c];
        if (!channel.IsValid())
            continue;
        m_ChannelMask |= 1u << c;
        if (channel.stream + 1u > m_StreamCount)
            m_StreamCount = uint8_t(channel.stream + 1u);
    }
}

uint32_t VertexFormat::GetDeclarationKey(uint32_t requestedMask) const
{
    const uint32_t missing = requestedMask & ~m_ChannelMask;
    uint32_t key = (missing & kShaderChannelsNormalTangentColor) ? 1u : 0u;
    const uint32_t texCoords = missing & kShaderChannelsTexCoords;
    uint32_t level = 0;
    if (texCoords == 0)
        level = 0;
    else if ((texCoords & ~0x30u) == 0)
        level = 1;
    else if (texCoords & 0xF00u)
        level = 3;
    else
        level = 2;
    key |= level << 1;
    if (requestedMask & kShaderChannelsSkin)
        key |= 8u;
    return key;
}

uint32_t VertexFormat::GetKeyChannels(uint32_t key) const
{
    constexpr uint32_t kLevelChannels[4] = {0, 0x30, 0xF0, 0xFF0};
    uint32_t set = m_ChannelMask;
    if (key & 1u)
        set |= kShaderChannelsNormalTangentColor;
    set |= kLevelChannels[(key >> 1) & 3u];
    if (key & 8u)
        set |= kShaderChannelsSkin;
    else
        set &= ~kShaderChannelsSkin;
    return set;
}

VertexChannelsInfo VertexFormat::BuildDeclarationChannels(uint32_t requestedSet, const VertexFormat* additionalStreams) const
{
    uint32_t streams = m_StreamCount;
    VertexChannelsInfo extra;
    if (additionalStreams)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            ChannelInfo channel = additionalStreams->m_Channels.channels[c];
            // At most 8 streams reach the device.
            if (!channel.IsValid() || channel.stream + streams > uint32_t(kMaxDrawVertexStreams - 1))
                continue;
            channel.stream = uint8_t(channel.stream + streams);
            extra.channels[c] = channel;
        }
        streams += additionalStreams->m_StreamCount;
    }
    VertexChannelsInfo out;
    const int highest = requestedSet ? 31 - std::countl_zero(requestedSet) : -1;
    const ChannelInfo* lastTexCoord = nullptr;
    for (int c = 0; c <= highest && c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& candidate = extra.channels[c].IsValid() ? extra.channels[c] : m_Channels.channels[c];
        if (IsTexCoord(c) && candidate.IsValid())
            lastTexCoord = &candidate;
        if (!(requestedSet >> c & 1u))
            continue;
        if (candidate.IsValid())
            out.channels[c] = candidate;
        else if (IsTexCoord(c) && lastTexCoord)
            out.channels[c] = *lastTexCoord;
        else
            out.channels[c] = DefaultStreamEntry(c, streams);
    }
    return out;
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t requestedMask, const VertexFormat* additionalStreams)
{
    if (additionalStreams)
        return device.GetVertexDeclarationCacheEntry(BuildDeclarationChannels(requestedMask, additionalStreams), kMeshDeclarationCache);
    const uint32_t key = GetDeclarationKey(requestedMask);
    VertexDeclaration*& slot = m_Declarations[key];
    // Filled without a lock: the device gives one declaration per table, so
    // a second builder stores the same pointer.
    if (!slot)
        slot = device.GetVertexDeclarationCacheEntry(BuildDeclarationChannels(GetKeyChannels(key), nullptr), kMeshDeclarationCache);
    return slot;
}

VertexChannelsInfo BuildImmediateDeclarationChannels(const VertexChannelsInfo& channels, uint32_t requestedMask, uint32_t firstFreeStream,
                                                     bool floatNormals)
{
    VertexChannelsInfo out;
    int32_t byteStream = -1;
    int32_t floatStream = -1;
    uint32_t nextStream = firstFreeStream;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(requestedMask >> c & 1u))
            continue;
        if (channels.channels[c].IsValid())
        {
            out.channels[c] = channels.channels[c];
        }
        else if (IsFloatDefault(c, floatNormals))
        {
            if (floatStream < 0)
                floatStream = int32_t(nextStream++);
            out.channels[c] = FloatDefaultStreamEntry(c, uint32_t(floatStream));
        }
        else
        {
            if (byteStream < 0)
                byteStream = int32_t(nextStream++);
            out.channels[c] = DefaultStreamEntry(c, uint32_t(byteStream));
        }
    }
    return out;
}

VertexDeclaration* GetImmediateVertexDeclaration(const VertexChannelsInfo& channels, GfxDevice& device, uint32_t requestedMask,
                                                 uint32_t firstFreeStream, bool floatNormals)
{
    return device.GetVertexDeclarationCacheEntry(BuildImmediateDeclarationChannels(channels, requestedMask, firstFreeStream, floatNormals),
                                                 kImmediateDeclarationCache);
}

bool NeedsDefaultVertexStream(uint32_t requestedMask, uint32_t availableMask)
{
    const uint32_t missing = requestedMask & ~availableMask;
    if (missing == 0)
        return false;
    if (missing & 0x300Fu)
        return true;
    if ((missing & kShaderChannelsTexCoords) == 0 || (availableMask & kTexCoord0Bit))
        return false;
    const uint32_t available = availableMask & kShaderChannelsTexCoords;
    if (available == 0)
        return true;
    // Aliasing copies downward only.
    return std::countr_zero(missing & kShaderChannelsTexCoords) < std::countr_zero(available);
}

void AddDefaultVertexStream(GfxDevice& device, GfxBuffer** buffers, int32_t* strides, int32_t& streamCount, uint32_t vertexCount,
                            uint32_t requestedMask, uint32_t availableMask)
{
    if (NeedsDefaultVertexStream(requestedMask, availableMask))
        AppendDefaultBuffer(device, kDefaultStreamBytes, buffers, strides, streamCount, vertexCount);
}

void AddDefaultVertexStreams(GfxDevice& device, GfxBuffer** buffers, int32_t* strides, int32_t& streamCount, uint32_t vertexCount,
                             uint32_t requestedMask, uint32_t availableMask, bool floatNormals)
{
    bool bytesAdded = false;
    bool floatsAdded = false;
    for (uint32_t missing = requestedMask & ~availableMask & kShaderChannelsAll; missing; missing &= missing - 1)
    {
        const int c = std::countr_zero(missing);
        bool& added = IsFloatDefault(c, floatNormals) ? floatsAdded : bytesAdded;
        if (added)
            continue;
        added = true;
        AppendDefaultBuffer(device, IsFloatDefault(c, floatNormals) ? kDefaultStreamFloats : kDefaultStreamBytes, buffers, strides,
                            streamCount, vertexCount);
    }
}

uint32_t GetDefaultChannelsToAdd(uint32_t requestedMask, uint32_t availableMask)
{
    const uint32_t missing = requestedMask & ~availableMask;
    uint32_t add = missing & kShaderChannelsNormalTangentColor;
    if ((missing & kShaderChannelsTexCoords) && !(availableMask & kTexCoord0Bit))
        add |= kTexCoord0Bit;
    return add;
}
