// The buffers the base device shares with every back end: quad indices,
// default vertex values, dynamic buffers and the list of every buffer made.
#include <cstring>
#include <mutex>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr const char* kGfxBuffersSourceFile = "Runtime/GfxDevice/GfxDevice";
// Four vertices per quad make 16384 * 4 = 65536 vertices, so the highest index is 65535, the last
// one a uint16_t can hold.
constexpr int32_t kMaxQuads16 = 16384;
// 16384 quads * 6 indices * 2 bytes = 196608 bytes. It must change together with kMaxQuads16.
constexpr uint32_t kQuadIndexBuffer16Bytes = 0x30000;
// The 32-bit quad index buffer covers at most this many quads (48 MiB of
// indices): a procedural quad draw asking for more, which a command stream
// can, is refused instead of allocating without bound.
constexpr int32_t kMaxQuads32 = 1 << 21;
// Bytes per vertex, indexed by type. Each entry must equal the size of its table below (20 bytes,
// and 7 floats = 28 bytes), because it is also the length copied from that table.
constexpr uint32_t kDefaultVertexStride[2] = {20, 28};
constexpr uint8_t kDefaultVertexType0[20] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                             0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00};
constexpr float kDefaultVertexType1[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
// Fill data up to this size lives on the stack.
constexpr size_t kDefaultVertexStackBytes = 1996;
constexpr size_t kRangeStackBytes = 2015;

std::mutex gDynamicVBOMutex;
// With a render thread, buffers are made on the main thread (no command carries
// their creation) while the render thread deletes others: both change the
// device's buffer list.
std::mutex gBufferListMutex;

const void* DefaultVertexBytes(int32_t type)
{
    return type == 0 ? static_cast<const void*>(kDefaultVertexType0) : static_cast<const void*>(kDefaultVertexType1);
}

// Writes two triangles per quad, 0-1-2 and 0-2-3, over four consecutive vertices. Quad 2 has base
// 8 and gets 8, 9, 10, 8, 10, 11 at positions 12 to 17. The output must have room for quadCount *
// 6 indices.
template <class Index>
void FillQuadIndices(Index* out, int32_t quadCount)
{
    for (int32_t quad = 0; quad < quadCount; ++quad)
    {
        const Index base = static_cast<Index>(quad * 4);
        Index* write = out + quad * 6;
        write[0] = base;
        write[1] = static_cast<Index>(base + 1);
        write[2] = static_cast<Index>(base + 2);
        write[3] = base;
        write[4] = static_cast<Index>(base + 2);
        write[5] = static_cast<Index>(base + 3);
    }
}

// Doubles from 1 until the value is reached: 0 and 1 give 1, 5 gives 8. The value must not exceed
// 2^31, or the shift would reach 0 and the loop would not end; the caller's count comes from a
// positive int32_t and stays below that.
uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}
} // namespace

// The byte count must be quadCount * 6 * sizeof(Index): it sizes both the device buffer and the
// temporary block, while the fill goes by quadCount alone. Returns null when the device can't
// create the buffer, before any temporary memory is taken.
template <class Index>
static GfxBuffer* MakeQuadIndexBuffer(GfxDevice& device, int32_t quadCount, uint64_t bytes)
{
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.stride = sizeof(Index);
    desc.target = kGfxBufferTargetIndex;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (!buffer)
        return nullptr;
    Index* indices = static_cast<Index*>(AllocateMemory(static_cast<size_t>(bytes), alignof(Index), kMemTempAlloc, 0,
                                                        kGfxBuffersSourceFile, __LINE__));
    FillQuadIndices(indices, quadCount);
    device.UpdateBuffer(buffer, indices, 0);
    // The block goes right after the update, so UpdateBuffer must be finished with the data when
    // it returns.
    FreeMemory(indices, kMemTempAlloc);
    return buffer;
}

