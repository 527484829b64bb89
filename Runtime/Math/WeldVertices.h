#pragma once
// Merges the vertices of a triangle mesh that sit at exactly the same position
// (floating-point equality: +0 meets -0, NaN meets nothing), compacting the
// positions in place in first-seen order and rewriting the indices. The 3D
// physics module runs it before building a collision mesh.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// remap gets one entry per input vertex: the output vertex it became. True when
// something merged; false leaves positions and indices untouched (remap is then
// the identity). Every index must be below the vertex count.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap);
