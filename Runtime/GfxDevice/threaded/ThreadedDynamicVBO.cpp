/*
 * Collects dynamic vertices and indices in client memory and sends them as stream commands, or
 * passes each call to the real device's VBO when the client is not serializing. GetChunk sizes the
 * arrays and hands out pointers into them, ReleaseChunk sends what was filled in and frees them,
 * and DrawChunk follows. m_ReleasedWithVertices carries the outcome of the release to the draw, so
 * no draw is written for a chunk that was not sent.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : DynamicVBO(client), m_Client(client), m_VertexData(kMemTempAlloc), m_IndexData(kMemTempAlloc)
{
}

ThreadedDynamicVBO::~ThreadedDynamicVBO() = default;

bool ThreadedDynamicVBO::Serializing() const
{
    // Asks about the release command on behalf of the other operations too, so that they all take
    // the same route.
    return m_Client.WritesCommand(kGfxCmd_DynamicVBOReleaseChunk);
}

DynamicVBO& ThreadedDynamicVBO::RealVBO()
{
    return m_Client.GetRealDevice().GetDynamicVBO();
}

void ThreadedDynamicVBO::ResetDescription()
{
    vertexStride = indexStride = actualVertices = actualIndices = 0;
    renderMode = kPrimitiveTriangles;
    chunkState = 0;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t strideOfIndices, uint32_t indexCount,
                                  GfxPrimitiveType mode, void** outVertices, void** outIndices)
{
    if (!Serializing())
        return RealVBO().GetChunk(stride, vertexCount, strideOfIndices, indexCount, mode, outVertices, outIndices);
    ResetDescription();
    vertexStride = stride;
    indexStride = strideOfIndices;
    renderMode = mode;
    *outVertices = nullptr;
    if (outIndices)
        *outIndices = nullptr;
    // A stride of 0 passes only when no vertices are wanted. Indices follow the same rule below
    // and also need somewhere to return their pointer.
    bool ok = stride > 0 || vertexCount == 0;
    if (ok && vertexCount > 0)
    {
        // Widening before the multiplication matters: 65536 * 65536 would be 0 in 32 bits.
        m_VertexData.resize_uninitialized(static_cast<uint64_t>(stride) * vertexCount);
        *outVertices = m_VertexData.data();
    }
    if (ok && indexCount > 0)
    {
        ok = outIndices != nullptr && strideOfIndices > 0;
        if (ok)
        {
            m_IndexData.resize_uninitialized(static_cast<uint64_t>(strideOfIndices) * indexCount);
            *outIndices = m_IndexData.data();
        }
    }
    if (!ok)
    {
        ResetDescription();
        renderMode = static_cast<GfxPrimitiveType>(-1);
        *outVertices = nullptr;
        if (outIndices)
            *outIndices = nullptr;
        m_VertexData.clear_dealloc();
        m_IndexData.clear_dealloc();
        return false;
    }
    chunkState = 1;
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (!Serializing())
        return RealVBO().ReleaseChunk(verticesWritten, indicesWritten);
    // Never more than the arrays hold.
    const uint64_t vertexCapacity = vertexStride ? m_VertexData.size() / vertexStride : 0;
    const uint64_t indexCapacity = indexStride ? m_IndexData.size() / indexStride : 0;
    // With a stride of 32 and 3200 bytes the capacity is 100, so a reported 120 vertices becomes
    // 100. A stride of 0 gives a capacity of 0 without dividing.
    actualVertices = verticesWritten < vertexCapacity ? verticesWritten : static_cast<uint32_t>(vertexCapacity);
    actualIndices = indicesWritten < indexCapacity ? indicesWritten : static_cast<uint32_t>(indexCapacity);
    const bool indicesRequested = !m_IndexData.empty();
    // A chunk that asked for indices but had none written is dropped, while one that never asked
    // is sent with vertices alone.
    m_ReleasedWithVertices = actualVertices > 0 && (actualIndices > 0 || !indicesRequested);
    if (m_ReleasedWithVertices)
    {
        GfxCommandWriter writer(m_Client.GetCurrentStream());
        writer.WriteCommand(kGfxCmd_DynamicVBOReleaseChunk);
        writer.WriteBlockOf(GfxDynamicVBOChunkBlock{vertexStride, indexStride, actualVertices, actualIndices, static_cast<int32_t>(renderMode), 0}, 8);
        // Vertices go before indices, and the counts and strides in the block above tell how many
        // bytes of each follow.
        writer.WriteStreamed(m_VertexData.data(), static_cast<uint64_t>(actualVertices) * vertexStride);
        if (actualIndices > 0)
            writer.WriteStreamed(m_IndexData.data(), static_cast<uint64_t>(actualIndices) * indexStride);
        writer.Submit();
    }
    chunkState = 2;
    // The pointers handed out by GetChunk must not be used after this.
    m_VertexData.clear_dealloc();
    m_IndexData.clear_dealloc();
}

void ThreadedDynamicVBO::DrawChunk(VertexDeclaration* declaration)
{
    if (!Serializing())
        return RealVBO().DrawChunk(declaration);
    // Placed before the test, so it runs even for a chunk that was dropped.
    m_Client.BeforeDrawCall();
    if (!m_ReleasedWithVertices)
        return;
    GfxCommandWriter writer(m_Client.GetCurrentStream());
    writer.WriteCommand(kGfxCmd_DynamicVBODrawChunk);
    writer.WritePointer(declaration);
    writer.Submit();
}

void ThreadedDynamicVBO::ReleaseDeviceBuffers()
{
    if (!Serializing())
        return RealVBO().ReleaseDeviceBuffers();
    // Draws write nothing after this until another chunk is released with vertices.
    m_ReleasedWithVertices = false;
    GfxCommandWriter writer(m_Client.GetCurrentStream());
    writer.WriteCommand(kGfxCmd_DynamicVBOReleaseDeviceBuffers);
    writer.Submit();
}
