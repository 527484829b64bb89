// The client's buffers and draws. Buffers are made on the real device at once;
// their writes are staged on the client (or mapped in place when the real
// device allows it from this thread) and travel to the worker as data blocks.
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceErrors.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxBufferCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
const char* const kClientBuffersFile = "Runtime/GfxDevice/threaded/GfxDeviceClientBuffers";
// Packed range images below this size are built on the stack.
constexpr uint64_t kPackedRangesOnStack = 2000;
} // namespace

// Creation skips the command stream, so the returned pointer is usable at once and can go into
// commands recorded right afterwards. Staging is attached only when the real device returned a
// buffer; a failed creation passes null back untouched. DeleteBuffer frees that staging.
GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc)
{
    GfxBuffer* buffer = m_Real->CreateBuffer(desc);
    if (buffer)
        AttachClientBufferStaging(*buffer);
    return buffer;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    // The routing test shared by the methods below: when Writes is false, the call goes straight
    // to the real device with its original arguments and nothing enters the stream.
    if (!Writes(kGfxCmd_UpdateBuffer))
        return m_Real->UpdateBuffer(buffer, data, flags);
    // A null buffer is dropped only on the recorded path, because the size of the data is read
    // from its desc below.
    if (!buffer)
        return;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UpdateBuffer);
    writer.WritePointer(buffer);
    // Tells the reader whether a data block follows the flags. The reader must consume the fields
    // in exactly this order, so a change here needs the same change on the reading side.
    writer.WriteFlag(data != nullptr);
    writer.WriteValue(flags);
    // The length is the whole buffer's size, so data must point to at least desc.size bytes. A
    // null data still records the command, just without a data block.
    if (data)
        writer.WriteData(data, buffer->desc.size, (flags & kGfxBufferUpdateByReference) != 0);
    writer.Submit();
}

void GfxDeviceClient::UpdateBufferData(GfxBuffer* buffer, const void* data, size_t offset, size_t size)
{
    if (!Writes(kGfxCmd_UpdateBufferData))
        return m_Real->UpdateBufferData(buffer, data, offset, size);
    // This check has to come before the write: the copy below takes desc.size bytes from data, not
    // size bytes, while offset and size travel only as fields of the block.
    if (!buffer || !CheckWholeBufferData(*buffer, size))
        return;
    const GfxBufferDataBlock block{reinterpret_cast<uint64_t>(buffer), 0, data ? 1 : 0, offset, size};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UpdateBufferData);
    writer.WriteBlockOf(block, 8);
    if (data)
        writer.WriteData(data, buffer->desc.size, false);
    writer.Submit();
}

