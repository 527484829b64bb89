/*
 * Turns one sub-mesh into a MeshDrawInfo: index range, buffers, strides and vertex declaration.
 * One overload draws from a shared payload with its single vertex buffer; the other draws from a
 * render node, which can bind several streams, some from a second mesh. Both clamp the sub-mesh
 * index and return false when there is nothing to draw, leaving the output untouched in that case.
 */
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

int32_t ClampSubMeshIndex(int32_t subMesh, int32_t count)
{
    // Past the end uses the last one; a negative index the first.
    return std::clamp(subMesh, 0, std::max(count - 1, 0));
}

bool Mesh::PrepareSubMeshDraw(const SharedMeshData& data, GfxDevice& device, int32_t subMesh, uint32_t channelMask, MeshDrawInfo& out)
{
    const dynamic_array<SubMesh>& subMeshes = data.GetSubMeshes();
    // ClampSubMeshIndex yields 0 for an empty list, so emptiness has to be ruled out before the
    // list is indexed.
    if (!data.m_GPUVertexBuffer || subMeshes.empty())
        return false;
    const SubMesh& piece = subMeshes[size_t(ClampSubMeshIndex(subMesh, int32_t(subMeshes.size())))];
    out = MeshDrawInfo();
    out.topology = piece.topology;
    out.firstIndexByte = piece.firstByte;
    out.indexCount = piece.indexCount;
    out.baseVertex = piece.baseVertex;
    out.firstVertex = piece.firstVertex;
    out.vertexCount = piece.vertexCount;
    out.indexBuffer = data.m_GPUIndexBuffer;
    out.indexSize = data.GetIndexSize();
    out.streams[0] = data.m_GPUVertexBuffer;
    out.strides[0] = int32_t(data.GetVertexData().GetStream(0).stride);
    out.streamCount = 1;
    VertexChannelsInfo channels = data.GetChannels();
    // Channels that were not asked for are blanked in a local copy, so the declaration describes
    // only the requested ones and the payload keeps its own.
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (!(channelMask & (1u << c)))
            channels.channels[c] = ChannelInfo();
    out.declaration = device.GetVertexDeclaration(channels);
    return true;
}

bool Mesh::PrepareSubMeshDraw(const MeshRenderNodeData& data, GfxDevice& device, uint32_t channelMask, int32_t subMesh, MeshDrawInfo& out)
{
    if (!data.mesh)
        return false;
    const SharedMeshData& mesh = *data.mesh;
    const dynamic_array<SubMesh>& subMeshes = mesh.GetSubMeshes();
    if (subMeshes.empty() || mesh.GetVertexCount() == 0)
        return false;
    const SubMesh& piece = subMeshes[size_t(ClampSubMeshIndex(subMesh, int32_t(subMeshes.size())))];
    const bool tessellating = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    out = MeshDrawInfo();
    out.topology = piece.topology;
    out.firstIndexByte = piece.firstByte;
    out.indexCount = piece.indexCount;
    // Quads are drawn as triangles unless a hull or domain shader is active, and strips become
    // triangles only when one is. In both cases the range switches to the draw-form indices, which
    // have their own start and count.
    if ((piece.topology == kMeshTopologyQuads && !tessellating) || (piece.topology == kMeshTopologyTriangleStrip && tessellating))
    {
        out.topology = kMeshTopologyTriangles;
        out.firstIndexByte = piece.drawFormFirstByte;
        out.indexCount = piece.drawFormIndexCount;
    }
    out.baseVertex = int32_t(piece.baseVertex);
    out.firstVertex = piece.firstVertex;
    out.vertexCount = piece.vertexCount;
    out.indexBuffer = data.buffers.indexBuffer;
    out.indexSize = mesh.GetIndexSize();

    // The mesh's leading streams come first, then the second mesh's.
    const int32_t ownCount = data.ownBufferCount;
    for (int32_t i = 0; i < data.buffers.vertexBufferCount && i < kMeshDrawMaxStreams; ++i)
    {
        const SharedMeshData* owner = i < ownCount || !data.additionalStreams ? &mesh : data.additionalStreams;
        // Streams of the second mesh are numbered from its own 0. With two own buffers out of
        // three, buffer 2 takes its stride from stream 0 of additionalStreams.
        const int32_t stream = owner == &mesh ? i : i - ownCount;
        out.streams[i] = data.buffers.vertexBuffers[i];
        out.strides[i] = stream < kMaxVertexStreams ? int32_t(owner->GetVertexData().GetStream(stream).stride) : 0;
    }
    out.streamCount = std::min<int32_t>(data.buffers.vertexBufferCount, kMeshDrawMaxStreams);
    uint32_t available = data.format ? data.format->GetAvailableChannels() : mesh.GetVertexData().GetChannelMask();
    if (data.additionalFormat)
        available |= data.additionalFormat->GetAvailableChannels();
    // The default stream needs a free slot, so it is left out when the mesh already fills them
    // all.
    if (out.streamCount < kMeshDrawMaxStreams)
        AddDefaultVertexStream(device, out.streams, out.strides, out.streamCount, mesh.GetVertexCount(), channelMask, available);
    // Without a format the declaration is null and the call still succeeds, so callers have to
    // allow for that.
    out.declaration = data.format ? data.format->GetVertexDeclaration(device, channelMask, data.additionalFormat) : nullptr;
    return true;
}