// Makes the index buffers on first use. Up to 16384 quads get the 16-bit buffer, larger counts the
// 32-bit one, so the caller must choose its index size by the same limit. Null means the count is
// refused or creation failed. A 32-bit buffer must not be kept across calls, since a larger
// request deletes it.
GfxBuffer* GfxDevice::GetQuadIndexBuffer(int32_t quadCount)
{
    if (quadCount <= kMaxQuads16)
    {
        // Built at full size at once, so it never has to grow and its pointer stays good until
        // ReleaseSharedResources.
        if (!m_QuadIndexBuffer16)
            m_QuadIndexBuffer16 = MakeQuadIndexBuffer<uint16_t>(*this, kMaxQuads16, kQuadIndexBuffer16Bytes);
        return m_QuadIndexBuffer16;
    }
    if (!GetGraphicsCaps().has32BitIndexBuffer || quadCount > kMaxQuads32)
        return nullptr;
    if (!m_QuadIndexBuffer32 || quadCount > m_QuadIndexBuffer32QuadCount)
    {
        if (m_QuadIndexBuffer32)
            DeleteBuffer(m_QuadIndexBuffer32);
        // 6 indices * 4 bytes = 24 bytes per quad, so 20000 quads take 480000 bytes. This buffer
        // is sized to the exact request, and any larger count rebuilds it.
        m_QuadIndexBuffer32 = MakeQuadIndexBuffer<uint32_t>(*this, quadCount, static_cast<uint64_t>(quadCount) * 24);
        // A failed creation leaves a null pointer and a count of 0, so the next request tries
        // again.
        m_QuadIndexBuffer32QuadCount = m_QuadIndexBuffer32 ? quadCount : 0;
    }
    return m_QuadIndexBuffer32;
}

// Fills a buffer with copies of one default vertex. The stride goes only into the description; the
// data is packed at the type's own vertex size. With stride 0 and one vertex, every vertex of a
// draw reads the same element.
static GfxBuffer* MakeDefaultVertexBuffer(GfxDevice& device, int32_t type, uint32_t vertexCount, uint32_t stride)
{
    const uint32_t vertexBytes = kDefaultVertexStride[type];
    const size_t bytes = static_cast<size_t>(vertexBytes) * vertexCount;
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.stride = stride;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (!buffer)
        return nullptr;
    uint8_t stackData[kDefaultVertexStackBytes];
    // The stack block holds 99 vertices of type 0 (1980 bytes) or 71 of type 1 (1988 bytes);
    // larger fills use temporary memory, which is freed below.
    uint8_t* data = bytes <= sizeof(stackData)
                        ? stackData
                        : static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempAlloc, 0, kGfxBuffersSourceFile, __LINE__));
    for (uint32_t vertex = 0; vertex < vertexCount; ++vertex)
        std::memcpy(data + static_cast<size_t>(vertex) * vertexBytes, DefaultVertexBytes(type), vertexBytes);
    device.UpdateBuffer(buffer, data, 0);
    if (data != stackData)
        FreeMemory(data, kMemTempAlloc);
    return buffer;
}

// Makes the one-vertex, stride-zero form of both types ahead of use and leaves existing buffers
// alone. Where the device lacks stride-zero streams, GetDefaultVertexBuffer replaces them once a
// draw needs more than one vertex.
void GfxDevice::CreateDefaultVertexBuffers()
{
    for (int32_t type = 0; type < 2; ++type)
    {
        if (!m_DefaultVertexBuffers[type])
            m_DefaultVertexBuffers[type] = MakeDefaultVertexBuffer(*this, type, 1, 0);
    }
}

// With stride-zero streams one vertex serves any count. Otherwise the buffer must hold a copy for
// each vertex drawn and is rebuilt when too small, which makes a pointer from an earlier call for
// that type stale. An unknown type gives null.
GfxBuffer* GfxDevice::GetDefaultVertexBuffer(int32_t type, int32_t vertexCount)
{
    if (type < 0 || type > 1)
        return nullptr;
    // A reference to the member, so the assignments below update the device's own pointer.
    GfxBuffer*& stored = m_DefaultVertexBuffers[type];
    if (GetGraphicsCaps().hasStrideZeroDefaultStream)
    {
        if (!stored)
            stored = MakeDefaultVertexBuffer(*this, type, 1, 0);
        return stored;
    }
    // A zero or negative count is treated as one vertex.
    const uint32_t count = vertexCount > 0 ? static_cast<uint32_t>(vertexCount) : 1;
    if (stored && stored->desc.size >= static_cast<uint64_t>(kDefaultVertexStride[type]) * count)
        return stored;
    if (stored)
        DeleteBuffer(stored);
    // Rounding up keeps slowly growing draws from rebuilding each time: 100 vertices of type 0
    // make 128 copies (2560 bytes), and a later request for 120 (2400 bytes) still fits.
    stored = MakeDefaultVertexBuffer(*this, type, RoundUpToPowerOfTwo(count), kDefaultVertexStride[type]);
    return stored;
}

