// The null device's immediate mode: the open batch keeps its vertices with
// the attributes current at each one, and End records the draw.
#include <algorithm>
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

namespace
{
int32_t ImmediatePrimitiveCount(GfxPrimitiveType kind, int32_t vertexCount)
{
    switch (kind)
    {
        case kPrimitiveTriangles: return vertexCount / 3;
        case kPrimitiveTriangleStrip: return std::max(vertexCount - 2, 0);
        case kPrimitiveQuads: return vertexCount / 4;
        case kPrimitiveLines: return vertexCount / 2;
        case kPrimitiveLineStrip: return std::max(vertexCount - 1, 0);
        case kPrimitivePoints: return vertexCount;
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

void GfxDeviceNull::ImmediateBegin(GfxPrimitiveType type, uint32_t shaderChannelMask)
{
    m_ImmediateVertices.clear();
    m_ImmediateCurrent = GfxNullImmediateVertex{};
    m_ImmediateKind = type;
    m_ImmediateOpen = true;
    Log(GfxNullLogLine(GfxDeviceOp::kImmediateBegin).Int(type).Uint(shaderChannelMask));
}

void GfxDeviceNull::ImmediateVertex(float x, float y, float z)
{
    if (!m_ImmediateOpen)
        return;
    SetTriple(m_ImmediateCurrent.position, x, y, z);
    m_ImmediateVertices.push_back(m_ImmediateCurrent);
    const GfxNullImmediateVertex& v = m_ImmediateCurrent;
    GfxNullLogLine line(GfxDeviceOp::kImmediateVertex);
    line.Float(x).Float(y).Float(z);
    line.Float(v.normal[0]).Float(v.normal[1]).Float(v.normal[2]);
    line.Float(v.color[0]).Float(v.color[1]).Float(v.color[2]).Float(v.color[3]);
    Log(line.Float(v.texCoords[0][0]).Float(v.texCoords[0][1]).Float(v.texCoords[0][2]));
}

void GfxDeviceNull::ImmediateNormal(float x, float y, float z)
{
    SetTriple(m_ImmediateCurrent.normal, x, y, z);
    Log(GfxNullLogLine(GfxDeviceOp::kImmediateNormal).Float(x).Float(y).Float(z));
}

void GfxDeviceNull::ImmediateColor(float r, float g, float b, float a)
{
    float* color = m_ImmediateCurrent.color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
    Log(GfxNullLogLine(GfxDeviceOp::kImmediateColor).Float(r).Float(g).Float(b).Float(a));
}

void GfxDeviceNull::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float(&unit)[3] : m_ImmediateCurrent.texCoords)
        SetTriple(unit, x, y, z);
    Log(GfxNullLogLine(GfxDeviceOp::kImmediateTexCoordAll).Float(x).Float(y).Float(z));
}

void GfxDeviceNull::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (unit >= 0 && unit < GfxNullImmediateVertex::kTexCoordUnits)
        SetTriple(m_ImmediateCurrent.texCoords[unit], x, y, z);
    Log(GfxNullLogLine(GfxDeviceOp::kImmediateTexCoord).Int(unit).Float(x).Float(y).Float(z));
}

void GfxDeviceNull::ImmediateEnd()
{
    if (!m_ImmediateOpen)
        return;
    m_ImmediateOpen = false;
    const int32_t count = ImmediatePrimitiveCount(m_ImmediateKind, static_cast<int32_t>(m_ImmediateVertices.size()));
    Log(GfxNullLogLine(GfxDeviceOp::kImmediateEnd).Int(m_ImmediateKind).Int(count));
}
