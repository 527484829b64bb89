#pragma once
// What a mesh renderer's node carries to its draw: both payloads (one
// reference each), their vertex formats and the buffer set, and the node
// callbacks that draw one sub-mesh from it and release it.
#include <cstdint>
#include "Runtime/Graphics/Mesh/Mesh.h"

class GfxDevice;
class PerThreadPageAllocator;
class RenderNodeQueue;
class SharedMeshData;
class VertexFormat;
struct MeshDrawInfo;
struct RenderNode;
struct RenderNodeGeometryPart;

struct MeshRenderNodeData
{
    SharedMeshData* mesh = nullptr;
    SharedMeshData* additionalStreams = nullptr;
    VertexFormat* format = nullptr;
    VertexFormat* additionalFormat = nullptr;
    MeshBuffers buffers;
    // How many of the buffers are the mesh's own (the rest the second mesh's).
    int32_t ownBufferCount = 0;
    // How many nodes point at this data; each holds one reference on each payload.
    int32_t nodeCount = 1;
};

// Takes the references and fills the buffer set (merged with the second
// mesh's streams when given). The buffer count stays 0 when the merge fails,
// so such a node draws nothing.
void FillMeshRenderNodeData(MeshRenderNodeData& data, Mesh& mesh, Mesh* additionalStreams);

// The mesh part of a node the renderer part is in: mesh id, payload, node
// data from the page allocator and the mesh node callbacks.
void FillMeshRenderNode(RenderNode& node, Mesh& mesh, Mesh* additionalStreams, PerThreadPageAllocator& allocator);

// The mesh parts of a run of nodes one builder writes: a node drawn from the
// meshes of the node before it points at that node's data (one more node
// counted on it), and the references the run's nodes hold on the payloads are
// taken together when the run moves to other meshes or ends. Nothing a run
// hands out may be released before the run ends.
class MeshRenderNodeRun
{
public:
    MeshRenderNodeRun() = default;
    ~MeshRenderNodeRun() { Flush(); }
    MeshRenderNodeRun(const MeshRenderNodeRun&) = delete;
    MeshRenderNodeRun& operator=(const MeshRenderNodeRun&) = delete;

    // What FillMeshRenderNode writes, as the geometry part of a builder that
    // writes whole nodes; the node is counted in the run.
    void Next(Mesh& mesh, Mesh* additionalStreams, PerThreadPageAllocator& allocator, RenderNodeGeometryPart& out);
    // Takes the references counted so far.
    void Flush();

private:
    // Moves the run to the node's meshes and counts the node; its shared data (null without page memory).
    MeshRenderNodeData* Count(Mesh& mesh, Mesh* additionalStreams, PerThreadPageAllocator& allocator);

    const Mesh* m_Mesh = nullptr;
    const Mesh* m_AdditionalStreams = nullptr;
    SharedMeshData* m_Payload = nullptr;
    SharedMeshData* m_AdditionalPayload = nullptr;
    uint32_t m_MeshID = 0;
    uint32_t m_SubMeshCount = 0;
    // The data the run's nodes share, null until one had page memory.
    MeshRenderNodeData* m_Data = nullptr;
    // Nodes filled since the last flush, and how many of them share m_Data
    // without being the node it was made for.
    int32_t m_Nodes = 0;
    int32_t m_SharingNodes = 0;
};

// One plain draw of a prepared sub-mesh with the device's current state.
void DrawPreparedSubMesh(GfxDevice& device, const MeshDrawInfo& info);

// The node callbacks of mesh renderers.
void DrawMeshNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subMesh);
void CleanupMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex);
