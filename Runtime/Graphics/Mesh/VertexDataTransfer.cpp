// The stored form of VertexData (version 3): "m_VertexCount", "m_Channels"
// (14 entries when written, any count when read) and the block as typeless
// bytes "m_DataSize". The tolerant reader also takes versions 1 and 2. Every
// stored table is checked before its bytes are read: stream 0-3, format
// 0-11, dimension 1-4, each element inside its stream's vertex, and stored
// bytes that cover the layout (or, for a mesh, none: the layout of bytes
// kept elsewhere).
#include <algorithm>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataLayoutOnlyRead.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Mesh/VertexDataTransfer.cpp";
constexpr int32_t kVersion = 3;

void LogDroppedVertexData(const core::string& message)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}

// Version 1 without a table: a mask over the old channels position, normal,
// colour, first and second texture coordinate, tangent, packed in that order
// with the default formats.
VertexChannelsInfo ChannelsFromOldMask(uint32_t oldMask)
{
    constexpr int kOldChannels[6] = {kShaderChannelPosition, kShaderChannelNormal,    kShaderChannelColor,
                                     kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelTangent};
    VertexChannelsInfo table;
    uint32_t offset = 0;
    for (int i = 0; i < 6; ++i)
    {
        if (!(oldMask >> i & 1u))
            continue;
        const int c = kOldChannels[i];
        ChannelInfo& channel = table.channels[c];
        channel = {0, uint8_t(offset), kDefaultChannelFormats.channels[c].format, kDefaultChannelFormats.channels[c].dimension};
        offset += channel.GetElementSize();
    }
    return table;
}

// Version 1 kept the tangent last: it moves to channel 2 and the others up.
VertexChannelsInfo ReorderVersion1Table(const dynamic_array<ChannelInfo>& stored)
{
    VertexChannelsInfo table;
    const size_t count = stored.size();
    table.channels[0] = stored[0];
    table.channels[1] = stored[1];
    table.channels[2] = stored[count - 1];
    for (size_t k = 3; k < size_t(kShaderChannelCount) && k < count; ++k)
        table.channels[k] = stored[k - 1];
    // The old colour element was one 4-byte component.
    ChannelInfo& color = table.channels[kShaderChannelColor];
    if (color.format == 2)
        color.dimension = uint8_t((color.dimension & 0xF0) | 4);
    return table;
}

VertexChannelsInfo FirstEntries(const dynamic_array<ChannelInfo>& stored)
{
    VertexChannelsInfo table;
    std::copy(stored.begin(), stored.begin() + std::min<size_t>(stored.size(), kShaderChannelCount), table.channels);
    return table;
}
} // namespace

int VertexData::FindDamagedChannel() const
{
    uint32_t strides[kMaxVertexStreams] = {};
    for (const ChannelInfo& channel : m_Channels.channels)
        if (channel.IsValid() && channel.stream < kMaxVertexStreams)
            strides[channel.stream] += channel.GetElementSize();
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels.channels[c];
        if (!channel.IsValid())
            continue;
        if (channel.stream >= kMaxVertexStreams || channel.format >= kChannelFormatCount || channel.GetDimension() < 1 ||
            channel.GetDimension() > 4 || channel.offset + channel.GetElementSize() > strides[channel.stream])
            return c;
    }
    return -1;
}