// Deletes the shared buffers and clears their pointers, so a second call finds nothing to delete
// and a later getter builds afresh.
void GfxDevice::ReleaseSharedResources()
{
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer)
            DeleteBuffer(buffer);
        buffer = nullptr;
    }
    if (m_QuadIndexBuffer16)
        DeleteBuffer(m_QuadIndexBuffer16);
    if (m_QuadIndexBuffer32)
        DeleteBuffer(m_QuadIndexBuffer32);
    m_QuadIndexBuffer16 = m_QuadIndexBuffer32 = nullptr;
    // Reset with the pointer, since the count describes only a buffer that exists.
    m_QuadIndexBuffer32QuadCount = 0;
    // The dynamic vertex buffer's device buffers go while the back end can
    // still delete them; the buffer object itself goes with the device.
    if (m_DynamicVBO)
        m_DynamicVBO->ReleaseDeviceBuffers();
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (!m_DynamicVBO)
    {
        std::lock_guard<std::mutex> lock(gDynamicVBOMutex);
        // Tested again under the lock, because another thread may have made the object while this
        // one waited.
        if (!m_DynamicVBO)
        {
            void* memory = AllocateMemory(sizeof(DynamicVBO), alignof(DynamicVBO), m_MemoryLabel, 0, kGfxBuffersSourceFile, __LINE__);
            m_DynamicVBO = new (memory) DynamicVBO(*this);
        }
    }
    return *m_DynamicVBO;
}

// No scratch memory is offered here, so a caller that passes outScratch reads null from it. Size
// and stride keep the description's defaults.
GfxBuffer* GfxDevice::CreateDynamicBuffer(void** outScratch, uint32_t target, uint32_t usage)
{
    if (outScratch)
        *outScratch = nullptr;
    GfxBufferDesc desc;
    desc.target = target;
    desc.usage = usage;
    return CreateBuffer(desc);
}

void GfxDevice::ReserveDynamicGeometry(int32_t bufferKind, uint32_t count, uint32_t stride)
{
    ReserveDynamicBufferSpace(*this, bufferKind, count, stride);
}

// Opens the window [first, end) once and copies the ranges into it. Range offsets count from the
// buffer's start, hence the subtraction: with first 256, a range at offset 300 lands 44 bytes into
// the window. An empty window or a null buffer does nothing.
void GfxDevice::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int32_t count, uint32_t first, uint32_t end)
{
    if (!buffer || end <= first)
        return;
    uint8_t* write = static_cast<uint8_t*>(BeginBufferWrite(buffer, first, end - first));
    if (!write)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxBufferRange& range = ranges[i];
        // Ranges are dropped whole, not clipped: with end 512, a range of 20 bytes at offset 500
        // would finish at 520 and is skipped.
        if (range.offset < first || range.offset + range.size > end)
            continue;
        std::memcpy(write + (range.offset - first), range.data, range.size);
    }
    // Reports the whole window as written, not just the bytes the ranges covered.
    EndBufferWrite(buffer, end - first);
}

// The list is circular, with m_Buffers as a head that is no real buffer, so inserting needs no
// special case for an empty list. A non-null next pointer marks a buffer as linked.
void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    // Must come before the lock below: UnlinkBuffer takes the same mutex, which one thread can't
    // lock twice.
    if (buffer->next)
        UnlinkBuffer(buffer);
    const std::lock_guard<std::mutex> lock(gBufferListMutex);
    buffer->prev = m_Buffers;
    buffer->next = m_Buffers->next;
    // The old first buffer is reached through the head, so it must be re-pointed before the head's
    // own next pointer changes.
    m_Buffers->next->prev = buffer;
    m_Buffers->next = buffer;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    const std::lock_guard<std::mutex> lock(gBufferListMutex);
    // A buffer that is not linked is left alone, so unlinking twice does no harm.
    if (!buffer->next)
        return;
    buffer->prev->next = buffer->next;
    buffer->next->prev = buffer->prev;
    // Null pointers are what LinkBuffer and the test above read as "not linked".
    buffer->prev = buffer->next = nullptr;
}

