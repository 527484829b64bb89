#pragma once
// Draws without a mesh behind them (procedural draws: the shader makes up the
// vertices from the vertex and instance ids) and draws of a mesh's sub-meshes
// under a temporary world matrix. Each draw goes to the current device with
// the pass already applied; capability checks fail with an error and drop the
// draw. Quad topology becomes indexed triangles on devices without quads.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Mesh;
struct GfxBuffer;
struct Matrix4x4f;

void DrawProcedural(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount);
void DrawProceduralIndexed(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount, int32_t baseVertex);
// The arguments buffer holds the device's indirect-draw arguments at the byte offset.
void DrawProceduralIndirect(GfxPrimitiveType topology, GfxBuffer* arguments, uint32_t argumentsOffset);
// The arguments buffer named by its device id; 0 names none.
void DrawProceduralIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, uint32_t argumentsBufferID, uint32_t argumentsOffset);

// One sub-mesh (clamped to those there are) with the current matrices, the
// mesh's pending changes uploaded first; nothing without device buffers.
void DrawMeshRaw(uint32_t channels, Mesh& mesh, int32_t subMesh);
// The sub-mesh, or every sub-mesh in order for -1, under the matrix with the
// transform-type flags; the device's world matrix is put back afterwards.
void DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix, uint32_t transformType);
// Transform-type flags 1 (uniform scale).
void DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix);
