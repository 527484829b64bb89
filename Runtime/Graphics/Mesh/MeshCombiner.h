#pragma once
// Writes the geometry of several meshes (one sub-mesh of each) into one
// target mesh: vertices optionally moved by a matrix per source, every
// channel any source has (defaults for the sources without it), lightmap
// scale and offset applied to the lightmap coordinates, skin weights with
// their bind poses, and the triangles merged into one sub-mesh or kept one
// sub-mesh per source. Problems are logged; the target changes only when
// the combine goes ahead.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    // Same vertex count as the mesh; each channel it has replaces the mesh's.
    Mesh* vertexStreamsMesh = nullptr;
    int32_t subMeshIndex = 0;
    // A mirroring 3x3 part reverses the triangles even without matrices.
    Matrix4x4f transform = Matrix4x4f::identity;
    // Scale (x, y) and offset (z, w) of texture coordinates 1 and 2.
    Vector4f lightmapScaleOffset{1, 1, 0, 0};
    Vector4f realtimeLightmapScaleOffset{1, 1, 0, 0};
};

namespace MeshCombiner
{
void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices);
// The steps, for valid instances only.
void CombineVertices(const CombineInstance* instances, size_t count, const char* targetName, Mesh& target, bool useMatrices);
void CombineIndices(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes);
} // namespace MeshCombiner
