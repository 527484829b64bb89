// The overlap volume of two boxes and the planes of a view volume.
#include <gtest/gtest.h>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AABBVolume.h"
#include "Runtime/Math/FrustumPlanes.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"

namespace AABBVolumeTests
{
TEST(AABBVolumeTest, OverlapsGiveTheirVolumeAtLeastATinyOneAndDisjointBoxesMinusOne)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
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
        EXPECT_TRUE(IntersectAABBVolume(unit, c.other) >= 0.00001f || IntersectAABBVolume(unit, c.other) == -1.0f);
    }
}

TEST(FrustumPlanesTest, ThePlanesOfAPerspectiveViewPointInwardInOrder)
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    // The camera looks down -z from the origin.
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    const Vector3f inside(0, 0, -10);
    for (const Plane& plane : planes)
    {
        EXPECT_GT(plane.GetDistanceToPoint(inside), 0.0f);
        EXPECT_NEAR(Magnitude(plane.m_Normal), 1.0f, 1e-5f);
    }
    EXPECT_LT(planes[0].GetDistanceToPoint(Vector3f(-20, 0, -10)), 0.0f) << "left";
    EXPECT_LT(planes[1].GetDistanceToPoint(Vector3f(20, 0, -10)), 0.0f) << "right";
    EXPECT_LT(planes[2].GetDistanceToPoint(Vector3f(0, -20, -10)), 0.0f) << "bottom";
    EXPECT_LT(planes[3].GetDistanceToPoint(Vector3f(0, 20, -10)), 0.0f) << "top";
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-4f) << "near";
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(0, 0, -100)), 0.0f, 1e-3f) << "far";
}
} // namespace AABBVolumeTests
