#pragma once
// The sprite renderer's view of a sprite's render data: the geometry as a
// shared payload that render nodes and jobs hold by reference (positions in
// channel 0, first texture coordinates in channel 4, 16-bit indices, one
// triangle sub-mesh), and whether that geometry can be drawn.
#include <cstdint>

class SharedMeshData;
class Sprite;
struct SpriteRenderData;

// A payload of the record's geometry with one reference for the caller.
// Texture coordinates missing for some vertices read as zero.
SharedMeshData* AcquireSpriteGeometry(const SpriteRenderData& data);
// Exactly one sub-mesh, at least one index and at least one vertex.
bool IsSpriteGeometryDrawable(const SharedMeshData& geometry);
// One sub-mesh with indices (the test generated geometry passes to be used).
bool HasSpriteGeometryIndices(const SharedMeshData& geometry);

// Bit 8 of the render data's settings: the geometry may be drawn without a
// resolved texture; the renderer then draws the sprite's own geometry in
// every draw mode.
constexpr uint32_t kSpriteDrawsWithoutTextureBit = 1u << 8;
// Bit 6: the mesh is not a full rectangle.
constexpr uint32_t kSpriteTightMeshBit = 1u << 6;

// The sprite's texture resolves, or its data may be drawn without one. On a
// worker the texture must already be in memory: nothing is loaded there.
bool PrepareSpriteRenderData(const Sprite& sprite, bool onWorkerThread);
// The id render nodes carry for the sprite (0 none).
uint32_t GetSpriteRenderID(const Sprite& sprite);
