#pragma once
// 9-slice geometry for sliced and tiled sprites. The main thread lays out the
// non-empty cells of the sprite's borders stretched to a size, counts the
// quads and sizes the geometry; one job then writes the vertices (channel 0
// positions, channel 4 texture coordinates) and 16-bit indices. Degenerate
// or oversized layouts give one quad over the whole size instead.
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector2.h"

class SharedMeshData;
class Sprite;

enum SpriteTilingDrawMode : int32_t
{
    kSpriteTilingSliced = 1,
    kSpriteTilingTiled = 2,
};

// The most a generated geometry may hold (16-bit indices).
constexpr uint32_t kSpriteTilingMaxVertices = 65534;
constexpr uint32_t kSpriteTilingMaxIndices = 196604;

struct SpriteTilingCell
{
    // column + 3 * row, counted from the bottom-left.
    int32_t cell = 0;
    // In the sprite's own space (units from its bottom-left corner).
    Vector2f sourcePosition{0.0f, 0.0f};
    Vector2f sourceSize{0.0f, 0.0f};
    // In the renderer's local space.
    Vector2f destinationPosition{0.0f, 0.0f};
    Vector2f destinationSize{0.0f, 0.0f};
};

struct SpriteTilingRecord
{
    // One reference, owned by the record while a job is pending.
    SharedMeshData* geometry = nullptr;
    SpriteTilingCell cells[9];
    // u0, v0 (bottom-left) and u1, v1 (top-right) of the sprite's rectangle.
    float cornerUVs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The sprite's rectangle in units.
    Vector2f spriteSize{0.0f, 0.0f};
    float adaptiveThreshold[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t drawMode = kSpriteTilingSliced;
    int32_t cellCount = 0;
    bool adaptive = false;
};

// Lays out the cells for the size and sizes the geometry (un-shared, one
// reference, which the record keeps when a job is needed and which is
// released otherwise). False: the geometry already holds the fallback quad.
bool GenerateSpriteTilingLayout(SharedMeshData* geometry, const Vector2f& size, int32_t drawMode, bool adaptive, const Sprite& sprite,
                                SpriteTilingRecord& record, float adaptiveThreshold);
// Hands the record's geometry reference to a job that writes the geometry;
// nothing when the record holds none.
void ScheduleSpriteTilingJob(JobFence& fence, int32_t drawMode, const Sprite& sprite, SpriteTilingRecord& record);
// The job: writes the cells, releases the geometry and frees its block.
void RunSpriteTilingJob(void* block);

// Tiles of a cell along one axis in tiled mode: the fraction of source tiles
// (continuous) or the whole number that fits best (adaptive).
float SpriteTileCount(float destination, float source, bool adaptive, float threshold);
