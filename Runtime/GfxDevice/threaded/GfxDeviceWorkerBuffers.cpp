// The worker's buffer and draw commands.
#include <cstring>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxBufferCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Source name given with the line number to log entries from this file.
const char* const kWorkerBuffersFile = "Runtime/GfxDevice/threaded/GfxDeviceWorker";
// Range arrays up to this many live on the stack.
constexpr uint32_t kRangesOnStack = 124;

// Reads count elements of a payload array into the destination (sized to
// count); elements the stream cannot give come back zeroed.
template <class T>
T* ReadPayloadArray(GfxCommandReader& reader, dynamic_array<T>& destination, uint32_t count, uint32_t alignment)
{
    // Sized first because ReadArray writes straight into the array. The returned pointer refers to
    // that storage, so the caller keeps the array alive until its device call is over.
    destination.resize(count);
    reader.ReadArray(destination.data(), count, sizeof(T), alignment);
    // With no elements the result is null rather than whatever data() gives for an empty array.
    return count ? destination.data() : nullptr;
}

// Turns a packed image of (offset, size) pairs followed by the bytes of every
// range into ranges that point into it; false when the image does not hold
// what its pairs announce.
bool UnpackBufferRanges(const uint8_t* image, uint64_t imageBytes, uint32_t count, GfxBufferRange* ranges)
{
    // Computed in 64 bits: a count of 0x20000000 would make the product wrap to 0 in 32 bits and
    // slip past the size test.
    const uint64_t pairBytes = 8ull * count;
    // Without an image, or with one too short for its pairs, the only acceptable count is zero.
    if (!image || pairBytes > imageBytes)
        return count == 0;
    // Data starts behind the last pair. For two ranges of 16 and 8 bytes the pairs fill bytes 0 to
    // 15, the first range's data starts at 16 and the second's at 32, and the image must hold at
    // least 40 bytes.
    uint64_t next = pairBytes;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t pair[2];
        // Copied out rather than read through a cast pointer, since the image need not be aligned
        // for 32-bit access.
        std::memcpy(pair, image + 8ull * i, sizeof(pair));
        // next never exceeds imageBytes, so the subtraction cannot wrap. In the example above a
        // 39-byte image fails at the second range, because 8 is more than the 7 bytes left.
        if (pair[1] > imageBytes - next)
            return false;
        ranges[i].offset = pair[0];
        ranges[i].size = pair[1];
        // No bytes are copied: the range borrows from the image, so it is valid only as long as
        // the stream or scratch memory behind it.
        ranges[i].data = image + next;
        next += pair[1];
    }
    return true;
}
} // namespace

