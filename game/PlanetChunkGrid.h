#pragma once
// "Game.dll": the vertex grid of one planet chunk from its read-back colours.
// Rows run from corner 0 against the face tangent, columns along the face's
// right axis; vertex (row, column) is row x N + column. Each colour holds a
// height (red the high byte, blue the low one), clamped below at the sea level.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace Game
{
// Where the grid lies and how heights displace it.
struct ChunkGridFrame
{
    QuarnEngine::Vector3 corner0;
    QuarnEngine::Vector3 faceRight;
    QuarnEngine::Vector3 faceTangent;
    QuarnEngine::Vector3 faceNormal;
    QuarnEngine::Vector3 forward;
    QuarnEngine::Vector2 uv0; // face uv of corner 0
    float uvStep;             // face uv step between neighbouring vertices
    float size;               // the chunk's edge length on the cube
    int32_t resolution;       // N
    int32_t mapSize;          // side of the chunk's map in texels
    float baseRadius;
    float heightScale;
    float seaLevel;
    bool spherical; // on the sphere, else on the cube face
};

// The five arrays the grid fills, N x N entries each.
struct ChunkGridArrays
{
    QuarnEngine::Vector3* vertices;
    QuarnEngine::Vector2* texelUvs;
    QuarnEngine::Vector3* normals; // the cube-face points
    QuarnEngine::Vector2* faceUvs;
    QuarnEngine::Vector4* tangents;
};

// h = (red x 65536 + green x 256 + blue) / 32768 - 1 for channels in 0..1.
float DecodeChunkHeight(const QuarnEngine::Color& colour);
// Fills the arrays; returns the largest scaled height (-1e9 for no vertex).
float FillChunkGrid(const ChunkGridFrame& frame, const QuarnEngine::Color* colours, const ChunkGridArrays& out);
} // namespace Game
