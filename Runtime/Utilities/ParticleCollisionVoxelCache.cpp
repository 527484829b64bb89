#include "Runtime/Utilities/ParticleCollisionVoxelCache.h"
#include <cmath>
#include <cstring>
#include "Runtime/Utilities/CityHash.h"

namespace
{
// Cell coordinate of value / size, saturated to the i32 range; NaN (from a
// zero cell size or a bad position) falls into cell 0 rather than overflowing.
int32_t CellCoordinate(float value, float size)
{
    const double cell = std::floor(static_cast<double>(value) / static_cast<double>(size));
    if (std::isnan(cell))
        return 0;
    if (cell <= -2147483648.0)
        return INT32_MIN;
    if (cell >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(cell);
}
}

ParticleCollisionVoxelCache::ParticleCollisionVoxelCache(MemLabelId label) : m_Entries(label) {}

uint32_t ParticleCollisionVoxelCache::DirectionIndex(const VoxelCacheVector& direction)
{
    const float ax = std::fabs(direction.x);
    const float ay = std::fabs(direction.y);
    const float az = std::fabs(direction.z);
    // Only a strictly positive dominant component takes the even bucket: a
    // zero direction, or -0 on the dominant axis, falls into the odd one.
    if (ax >= ay && ax >= az)
        return direction.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return direction.y > 0.0f ? 2 : 3;
    return direction.z > 0.0f ? 4 : 5;
}

uint64_t ParticleCollisionVoxelCache::ComputeKey(const VoxelCacheVector& position, const VoxelCacheVector& direction, float cellSize)
{
    const int32_t cell[3] = {
        CellCoordinate(position.x, cellSize),
        CellCoordinate(position.y, 4.0f * cellSize),
        CellCoordinate(position.z, cellSize),
    };
    return CityHash64(cell, sizeof(cell)) ^ DirectionIndex(direction);
}

bool ParticleCollisionVoxelCache::Store(const VoxelCacheVector& position, const VoxelCacheVector& direction, float cellSize, const VoxelCacheEntry& entry)
{
    const uint64_t key = ComputeKey(position, direction, cellSize);
    const auto result = m_Entries.insert(key, entry);
    if (result.first == m_Entries.end())
        return false;
    if (!result.second)
        result.first->second = entry;
    return true;
}

bool ParticleCollisionVoxelCache::Lookup(const VoxelCacheVector& position, const VoxelCacheVector& direction, float cellSize, VoxelCacheEntry& entry) const
{
    const auto found = m_Entries.find(ComputeKey(position, direction, cellSize));
    if (found == m_Entries.end())
        return false;
    entry = found->second;
    return true;
}
