#pragma once
// Writers and checks of sprite geometry: the channel writer, the sprite
// vertex layout (positions and first texture coordinates), the single
// sub-mesh, and the mapping from sprite positions to texture coordinates
// shared by the render data and the tiling generator.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class SharedMeshData;
class SpriteRenderData;
class Texture2D;
class VertexData;

// Everything the position-to-texture-coordinate mapping reads.
struct SpriteUVMapping
{
    float textureWidth = 1.0f;
    float textureHeight = 1.0f;
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f textureRectOffset{0.0f, 0.0f};
    Vector2f pivot{0.0f, 0.0f};
    Rectf rect{0.0f, 0.0f, 0.0f, 0.0f};
    float downscaleMultiplier = 1.0f;
    uint32_t rotation = 0;
};

SpriteUVMapping MakeSpriteUVMapping(const SpriteRenderData& data, const Texture2D& texture, const Vector2f& pivot, const Rectf& rect);
// False for a packing rotation that leaves coordinates untouched (4 and above).
bool MapSpritePositionToUV(const SpriteUVMapping& mapping, float x, float y, Vector2f& uv);
// Channel 4 of every vertex from its channel-0 position; nothing without
// both channels in their float formats or for rotations of 4 and above.
void GenerateSpriteUVs(VertexData& vertices, const SpriteUVMapping& mapping);

// Writes count elements (at most one per vertex) into a channel, adding it
// (12 and 13 together) with its default format when missing: Vector3f for 0
// and 1, Vector4f for 2, 32-bit colours for 3, Vector2f for 4-11 and
// BoneWeights4 for 12. Any other channel logs an error and writes nothing.
void SetSpriteChannelData(SharedMeshData& geometry, int channel, const void* source, size_t count);
// Resizes to n vertices with exactly channels 0 and 4.
void SetSpriteVertexCount(SharedMeshData& geometry, uint32_t vertexCount);
// Resizes the index buffer to n 16-bit indices.
void SetSpriteIndexCount(SharedMeshData& geometry, uint32_t indexCount);
// One triangle sub-mesh over every index and vertex.
void SetSpriteSingleSubMesh(SharedMeshData& geometry);
// One sub-mesh, at least one index and one vertex.
bool IsSpriteGeometryComplete(const SharedMeshData& geometry);
// Loaded geometry is outside data: sub-meshes past the index buffer, indices
// past the vertices or an index buffer of odd size would make every reader
// go out of bounds, so such geometry is logged and emptied.
void RepairLoadedSpriteGeometry(SharedMeshData& geometry);
