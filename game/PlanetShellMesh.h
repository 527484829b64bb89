#pragma once
// "Game.dll": the UV sphere of the planet's shells: a pole at each end, the
// rings between them each closed by a copy of their first vertex, all
// triangles wound alike as seen from outside.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct Mesh;
} // namespace QuarnEngine

namespace Game
{
struct SphereMeshArrays
{
    KavexArrayOf<QuarnEngine::Vector3>* vertices;
    KavexArrayOf<QuarnEngine::Vector2>* uvs;
    KavexArrayOf<int32_t>* triangles;
};

// Segments and rings below 4 become 3.
SphereMeshArrays BuildSphereArrays(int32_t segments, int32_t rings, float radius);
// A new mesh of those arrays, its bounds and normals computed.
QuarnEngine::Mesh* BuildSphereMesh(int32_t segments, int32_t rings, float radius);
} // namespace Game