template <class TransferFunction>
void VertexData::ReadFrom(TransferFunction& transfer)
{
    uint32_t vertexCount = 0;
    transfer.Transfer(vertexCount, "m_VertexCount", kHideInEditorMask);
    dynamic_array<ChannelInfo> stored(kMemTempAlloc);
    transfer.Transfer(stored, "m_Channels", kHideInEditorMask);
    VertexChannelsInfo table = FirstEntries(stored);
    bool oldTangentLayout = false;
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        const bool tableStored = transfer.DidReadLastField();
        if (transfer.IsVersionAtMost(1))
        {
            if (!tableStored)
            {
                uint32_t oldMask = 0;
                transfer.Transfer(oldMask, "m_CurrentChannels");
                table = ChannelsFromOldMask(oldMask);
            }
            else if (stored.size() > 5)
            {
                table = ReorderVersion1Table(stored);
            }
            oldTangentLayout = table.channels[kShaderChannelTangent].IsValid();
        }
        if (transfer.IsVersionAtMost(2))
        {
            // Old values 2 and 3 were both unsigned bytes.
            for (ChannelInfo& channel : table.channels)
                if (channel.format > 2)
                    --channel.format;
        }
    }

    Clear();
    m_Channels = table;
    m_VertexCount = vertexCount;
    RecalculateStreams();
    uint32_t storedSize = 0;
    transfer.TransferTypelessDataSize(storedSize, "m_DataSize", kHideInEditorMask);
    const int damaged = FindDamagedChannel();
    // No bytes at all, read for a mesh: the layout of vertices stored
    // elsewhere (a streamed mesh's resource file); the mesh decides whether
    // that is sound.
    const bool layoutOnly = storedSize == 0 && damaged < 0 && !transfer.HasFailed() && VertexDataLayoutOnlyReadScope::IsOpen();
    if (layoutOnly)
    {
        transfer.TransferTypelessDataBytes(storedSize, nullptr);
        if (transfer.HasFailed())
            Clear();
        return;
    }
    if (damaged >= 0 || storedSize < m_DataSize || transfer.HasFailed())
    {
        // A reader that ran out of data has said so already.
        if (!transfer.HasFailed() && damaged >= 0)
        {
            const ChannelInfo& channel = m_Channels.channels[damaged];
            LogDroppedVertexData(Format("Vertex data has a damaged channel table (channel %d: stream %d, offset %d, format %d, dimension %d); "
                                        "its vertices are dropped.",
                                        damaged, int(channel.stream), int(channel.offset), int(channel.format), int(channel.dimension)));
        }
        else if (!transfer.HasFailed())
        {
            LogDroppedVertexData(Format("Vertex data holds %u bytes where its layout of %u vertices needs %llu; its vertices are dropped.",
                                        storedSize, vertexCount, static_cast<unsigned long long>(m_DataSize)));
        }
        transfer.TransferTypelessDataBytes(storedSize, nullptr);
        Clear();
        return;
    }
    // The stored size wins over the computed one.
    m_DataSize = storedSize;
    AllocateBlock(m_DataSize);
    transfer.TransferTypelessDataBytes(storedSize, m_Data);
    if (transfer.HasFailed())
    {
        Clear();
        return;
    }
    if (oldTangentLayout)
    {
        // Packed again in the stored order, with the streams aligned.
        VertexData packed = CopyWithLayout(m_OwnerLabel, *this, m_CurrentChannels, GetChannelOrder(), GetChannelFormats());
        Swap(packed);
    }
}

template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    if constexpr (TransferFunction::IsRemapping())
        return;
    if constexpr (TransferFunction::IsReading())
    {
        ReadFrom(transfer);
    }
    else
    {
        uint32_t vertexCount = m_VertexCount;
        transfer.Transfer(vertexCount, "m_VertexCount", kHideInEditorMask);
        dynamic_array<ChannelInfo> channels(kMemTempAlloc);
        channels.resize_uninitialized(kShaderChannelCount);
        std::copy(m_Channels.channels, m_Channels.channels + kShaderChannelCount, channels.begin());
        transfer.Transfer(channels, "m_Channels", kHideInEditorMask);
        uint32_t size = m_Data ? uint32_t(m_DataSize) : 0;
        transfer.TransferTypelessDataSize(size, "m_DataSize", kHideInEditorMask);
        transfer.TransferTypelessDataBytes(size, m_Data);
    }
}

template void VertexData::Transfer(BinaryWriteTransfer&);
template void VertexData::Transfer(BinaryReadTransfer&);
template void VertexData::Transfer(PPtrRemapTransfer&);
template void VertexData::Transfer(TypeTreeBuildTransfer&);
template void VertexData::Transfer(SafeBinaryRead&);
