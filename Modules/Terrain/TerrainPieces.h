#pragma once
// The parts of the terrain module this build carries: memory pools,
// profiler markers, interned shader property names and tag ids, and two
// small caches. The terrain component and its renderers are absent
// (GetITerrainManager stays null); apart from the tree wind update nothing
// reads these at run time.
#include <cstddef>
#include <cstdint>
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryPool;
class ProfilerMarker;
struct FastPropertyName;

// The pools under the "Terrain" label: "QuadTreeNodeRenderer",
// "QuadTreeBatchedNodeRenderer", "SpeedTreeLocalWind"; null for another
// name or outside start-up and shutdown.
MemoryPool* GetTerrainMemoryPool(const char* name);

// The five markers (category 0, flags 8).
constexpr size_t kTerrainMarkerCount = 5;
const ProfilerMarker& GetTerrainMarker(size_t index);

enum TerrainPropertyUnit
{
    kTerrainPropertiesNodeRenderer,
    kTerrainPropertiesBatchedNodeRenderer,
    kTerrainPropertiesTreeRendering,
    kTerrainPropertiesTerrain,
    kTerrainPropertiesSplatMaps,
    kTerrainPropertyUnitCount
};
// The interned names of one unit, in declaration order, and their texts.
const FastPropertyName* GetTerrainPropertyNames(TerrainPropertyUnit unit, size_t& count);
const char* const* GetTerrainPropertyTexts(TerrainPropertyUnit unit, size_t& count);

struct SplatUtilitiesCache
{
    int32_t controlProperty = -1;
    dynamic_array<int32_t> arrays[14];
    int32_t dstBlendProperty = -1;
    ShaderTagID splatCountTag = 0;
    ShaderTagID nameTag = 0;
    ShaderTagID formatTag = 0;
    ShaderTagID sizeTag = 0;
};
// Null outside start-up and shutdown.
const SplatUtilitiesCache* GetSplatUtilitiesCache();

struct TerrainIndexSlot
{
    int32_t value = 0;
    uint16_t* indices = nullptr; // "VertexData"
};
constexpr size_t kTerrainIndexSlotCount = 16;
// Null outside start-up and shutdown.
const TerrainIndexSlot* GetTerrainIndexSlot(size_t index);

// The start-up entry's work and its clean-up (tests run them directly).
void CreateTerrainPieces();
void DestroyTerrainPieces();
