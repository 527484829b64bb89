/*
 * Lets geometry that is no mesh asset use the mesh draw path. The buffers are gathered into one
 * set, which is then wrapped in a temporary node record for Mesh::PrepareSubMeshDraw.
 */
#include "Runtime/Graphics/SharedMeshDraw.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"

void CopyMeshBuffers(const SpriteRenderData& data, MeshBuffers& out)
{
    // Starting from an empty set keeps buffers of an earlier use from staying in slots beyond the
    // new count.
    out = MeshBuffers();
    out.indexBuffer = data.GetIndexBuffer();
    out.vertexBufferCount = data.GetVertexBufferCount();
    for (int32_t i = 0; i < out.vertexBufferCount; ++i)
        out.vertexBuffers[i] = data.GetVertexBuffer(i);
}

bool PrepareSharedMeshDraw(GfxDevice& device, SharedMeshData& geometry, VertexFormat* format, uint32_t channelMask, const MeshBuffers& buffers,
                           MeshDrawInfo& out)
{
    if (!buffers.indexBuffer || buffers.vertexBufferCount <= 0 || !buffers.vertexBuffers[0])
        return false;
    MeshRenderNodeData data;
    data.mesh = &geometry;
    data.format = format;
    data.buffers = buffers;
    data.ownBufferCount = buffers.vertexBufferCount;
    // The 0 selects the first sub-mesh.
    return Mesh::PrepareSubMeshDraw(data, device, channelMask, 0, out);
}
