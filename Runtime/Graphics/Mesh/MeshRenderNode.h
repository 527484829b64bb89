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

struct MeshRenderNodeData
{
    SharedMeshData* mesh = nullptr;
    SharedMeshData* additionalStreams = nullptr;
    VertexFormat* format = nullptr;
    VertexFormat* additionalFormat = nullptr;
    MeshBuffers buffers;
    // How many of the buffers are the mesh's own (the rest the second mesh's).
    int32_t ownBufferCount = 0;
};

// Takes the references and fills the buffer set (merged with the second
// mesh's streams when given). The buffer count stays 0 when the merge fails,
// so such a node draws nothing.
void FillMeshRenderNodeData(MeshRenderNodeData& data, Mesh& mesh, Mesh* additionalStreams);

// The mesh part of a node the renderer part is in: mesh id, payload, node
// data from the page allocator and the mesh node callbacks.
void FillMeshRenderNode(RenderNode& node, Mesh& mesh, Mesh* additionalStreams, PerThreadPageAllocator& allocator);

// One plain draw of a prepared sub-mesh with the device's current state.
void DrawPreparedSubMesh(GfxDevice& device, const MeshDrawInfo& info);

// The node callbacks of mesh renderers.
void DrawMeshNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subMesh);
void CleanupMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex);
