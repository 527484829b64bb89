/*
 * Issues procedural and sub-mesh draws to the current graphics device. The procedural entry points
 * first ask a capability helper, which logs an error with the caller's line and has the draw
 * dropped on failure, then hand the device either the counts or an arguments buffer. Draws whose
 * counts are known on the CPU also add to the frame statistics; the indirect ones leave them
 * alone. Mesh draws share one loop over sub-meshes, and the matrix variants set the device's world
 * matrix before that loop and restore it after.
 */
#include "Runtime/Graphics/DrawUtil.h"
#include <algorithm>
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kDrawUtilFile = "Runtime/Graphics/DrawUtil";
// Past this many vertices the quads need more than the 16-bit quad index buffer holds.
constexpr int32_t kMaxVerticesFor16BitQuads = 65540;

void LogDrawError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kDrawUtilFile, line));
}

// The device counts the draw call itself; the primitive counters are ours.
void CountProceduralPrimitives(GfxDevice& device, int32_t count, int32_t instanceCount)
{
    // Negative counts become 0, and both factors are widened before the multiplication so the
    // product does not wrap at 32 bits: 100000 vertices in 50000 instances add 5000000000 to each
    // counter.
    const uint64_t total = uint64_t(std::max(count, 0)) * uint64_t(std::max(instanceCount, 0));
    GfxDeviceStats& stats = device.GetFrameStatsForWrite();
    stats.vertices += total;
    stats.primitives += total;
}

bool CanDrawInstances(int32_t instanceCount, int32_t line)
{
    // Counts of 0 and 1, and negative ones, pass without the instancing capability; it is needed
    // from 2 upwards.
    if (instanceCount < 2 || GetGraphicsCaps().hasInstancing)
        return true;
    LogDrawError("Can't do instanced Graphics.DrawProcedural", line);
    return false;
}

bool CanDrawIndirect(bool hasArguments, int32_t line)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The instance count of an indirect draw sits in the arguments buffer, where this code does
    // not look, so instancing is required up front together with indirect support.
    if (!caps.hasInstancing || !caps.hasIndirectDraw)
    {
        LogDrawError("Can't do indirect Graphics.DrawProcedural", line);
        return false;
    }
    if (!hasArguments)
    {
        LogDrawError("Graphics.DrawProceduralIndirect with invalid buffer", line);
        return false;
    }
    return true;
}

// Tessellation stages take the topology as it is: their patches are not quads.
bool DrawsTopologyDirectly(GfxDevice& device, GfxPrimitiveType topology)
{
    return topology != kPrimitiveQuads || GetGraphicsCaps().hasNativeQuads || device.IsShaderActive(kShaderHull) ||
           device.IsShaderActive(kShaderDomain);
}

// Sub-meshes first to first + count - 1 (each clamped) from one upload and one set of buffers.
void DrawSubMeshes(uint32_t channels, Mesh& mesh, int32_t first, int32_t count)
{
    MeshRenderNodeData data;
    // Filled once for the whole range. Without vertex buffers the loop below does nothing, but the
    // release after it still runs.
    FillMeshRenderNodeData(data, mesh, nullptr);
    GfxDevice& device = GetGfxDevice();
    for (int32_t i = first; data.buffers.vertexBufferCount != 0 && i < first + count; ++i)
    {
        MeshDrawInfo info;
        if (Mesh::PrepareSubMeshDraw(data, device, channels, i, info))
            DrawPreparedSubMesh(device, info);
    }
    // Released only after the last draw, because each sub-mesh is prepared from this same data.
    if (data.mesh)
        data.mesh->Release();
}
} // namespace

void DrawProcedural(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    if (!CanDrawInstances(instanceCount, __LINE__))
        return;
    GfxDevice& device = GetGfxDevice();
    if (DrawsTopologyDirectly(device, topology))
    {
        device.DrawNullGeometry(topology, vertexCount, instanceCount);
        CountProceduralPrimitives(device, vertexCount, instanceCount);
        return;
    }
    // Whole quads only: a trailing partial quad is left out.
    if (vertexCount < 4)
        return;
    // 65539 vertices still make 16384 quads, whose highest index is 65535. One vertex more makes
    // another quad that reaches index 65539, which 16 bits cannot hold.
    if (vertexCount >= kMaxVerticesFor16BitQuads && !GetGraphicsCaps().has32BitIndexBuffer)
    {
        LogDrawError("Too much quads for DrawProcedural (platform does not support 32bits index buffer)", __LINE__);
        return;
    }
    // The division drops the remainder: 10 vertices give 2 quads, drawn as 4 triangles with 12
    // indices.
    const int32_t quadCount = vertexCount / 4;
    GfxBuffer* const indices = device.GetQuadIndexBuffer(quadCount);
    if (!indices)
    {
        LogDrawError("Unable to create ProceduralQuad Index Buffer", __LINE__);
        return;
    }
    device.DrawNullGeometryIndexed(kPrimitiveTriangles, indices, quadCount * 6, instanceCount, 0);
    CountProceduralPrimitives(device, vertexCount, instanceCount);
}

void DrawProceduralIndexed(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount, int32_t baseVertex)
{
    if (!CanDrawInstances(instanceCount, __LINE__))
        return;
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndexed(topology, indexBuffer, indexCount, instanceCount, baseVertex);
    // Indices are counted here, so a vertex that several indices share counts once for each of
    // them.
    CountProceduralPrimitives(device, indexCount, instanceCount);
}

void DrawProceduralIndirect(GfxPrimitiveType topology, GfxBuffer* arguments, uint32_t argumentsOffset)
{
    if (!CanDrawIndirect(arguments != nullptr, __LINE__))
        return;
    // The vertex count is in the arguments buffer, so no quad index buffer can be sized here as
    // DrawProcedural does; quads are refused instead of converted.
    if (topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads)
    {
        LogDrawError("DrawProceduralIndirect can't draw quads if platform does not support quad topology", __LINE__);
        return;
    }
    GetGfxDevice().DrawNullGeometryIndirect(topology, arguments, argumentsOffset);
}

void DrawProceduralIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, uint32_t argumentsBufferID, uint32_t argumentsOffset)
{
    if (!CanDrawIndirect(argumentsBufferID != 0, __LINE__))
        return;
    GetGfxDevice().DrawNullGeometryIndexedIndirect(topology, indexBuffer, argumentsBufferID, argumentsOffset);
}

void DrawMeshRaw(uint32_t channels, Mesh& mesh, int32_t subMesh)
{
    DrawSubMeshes(channels, mesh, subMesh, 1);
}

void DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix, uint32_t transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Held as a copy, since the device's own matrix is replaced on the next line.
    const Matrix4x4f saved = device.GetWorldMatrix();
    SetDeviceWorldMatrixAndType(device, matrix, transformType);
    // Any negative index selects the whole range, not just -1.
    if (subMesh >= 0)
        DrawSubMeshes(channels, mesh, subMesh, 1);
    else
        DrawSubMeshes(channels, mesh, 0, mesh.GetSubMeshCount());
    device.SetWorldMatrix(saved);
}

void DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix)
{
    DrawMeshWithMatrix(channels, mesh, subMesh, matrix, 1);
}