void GfxDeviceClient::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int32_t count, uint32_t first, uint32_t end)
{
    if (!Writes(kGfxCmd_UpdateBufferRanges))
        return m_Real->UpdateBufferRanges(buffer, ranges, count, first, end);
    // A negative count or a null array becomes zero ranges, so the loops below never touch ranges
    // in those cases.
    const uint32_t rangeCount = count > 0 && ranges ? static_cast<uint32_t>(count) : 0;
    // Eight bytes per range for its pair of 32-bit values, plus the payloads, summed in 64 bits so
    // that many large ranges can't wrap. Three ranges of 100, 200 and 50 bytes give 24 + 350 =
    // 374, which fits on the stack; 100 ranges of 64 bytes give 800 + 6400 = 7200 and go to the
    // heap.
    uint64_t packedBytes = 8ull * rangeCount;
    for (uint32_t i = 0; i < rangeCount; ++i)
        packedBytes += ranges[i].size;
    const GfxBufferRangesBlock block{reinterpret_cast<uint64_t>(buffer), 0, static_cast<int32_t>(rangeCount), first, end};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UpdateBufferRanges);
    writer.WriteBlockOf(block, 8);
    if (rangeCount == 0)
        writer.Submit();
    writer.WriteValue<int64_t>(static_cast<int64_t>(packedBytes));

    // The image: the (offset, size) pairs, then the bytes of every range.
    uint8_t stackImage[kPackedRangesOnStack];
    uint8_t* image = stackImage;
    if (packedBytes > sizeof(stackImage))
        image = static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(packedBytes), 16, kMemTempAlloc, 0, kClientBuffersFile, __LINE__));
    if (image)
    {
        // Payloads start right after the last pair. With three ranges of 100, 200 and 50 bytes,
        // the pairs sit at 0, 8 and 16 and the payloads at 24, 124 and 324.
        uint8_t* bytes = image + 8ull * rangeCount;
        for (uint32_t i = 0; i < rangeCount; ++i)
        {
            const uint32_t pair[2] = {ranges[i].offset, ranges[i].size};
            std::memcpy(image + 8ull * i, pair, sizeof(pair));
            // An empty range may carry a null data pointer, which memcpy must not be given even
            // for zero bytes. Its pair is still written, so the number of pairs matches the count
            // in the block.
            if (ranges[i].size)
                std::memcpy(bytes, ranges[i].data, ranges[i].size);
            bytes += ranges[i].size;
        }
        writer.WriteData(image, packedBytes, false);
    }
    else
    {
        // Without memory for the image the reader still gets a block of the
        // announced size: no ranges.
        std::memset(stackImage, 0, sizeof(stackImage));
        writer.WriteData(stackImage, 0, false);
    }
    // Only a heap image is freed, and this happens before Submit, so the image must be written
    // above with by-reference off.
    if (image && image != stackImage)
        FreeMemory(image, kMemTempAlloc);
    writer.Submit();
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    // Tested against the End command because Begin records nothing itself. Both halves of a write
    // must take the same route, or End would look for staging that Begin never set up.
    if (!Writes(kGfxCmd_EndBufferWrite))
        return m_Real->BeginBufferWrite(buffer, offset, size);
    if (!buffer)
        return nullptr;
    AttachClientBufferStaging(*buffer);
    ClientBufferStaging* staging = GetClientBufferStaging(*buffer);
    if (!staging)
        return nullptr;
    // Drops memory left by an earlier Begin that had no matching End, before the pointer to it is
    // overwritten.
    ReleaseStagingMemory(*staging);
    if (void* inPlace = m_Real->BeginBufferWriteThreadSafe(buffer, offset, size))
    {
        // A marker, not memory: it tells EndBufferWrite to finish the mapping on the real device
        // instead of sending a data block.
        staging->data = kClientStagingInPlace;
        return inPlace;
    }
    // (0, 0) stages the whole buffer.
    const uint64_t bytes = offset == 0 && size == 0 ? buffer->desc.size : size;
    staging->data = AllocateStagingMemory(bytes);
    staging->offset = offset;
    // A failed allocation leaves data null and size 0, so the caller gets null and a later
    // EndBufferWrite returns without recording anything.
    staging->size = staging->data ? bytes : 0;
    return staging->data;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (!Writes(kGfxCmd_EndBufferWrite))
        return m_Real->EndBufferWrite(buffer, bytesWritten);
    ClientBufferStaging* staging = buffer ? GetClientBufferStaging(*buffer) : nullptr;
    if (!staging || !staging->data)
        return;
    if (staging->data == kClientStagingInPlace)
    {
        m_Real->EndBufferWriteThreadSafe(buffer, bytesWritten);
        // Clearing the marker ends the write, so a second End without a new Begin does nothing.
        staging->data = nullptr;
        return;
    }
    // Never more than was reserved: the rest of the staging memory is not the caller's.
    const uint64_t bytes = std::min<uint64_t>(bytesWritten, staging->size);
    // Zero bytes written records no command, but the staging memory is still released below.
    if (bytes != 0)
    {
        const GfxBufferWriteBlock block{reinterpret_cast<uint64_t>(buffer), static_cast<int64_t>(staging->offset),
                                        static_cast<int64_t>(bytes)};
        GfxCommandWriter writer(*m_CurrentStream);
        writer.WriteCommand(kGfxCmd_EndBufferWrite);
        writer.WriteBlockOf(block, 8);
        writer.WriteData(staging->data, bytes, false);
        writer.Submit();
    }
    ReleaseStagingMemory(*staging);
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    // Staging belongs to the client, so it is freed here on both routes, and before the buffer is
    // handed over for deletion, since the lookup needs a live buffer.
    if (buffer)
        FreeClientBufferStaging(*buffer);
    if (!Writes(kGfxCmd_DeleteBuffer))
        return m_Real->DeleteBuffer(buffer);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DeleteBuffer);
    writer.WritePointer(buffer);
    writer.Submit();
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    // Runs before the routing test, so it takes effect on both routes.
    NoteUnrecordable();
    if (!Writes(kGfxCmd_SetBufferName))
        return m_Real->SetBufferName(buffer, name);
    const char* text = name ? name : "";
    // The count includes the terminator, so "Mesh" takes 5 bytes and a null name, sent as an empty
    // string, takes 1.
    const uint32_t nameBytes = static_cast<uint32_t>(std::strlen(text)) + 1;
    const GfxNamedObjectBlock block{reinterpret_cast<uint64_t>(buffer), static_cast<int32_t>(nameBytes), 0};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetBufferName);
    writer.WriteBlockOf(block, 8);
    writer.WriteBytes(text, nameBytes);
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                  int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    if (!Writes(kGfxCmd_DrawBuffers))
        return m_Real->DrawBuffers(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration);
    // The block holds the stream count in 16 bits. Clamping first keeps the cast from wrapping: -1
    // becomes 0 and 70000 becomes 65535, where a bare cast would give 65535 and 4464.
    const uint16_t streams = static_cast<uint16_t>(std::clamp(streamCount, 0, 0xFFFF));
    const uint32_t drawRanges = rangeCount > 0 && ranges ? static_cast<uint32_t>(rangeCount) : 0;
    const GfxDrawBuffersBlock block{reinterpret_cast<uint64_t>(indices), static_cast<uint8_t>(indexSize), uint8_t(strides ? 1 : 0),
                                    streams, drawRanges, reinterpret_cast<uint64_t>(declaration)};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DrawBuffers);
    writer.WriteBlockOf(block, 8);
    // Only the buffer pointers are copied, not the contents, so the buffers must still exist when
    // the worker reads the command. The clamped count sizes this array and the strides, and both
    // must hold at least that many entries.
    writer.WriteArray(vertexStreams, streams, sizeof(GfxBuffer*), 8);
    // Strides are optional; the flag in the block tells the reader whether this array comes before
    // the ranges.
    if (strides)
        writer.WriteArray(strides, streams, sizeof(int32_t), 4);
    writer.WriteArray(ranges, drawRanges, sizeof(DrawBuffersRange), 4);
    writer.Submit();
}

