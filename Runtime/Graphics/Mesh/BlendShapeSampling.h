#pragma once
// Blend shapes applied on the CPU: to a few sampled vertices (emission from a
// skinned mesh's surface), or to all of a mesh's vertices (the skinned mesh
// renderer's deformation, before the bones move them).
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct BlendShapeData;
struct Vector3f;

struct BlendShapeFrameWeight
{
    int32_t frame = 0;
    float weight = 0.0f;
};

// The frames the channel weights blend, each with its share (channels past
// the mesh's are ignored).
void CalculateBlendShapeFrameWeights(const float* weights, int32_t weightCount, const BlendShapeData& data, float minimum, float maximum,
                                     dynamic_array<BlendShapeFrameWeight>& out);

// Adds the weighted deltas of every listed frame to the four vertices:
// positions and normals are x, y, z arrays of four floats each.
void ApplyBlendShapesToSampledVertices(const float* weights, int32_t weightCount, const BlendShapeData& data, float minimum, float maximum,
                                       bool wantNormals, const uint32_t vertexIndices[4], float positions[3][4], float normals[3][4]);

// Adds the weighted deltas of every listed frame to the vertices they name
// (normals may be null: positions only); deltas naming a vertex past the
// count are skipped.
void ApplyBlendShapesToVertices(const float* weights, int32_t weightCount, const BlendShapeData& data, float minimum, float maximum,
                                Vector3f* positions, Vector3f* normals, uint32_t vertexCount);
