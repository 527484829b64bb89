#pragma once
// Drawing shared mesh data straight from a set of device buffers, for
// geometry that is not a mesh asset (a sprite's render data).
#include <cstdint>

class GfxDevice;
class SharedMeshData;
class SpriteRenderData;
class VertexFormat;
struct MeshBuffers;
struct MeshDrawInfo;

// The render data's index buffer and its leading vertex buffers.
void CopyMeshBuffers(const SpriteRenderData& data, MeshBuffers& out);
// The draw of the geometry's first sub-mesh with those buffers, the default
// stream added when the shader asks for channels the format lacks. False
// without an index buffer, a vertex buffer, a sub-mesh or vertices.
bool PrepareSharedMeshDraw(GfxDevice& device, SharedMeshData& geometry, VertexFormat* format, uint32_t channelMask, const MeshBuffers& buffers,
                           MeshDrawInfo& out);
