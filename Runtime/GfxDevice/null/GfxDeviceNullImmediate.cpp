// The null device's immediate mode: each call is logged, then drawn by the
// device's DrawImmediate; the chunk draws appear as DrawBuffers lines.
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

void GfxDeviceNull::ImmediateBegin(GfxPrimitiveType type, uint32_t shaderChannelMask)
{
    // Logged ahead of the base call, so lines that call may cause come after this one.
    Log(Line(GfxDeviceOp::kImmediateBegin).Int(type).Uint(shaderChannelMask));
    GfxDevice::ImmediateBegin(type, shaderChannelMask);
}

void GfxDeviceNull::ImmediateVertex(float x, float y, float z)
{
    // A vertex outside an open batch is dropped without a line. m_ImmediateDraw is dereferenced
    // untested, so it must exist by now.
    if (!m_ImmediateDraw->IsOpen())
        return;
    GfxDevice::ImmediateVertex(x, y, z);
    // The caller passes just a position; the normal, colour and first texture coordinate come from
    // the current vertex data. The line thus shows the values in force for this vertex, whichever
    // earlier calls set them.
    const ImmediateVertexData& v = m_ImmediateDraw->GetCurrent();
    GfxNullLogLine line = Line(GfxDeviceOp::kImmediateVertex);
    line.Float(x).Float(y).Float(z);
    line.Float(v.normal[0]).Float(v.normal[1]).Float(v.normal[2]);
    line.Float(v.color[0]).Float(v.color[1]).Float(v.color[2]).Float(v.color[3]);
    Log(line.Float(v.texCoords[0][0]).Float(v.texCoords[0][1]).Float(v.texCoords[0][2]));
}

// Unlike ImmediateVertex, the attribute setters have no test for an open batch, so they are
// forwarded and logged outside one too.
void GfxDeviceNull::ImmediateNormal(float x, float y, float z)
{
    GfxDevice::ImmediateNormal(x, y, z);
    Log(Line(GfxDeviceOp::kImmediateNormal).Float(x).Float(y).Float(z));
}

void GfxDeviceNull::ImmediateColor(float r, float g, float b, float a)
{
    GfxDevice::ImmediateColor(r, g, b, a);
    Log(Line(GfxDeviceOp::kImmediateColor).Float(r).Float(g).Float(b).Float(a));
}

void GfxDeviceNull::ImmediateTexCoordAll(float x, float y, float z)
{
    GfxDevice::ImmediateTexCoordAll(x, y, z);
    Log(Line(GfxDeviceOp::kImmediateTexCoordAll).Float(x).Float(y).Float(z));
}

void GfxDeviceNull::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    GfxDevice::ImmediateTexCoord(unit, x, y, z);
    Log(Line(GfxDeviceOp::kImmediateTexCoord).Int(unit).Float(x).Float(y).Float(z));
}

void GfxDeviceNull::ImmediateEnd()
{
    if (!m_ImmediateDraw->IsOpen())
        return;
    // Logged before the base call, so the draws that flush the remaining vertices appear after the
    // end line.
    Log(Line(GfxDeviceOp::kImmediateEnd));
    GfxDevice::ImmediateEnd();
}
