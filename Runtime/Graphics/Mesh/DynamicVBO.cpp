/*
 * Lends out write pointers into a vertex and an index device buffer and draws what was written
 * there. GetChunk places both parts through Reserve and opens the device writes, ReleaseChunk ends
 * those writes with the final counts, and DrawChunk turns the recorded offsets and counts into one
 * draw range. chunkState enforces that order: a call made in the wrong state returns without doing
 * anything.
 */
#include "Runtime/Graphics/Mesh/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr uint32_t kDynamicVBOMinimumBytes = 64 * 1024;

// Doubles from the current size or the minimum, whichever is larger: current 0 and needed 200000
// go 65536, 131072, 262144.
uint32_t NextCapacity(uint32_t current, uint32_t needed)
{
    uint32_t capacity = current > kDynamicVBOMinimumBytes ? current : kDynamicVBOMinimumBytes;
    while (capacity < needed)
        capacity *= 2;
    return capacity;
}
} // namespace

DynamicVBO::DynamicVBO(GfxDevice& device) : m_Device(device) {}

DynamicVBO::~DynamicVBO()
{
    // In a destructor this virtual call runs this class's own version, even for a derived object.
    ReleaseDeviceBuffers();
}

// The ring: a chunk goes after the previous one, back to offset 0 when it
// does not fit; a chunk larger than the buffer replaces it with a larger one.
bool DynamicVBO::Reserve(GfxBuffer*& buffer, uint32_t& head, uint32_t target, uint32_t bytes, uint32_t& outOffset)
{
    const uint32_t capacity = buffer ? static_cast<uint32_t>(buffer->desc.size) : 0;
    if (bytes > capacity)
    {
        if (buffer)
            m_Device.DeleteBuffer(buffer);
        GfxBufferDesc desc;
        desc.size = NextCapacity(capacity, bytes);
        desc.target = target;
        desc.usage = kGfxBufferUsageDynamic;
        buffer = m_Device.CreateBuffer(desc);
        // Reset even when creation failed: the buffer is then null, so the next call sees capacity
        // 0 and tries to create one again.
        head = 0;
        if (!buffer)
            return false;
    }
    else if (head + bytes > capacity)
    {
        // With capacity 65536 and head 60000, a chunk of 8000 bytes would end at 68000, so it goes
        // to offset 0.
        head = 0;
    }
    outOffset = head;
    head += bytes;
    return true;
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexStrideIn, uint32_t indexCount,
                          GfxPrimitiveType mode, void** outVertices, void** outIndices)
{
    // A stride of 0 is refused because DrawChunk divides by it.
    if (chunkState == 1 || stride == 0)
        return false;
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
    if (!Reserve(m_VertexBuffer, m_VertexHead, kGfxBufferTargetVertex, stride * vertexCount, vertexOffset))
        return false;
    const uint32_t indexBytes = indexStrideIn * indexCount;
    if (indexBytes && !Reserve(m_IndexBuffer, m_IndexHead, kGfxBufferTargetIndex, indexBytes, indexOffset))
        return false;
    *outVertices = m_Device.BeginBufferWrite(m_VertexBuffer, vertexOffset, stride * vertexCount);
    if (outIndices)
        *outIndices = indexBytes ? m_Device.BeginBufferWrite(m_IndexBuffer, indexOffset, indexBytes) : nullptr;
    if (!*outVertices)
        return false;
    vertexStride = stride;
    indexStride = indexStrideIn;
    renderMode = mode;
    m_ChunkVertexOffset = vertexOffset;
    m_ChunkIndexOffset = indexOffset;
    m_ReservedVertices = vertexCount;
    m_ReservedIndices = indexBytes ? indexCount : 0;
    actualVertices = 0;
    actualIndices = 0;
    chunkState = 1;
    return true;
}

bool DynamicVBO::GetChunkUInt16Indices(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType mode,
                                       void** outVertices, uint16_t** outIndices)
{
    // Stays null when GetChunk returns before it begins the index write, so the caller's pointer
    // is set on every path.
    void* indices = nullptr;
    const bool ok = GetChunk(stride, vertexCount, indexCount ? 2 : 0, indexCount, mode, outVertices, &indices);
    *outIndices = static_cast<uint16_t*>(indices);
    return ok;
}

void DynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (chunkState != 1)
        return;
    // Counts above the reservation are cut to it: 120 written of 100 reserved counts as 100.
    actualVertices = verticesWritten < m_ReservedVertices ? verticesWritten : m_ReservedVertices;
    actualIndices = indicesWritten < m_ReservedIndices ? indicesWritten : m_ReservedIndices;
    m_Device.EndBufferWrite(m_VertexBuffer, static_cast<size_t>(actualVertices) * vertexStride);
    // Tests the reserved count, not the written one: an index write that was begun has to be ended
    // even when no index was written.
    if (m_ReservedIndices)
        m_Device.EndBufferWrite(m_IndexBuffer, static_cast<size_t>(actualIndices) * indexStride);
    // DrawChunk leaves this state as it is, so a released chunk can be drawn more than once until
    // the next GetChunk.
    chunkState = 2;
}

void DynamicVBO::DrawChunk(VertexDeclaration* declaration)
{
    if (chunkState != 2 || actualVertices == 0)
        return;
    DrawBuffersRange range;
    range.topology = renderMode;
    range.baseVertex = m_ChunkVertexOffset / vertexStride;
    range.vertexCount = actualVertices;
    const int32_t stride = static_cast<int32_t>(vertexStride);
    GfxBuffer* indices = nullptr;
    uint32_t indexSize = 0;
    if (actualIndices)
    {
        indices = m_IndexBuffer;
        indexSize = indexStride;
        range.firstIndexByte = m_ChunkIndexOffset;
        range.indexCount = actualIndices;
    }
    else if (renderMode == kPrimitiveQuads && (indices = m_Device.GetQuadIndexBuffer(static_cast<int32_t>(actualVertices / 4))))
    {
        // Devices draw quad lists as six triangle indices a quad: the shared ones.
        indexSize = static_cast<uint32_t>(indices->desc.stride);
        // Whole quads only: 10 vertices make 2 quads and 12 indices, and the last 2 vertices are
        // not referenced.
        range.indexCount = actualVertices / 4 * 6;
    }
    else
    {
        // Without indices there is nothing to add a base vertex to, so the chunk's start is given
        // as the first vertex instead. Quads also come here when the device has no shared index
        // buffer for them.
        range.firstVertex = range.baseVertex;
        range.baseVertex = 0;
    }
    m_Device.DrawBuffers(indices, indexSize, &m_VertexBuffer, &stride, 1, &range, 1, declaration);
}

void DynamicVBO::ReleaseDeviceBuffers()
{
    if (m_VertexBuffer)
        m_Device.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer)
        m_Device.DeleteBuffer(m_IndexBuffer);
    // With null buffers, zero heads and state 0 the object is as newly constructed: an open chunk
    // is dropped, and DrawChunk does nothing until a new chunk is released.
    m_VertexBuffer = m_IndexBuffer = nullptr;
    m_VertexHead = m_IndexHead = 0;
    chunkState = 0;
}
