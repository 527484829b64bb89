#pragma once
// World-collision cache of the particle collision module: per voxel cell and
// travel direction, the two vectors and two values found by the last query.
#include <cstdint>
#include "Runtime/Containers/hash_map.h"

struct VoxelCacheVector
{
    float x;
    float y;
    float z;
};

struct VoxelCacheEntry
{
    VoxelCacheVector first;
    VoxelCacheVector second;
    int32_t firstValue;
    int32_t secondValue;
};

class ParticleCollisionVoxelCache
{
public:
    explicit ParticleCollisionVoxelCache(MemLabelId label = kMemParticles);

    // Stores or updates the entry of the cell of position and the dominant
    // axis of direction. False only when the cache could not grow.
    bool Store(const VoxelCacheVector& position, const VoxelCacheVector& direction, float cellSize, const VoxelCacheEntry& entry);
    // False when the cell and direction hold nothing; else fills entry.
    bool Lookup(const VoxelCacheVector& position, const VoxelCacheVector& direction, float cellSize, VoxelCacheEntry& entry) const;

    size_t Size() const { return m_Entries.size(); }
    void Clear() { m_Entries.clear(); }

    // Key of a cell and direction: CityHash64 of the three i32 cell
    // coordinates (y cells four times as tall), xor the direction index.
    static uint64_t ComputeKey(const VoxelCacheVector& position, const VoxelCacheVector& direction, float cellSize);
    // 0/1 for positive/other x, 2/3 for y, 4/5 for z, by the largest absolute
    // component (x before y before z on ties); zero and -0 are not positive.
    static uint32_t DirectionIndex(const VoxelCacheVector& direction);

private:
    core::hash_map<uint64_t, VoxelCacheEntry, core::hash_of_hash64> m_Entries;
};
