/*
 * Prepares the draw data that render nodes carry for a mesh and balances the references that keep
 * its payloads alive. FillMeshRenderNode gives a node data of its own, while MeshRenderNodeRun
 * lets successive nodes of the same mesh share one block and adds their references in bulk. The
 * draw callback works from that block alone, and the cleanup callback returns one node's share. A
 * run must be flushed before its nodes are cleaned up, because the node count and the references
 * are incomplete until then.
 */
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/RenderNodeDrawHelpers.h"
#include <new>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeGeometryPart.h"

void FillMeshRenderNodeData(MeshRenderNodeData& data, Mesh& mesh, Mesh* additionalStreams)
{
    // Acquires a reference on the payload, and on the additional one below, which CleanupMeshNode
    // releases. Both are held even if the buffers turn out to be unavailable.
    data.mesh = mesh.AcquireSharedMeshData();
    data.format = mesh.GetVertexFormat();
    data.additionalStreams = additionalStreams ? additionalStreams->AcquireSharedMeshData() : nullptr;
    data.additionalFormat = additionalStreams ? additionalStreams->GetVertexFormat() : nullptr;
    if (!mesh.GetMeshBuffers(data.buffers, additionalStreams))
    {
        // A count of 0 tells DrawMeshNode to skip the node.
        data.buffers.vertexBufferCount = 0;
        return;
    }
    // Counts up to the first missing stream: with buffers for streams 0, 1 and 3 the result is 2.
    while (data.ownBufferCount < kMaxVertexStreams && mesh.GetGpuVertexBuffer(data.ownBufferCount))
        ++data.ownBufferCount;
}

void FillMeshRenderNode(RenderNode& node, Mesh& mesh, Mesh* additionalStreams, PerThreadPageAllocator& allocator)
{
    node.meshValue = mesh.GetMeshID();
    SharedMeshData* const payload = mesh.GetSharedMeshData();
    RenderNode::SetSharedMeshData(&payload, 1, allocator, node);
    // Stored as a plain pointer; the counted reference is acquired in FillMeshRenderNodeData.
    node.rendererData.additionalStreams = additionalStreams ? additionalStreams->GetSharedMeshData() : nullptr;
    void* const memory = allocator.Allocate(sizeof(MeshRenderNodeData));
    // If the page allocation fails, customData becomes null, which the draw and cleanup callbacks
    // both accept.
    MeshRenderNodeData* const data = memory ? new (memory) MeshRenderNodeData() : nullptr;
    if (data)
        FillMeshRenderNodeData(*data, mesh, additionalStreams);
    node.customData = data;
    node.drawCallback = &DrawMeshNode;
    node.batchDrawCallback = &DrawMeshNodeBatch;
    node.cleanupCallback = &CleanupMeshNode;
}

MeshRenderNodeData* MeshRenderNodeRun::Count(Mesh& mesh, Mesh* additionalStreams, PerThreadPageAllocator& allocator)
{
    SharedMeshData* const payload = mesh.GetSharedMeshData();
    SharedMeshData* const additionalPayload = additionalStreams ? additionalStreams->GetSharedMeshData() : nullptr;
    // The payloads are compared as well as the meshes, because a mesh can switch to another
    // payload between two nodes. Shared data would then describe the old geometry.
    if (&mesh != m_Mesh || additionalStreams != m_AdditionalStreams || payload != m_Payload || additionalPayload != m_AdditionalPayload)
    {
        // Must come before the members change, since it adds the references to the old run's
        // payloads.
        Flush();
        m_Mesh = &mesh;
        m_AdditionalStreams = additionalStreams;
        m_Payload = payload;
        m_AdditionalPayload = additionalPayload;
        m_Data = nullptr;
        m_MeshID = mesh.GetMeshID();
        m_SubMeshCount = payload ? static_cast<uint32_t>(payload->GetSubMeshes().size()) : 0;
    }
    // Only node counts change per node: the references they stand for are
    // worked out when the run is flushed.
    ++m_Nodes;
    if (m_Data)
    {
        ++m_SharingNodes;
        return m_Data;
    }
    void* const memory = allocator.Allocate(sizeof(MeshRenderNodeData));
    // The node is already counted, so Flush still takes its geometry reference. m_Data stays null
    // and the next node tries the allocation again.
    if (!memory)
        return nullptr;
    // The first node's data takes its own references.
    MeshRenderNodeData* const data = new (memory) MeshRenderNodeData();
    FillMeshRenderNodeData(*data, mesh, additionalStreams);
    m_Data = data;
    return data;
}

