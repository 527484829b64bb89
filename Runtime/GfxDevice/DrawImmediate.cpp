/*
 * Turns a stream of immediate-mode calls into draws from the dynamic vertex buffer. Attribute
 * calls only change the current vertex; Vertex writes it out to the open chunk, and a full chunk
 * or End releases and draws what was written. A non-null m_WritePtr is the sign of an open
 * primitive, and Vertex and End do nothing without it. The GfxDevice functions at the end forward
 * to one DrawImmediate, which CreateImmediateDraw must have made first.
 */
#include "Runtime/GfxDevice/DrawImmediate.h"
#include <cstddef>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kDrawImmediateSourceFile[] = "Runtime/GfxDevice/DrawImmediate.cpp";
constexpr uint8_t kImmediateChannelFloat = 0;
constexpr uint32_t kImmediateStride = sizeof(ImmediateVertexData);
constexpr uint32_t kImmediatePositionBytes = sizeof(ImmediateVertexData::position);
// Vertex copies everything behind the position in one block starting at the normal, so no gap or
// reordering may come between them.
static_assert(offsetof(ImmediateVertexData, normal) == kImmediatePositionBytes, "the attributes follow the position");

// Offsets must match ImmediateVertexData: the last texture coordinate starts at 76 and takes 12
// bytes, ending at the stride of 88.
VertexChannelsInfo MakeImmediateChannels()
{
    struct Channel
    {
        int index;
        uint8_t offset;
        uint8_t dimension;
    };
    // Position, normal, colour, texture coordinates 0-3; no tangent.
    static constexpr Channel kChannels[] = {{0, 0, 3}, {1, 12, 3}, {3, 24, 4}, {4, 40, 3}, {5, 52, 3}, {6, 64, 3}, {7, 76, 3}};
    VertexChannelsInfo info;
    for (const Channel& channel : kChannels)
        info.channels[channel.index] = ChannelInfo{0, channel.offset, kImmediateChannelFloat, channel.dimension};
    return info;
}

// Incomplete primitives are not counted: 7 vertices make 2 triangles, 5 strip triangles, 1 quad, 3
// lines or 6 line-strip segments. The strip cases test small counts first because the unsigned
// subtraction would wrap.
uint32_t ImmediatePrimitiveCount(GfxPrimitiveType type, uint32_t n)
{
    switch (type)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n < 2 ? 0 : n - 2;
        case kPrimitiveQuads: return n / 4;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n == 0 ? 0 : n - 1;
        case kPrimitivePoints: return n;
    }
    return 0;
}

void SetTriple(float (&target)[3], float x, float y, float z)
{
    target[0] = x;
    target[1] = y;
    target[2] = z;
}
} // namespace

DrawImmediate::DrawImmediate(GfxDevice& device) : m_Device(device)
{
    const VertexChannelsInfo channels = MakeImmediateChannels();
    m_VertexFormat = new (AllocateMemory(sizeof(VertexFormat), alignof(VertexFormat), kMemGfxDevice, 0, kDrawImmediateSourceFile, __LINE__))
        VertexFormat(channels);
    ResetCurrent();
    m_Saved = m_Current;
}

DrawImmediate::~DrawImmediate()
{
    m_VertexFormat->~VertexFormat();
    FreeMemory(m_VertexFormat, kMemGfxDevice);
}

void DrawImmediate::ResetCurrent()
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    for (float& component : m_Current.color)
        component = 1.0f;
}

// On failure m_WritePtr stays null, so the vertices that follow are dropped until a later Begin
// gets a chunk.
bool DrawImmediate::OpenChunk()
{
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!m_Device.GetDynamicVBO().GetChunkUInt16Indices(kImmediateStride, kChunkVertices, 0, m_PrimitiveType, &vertices, &indices))
        return false;
    m_ChunkVertices = vertices;
    m_ChunkIndices = indices;
    m_WritePtr = static_cast<uint8_t*>(vertices);
    m_VertexCount = 0;
    return true;
}

void DrawImmediate::Begin(GfxPrimitiveType type, uint32_t channelMask)
{
    if (m_WritePtr)
        return;
    m_ChannelMask = channelMask;
    m_PrimitiveType = type;
    OpenChunk();
    // Attributes set before Begin do not carry over into the primitive.
    ResetCurrent();
}

