#pragma once
// A render mesh's positions and triangle indices as cooking takes them.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;

// False for a mesh without vertices, and, after an error naming the mesh,
// for one whose vertex data is not readable. Indices run over every
// sub-mesh's triangles in order. Unless skipMerge, vertices at one position
// become one: positions shrink, indices follow, and remap holds each
// original vertex's new index (empty when skipMerge).
bool ExtractDataFromMesh(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap,
                         bool skipMerge);
