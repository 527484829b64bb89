#pragma once
// The skybox's two vertex layouts and how they are filled: a cube of six
// faces of two triangles each (face i at vertices 6i .. 6i + 5), and a unit
// sphere refined towards the horizon, where sky shaders change fastest.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct SkyboxCubeVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(SkyboxCubeVertex) == 24);

struct SkyboxSphereVertex
{
    float position[3];
    uint32_t color;
    // The direction again, for cube-mapped skies.
    float uv[3];
};
static_assert(sizeof(SkyboxSphereVertex) == 28);

constexpr int32_t kSkyboxCubeVertexCount = 36;

void BuildSkyboxCubeVertices(SkyboxCubeVertex (&out)[kSkyboxCubeVertexCount]);
// A triangle list: the octahedron, subdivided three times, then refined
// twice around the horizon (thresholds 0.5 and 0.25 on |y|).
void BuildSkyboxSphereVertices(dynamic_array<SkyboxSphereVertex>& out);
