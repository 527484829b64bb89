#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

int32_t ClampSubMeshIndex(int32_t subMesh, int32_t count)
{
    // Past the end uses the last one; a negative index the first.
    return std::clamp(subMesh, 0, std::max(count - 1, 0));
}

bool Mesh::PrepareSubMeshDraw(const SharedMeshData& data, GfxDevice& device, int32_t subMesh, uint32_t channelMask, MeshDrawInfo& out)
{
    const dynamic_array<SubMesh>& subMeshes = data.GetSubMeshes();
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
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (!(channelMask & (1u << c)))
            channels.channels[c] = ChannelInfo();
    out.declaration = device.GetVertexDeclaration(channels);
    return true;
}
