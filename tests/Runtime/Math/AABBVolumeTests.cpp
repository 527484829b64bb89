// The overlap volume of two boxes.
#include <gtest/gtest.h>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AABBVolume.h"

namespace AABBVolumeTests
{
TEST(AABBVolumeTest, OverlapsGiveTheirVolumeAtLeastATinyOneAndDisjointBoxesMinusOne)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The unit box spans -1 to 1. Moving an equal box by 1 in x leaves 1 * 2 * 2 = 4. The box at
    // 0.99999 overlaps by about 0.00101 per axis, a volume near 1e-9, which is raised to 0.00001.
    const struct
    {
        AABB other;
        float volume;
    } cases[] = {
        {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 8.0f},
        {AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)), 4.0f},
        {AABB(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.1f, 0.1f, 0.1f)), 0.008f},
        {AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), 0.00001f}, // faces touch
        {AABB(Vector3f(0.99999f, 0.99999f, 0.99999f), Vector3f(0.001f, 0.001f, 0.001f)), 0.00001f},
        {AABB(Vector3f(2.5f, 0, 0), Vector3f(1, 1, 1)), -1.0f},
        {AABB(Vector3f(0, 0, -3), Vector3f(1, 1, 1)), -1.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(IntersectAABBVolume(unit, c.other), c.volume, 1e-6f) << c.other.m_Center.x << " " << c.other.m_Center.z;
        EXPECT_NEAR(IntersectAABBVolume(c.other, unit), c.volume, 1e-6f);
        // The tolerance above would let 0.0000095 pass as the minimum; this exact check does not.
        EXPECT_TRUE(IntersectAABBVolume(unit, c.other) >= 0.00001f || IntersectAABBVolume(unit, c.other) == -1.0f);
    }
}
} // namespace AABBVolumeTests