bool GfxDeviceWorker::RunBufferCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_UpdateBuffer:
        {
            auto* buffer = reader.ReadPointer<GfxBuffer>();
            const bool hasData = reader.ReadFlag();
            const uint32_t flags = reader.ReadValue<uint32_t>();
            const void* data = nullptr;
            if (hasData && buffer)
            {
                // The command carries no byte count; the amount of data is the buffer's full size.
                const uint64_t size = buffer->desc.size;
                const bool byReference = (flags & kGfxBufferUpdateByReference) != 0;
                // Scratch memory is needed when the data is streamed. Data passed by address uses
                // none, and sizes above 32 bits are not allocated.
                m_ScratchData.resize(byReference || size > 0xFFFFFFFFull ? 0 : static_cast<size_t>(size));
                data = reader.ReadDataPointer(size, byReference, m_ScratchData.data());
            }
            if (buffer)
                m_Device.UpdateBuffer(buffer, data, flags);
            return true;
        }
        case kGfxCmd_UpdateBufferData:
        {
            const GfxBufferDataBlock block = reader.ReadBlockOf<GfxBufferDataBlock>(8);
            auto* buffer = reinterpret_cast<GfxBuffer*>(block.buffer);
            const void* data = nullptr;
            if (block.hasData && buffer)
            {
                // The payload is read at the buffer's full size here as well; the block's own
                // offset and size go to the device and do not shorten the read.
                const uint64_t size = buffer->desc.size;
                m_ScratchData.resize(size > 0xFFFFFFFFull ? 0 : static_cast<size_t>(size));
                data = reader.ReadDataPointer(size, false, m_ScratchData.data());
            }
            if (buffer)
                m_Device.UpdateBufferData(buffer, data, static_cast<size_t>(block.offset), static_cast<size_t>(block.size));
            return true;
        }
        case kGfxCmd_UpdateBufferRanges:
        {
            const GfxBufferRangesBlock block = reader.ReadBlockOf<GfxBufferRangesBlock>(8);
            const uint64_t packedBytes = static_cast<uint64_t>(reader.ReadValue<int64_t>());
            m_ScratchData.resize(packedBytes > 0xFFFFFFFFull ? 0 : static_cast<size_t>(packedBytes));
            const auto* image = static_cast<const uint8_t*>(reader.ReadDataPointer(packedBytes, false, m_ScratchData.data()));
            // A negative count is treated as zero, so the later conversion to unsigned cannot
            // produce a huge one.
            const uint32_t count = block.rangeCount > 0 ? static_cast<uint32_t>(block.rangeCount) : 0;
            GfxBufferRange stackRanges[kRangesOnStack];
            dynamic_array<GfxBufferRange> heapRanges(kMemTempAlloc);
            GfxBufferRange* ranges = stackRanges;
            // Up to 124 ranges use the stack array; 125 or more move to a temporary heap array
            // that lives until the end of this case.
            if (count > kRangesOnStack)
            {
                heapRanges.resize(count);
                ranges = heapRanges.data();
            }
            // All ranges are checked before the device is called, so a bad one late in the list
            // prevents the earlier ones from being written too.
            if (!UnpackBufferRanges(image, packedBytes, count, ranges))
            {
                SubmitLogEntry(MakeLogEntry("UpdateBufferRanges: the ranges do not fit their data; nothing is written", kLogModeError,
                                            kWorkerBuffersFile, __LINE__));
                // The command counts as handled: its payload has been read, and the stream can
                // continue with the next one.
                return true;
            }
            m_Device.UpdateBufferRanges(reinterpret_cast<GfxBuffer*>(block.buffer), ranges, static_cast<int32_t>(count),
                                        static_cast<uint32_t>(block.first), static_cast<uint32_t>(block.end));
            return true;
        }
        case kGfxCmd_DeleteBuffer:
            // Commands run in stream order, so those sent ahead of this one have already been
            // performed with the buffer.
            m_Device.DeleteBuffer(reader.ReadPointer<GfxBuffer>());
            return true;
        case kGfxCmd_SetBufferName:
        {
            const GfxNamedObjectBlock block = reader.ReadBlockOf<GfxNamedObjectBlock>(8);
            const uint32_t nameBytes = block.nameBytes > 0 ? static_cast<uint32_t>(block.nameBytes) : 0;
            const auto* name = static_cast<const char*>(reader.ReadBytesInPlace(nameBytes));
            // The device receives the name without a length, so it must end in a zero byte within
            // nameBytes. A three-letter name needs a count of 4; an unterminated one is consumed
            // and ignored.
            if (name && nameBytes > 0 && name[nameBytes - 1] == '\0')
                m_Device.SetBufferName(reinterpret_cast<GfxBuffer*>(block.object), name);
            return true;
        }
        case kGfxCmd_DrawBuffers:
        {
            const GfxDrawBuffersBlock block = reader.ReadBlockOf<GfxDrawBuffersBlock>(8);
            dynamic_array<GfxBuffer*> streams(kMemTempAlloc);
            dynamic_array<int32_t> strides(kMemTempAlloc);
            dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
            // The arrays follow the block in a fixed order: streams, strides if announced, ranges.
            // Strides share the stream count, and without them nothing is read and the device gets
            // null.
            GfxBuffer* const* streamList = ReadPayloadArray(reader, streams, block.streamCount, 8);
            const int32_t* strideList = block.hasStrides ? ReadPayloadArray(reader, strides, block.streamCount, 4) : nullptr;
            const DrawBuffersRange* rangeList = ReadPayloadArray(reader, ranges, block.rangeCount, 4);
            m_Device.DrawBuffers(reinterpret_cast<GfxBuffer*>(block.indexBuffer), block.indexSize, streamList, strideList, block.streamCount,
                                 rangeList, static_cast<int32_t>(block.rangeCount), reinterpret_cast<VertexDeclaration*>(block.declaration));
            return true;
        }
        case kGfxCmd_DrawInstancedData:
        {
            // The local is aligned to 8 and filled by copy, so it can be viewed as a
            // GfxInstancedDrawData while the stream keeps its own copy untouched.
            alignas(8) uint8_t record[kGfxInstancedDrawRecordBytes];
            std::memcpy(record, reader.ReadBlock(sizeof(record), 8), sizeof(record));
            m_Device.DrawInstancedData(*reinterpret_cast<const GfxInstancedDrawData*>(record));
            return true;
        }
        case kGfxCmd_DrawBuffersIndirect:
        {
            // Has no range array, unlike DrawBuffers: the draw's arguments come from a buffer
            // named by id, at argsOffset.
            const GfxDrawIndirectBlock block = reader.ReadBlockOf<GfxDrawIndirectBlock>(8);
            dynamic_array<GfxBuffer*> streams(kMemTempAlloc);
            dynamic_array<int32_t> strides(kMemTempAlloc);
            GfxBuffer* const* streamList = ReadPayloadArray(reader, streams, block.streamCount, 8);
            const int32_t* strideList = block.hasStrides ? ReadPayloadArray(reader, strides, block.streamCount, 4) : nullptr;
            m_Device.DrawBuffersIndirect(reinterpret_cast<GfxBuffer*>(block.indexBuffer), block.indexSize, streamList, strideList,
                                         block.streamCount, reinterpret_cast<VertexDeclaration*>(block.declaration),
                                         static_cast<GfxPrimitiveType>(block.topology), block.argsBufferId, block.argsOffset);
            return true;
        }
        default:
            // Nothing has been read at this point, so the caller can offer the id to another
            // family.
            return false;
    }
}
