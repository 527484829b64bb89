#pragma once
// The mesh vertex layout's vocabulary: the 14 shader channels, the 12 element
// formats and the channel table, 14 descriptors of four bytes. A descriptor
// whose four bytes are all zero is an absent channel. The table is compared
// and hashed as its 56 raw bytes and keys the vertex format and declaration
// caches.
#include <cstdint>
#include <cstring>

// Channel numbers; bit n of every channel mask stands for channel n.
enum ShaderChannel : int32_t
{
    kShaderChannelNone = -1,
    kShaderChannelPosition = 0,
    kShaderChannelNormal = 1,
    kShaderChannelTangent = 2,
    kShaderChannelColor = 3,
    kShaderChannelTexCoord0 = 4,
    kShaderChannelTexCoord1 = 5,
    kShaderChannelTexCoord2 = 6,
    kShaderChannelTexCoord3 = 7,
    kShaderChannelTexCoord4 = 8,
    kShaderChannelTexCoord5 = 9,
    kShaderChannelTexCoord6 = 10,
    kShaderChannelTexCoord7 = 11,
    kShaderChannelBlendWeights = 12,
    kShaderChannelBlendIndices = 13,
    kShaderChannelCount = 14,
};
constexpr int kVertexChannelCount = kShaderChannelCount;

constexpr uint32_t kShaderChannelsAll = 0x3FFF;
// Normal, tangent and colour.
constexpr uint32_t kShaderChannelsNormalTangentColor = 0xE;
constexpr uint32_t kShaderChannelsTexCoords = 0xFF0;
constexpr uint32_t kShaderChannelsSkin = 0x3000;

// The element formats of a channel.
enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat32 = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatUNorm8 = 2,
    kChannelFormatSNorm8 = 3,
    kChannelFormatUNorm16 = 4,
    kChannelFormatSNorm16 = 5,
    kChannelFormatUInt8 = 6,
    kChannelFormatSInt8 = 7,
    kChannelFormatUInt16 = 8,
    kChannelFormatSInt16 = 9,
    kChannelFormatUInt32 = 10,
    kChannelFormatSInt32 = 11,
    kChannelFormatCount = 12,
};

// Bytes of one component of a format; 0 for a value outside the table.
constexpr uint32_t GetVertexFormatSize(uint8_t format)
{
    constexpr uint8_t kSizes[kChannelFormatCount] = {4, 2, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format < kChannelFormatCount ? kSizes[format] : 0;
}

struct ChannelInfo
{
    uint8_t stream = 0;
    // Byte offset of the element inside its stream's vertex.
    uint8_t offset = 0;
    uint8_t format = 0;
    // The low 4 bits are the component count; the high 4 bits are stored
    // data that every layout and copy carries along unchanged.
    uint8_t dimension = 0;

    static constexpr uint64_t kMinimumSerializedSize = 4;
    static const char* GetTypeString() { return "ChannelInfo"; }

    bool IsValid() const
    {
        uint32_t bytes;
        std::memcpy(&bytes, this, sizeof(bytes));
        return bytes != 0;
    }
    uint32_t GetDimension() const { return dimension & 0xFu; }
    uint32_t GetElementSize() const { return GetDimension() * GetVertexFormatSize(format); }
    bool operator==(const ChannelInfo&) const = default;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};
static_assert(sizeof(ChannelInfo) == 4);

struct VertexChannelsInfo
{
    ChannelInfo channels[kShaderChannelCount];

    bool operator==(const VertexChannelsInfo& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
    // Bit c set for every present channel c.
    uint32_t GetChannelMask() const
    {
        uint32_t mask = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (channels[c].IsValid())
                mask |= 1u << c;
        return mask;
    }
};
static_assert(sizeof(VertexChannelsInfo) == 56);
