/*
 * Holds vertices in one padded block split into up to four interleaved streams, and rearranges
 * that block when channels, formats or the vertex count change. The channel descriptors lead:
 * LayoutChannels assigns their places, and RecalculateStreams derives strides, stream offsets, the
 * channel mask and the data size from them. Resize and the copy functions settle the layout first,
 * then allocate, then bring the old elements across. The BuildSingleStreamLayout family builds
 * descriptor tables without any data.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Mesh/VertexData";
constexpr size_t kBlockAlignment = 32;
// Zero bytes every block carries after its data, so that readers may load a
// whole 16-byte lane from any element.
constexpr size_t kBlockPadding = 16;
} // namespace

const ChannelFormatTable kDefaultChannelFormats = {{
    {kChannelFormatFloat32, 3},
    {kChannelFormatFloat32, 3},
    {kChannelFormatFloat32, 4},
    {kChannelFormatUNorm8, 4},
    {kChannelFormatFloat32, 2},
    {kChannelFormatFloat32, 2},
    {kChannelFormatFloat32, 2},
    {kChannelFormatFloat32, 2},
    {kChannelFormatFloat32, 2},
    {kChannelFormatFloat32, 2},
    {kChannelFormatFloat32, 2},
    {kChannelFormatFloat32, 2},
    {kChannelFormatFloat32, 4},
    {kChannelFormatUInt32, 4},
}};

// An entry packs the stream in the high four bits and the channel in the low four, so these values
// put the channels in stream 0 in index order.
const ChannelOrder kChannelIndexOrder = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};

VertexData::VertexData() = default;

VertexData::~VertexData()
{
    FreeBlock();
}

VertexData::VertexData(const VertexData& other)
    : m_Channels(other.m_Channels), m_VertexSize(other.m_VertexSize), m_CurrentChannels(other.m_CurrentChannels),
      m_VertexCount(other.m_VertexCount), m_DataSize(other.m_DataSize), m_BatchableLayout(other.m_BatchableLayout),
      m_OwnerLabel(other.m_OwnerLabel)
{
    std::copy(other.m_Streams, other.m_Streams + kMaxVertexStreams, m_Streams);
    if (other.m_Data)
    {
        AllocateBlock(m_DataSize);
        std::memcpy(m_Data, other.m_Data, size_t(m_DataSize));
    }
}

VertexData::VertexData(VertexData&& other) noexcept
{
    Swap(other);
}

VertexData& VertexData::operator=(VertexData&& other) noexcept
{
    // The old contents end up in the temporary and are freed with it, while the source is left
    // empty.
    VertexData taken(std::move(other));
    Swap(taken);
    return *this;
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_BatchableLayout, other.m_BatchableLayout);
    std::swap(m_OwnerLabel, other.m_OwnerLabel);
    std::swap(m_Data, other.m_Data);
}

void VertexData::FreeBlock()
{
    if (m_Data)
        FreeMemory(m_Data, kMemVertexData);
    m_Data = nullptr;
}

// Leaves a zeroed block of the given size plus padding, or a null m_Data for size zero. The
// previous block is freed first, so a caller that still needs it must detach it beforehand.
void VertexData::AllocateBlock(uint64_t dataSize)
{
    FreeBlock();
    if (dataSize == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateMemory(size_t(dataSize) + kBlockPadding, kBlockAlignment, kMemVertexData, 0, kSourceFile, __LINE__));
    std::memset(m_Data, 0, size_t(dataSize) + kBlockPadding);
}

void VertexData::Clear()
{
    // The swap would carry the owner label away with the block, so it is saved and put back.
    const MemLabelId owner = m_OwnerLabel;
    VertexData empty;
    Swap(empty);
    m_OwnerLabel = owner;
}

// The address is the block plus stream start, element offset and whole strides: start 48, offset
// 4, stride 8 and vertex 2 give byte 68. firstVertex is not compared with the vertex count, so
// callers keep it in range.
StridedChannel VertexData::GetChannelPointer(int channel, uint32_t firstVertex) const
{
    if (channel < 0 || channel >= kShaderChannelCount || !m_Data || !m_Channels.channels[channel].IsValid())
        return {nullptr, 1};
    const ChannelInfo& info = m_Channels.channels[channel];
    const StreamInfo& stream = m_Streams[info.stream & 3];
    return {m_Data + stream.offset + info.offset + size_t(firstVertex) * stream.stride, stream.stride};
}

bool VertexData::LayoutEquals(const VertexData& other) const
{
    return m_Channels == other.m_Channels && std::equal(m_Streams, m_Streams + kMaxVertexStreams, other.m_Streams);
}

// The wanted channels are the old ones less removeMask, plus addMask; one in both masks is removed
// and then added afresh. Elements follow one another within a stream in the order's sequence. The
// block itself is not touched, so the caller must convert or replace it.
void VertexData::LayoutChannels(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order,
                                const ChannelFormatTable& formats)
{
    const uint32_t mask = (addMask | (m_CurrentChannels & ~removeMask)) & kShaderChannelsAll;
    m_CurrentChannels = mask;
    m_VertexCount = vertexCount;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (removeMask >> c & 1u)
            m_Channels.channels[c] = ChannelInfo();

    uint32_t offsets[kMaxVertexStreams] = {};
    uint32_t placed = 0;
    for (int i = 0; i < kShaderChannelCount && placed != mask; ++i)
    {
        const uint32_t stream = order.entries[i] >> 4;
        const uint32_t c = order.entries[i] & 0xFu;
        const uint32_t bit = 1u << c;
        // Unknown channels or streams, unwanted channels and repeats are skipped; of two usable
        // entries for one channel the first counts.
        if (c >= uint32_t(kShaderChannelCount) || stream >= uint32_t(kMaxVertexStreams) || !(mask & bit) || (placed & bit))
            continue;
        ChannelInfo& channel = m_Channels.channels[c];
        if (addMask & bit)
        {
            // Only added channels take a format from the table. The upper four dimension bits are
            // preserved, being outside the component count.
            channel.format = formats.channels[c].format;
            channel.dimension = uint8_t((channel.dimension & 0xF0) | (formats.channels[c].dimension & 0xF));
        }
        channel.stream = uint8_t(stream);
        channel.offset = uint8_t(offsets[stream]);
        offsets[stream] += channel.GetElementSize();
        placed |= bit;
    }
    RecalculateStreams();
}

// Rebuilds the values derived from the descriptors and m_VertexCount, so both must be final before
// the call. It also overwrites the channel mask, which drops a channel whose component count
// turned out to be zero.
void VertexData::RecalculateStreams()
{
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels.channels[c];
        // Streams past the last are outside the model: such a channel does not count.
        if (!channel.IsValid() || channel.stream >= kMaxVertexStreams)
            continue;
        const uint32_t size = channel.GetElementSize();
        m_VertexSize += size;
        m_CurrentChannels |= 1u << c;
        m_Streams[channel.stream].channelMask |= 1u << c;
        m_Streams[channel.stream].stride += size;
    }
    uint64_t offset = 0;
    for (StreamInfo& stream : m_Streams)
    {
        if (stream.stride == 0)
            continue;
        // A used stream starts on a 16-byte boundary: with stride 12 and 3 vertices the first
        // takes 36 bytes and the next begins at 48. The end of the last one is not rounded.
        offset = (offset + 15) & ~uint64_t(15);
        stream.offset = uint32_t(offset);
        offset += uint64_t(stream.stride) * m_VertexCount;
    }
    m_DataSize = offset;
    m_BatchableLayout = IsVertexLayoutDynamicBatchable(m_Channels);
}

void VertexData::InitSingleChannel(uint32_t vertexCount, int channel, ChannelFormatDesc format)
{
    m_Channels = VertexChannelsInfo();
    m_Channels.channels[channel] = {0, 0, format.format, format.dimension};
    m_VertexCount = vertexCount;
    RecalculateStreams();
}

bool VertexData::HasChannelsInIndexOrder() const
{
    int32_t last[kMaxVertexStreams] = {-1, -1, -1, -1};
    for (const ChannelInfo& channel : m_Channels.channels)
    {
        if (!channel.IsValid())
            continue;
        int32_t& previous = last[channel.stream & 3];
        if (channel.offset < previous)
            return false;
        previous = channel.offset;
    }
    return true;
}

// Gives the sequence that lets LayoutChannels keep the channels in their present streams and
// relative order. Absent channels are listed too, with stream 0, so that one can be added with the
// same order.
ChannelOrder VertexData::GetChannelOrder() const
{
    ChannelOrder order;
    if (HasChannelsInIndexOrder())
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& channel = m_Channels.channels[c];
            order.entries[c] = uint8_t((channel.IsValid() ? (channel.stream & 0xF) << 4 : 0) | c);
        }
        return order;
    }
    uint32_t keys[kShaderChannelCount];
    int count = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels.channels[c];
        // Stream, then offset, then channel decide the sort: channel 3 in stream 1 at offset 12
        // has the key 0x01000C03 and becomes the entry 0x13.
        if (channel.IsValid())
            keys[count++] = uint32_t(channel.stream) << 24 | uint32_t(channel.offset) << 8 | uint32_t(c);
    }
    // Insertion sort: at most 14 keys.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && keys[j] < keys[j - 1]; --j)
            std::swap(keys[j], keys[j - 1]);
    for (int i = 0; i < count; ++i)
        order.entries[i] = uint8_t(((keys[i] >> 24) & 0xF) << 4 | (keys[i] & 0xF));
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!m_Channels.channels[c].IsValid())
            order.entries[count++] = uint8_t(c);
    return order;
}

ChannelFormatTable VertexData::GetChannelFormats() const
{
    ChannelFormatTable formats;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels.channels[c];
        formats.channels[c] = {channel.format, uint8_t(channel.GetDimension())};
    }
    return formats;
}

// Changes count and layout while keeping the vertices and channels that survive; added memory
// starts out zeroed. The old layout is saved first because LayoutChannels overwrites it and the
// conversion needs both.
void VertexData::Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order,
                        const ChannelFormatTable& formats)
{
    const VertexChannelsInfo oldChannels = m_Channels;
    StreamInfo oldStreams[kMaxVertexStreams];
    std::copy(m_Streams, m_Streams + kMaxVertexStreams, oldStreams);
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint64_t oldSize = m_DataSize;
    uint8_t* const oldBlock = m_Data;

    LayoutChannels(vertexCount, addMask, removeMask, order, formats);
    if (vertexCount == 0 || m_DataSize == 0)
    {
        FreeBlock();
        return;
    }
    // A single stream starts at 0, so a change of count alone comes here. With two, growing from 3
    // to 5 vertices at stride 12 moves the second from 48 to 64, and the elements need converting.
    if (oldBlock && m_Channels == oldChannels && std::equal(m_Streams, m_Streams + kMaxVertexStreams, oldStreams))
    {
        m_Data = static_cast<uint8_t*>(
            ReallocateMemory(oldBlock, size_t(m_DataSize) + kBlockPadding, kBlockAlignment, kMemVertexData, 0, kSourceFile, __LINE__));
        const uint64_t kept = std::min(oldSize, m_DataSize);
        std::memset(m_Data + kept, 0, size_t(m_DataSize + kBlockPadding - kept));
        return;
    }
    // Detached so that AllocateBlock does not free the block that is about to be read.
    m_Data = nullptr;
    AllocateBlock(m_DataSize);
    if (oldBlock)
    {
        ConvertVertexData(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams, oldChannels.channels, oldBlock, m_Streams,
                          m_Channels.channels, m_Data);
        FreeMemory(oldBlock, kMemVertexData);
    }
}

VertexData VertexData::CopyWithLayout(MemLabelId owner, const VertexData& source, uint32_t channelMask, const ChannelOrder& order,
                                      const ChannelFormatTable& formats)
{
    VertexData copy;
    copy.m_OwnerLabel = owner;
    const uint32_t mask = channelMask & kShaderChannelsAll;
    // The source's descriptors, so that the stored high dimension bits stay.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (mask >> c & 1u)
            copy.m_Channels.channels[c] = source.m_Channels.channels[c];
    // A masked channel the source lacks has dimension 0 when the formats come from
    // CopyWithChannels, and so drops out; given a real format it is laid out but left out of the
    // conversion.
    copy.LayoutChannels(source.m_VertexCount, mask, 0, order, formats);
    copy.AllocateBlock(copy.m_DataSize);
    if (!copy.m_Data || !source.m_Data)
        return copy;
    if (copy.m_DataSize == source.m_DataSize && copy.m_CurrentChannels == source.m_CurrentChannels && copy.LayoutEquals(source))
        std::memcpy(copy.m_Data, source.m_Data, size_t(copy.m_DataSize));
    else
        ConvertVertexData(copy.m_VertexCount, copy.m_CurrentChannels & source.m_CurrentChannels, source.m_Streams, source.m_Channels.channels,
                          source.m_Data, copy.m_Streams, copy.m_Channels.channels, copy.m_Data);
    return copy;
}

VertexData VertexData::CopyWithChannels(MemLabelId owner, const VertexData& source, uint32_t channelMask)
{
    return CopyWithLayout(owner, source, channelMask, source.GetChannelOrder(), source.GetChannelFormats());
}

void VertexData::FillDefaultValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (!m_Data || firstVertex >= m_VertexCount)
        return;
    // firstVertex is below the count here, so the subtraction cannot wrap: 10 vertices from 8 on,
    // out of 12, are cut to 4.
    const uint32_t count = std::min(vertexCount, m_VertexCount - firstVertex);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & m_CurrentChannels & (1u << c)))
            continue;
        const StridedChannel element = GetChannelPointer(c, firstVertex);
        const uint32_t size = m_Channels.channels[c].GetElementSize();
        // Colour bytes of 0xFF read as 1.0 in the default UNorm8 format; the other channels become
        // zero.
        const int value = c == kShaderChannelColor ? 0xFF : 0;
        for (uint32_t v = 0; v < count; ++v)
            std::memset(element.pointer + size_t(v) * element.stride, value, size);
    }
}

// Reverses the bytes of Float32 and Float16 components in place; other formats are left as they
// are but still advance the position.
void VertexData::SwapEndian()
{
    if (!m_Data)
        return;
    for (const StreamInfo& stream : m_Streams)
    {
        if (stream.stride == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
        {
            // Consecutive elements in channel order from the vertex's start.
            uint32_t position = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if (!(stream.channelMask >> c & 1u))
                    continue;
                const ChannelInfo& channel = m_Channels.channels[c];
                const uint32_t component = GetVertexFormatSize(channel.format);
                const uint32_t size = channel.GetElementSize();
                if (channel.format == kChannelFormatFloat32 || channel.format == kChannelFormatFloat16)
                    for (uint32_t at = position; at + component <= position + size && at + component <= stream.stride; at += component)
                        std::reverse(vertex + at, vertex + at + component);
                position += size;
            }
        }
    }
}

// The format must match and the component count must reach the minimum. A refusal gives a null
// pointer with stride 0, where GetChannelPointer alone would give stride 1.
StridedChannel GetChannelStrideIterator(const VertexData& data, int channel, uint8_t format, uint32_t minimumDimension)
{
    if (!data.HasChannel(channel))
        return {nullptr, 0};
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format != format || info.GetDimension() < minimumDimension)
        return {nullptr, 0};
    const StridedChannel element = data.GetChannelPointer(channel);
    return element.pointer ? element : StridedChannel{nullptr, 0};
}

// Packs the data channels in index order into stream 0 and returns the vertex stride. An alias
// channel without data copies the descriptor of the last data channel before it and takes no
// space; with none before it, it stays absent. With default formats, data channels 0 and 3 and
// alias 4 get offsets 0, 12 and 12, and the stride is 16.
uint32_t BuildSingleStreamLayout(VertexChannelsInfo& out, const ChannelFormatTable& formats, uint32_t dataMask, uint32_t aliasMask)
{
    out = VertexChannelsInfo();
    uint32_t offset = 0;
    int last = -1;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (dataMask >> c & 1u)
        {
            ChannelInfo& channel = out.channels[c];
            channel = {0, uint8_t(offset), formats.channels[c].format, formats.channels[c].dimension};
            offset += channel.GetElementSize();
            last = c;
        }
        else if ((aliasMask >> c & 1u) && last >= 0)
        {
            out.channels[c] = out.channels[last];
        }
    }
    return offset;
}

uint32_t BuildDefaultSingleStreamLayout(VertexChannelsInfo& out, uint32_t dataMask, uint32_t aliasMask)
{
    return BuildSingleStreamLayout(out, kDefaultChannelFormats, dataMask, aliasMask);
}

// For a channel in both callerMask and defaultMask the caller's format wins; channels in
// defaultMask alone use the default table.
uint32_t BuildSingleStreamLayoutWithFormats(VertexChannelsInfo& out, const ChannelFormatTable& callerFormats, uint32_t callerMask,
                                            uint32_t defaultMask, uint32_t aliasMask)
{
    ChannelFormatTable formats = kDefaultChannelFormats;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (callerMask >> c & 1u)
            formats.channels[c] = callerFormats.channels[c];
    return BuildSingleStreamLayout(out, formats, callerMask | defaultMask, aliasMask);
}
