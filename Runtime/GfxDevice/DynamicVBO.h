#pragma once
// Per-frame geometry written by the CPU and drawn at once: a caller reserves
// a chunk of vertices (and indices) in the calling thread's dynamic buffers,
// writes it, releases it with the counts written, then draws it any number
// of times. Reserving, writing, releasing and drawing happen on one thread.
// Quad lists become triangle lists when the device cannot draw quads.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
struct GfxBuffer;
class VertexDeclaration;

// Where a chunk lies: its buffer and byte offset in it. A chunk of a kind
// (not 0) is the current dynamic chunk of that kind of the thread that draws
// it: buffer and offset are as the naming thread saw them, and the device
// reads them again on its own thread (a render thread reserves for itself).
struct DynamicVBOChunkHandle
{
    GfxBuffer* buffer = nullptr;
    uint32_t offset = 0;
    int32_t dynamicKind = kGeometryBufferNone;
};

class DynamicVBO
{
public:
    // Quads converted on the CPU: at most this many indices of a caller's
    // list are converted, and consecutive vertices are drawn in batches of
    // at most this many vertices over one shared index range.
    static constexpr uint32_t kMaxCpuQuadVertices = 16384;

    explicit DynamicVBO(GfxDevice& device);
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Reserves room for the counts and returns where to write them; a
    // request with nothing to write succeeds with null pointers. False with
    // null pointers and the object reset when a chunk is still open, the
    // vertex stride is 0, quads need converting and the index stride is not
    // 2, or the device cannot begin a write.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount,
                          GfxPrimitiveType renderMode, void** outVertices, void** outIndices);
    // Closes the open chunk with the counts written (at most those reserved).
    virtual void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten);
    // Draws the last released chunk with the device's current state.
    virtual void DrawChunk(VertexDeclaration* declaration);
    // Releases every thread's dynamic buffers that this device made; the
    // next chunk makes new ones.
    virtual void ReleaseDeviceBuffers();

    bool GetChunkUInt16Indices(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType renderMode,
                               void** outVertices, uint16_t** outIndices);

    // The last chunk.
    DynamicVBOChunkHandle GetLastVertexChunk() const { return {m_VertexHandle.buffer, m_VertexChunkOffset}; }
    DynamicVBOChunkHandle GetLastIndexChunk() const { return {m_IndexHandle.buffer, m_IndexChunkOffset}; }

    // The chunk description; after quads were converted the mode is
    // triangles and the index count the converted one.
    uint32_t vertexStride = 0;
    uint32_t indexStride = 0;
    uint32_t actualVertices = 0;
    uint32_t actualIndices = 0;
    GfxPrimitiveType renderMode = kPrimitiveTriangles;
    // 0 none, 1 open, 2 released.
    int32_t chunkState = 0;

private:
    bool BeginChunkWrite(int32_t kind, uint32_t count, uint32_t stride, GeometryBufferHandle& handle, uint32_t& offset, void*& out);
    void ConvertQuadIndicesToTriangles();
    void ResetChunk();

    GeometryBufferHandle m_VertexHandle;
    GeometryBufferHandle m_IndexHandle;
    // Byte offsets of the chunk in its buffers, taken when reserved: the
    // per-thread offsets move with the next reservation.
    uint32_t m_VertexChunkOffset = 0;
    uint32_t m_IndexChunkOffset = 0;
    uint32_t m_ReservedVertices = 0;
    uint32_t m_ReservedIndices = 0;
    bool m_HasIndices = false;
    bool m_VertexWriteOpen = false;
    bool m_IndexWriteOpen = false;
    // Quads to turn into triangles at release.
    bool m_ConvertQuads = false;
    // The converted quads came from consecutive vertices: drawn in batches.
    bool m_QuadsFromConsecutiveVertices = false;
    GfxDevice& m_Device;
    dynamic_array<uint16_t> m_CpuQuadIndices;
};
