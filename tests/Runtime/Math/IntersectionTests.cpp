/*
 * Tests the ray, segment, plane and triangle queries on small inputs whose answers can be worked
 * out by hand. A plane holds the points where dot(normal, p) + distance is 0, and its front is the
 * side the normal points to. Queries report a hit through their return value and hand the
 * distance, point or index back through a reference, so several tests also look at what a miss
 * leaves there.
 */
#include <gtest/gtest.h>
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Intersection.h"

namespace
{
const Plane kGround(Vector3f(0, 1, 0), 0);

TEST(RayPlane, PlainHitFromEitherSideFrontHitOnlyFromTheFront)
{
    const Ray fromBelow(Vector3f(0, -2, 0), Vector3f(0, 1, 0));
    const Ray fromAbove(Vector3f(0, 2, 0), Vector3f(0, -1, 0));
    float t = -5;
    EXPECT_TRUE(RayPlaneHit(fromBelow, kGround, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_TRUE(RayPlaneHit(fromAbove, kGround, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(RayFrontPlaneHit(fromBelow, kGround, t));
    EXPECT_TRUE(RayFrontPlaneHit(fromAbove, kGround, t));
}

TEST(RayPlane, ParallelAndRecedingRaysMiss)
{
    float t;
    EXPECT_FALSE(RayPlaneHit(Ray(Vector3f(0, 1, 0), Vector3f(1, 1e-7f, 0)), kGround, t));
    // The plane lies at t = -1 on this ray, behind its origin.
    EXPECT_FALSE(RayPlaneHit(Ray(Vector3f(0, 1, 0), Vector3f(0, 1, 0)), kGround, t));
}

TEST(RayPlane, NearestFrontPlaneKeepsTheFirstOfEqualHits)
{
    const Plane planes[4] = {
        Plane(Vector3f(0, 0, 1), -1),  // seen from behind by a ray along +z
        Plane(Vector3f(0, 0, -1), 5),  // t = 5
        Plane(Vector3f(0, 0, -1), 3),  // t = 3
        Plane(Vector3f(0, 0, -1), 3),  // t = 3 again
    };
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    int index = 99;
    // Plane 0 is met first, at t = 1, but from behind, so it does not count. Planes 2 and 3 tie at
    // t = 3, and index 2 shows that a later equal hit does not replace the earlier one.
    EXPECT_FLOAT_EQ(RayNearestFrontPlane(ray, planes, 4, index), 3.0f);
    EXPECT_EQ(index, 2);
    // Only the plane seen from behind is left: a miss returns -1 and overwrites the old index 2
    // with -1.
    EXPECT_EQ(RayNearestFrontPlane(ray, planes, 1, index), -1.0f);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(RayNearestFrontPlane(ray, planes, 0, index), -1.0f);
}

TEST(SegmentPlane, HitsOnlyWithinTheSegment)
{
    Vector3f p(9, 9, 9);
    EXPECT_TRUE(SegmentPlaneHit(Vector3f(1, -1, 0), Vector3f(1, 3, 0), kGround, p));
    EXPECT_EQ(p, Vector3f(1, 0, 0));
    // The infinite line would cross y = 0 below the start point, outside the segment; the next
    // segment runs parallel to the plane.
    EXPECT_FALSE(SegmentPlaneHit(Vector3f(0, 1, 0), Vector3f(0, 3, 0), kGround, p));
    EXPECT_FALSE(SegmentPlaneHit(Vector3f(0, 1, 0), Vector3f(5, 1, 0), kGround, p));
}

TEST(BehindPlanes, NearestDistanceBehind)
{
    const Plane planes[3] = {
        Plane(Vector3f(1, 0, 0), -3),  // origin 3 behind
        Plane(Vector3f(0, 1, 0), -1),  // origin 1 behind
        Plane(Vector3f(0, 0, 1), 5),   // origin in front
    };
    EXPECT_FLOAT_EQ(SmallestDistanceBehindPlanes(Vector3f(0, 0, 0), planes, 3), 1.0f);
    // The signed distances are 7, 9 and 5, all in front, which gives 0, the same result as an
    // empty plane list.
    EXPECT_EQ(SmallestDistanceBehindPlanes(Vector3f(10, 10, 0), planes, 3), 0.0f);
    EXPECT_EQ(SmallestDistanceBehindPlanes(Vector3f(0, 0, 0), planes, 0), 0.0f);
}

TEST(RayTriangle, VertexEdgeAndMisses)
{
    const Vector3f v0(0, 0, 0), v1(1, 0, 0), v2(0, 1, 0);
    float t = -1;
    // The ray passes exactly through v0, so the border belongs to the triangle. The next ray comes
    // from the opposite side and also hits: there is no back-face culling.
    EXPECT_TRUE(RayTriangleHit(Ray(Vector3f(0, 0, 2), Vector3f(0, 0, -1)), v0, v1, v2, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_TRUE(RayTriangleHit(Ray(Vector3f(0.25f, 0.25f, -1), Vector3f(0, 0, 1)), v0, v1, v2));
    // The edge weights add up to 0.75 + 0.75 = 1.5, beyond the slanted edge where they add up to
    // 1.
    EXPECT_FALSE(RayTriangleHit(Ray(Vector3f(0.75f, 0.75f, 1), Vector3f(0, 0, -1)), v0, v1, v2));
    EXPECT_FALSE(RayTriangleHit(Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(1, 0, 0)), v0, v1, v2));
    EXPECT_FALSE(RayTriangleHit(Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, 1)), v0, v1, v2));
    t = 42;
    EXPECT_FALSE(RayTriangleHit(Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(1, 0, 1e-8f)), v0, v1, v2, t));
    // A miss leaves the caller's t as it was.
    EXPECT_EQ(t, 42.0f);
}

TEST(RayTriangle, Area)
{
    EXPECT_FLOAT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f);
    EXPECT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2)), 0.0f);
}
}
