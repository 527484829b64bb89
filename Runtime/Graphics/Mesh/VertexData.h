#pragma once
// The engine's one vertex store: up to 14 channels, each with an element
// format and dimension, in up to 4 interleaved streams that share one data
// block. The layout part (channels, streams, sizes, owner label) always
// follows from the channel table and the vertex count; the block is 32-byte
// aligned, zero-filled and carries 16 spare zero bytes after its data.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"

constexpr int kMaxVertexStreams = 4;

struct StreamInfo
{
    uint32_t channelMask = 0;
    // Where the stream's first vertex lies in the block: a multiple of 16.
    uint32_t offset = 0;
    // The summed element sizes of its channels.
    uint32_t stride = 0;
    bool operator==(const StreamInfo&) const = default;
};

struct ChannelFormatDesc
{
    uint8_t format = 0;
    uint8_t dimension = 0;
};

// One format per channel.
struct ChannelFormatTable
{
    ChannelFormatDesc channels[kShaderChannelCount];
};

// 14 entries of (stream << 4) | channel: where each channel goes, in the
// order channels are packed.
struct ChannelOrder
{
    uint8_t entries[kShaderChannelCount];
};

// Position, normal Float32 x3, tangent x4, colour UNorm8 x4, texture
// coordinates Float32 x2, blend weights Float32 x4, blend indices UInt32 x4.
extern const ChannelFormatTable kDefaultChannelFormats;
// Channels 0-13 in order, all in stream 0.
extern const ChannelOrder kChannelIndexOrder;

// A channel's first element and the bytes from one vertex to the next.
struct StridedChannel
{
    uint8_t* pointer = nullptr;
    uint32_t stride = 0;
};

class VertexData
{
public:
    VertexData();
    ~VertexData();
    // Copies the layout and the block.
    VertexData(const VertexData& other);
    VertexData(VertexData&& other) noexcept;
    VertexData& operator=(const VertexData&) = delete;
    VertexData& operator=(VertexData&& other) noexcept;
    void Swap(VertexData& other);

    static const char* GetTypeString() { return "VertexData"; }

    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels.channels[channel]; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return channel >= 0 && channel < kShaderChannelCount && (m_CurrentChannels >> channel & 1u); }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool IsBatchableLayout() const { return m_BatchableLayout; }
    MemLabelId GetOwnerLabel() const { return m_OwnerLabel; }
    void SetOwnerLabel(MemLabelId label) { m_OwnerLabel = label; }
    uint8_t* GetDataPointer() { return m_Data; }
    const uint8_t* GetDataPointer() const { return m_Data; }
    // The element of the channel at the vertex and the stream stride; {null,
    // 1} for channel -1, an absent channel or no block.
    StridedChannel GetChannelPointer(int channel, uint32_t firstVertex = 0) const;
    // Same channel tables and stream tables.
    bool LayoutEquals(const VertexData& other) const;

    // Sets the mask to add | (mask & ~remove), zeroes the removed channels
    // and places the channels of the new mask in the order's streams at
    // running offsets; added channels take the table's format and low
    // dimension bits. Does not touch the block.
    void LayoutChannels(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order,
                        const ChannelFormatTable& formats);
    // Streams, sizes, mask and the batchable flag from the channel table.
    void RecalculateStreams();
    // Describes a plain array: one channel in stream 0 at offset 0, no block.
    void InitSingleChannel(uint32_t vertexCount, int channel, ChannelFormatDesc format);
    // Channels 0-13 with their streams when every stream's offsets rise with
    // the channel number; otherwise the present channels by stream, offset
    // and number, then the absent ones.
    ChannelOrder GetChannelOrder() const;
    bool HasChannelsInIndexOrder() const;
    // Format and low dimension bits per channel; zero for absent ones.
    ChannelFormatTable GetChannelFormats() const;

    // Lays out anew and keeps the contents of the channels present before
    // and after (the first min(old, new) vertices); new bytes read zero.
    void Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order, const ChannelFormatTable& formats);
    // A new record of the source's vertex count with the mask laid out in the
    // order and formats given, its block copied or converted.
    static VertexData CopyWithLayout(MemLabelId owner, const VertexData& source, uint32_t channelMask, const ChannelOrder& order,
                                     const ChannelFormatTable& formats);
    // The same in the source's own order and formats.
    static VertexData CopyWithChannels(MemLabelId owner, const VertexData& source, uint32_t channelMask);
    // 0xFF into every byte of colour elements, 0 into the other channels'.
    void FillDefaultValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    // Reverses the bytes of every Float32 and Float16 component.
    void SwapEndian();
    // Drops the block of a mesh scripts may no longer read; the layout and
    // the vertex count stay.
    void FreeDataBlock() { FreeBlock(); }

    // Version 3. Reading checks the stored table and data size: damaged data
    // logs one error and leaves an empty record.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void FreeBlock();
    void AllocateBlock(uint64_t dataSize);
    void Clear();
    // The index of the first damaged channel, or -1.
    int FindDamagedChannel() const;
    template <class TransferFunction>
    void ReadFrom(TransferFunction& transfer);

    VertexChannelsInfo m_Channels;
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize = 0;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    bool m_BatchableLayout = true;
    MemLabelId m_OwnerLabel = kMemVertexData;
    uint8_t* m_Data = nullptr;
};

// The channel's element at vertex 0 and its stride when its format is the
// one asked for with at least that dimension; {null, 0} otherwise.
StridedChannel GetChannelStrideIterator(const VertexData& data, int channel, uint8_t format, uint32_t minimumDimension);

// Stream 0 layouts for immediate, sprite and batched geometry: the data
// mask's channels in channel order with the formats given; a channel only in
// the alias mask copies the descriptor of the last channel written before
// it. The stride.
uint32_t BuildSingleStreamLayout(VertexChannelsInfo& out, const ChannelFormatTable& formats, uint32_t dataMask, uint32_t aliasMask);
uint32_t BuildDefaultSingleStreamLayout(VertexChannelsInfo& out, uint32_t dataMask, uint32_t aliasMask);
// The caller's formats for the first mask's channels, the defaults for the second's.
uint32_t BuildSingleStreamLayoutWithFormats(VertexChannelsInfo& out, const ChannelFormatTable& callerFormats, uint32_t callerMask,
                                            uint32_t defaultMask, uint32_t aliasMask);
