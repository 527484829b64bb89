#pragma once
// The client's dynamic geometry: while the client writes commands, the caller
// fills two CPU-side arrays, and the released chunk travels through the command
// stream (its description, then its vertex and index bytes in pieces) to the
// worker, which copies it into a chunk of the real device's DynamicVBO. Draws of
// the chunk travel as commands too. Without command writing every call goes to
// the real device's DynamicVBO.
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceClient;

// The chunk description as the worker reads it (8-aligned in command 10133).
struct GfxDynamicVBOChunkBlock
{
    uint32_t vertexStride;
    uint32_t indexStride;
    uint32_t actualVertices;
    uint32_t actualIndices;
    int32_t renderMode;
    int32_t padding;
};
static_assert(sizeof(GfxDynamicVBOChunkBlock) == 24);

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, GfxPrimitiveType renderMode,
                  void** outVertices, void** outIndices) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(VertexDeclaration* declaration) override;
    void ReleaseDeviceBuffers() override;

    // The caller-side arrays (empty outside an open chunk).
    uint64_t GetVertexBytesHeld() const { return m_VertexData.capacity(); }
    uint64_t GetIndexBytesHeld() const { return m_IndexData.capacity(); }

private:
    bool Serializing() const;
    DynamicVBO& RealVBO();
    void ResetDescription();

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t, 32> m_VertexData;
    dynamic_array<uint8_t, 32> m_IndexData;
    // The last released chunk went to the worker with vertices: its draw goes too.
    bool m_ReleasedWithVertices = false;
};
