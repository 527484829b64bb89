/*
 * Turns geometry written by a caller into draws from the calling thread's dynamic buffers.
 * GetChunk reserves space and opens the writes, ReleaseChunk ends them with the counts really
 * written, and DrawChunk submits the result; chunkState holds that order, and a release or draw
 * out of turn does nothing. Where the device has no native quads, quad indices wait in CPU memory
 * and become triangles at release. The buffers belong to the per-thread reservation state, so the
 * object keeps only handles and the offsets read at reservation.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"
#include <cstdint>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr uint32_t kDynamicVBOQuadIndexStride = 2;
// The device's default stream of byte values (GfxDevice::GetDefaultVertexBuffer).
constexpr int32_t kDynamicVBODefaultStreamKind = 0;
// Bit 1 of the stream mask matches slot 1 of the arrays DrawChunk passes on.
constexpr uint32_t kDynamicVBODefaultStreamBit = 1u << 1;

uint32_t DynamicVBOSmaller(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

// Each quad (a, b, c, d) becomes the triangles (a, b, c) and (a, c, d).
void WriteQuadIndices(uint16_t* out, const uint16_t* quadIndices, uint32_t quadCount)
{
    // Without a list, quad 1 stands for vertices 4 to 7 and writes 4, 5, 6, 4, 6, 7 at out + 6.
    // The caller's cap of 16384 vertices keeps the highest index at 16383, within 16 bits.
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        const uint16_t a = quadIndices ? quadIndices[q * 4] : static_cast<uint16_t>(q * 4);
        const uint16_t b = quadIndices ? quadIndices[q * 4 + 1] : static_cast<uint16_t>(q * 4 + 1);
        const uint16_t c = quadIndices ? quadIndices[q * 4 + 2] : static_cast<uint16_t>(q * 4 + 2);
        const uint16_t d = quadIndices ? quadIndices[q * 4 + 3] : static_cast<uint16_t>(q * 4 + 3);
        uint16_t* triangles = out + q * 6;
        triangles[0] = a;
        triangles[1] = b;
        triangles[2] = c;
        triangles[3] = a;
        triangles[4] = c;
        triangles[5] = d;
    }
}
} // namespace

DynamicVBO::DynamicVBO(GfxDevice& device) : m_Device(device), m_CpuQuadIndices(kMemTempAlloc) {}

DynamicVBO::~DynamicVBO()
{
    // During destruction this virtual call runs DynamicVBO's own version, not an override.
    ReleaseDeviceBuffers();
}

// Ends no device write, so an open chunk has to go through ReleaseChunk first.
void DynamicVBO::ResetChunk()
{
    m_VertexHandle = GeometryBufferHandle();
    m_IndexHandle = GeometryBufferHandle();
    m_VertexChunkOffset = m_IndexChunkOffset = 0;
    m_ReservedVertices = m_ReservedIndices = 0;
    m_HasIndices = m_VertexWriteOpen = m_IndexWriteOpen = false;
    m_ConvertQuads = m_QuadsFromConsecutiveVertices = false;
    m_CpuQuadIndices.clear_dealloc();
    vertexStride = indexStride = actualVertices = actualIndices = 0;
    renderMode = static_cast<GfxPrimitiveType>(-1);
    chunkState = 0;
}

// Reserves in the calling thread's buffer of the kind and begins the write
// there; the handle names that buffer even when the write could not begin.
bool DynamicVBO::BeginChunkWrite(int32_t kind, uint32_t count, uint32_t stride, GeometryBufferHandle& handle, uint32_t& offset, void*& out)
{
    // The offset must be read right after reserving, because the next reservation of this kind on
    // the thread replaces it.
    handle = GetDynamicBufferChunk(m_Device, kind, count, stride);
    const uint64_t start = GetGeometryBufferOffset(handle);
    out = nullptr;
    if (!handle.buffer || start > UINT32_MAX)
        return false;
    offset = static_cast<uint32_t>(start);
    out = m_Device.BeginBufferWrite(handle.buffer, start, static_cast<size_t>(count) * stride);
    return out != nullptr;
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t strideOfIndices, uint32_t indexCount, GfxPrimitiveType mode,
                          void** outVertices, void** outIndices)
{
    *outVertices = nullptr;
    if (outIndices)
        *outIndices = nullptr;
    // A chunk still open is left as it is, so its pointers and counts remain good for its own
    // ReleaseChunk.
    if (chunkState == 1)
        return false;
    ResetChunk();
    vertexStride = stride;
    indexStride = strideOfIndices;
    m_ReservedVertices = vertexCount;
    m_ReservedIndices = indexCount;
    renderMode = mode;
    m_HasIndices = indexCount > 0;
    // Set before any step that can fail: ReleaseChunk acts only in state 1, and the failure path
    // below needs it to end a vertex write when the index write could not begin.
    chunkState = 1;

    bool ok = stride > 0 || vertexCount == 0;
    uint64_t indexBytes = 0;
    void* indices = nullptr;
    if (ok && mode == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads)
    {
        // The caller's quad indices stay on the CPU until release converts them.
        ok = strideOfIndices == kDynamicVBOQuadIndexStride && (indexCount == 0 || outIndices);
        // indexBytes stays 0 on this path, so no index buffer write is opened here; the triangles
        // get their space at release, once the real counts are known.
        m_ConvertQuads = ok;
        if (ok && indexCount > 0)
        {
            m_CpuQuadIndices.resize_uninitialized(indexCount);
            indices = m_CpuQuadIndices.data();
        }
    }
    else if (ok && indexCount > 0)
    {
        ok = strideOfIndices > 0 && outIndices;
        indexBytes = static_cast<uint64_t>(indexCount) * strideOfIndices;
    }

    void* vertices = nullptr;
    // A chunk with no vertex bytes reserves nothing and keeps a null buffer, which DrawChunk
    // skips.
    if (ok && static_cast<uint64_t>(vertexCount) * stride > 0)
    {
        ok = BeginChunkWrite(kGeometryBufferVertex, vertexCount, stride, m_VertexHandle, m_VertexChunkOffset, vertices);
        m_VertexWriteOpen = ok;
    }
    if (ok && indexBytes > 0)
    {
        ok = BeginChunkWrite(kGeometryBufferIndex, indexCount, strideOfIndices, m_IndexHandle, m_IndexChunkOffset, indices);
        m_IndexWriteOpen = ok;
    }
    if (!ok)
    {
        // With the flag cleared, ReleaseChunk skips the conversion and only ends whichever writes
        // were begun, with 0 bytes. ResetChunk must come after it, since it forgets the handles
        // and open flags.
        m_CpuQuadIndices.clear_dealloc();
        m_ConvertQuads = false;
        ReleaseChunk(0, 0);
        ResetChunk();
        return false;
    }
    *outVertices = vertices;
    if (outIndices)
        *outIndices = indices;
    return true;
}

bool DynamicVBO::GetChunkUInt16Indices(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType mode,
                                       void** outVertices, uint16_t** outIndices)
{
    void* indices = nullptr;
    const bool ok = GetChunk(stride, vertexCount, kDynamicVBOQuadIndexStride, indexCount, mode, outVertices, &indices);
    *outIndices = static_cast<uint16_t*>(indices);
    return ok;
}

// The caller's quad list (its first indices only) or, without one, the
// written vertices taken four by four: the first batch's worth is written,
// and the draw reuses it for every batch.
void DynamicVBO::ConvertQuadIndicesToTriangles()
{
    const bool fromList = m_HasIndices;
    const uint32_t sourceCount = DynamicVBOSmaller(fromList ? actualIndices : actualVertices, kMaxCpuQuadVertices);
    // Leftover indices or vertices that fill no quad are dropped: 10 give 2 quads and 12 triangle
    // indices. The cap of 16384 gives 4096 quads and 24576 indices.
    const uint32_t quadCount = sourceCount / 4;
    m_QuadsFromConsecutiveVertices = !fromList;
    indexStride = kDynamicVBOQuadIndexStride;
    actualIndices = 0;
    renderMode = kPrimitiveTriangles;
    void* out = nullptr;
    // If the write cannot begin, actualIndices stays 0 and DrawChunk draws nothing.
    if (quadCount > 0 &&
        BeginChunkWrite(kGeometryBufferIndex, quadCount * 6, kDynamicVBOQuadIndexStride, m_IndexHandle, m_IndexChunkOffset, out))
    {
        WriteQuadIndices(static_cast<uint16_t*>(out), fromList ? m_CpuQuadIndices.data() : nullptr, quadCount);
        actualIndices = quadCount * 6;
        m_IndexWriteOpen = true;
    }
    m_CpuQuadIndices.clear_dealloc();
}

void DynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (chunkState != 1)
        return;
    actualVertices = DynamicVBOSmaller(verticesWritten, m_ReservedVertices);
    actualIndices = DynamicVBOSmaller(indicesWritten, m_ReservedIndices);
    // Must run after the counts are clamped, which it reads, and before the writes end: it opens
    // the index write and sets the index count and stride that size it.
    if (m_ConvertQuads)
        ConvertQuadIndicesToTriangles();
    if (m_VertexWriteOpen)
        m_Device.EndBufferWrite(m_VertexHandle.buffer, static_cast<size_t>(actualVertices) * vertexStride);
    if (m_IndexWriteOpen)
        m_Device.EndBufferWrite(m_IndexHandle.buffer, static_cast<size_t>(actualIndices) * indexStride);
    m_VertexWriteOpen = m_IndexWriteOpen = false;
    chunkState = 2;
}

void DynamicVBO::DrawChunk(VertexDeclaration* declaration)
{
    if (chunkState != 2 || actualVertices == 0 || vertexStride == 0 || !m_VertexHandle.buffer)
        return;
    // Converted quads count as indexed even without an index buffer, so a failed conversion is
    // skipped below instead of being drawn as plain vertices.
    const bool indexed = m_IndexHandle.buffer || m_ConvertQuads;
    if (indexed && (actualIndices == 0 || !m_IndexHandle.buffer))
        return;
    // A chunk starts at a multiple of its stride unless it follows one of another stride.
    const uint32_t chunkFirstVertex = (m_VertexChunkOffset + vertexStride - 1) / vertexStride;
    DrawBuffersRange range;
    range.topology = static_cast<uint32_t>(renderMode);
    range.vertexCount = actualVertices;
    if (indexed)
    {
        range.firstIndexByte = m_IndexChunkOffset;
        range.indexCount = actualIndices;
        // Indices count from the chunk's own first vertex. A chunk at byte 120 with stride 24 has
        // base vertex 5, so its index 0 reads vertex 5 of the buffer.
        range.baseVertex = chunkFirstVertex;
    }
    else
    {
        range.firstVertex = chunkFirstVertex;
    }

    GfxBuffer* streams[2] = {m_VertexHandle.buffer, nullptr};
    int32_t strides[2] = {static_cast<int32_t>(vertexStride), 0};
    int32_t streamCount = 1;
    if (declaration && (declaration->GetStreamMask() & kDynamicVBODefaultStreamBit))
    {
        // The default stream is read at the same vertex numbers as the chunk, so it must reach the
        // chunk's end, not just its length: 4 vertices from vertex 5 need 9. Without such a buffer
        // the draw goes on with one stream.
        const uint64_t defaultVertices = static_cast<uint64_t>(range.firstVertex) + range.baseVertex + actualVertices;
        if (GfxBuffer* defaults = m_Device.GetDefaultVertexBuffer(kDynamicVBODefaultStreamKind, static_cast<int32_t>(defaultVertices)))
        {
            streams[1] = defaults;
            strides[1] = static_cast<int32_t>(defaults->desc.stride);
            streamCount = 2;
        }
    }

    GfxBuffer* indices = indexed ? m_IndexHandle.buffer : nullptr;
    const uint32_t indexSize = indexed ? indexStride : 0;
    // Native quads, other modes and quads converted from a caller's list need just one draw.
    if (!m_ConvertQuads || !m_QuadsFromConsecutiveVertices)
    {
        m_Device.DrawBuffers(indices, indexSize, streams, strides, streamCount, &range, 1, declaration);
        return;
    }
    // Consecutive-vertex quads: one index range serves every batch.
    for (uint32_t drawn = 0; drawn < actualVertices;)
    {
        // Rounded down to whole quads. 20000 vertices go out as 16384 with 24576 indices, then
        // 3616 with 5424.
        const uint32_t batch = DynamicVBOSmaller(actualVertices - drawn, kMaxCpuQuadVertices) / 4 * 4;
        // One to three vertices left over round to 0; without this exit drawn would stop advancing
        // and the loop would not end.
        if (batch == 0)
            break;
        range.indexCount = batch / 4 * 6;
        // Moving the base vertex lets the same indices, starting at 0 again, reach the next batch.
        range.baseVertex = chunkFirstVertex + drawn;
        range.vertexCount = batch;
        m_Device.DrawBuffers(indices, indexSize, streams, strides, streamCount, &range, 1, declaration);
        drawn += batch;
    }
}

void DynamicVBO::ReleaseDeviceBuffers()
{
    // Reaches beyond this object: other threads' buffers from this device go too. The handles are
    // cleared because they would point at deleted buffers, and state 0 keeps DrawChunk from
    // drawing until a new chunk is released.
    ReleaseAllThreadDynamicBuffers(m_Device);
    m_VertexHandle = GeometryBufferHandle();
    m_IndexHandle = GeometryBufferHandle();
    m_VertexChunkOffset = m_IndexChunkOffset = 0;
    m_VertexWriteOpen = m_IndexWriteOpen = false;
    m_CpuQuadIndices.clear_dealloc();
    chunkState = 0;
}