void DrawImmediate::Vertex(float x, float y, float z)
{
    uint8_t* const out = m_WritePtr;
    if (!out)
        return;
    // The chunk does not get its position from here, but the copies that continue a strip in the
    // next chunk do.
    SetTriple(m_Current.position, x, y, z);
    // The position goes straight to the chunk and the other attributes are
    // copied past it: a copy that read the position just stored would wait
    // for the stores to drain on every vertex.
    const float position[3] = {x, y, z};
    std::memcpy(out, position, sizeof(position));
    std::memcpy(out + kImmediatePositionBytes, m_Current.normal, kImmediateStride - kImmediatePositionBytes);
    m_WritePtr = out + kImmediateStride;
    const uint32_t count = ++m_VertexCount;
    if (count < kChunkVertices - 1)
        return;
    // Vertex 767 is the first of the two a triangle strip repeats. It is kept now because vertex
    // 768 overwrites m_Current and the chunk is released before the next one opens.
    if (count == kChunkVertices - 1)
    {
        if (m_PrimitiveType == kPrimitiveTriangleStrip)
            m_Saved = m_Current;
        return;
    }

    // Lists need no carried vertices, since 768 divides evenly by 2, 3 and 4 and no line, triangle
    // or quad straddles two chunks.
    DrawAndCloseChunk();
    if (!OpenChunk())
        return;
    // Strips go on in the new chunk; the triangle strip keeps its winding
    // because the chunk held an even number of vertices before the pair.
    if (m_PrimitiveType == kPrimitiveTriangleStrip)
    {
        std::memcpy(m_WritePtr, &m_Saved, kImmediateStride);
        std::memcpy(m_WritePtr + kImmediateStride, &m_Current, kImmediateStride);
        m_WritePtr += 2 * kImmediateStride;
        m_VertexCount = 2;
    }
    else if (m_PrimitiveType == kPrimitiveLineStrip)
    {
        std::memcpy(m_WritePtr, &m_Current, kImmediateStride);
        m_WritePtr += kImmediateStride;
        m_VertexCount = 1;
    }
}

void DrawImmediate::Normal(float x, float y, float z)
{
    SetTriple(m_Current.normal, x, y, z);
}

void DrawImmediate::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void DrawImmediate::TexCoordAll(float x, float y, float z)
{
    for (float(&unit)[3] : m_Current.texCoords)
        SetTriple(unit, x, y, z);
}

void DrawImmediate::TexCoord(int32_t unit, float x, float y, float z)
{
    if (unit >= 0 && unit < kTexCoordUnits)
        SetTriple(m_Current.texCoords[unit], x, y, z);
}

// If the last vertex just filled a chunk, the new one holds at most the carried vertices, which
// make no primitive, so it is closed without a draw.
void DrawImmediate::End()
{
    if (!m_WritePtr)
        return;
    DrawAndCloseChunk();
}

void DrawImmediate::DrawAndCloseChunk()
{
    const uint32_t primitives = ImmediatePrimitiveCount(m_PrimitiveType, m_VertexCount);
    // Checked for each chunk, so a long primitive without a bound pass logs the error every time a
    // chunk closes.
    const bool passBound = m_Device.IsShaderActive(kShaderFragment);
    if (!passBound)
        SubmitLogEntry(MakeLogEntry("GL.End requires material.SetPass before!", kLogModeError, kDrawImmediateSourceFile, __LINE__));
    VertexDeclaration* const declaration = m_VertexFormat->GetVertexDeclaration(m_Device, m_ChannelMask);
    DynamicVBO& vbo = m_Device.GetDynamicVBO();
    // The chunk is released with its real vertex count before drawing, and also when nothing will
    // be drawn, so that it does not stay open.
    vbo.ReleaseChunk(m_VertexCount, 0);
    if (primitives != 0 && passBound)
        vbo.DrawChunk(declaration);
    // Marks the primitive as closed; otherwise the next Begin would be ignored.
    m_WritePtr = nullptr;
    m_ChunkVertices = nullptr;
    m_ChunkIndices = nullptr;
    m_VertexCount = 0;
}

// The device's immediate-mode operations; a client replaces them with commands.
void GfxDevice::ImmediateBegin(GfxPrimitiveType type, uint32_t shaderChannelMask)
{
    m_ImmediateDraw->Begin(type, shaderChannelMask);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    m_ImmediateDraw->Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateDraw->Normal(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmediateDraw->Color(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    m_ImmediateDraw->TexCoordAll(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    m_ImmediateDraw->TexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateEnd()
{
    m_ImmediateDraw->End();
}

void GfxDevice::CreateImmediateDraw()
{
    if (!m_ImmediateDraw)
        m_ImmediateDraw = new (AllocateMemory(sizeof(DrawImmediate), alignof(DrawImmediate), kMemGfxDevice, 0, kDrawImmediateSourceFile, __LINE__))
            DrawImmediate(*this);
}

// The destructor runs by hand because the object was placed in memory from AllocateMemory.
// Clearing the pointer lets CreateImmediateDraw build a new one and makes a second call harmless.
void GfxDevice::DestroyImmediateDraw()
{
    if (!m_ImmediateDraw)
        return;
    m_ImmediateDraw->~DrawImmediate();
    FreeMemory(m_ImmediateDraw, kMemGfxDevice);
    m_ImmediateDraw = nullptr;
}
