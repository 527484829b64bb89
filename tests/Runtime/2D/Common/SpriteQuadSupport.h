/*
 * Replaces a sprite's geometry with four corners and two triangles that share the edge from corner
 * 1 to corner 3. Only positions are written; texture coordinates are left to the render data's own
 * generation.
 */
#pragma once
// A sprite's own geometry as one quad of two triangles around the origin.
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

inline void SetSpriteQuadForTests(Sprite& sprite, float halfWidth, float halfHeight)
{
    SharedMeshData* geometry = sprite.GetRenderData().AcquireUniqueData();
    SetSpriteVertexCount(*geometry, 4);
    const float x = halfWidth, y = halfHeight;
    const Vector3f positions[4] = {Vector3f(-x, -y, 0), Vector3f(-x, y, 0), Vector3f(x, y, 0), Vector3f(x, -y, 0)};
    SetSpriteChannelData(*geometry, kShaderChannelPosition, positions, 4);
    SetSpriteIndexCount(*geometry, 6);
    const uint16_t indices[6] = {0, 1, 3, 1, 2, 3};
    memcpy(geometry->GetIndexBuffer().data(), indices, sizeof(indices));
    SetSpriteSingleSubMesh(*geometry);
    // Gives back the reference taken by AcquireUniqueData; the sprite keeps its own.
    geometry->Release();
}
