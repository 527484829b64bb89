#pragma once
// Per-frame geometry written by the CPU and drawn once: a ring of chunks in
// two device buffers (vertices and 16-bit indices). A caller reserves a
// chunk, writes it, releases it with the counts written, then draws it.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct GfxBuffer;
class VertexDeclaration;

// Where a chunk lies: its buffer and byte offset in it.
struct DynamicVBOChunkHandle
{
    GfxBuffer* buffer = nullptr;
    uint32_t offset = 0;
};

class DynamicVBO
{
public:
    explicit DynamicVBO(GfxDevice& device);
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Reserves room for the counts; false (nothing reserved) when a chunk is
    // still open or the device has no buffer. Index stride 0: no indices.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount,
                          GfxPrimitiveType renderMode, void** outVertices, void** outIndices);
    // Closes the open chunk with the counts written (at most those reserved).
    virtual void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten);
    // Draws the last released chunk with the device's current state.
    virtual void DrawChunk(VertexDeclaration* declaration);
    // Deletes the device buffers; the next chunk makes new ones.
    virtual void ReleaseDeviceBuffers();

    bool GetChunkUInt16Indices(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType renderMode,
                               void** outVertices, uint16_t** outIndices);

    // The last released chunk.
    DynamicVBOChunkHandle GetLastVertexChunk() const { return {m_VertexBuffer, m_ChunkVertexOffset}; }
    DynamicVBOChunkHandle GetLastIndexChunk() const { return {m_IndexBuffer, m_ChunkIndexOffset}; }

    // The chunk description.
    uint32_t vertexStride = 0;
    uint32_t indexStride = 0;
    uint32_t actualVertices = 0;
    uint32_t actualIndices = 0;
    GfxPrimitiveType renderMode = kPrimitiveTriangles;
    // 0 none, 1 open, 2 released.
    int32_t chunkState = 0;

private:
    bool Reserve(GfxBuffer*& buffer, uint32_t& head, uint32_t target, uint32_t bytes, uint32_t& outOffset);

    GfxDevice& m_Device;
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    uint32_t m_VertexHead = 0;
    uint32_t m_IndexHead = 0;
    uint32_t m_ChunkVertexOffset = 0;
    uint32_t m_ChunkIndexOffset = 0;
    uint32_t m_ReservedVertices = 0;
    uint32_t m_ReservedIndices = 0;
};
