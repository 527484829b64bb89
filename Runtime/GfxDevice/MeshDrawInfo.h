#pragma once
// What one sub-mesh draw hands to DrawBuffers: the range and the buffers.
#include <cstdint>

struct GfxBuffer;
class VertexDeclaration;

constexpr int32_t kMeshDrawMaxStreams = 8;

struct MeshDrawInfo
{
    int32_t topology = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    int32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    GfxBuffer* indexBuffer = nullptr;
    // Bytes per index.
    uint32_t indexSize = 2;
    GfxBuffer* streams[kMeshDrawMaxStreams] = {};
    int32_t strides[kMeshDrawMaxStreams] = {};
    int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};

// A sub-mesh index made valid for count sub-meshes: past the end the last,
// below 0 the first.
int32_t ClampSubMeshIndex(int32_t subMesh, int32_t count);
