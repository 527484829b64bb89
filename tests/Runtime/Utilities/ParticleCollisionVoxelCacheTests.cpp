/*
 * Checks a cache that maps a position, a viewing direction and a cell size to a stored
 * VoxelCacheEntry. The position is reduced to a grid cell and the direction to one of six buckets,
 * and both are combined into a 64-bit key. Store and Lookup must therefore be given the same cell
 * size, and points in one cell with the same bucket share an entry.
 */
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/ParticleCollisionVoxelCache.h"

namespace
{
// Breaks the build, not a test run, when a change to the entry alters the bucket layout of the
// hash set.
static_assert(core::hash_set_support::BucketLayout<std::pair<const uint64_t, VoxelCacheEntry>>::kSize == 48);
static_assert(core::hash_set_support::BucketLayout<std::pair<const uint64_t, VoxelCacheEntry>>::kUnit == 16);

// Gives each field its own value so that mixed-up fields show: MakeEntry(1, 10) holds (1, 2, 3),
// (-1, -2, -3), 10 and 11.
VoxelCacheEntry MakeEntry(float base, int32_t value)
{
    return {{base, base + 1, base + 2}, {-base, -base - 1, -base - 2}, value, value + 1};
}

TEST(ParticleCollisionVoxelCache, StoresUpdatesAndFinds)
{
    ParticleCollisionVoxelCache cache;
    const VoxelCacheVector position{1.5f, 2.0f, -3.25f};
    const VoxelCacheVector down{0.1f, -1.0f, 0.2f};
    VoxelCacheEntry found{};
    EXPECT_FALSE(cache.Lookup(position, down, 1.0f, found));

    EXPECT_TRUE(cache.Store(position, down, 1.0f, MakeEntry(1, 10)));
    ASSERT_TRUE(cache.Lookup(position, down, 1.0f, found));
    EXPECT_EQ(1.0f, found.first.x);
    EXPECT_EQ(-3.0f, found.second.z);
    EXPECT_EQ(10, found.firstValue);
    EXPECT_EQ(11, found.secondValue);

    // Another point of the same cell (y cells are four times as tall) updates the entry.
    EXPECT_TRUE(cache.Store({1.9f, 3.9f, -3.9f}, down, 1.0f, MakeEntry(5, 50)));
    EXPECT_EQ(1u, cache.Size());
    ASSERT_TRUE(cache.Lookup(position, down, 1.0f, found));
    EXPECT_EQ(5.0f, found.first.x);
    EXPECT_EQ(50, found.firstValue);

    // The same cell seen along another direction, and a neighbouring cell, are separate.
    EXPECT_FALSE(cache.Lookup(position, {0.0f, 1.0f, 0.0f}, 1.0f, found));
    EXPECT_FALSE(cache.Lookup({2.1f, 2.0f, -3.25f}, down, 1.0f, found));
    // 4.1 / 4 rounds down to 1, the next cell up, whereas 2.0 and 3.9 are in cell 0.
    EXPECT_FALSE(cache.Lookup({1.5f, 4.1f, -3.25f}, down, 1.0f, found));
}

// The index is twice the axis number, plus 1 unless the dominant component is above zero. On a tie
// the earlier axis wins, so (1, 1, 1) gives 0 and (0, 1, 1) gives 2. An all-zero direction ties on
// x, which is not positive, and gives 1.
TEST(ParticleCollisionVoxelCache, DirectionIndexFollowsTheDominantAxis)
{
    struct Case
    {
        VoxelCacheVector direction;
        uint32_t index;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0}, {{-1, 0, 0}, 1}, {{0.1f, 0.5f, 0.2f}, 2}, {{0, -2, 1}, 3},
        {{0, 0, 3}, 4}, {{0.1f, -0.1f, -3}, 5}, {{1, 1, 1}, 0}, {{0, 1, 1}, 2},
        // Only a positive dominant component takes the even bucket.
        {{0, 0, 0}, 1}, {{-0.0f, 0, 0}, 1}, {{-0.0f, -0.0f, -0.0f}, 1}, {{0, -0.0f, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, ParticleCollisionVoxelCache::DirectionIndex(c.direction)) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
}

TEST(ParticleCollisionVoxelCache, KeysAreTheSameInEveryRun)
{
    // Cells (2, -2, 15) with y cells four times as tall; -y dominant: bucket 3.
    const int32_t cells[3] = {2, -2, 15};
    const uint64_t key = ParticleCollisionVoxelCache::ComputeKey({1.25f, -3.0f, 7.9f}, {0.0f, -1.0f, 0.2f}, 0.5f);
    EXPECT_EQ(key, CityHash64(cells, sizeof(cells)) ^ 3u);
    // Pins the number itself. The check above calls CityHash64 too, so it would follow a change in
    // the hash unnoticed.
    EXPECT_EQ(key, 0x7f36ecb45548bde8ull);
}

TEST(ParticleCollisionVoxelCache, ManyCellsAndDegenerateInputs)
{
    ParticleCollisionVoxelCache cache;
    const VoxelCacheVector up{0, 1, 0};
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(cache.Store({static_cast<float>(i), 0.0f, static_cast<float>(i % 7)}, up, 1.0f, MakeEntry(0, i)));
    EXPECT_EQ(1000u, cache.Size());
    VoxelCacheEntry found{};
    for (int i = 0; i < 1000; ++i)
    {
        // Half a unit further along each axis is still the same cell, so each entry is found from
        // a point other than the one it was stored with.
        ASSERT_TRUE(cache.Lookup({i + 0.5f, 0.5f, (i % 7) + 0.5f}, up, 1.0f, found));
        EXPECT_EQ(i, found.firstValue);
    }

    // Zero cell sizes and huge or non-finite positions land in defined cells.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In C++, converting NaN or an out-of-range float to an integer is undefined, and a cell size
    // of zero would divide by zero. The key must handle these first, so that the lookup below
    // arrives at the same cell.
    EXPECT_TRUE(cache.Store({nan, 1e30f, -1e30f}, up, 0.0f, MakeEntry(2, 2)));
    ASSERT_TRUE(cache.Lookup({nan, 1e30f, -1e30f}, up, 0.0f, found));
    EXPECT_EQ(2, found.firstValue);
    cache.Clear();
    EXPECT_EQ(0u, cache.Size());
}
}
