/*
 * Intersects the two boxes in min/max form and multiplies the sides of the common box; a flat
 * contact, with product 0, returns the small floor.
 */
#include "Runtime/Math/AABBVolume.h"
#include <algorithm>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoundsOverlap.h"

namespace
{
constexpr float kSmallestOverlapVolume = 0.00001f;
} // namespace

float IntersectAABBVolume(const AABB& a, const AABB& b)
{
    MinMaxAABB common;
    if (!MinMaxAABBIntersection(MinMaxAABB(a), MinMaxAABB(b), common))
        return -1.0f;
    const Vector3f size = common.m_Max - common.m_Min;
    return std::max(size.x * size.y * size.z, kSmallestOverlapVolume);
}