void MeshRenderNodeRun::Next(Mesh& mesh, Mesh* additionalStreams, PerThreadPageAllocator& allocator, RenderNodeGeometryPart& out)
{
    // Has to come first: Count may start a new run, which sets the members copied below.
    out.customData = Count(mesh, additionalStreams, allocator);
    out.meshValue = m_MeshID;
    out.mesh = m_Payload;
    out.additionalStreams = m_AdditionalPayload;
    out.geometrySubMeshCount = m_SubMeshCount;
    out.drawCallback = &DrawMeshNode;
    out.batchDrawCallback = &DrawMeshNodeBatch;
    out.cleanupCallback = &CleanupMeshNode;
}

void MeshRenderNodeRun::Flush()
{
    // One reference per node on the payload the node geometry holds, and one
    // on each payload of the shared data per node that shares it.
    int32_t payloadReferences = m_Payload ? m_Nodes : 0;
    int32_t additionalReferences = 0;
    // For 5 nodes of which 4 share, the payload gets 5 + 4 = 9 references here. With the one the
    // first node's data acquired that makes 10, two per node.
    if (m_Data && m_SharingNodes != 0)
    {
        payloadReferences += m_Data->mesh ? m_SharingNodes : 0;
        additionalReferences = m_Data->additionalStreams ? m_SharingNodes : 0;
        m_Data->nodeCount += m_SharingNodes;
    }
    if (payloadReferences != 0)
        m_Payload->Retain(payloadReferences);
    if (additionalReferences != 0)
        m_AdditionalPayload->Retain(additionalReferences);
    // Just the counters are reset. Later nodes of the same mesh can still join m_Data, and the
    // next flush adds their references alone.
    m_Nodes = 0;
    m_SharingNodes = 0;
}

// Repacks the prepared values as a single range and issues one draw call.
void DrawPreparedSubMesh(GfxDevice& device, const MeshDrawInfo& info)
{
    DrawBuffersRange range;
    range.topology = uint32_t(info.topology);
    range.firstIndexByte = info.firstIndexByte;
    range.indexCount = info.indexCount;
    range.baseVertex = uint32_t(info.baseVertex);
    range.firstVertex = info.firstVertex;
    range.vertexCount = info.vertexCount;
    device.DrawBuffers(info.indexBuffer, info.indexSize, info.streams, info.strides, info.streamCount, &range, 1, info.declaration);
}

void DrawMeshNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subMesh)
{
    const RenderNode& node = nodes[nodeIndex];
    const MeshRenderNodeData* data = static_cast<const MeshRenderNodeData*>(node.customData);
    if (!data || data->buffers.vertexBufferCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    MeshDrawInfo info;
    // Comes before the node's sub-mesh data is applied, so a sub-mesh that cannot be drawn leaves
    // the device without it.
    if (!Mesh::PrepareSubMeshDraw(*data, device, channelMask, subMesh, info))
        return;
    ApplyRenderNodeSubMeshData(device, node, subMesh);
    DrawPreparedSubMesh(device, info);
}

void CleanupMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNodes()[nodeIndex];
    MeshRenderNodeData* data = static_cast<MeshRenderNodeData*>(node.customData);
    if (!data)
        return;
    // The page memory goes with the queue; only this node's references are
    // its own, and the last node sharing the data clears it.
    if (data->nodeCount <= 0)
        return;
    if (data->mesh)
        data->mesh->Release();
    if (data->additionalStreams)
        data->additionalStreams->Release();
    // With 3 nodes the count goes 2, 1, 0. The pointers must stay set until the last one, because
    // the other nodes still draw and release through them.
    if (--data->nodeCount != 0)
        return;
    data->mesh = nullptr;
    data->additionalStreams = nullptr;
}