// The record travels whole; what it points at stays alive until drawn.
void GfxDeviceClient::DrawInstancedData(const GfxInstancedDrawData& data)
{
    if (!Writes(kGfxCmd_DrawInstancedData))
        return m_Real->DrawInstancedData(data);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DrawInstancedData);
    // WriteBlock returns room inside the stream, which has to be filled before Submit. The copy is
    // bytewise, so pointers in the record travel as plain addresses.
    std::memcpy(writer.WriteBlock(kGfxInstancedDrawRecordBytes, 8), &data, kGfxInstancedDrawRecordBytes);
    writer.Submit();
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, int32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                          int32_t streamCount, VertexDeclaration* declaration, GfxPrimitiveType topology,
                                          uint32_t argsBufferId, uint32_t argsOffset)
{
    if (!Writes(kGfxCmd_DrawBuffersIndirect))
        return m_Real->DrawBuffersIndirect(indexBuffer, indexSize, vertexStreams, strides, streamCount, declaration, topology, argsBufferId,
                                           argsOffset);
    const uint16_t streams = static_cast<uint16_t>(std::clamp(streamCount, 0, 0xFFFF));
    // Unlike DrawBuffers, no range array follows: the draw arguments are named by a buffer id and
    // an offset, and the topology travels in the block.
    const GfxDrawIndirectBlock block{reinterpret_cast<uint64_t>(indexBuffer),
                                     static_cast<uint8_t>(indexSize),
                                     uint8_t(strides ? 1 : 0),
                                     streams,
                                     0,
                                     reinterpret_cast<uint64_t>(declaration),
                                     static_cast<int32_t>(topology),
                                     argsBufferId,
                                     argsOffset,
                                     0};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DrawBuffersIndirect);
    writer.WriteBlockOf(block, 8);
    writer.WriteArray(vertexStreams, streams, sizeof(GfxBuffer*), 8);
    if (strides)
        writer.WriteArray(strides, streams, sizeof(int32_t), 4);
    writer.Submit();
}
