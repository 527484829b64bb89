#pragma once
// Immediate-mode drawing of the device that executes commands: vertices of
// 88 bytes (position, normal, colour, four texture coordinates) written
// straight into chunks of the device's dynamic vertex buffer and drawn with
// the bound pass when the primitive ends or a chunk of 768 fills. Strips
// continue across chunks: a triangle strip carries its last two vertices, a
// line strip its last one, so no triangle or segment is lost.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class VertexFormat;

struct ImmediateVertexData
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexData) == 88, "the vertex layout is 88 bytes");

class DrawImmediate
{
public:
    static constexpr uint32_t kChunkVertices = 768;
    static constexpr int32_t kTexCoordUnits = 4;

    explicit DrawImmediate(GfxDevice& device);
    ~DrawImmediate();
    DrawImmediate(const DrawImmediate&) = delete;
    DrawImmediate& operator=(const DrawImmediate&) = delete;

    // Ignored while a primitive is open.
    void Begin(GfxPrimitiveType type, uint32_t channelMask);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    // Units outside 0-3 are ignored.
    void TexCoord(int32_t unit, float x, float y, float z);
    void End();
    // Back to position and normal 0, colour white, texture coordinates 0.
    void ResetCurrent();

    bool IsOpen() const { return m_WritePtr != nullptr; }
    const ImmediateVertexData& GetCurrent() const { return m_Current; }

private:
    bool OpenChunk();
    void DrawAndCloseChunk();

    GfxDevice& m_Device;
    VertexFormat* m_VertexFormat;
    uint32_t m_ChannelMask = 0;
    uint8_t* m_WritePtr = nullptr;
    void* m_ChunkVertices = nullptr;
    uint16_t* m_ChunkIndices = nullptr;
    ImmediateVertexData m_Current;
    ImmediateVertexData m_Saved;
    GfxPrimitiveType m_PrimitiveType = kPrimitiveTriangles;
    uint32_t m_VertexCount = 0;
};