int32_t GfxDevice::GetLinkedBufferCount() const
{
    const std::lock_guard<std::mutex> lock(gBufferListMutex);
    int32_t count = 0;
    for (const GfxBuffer* buffer = m_Buffers->next; buffer != m_Buffers; buffer = buffer->next)
        ++count;
    return count;
}

// Takes one temporary block per constant buffer for the caller to fill.
// UploadInstancingConstantBuffers frees them, so it must get the same pointers and count.
void GfxDevice::AllocateInstancingConstantBuffers(void** outData, const uint64_t* /*keys*/, const uint64_t* byteSizes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        outData[i] = AllocateMemory(static_cast<size_t>(byteSizes[i]), 16, kMemTempAlloc, 0, kGfxBuffersSourceFile, __LINE__);
}

void GfxDevice::UploadInstancingConstantBuffers(JobFence& fence, void** data, const uint64_t* keys, const uint64_t* sizes,
                                                int32_t count)
{
    // Waits before the first read, since work behind the fence may still be writing the data.
    SyncFence(fence);
    for (int32_t i = 0; i < count; ++i)
    {
        UpdateConstantBuffer(keys[i], data[i], static_cast<size_t>(sizes[i]));
        FreeMemory(data[i], kMemTempAlloc);
        data[i] = nullptr;
    }
}

// Completes the geometry jobs first, then turns the named chunks into real buffers and draws.
// Ranges are relative to the chunks, so when a chunk starts inside its buffer they are shifted in
// a copy and the caller's array stays untouched.
void GfxDevice::DrawDynamicBuffers(const DynamicVBOChunkHandle& namedVertexChunk, uint32_t stride,
                                   const DynamicVBOChunkHandle& namedIndexChunk, uint32_t indexSize, GeometryJobFence& geometryFence,
                                   const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    PutGeometryJobFence(geometryFence);
    const DynamicVBOChunkHandle vertexChunk = ResolveDynamicVBOChunk(namedVertexChunk);
    const DynamicVBOChunkHandle indexChunk = ResolveDynamicVBOChunk(namedIndexChunk);
    // A dynamic chunk this thread has no buffer for was never written.
    if ((namedVertexChunk.dynamicKind != kGeometryBufferNone && !vertexChunk.buffer) ||
        (namedIndexChunk.dynamicKind != kGeometryBufferNone && !indexChunk.buffer))
        return;
    GfxBuffer* streams[1] = {vertexChunk.buffer};
    const int32_t strides[1] = {static_cast<int32_t>(stride)};
    GfxBuffer* indices = indexChunk.buffer;
    // Both chunks start at the beginning of their buffers, so the ranges already fit and no copy
    // is needed.
    if (vertexChunk.offset == 0 && indexChunk.offset == 0)
    {
        DrawBuffers(indices, indexSize, streams, strides, 1, ranges, rangeCount, declaration);
        return;
    }
    const size_t bytes = sizeof(DrawBuffersRange) * static_cast<size_t>(rangeCount > 0 ? rangeCount : 0);
    alignas(DrawBuffersRange) uint8_t stackRanges[kRangeStackBytes];
    DrawBuffersRange* rebased = bytes <= sizeof(stackRanges)
                                    ? reinterpret_cast<DrawBuffersRange*>(stackRanges)
                                    : static_cast<DrawBuffersRange*>(AllocateMemory(bytes, alignof(DrawBuffersRange), kMemTempAlloc, 0,
                                                                                    kGfxBuffersSourceFile, __LINE__));
    // The chunk's byte offset as whole vertices: offset 6400 at stride 32 is 200. The division
    // drops any remainder, so the offset must be a multiple of the stride. Stride 0 gives no shift
    // and avoids dividing by zero.
    const uint32_t vertexShift = stride ? vertexChunk.offset / stride : 0;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        rebased[i] = ranges[i];
        // An indexed draw moves its vertices through the base added to each index; without indices
        // the first vertex itself moves.
        if (indices)
            rebased[i].baseVertex += vertexShift;
        else
            rebased[i].firstVertex += vertexShift;
        // Already a byte position, so the chunk's offset is added unscaled.
        rebased[i].firstIndexByte += indexChunk.offset;
    }
    DrawBuffers(indices, indexSize, streams, strides, 1, rebased, rangeCount, declaration);
    if (reinterpret_cast<uint8_t*>(rebased) != stackRanges)
        FreeMemory(rebased, kMemTempAlloc);
}
