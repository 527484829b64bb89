/*
 * Checks the geometric tests between boxes, spheres, capsule ends and planes. The cases use small
 * boxes, mostly centred at the origin, so that each distance can be worked out by hand, and they
 * place shapes exactly on or just beside a face to fix whether touching counts. The variants that
 * handle several planes or boxes at once are checked against the plain functions or against a case
 * table. Random input comes from a fixed seed, so a failure repeats.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoundsOverlap.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "tests/Runtime/Math/MathTestSupport.h"

namespace
{
// Bits 0, 1 and 2 of the index pick the maximum in x, y and z. This box spans 0 to (2, 4, 6), so
// corner 7 is (2, 4, 6).
TEST(BoxCorners, AABBCornersFollowTheBitsOfTheIndex)
{
    Vector3f corners[8];
    GetAABBCorners(AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)), corners);
    EXPECT_EQ(corners[0], Vector3f(0, 0, 0));
    EXPECT_EQ(corners[1], Vector3f(2, 0, 0));
    EXPECT_EQ(corners[2], Vector3f(0, 4, 0));
    EXPECT_EQ(corners[4], Vector3f(0, 0, 6));
    EXPECT_EQ(corners[7], Vector3f(2, 4, 6));
}

// Here the corners go round the low z face and then round the high one, so index 2 is (1, 1, 0),
// where the bit order gives (0, 1, 0). The two layouts are not interchangeable.
TEST(BoxCorners, MinMaxCornersFollowTheFrustumOrder)
{
    Vector3f c[8];
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), c);
    const Vector3f expected[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[i], expected[i]) << i;
}

TEST(BoxCorners, TransformedCornersEncloseARotatedBox)
{
    Matrix4x4f m;
    // Position comes first, then the images of the three axes: x turns to y, y to -x, and z is
    // doubled. The extent (1, 2, 3) therefore becomes (2, 1, 6), and the centre (1, 0, 0) moves to
    // (10, 1, 0).
    m.SetBasisAndPosition(Vector3f(10, 0, 0), Vector3f(0, 1, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 2));
    const AABB out = TransformAABBCornersToAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), m);
    EXPECT_TRUE(CompareApproximately(out.m_Center, Vector3f(10, 1, 0), 1e-5f));
    EXPECT_TRUE(CompareApproximately(out.m_Extent, Vector3f(2, 1, 6), 1e-5f));
    const MinMaxAABB mm = TransformAABBByCorners(MinMaxAABB(Vector3f(0, -2, -3), Vector3f(2, 2, 3)), m);
    EXPECT_TRUE(CompareApproximately(mm.m_Min, Vector3f(8, 0, -6), 1e-5f));
    EXPECT_TRUE(CompareApproximately(mm.m_Max, Vector3f(12, 2, 6), 1e-5f));
}

// Box a ends at x = 1, exactly where b begins. The strict test rejects this shared face and the
// inclusive one accepts it, while a gap of 0.01 fails even the inclusive test.
TEST(BoxOverlap, TouchingFacesOverlapOnlyInclusively)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB b(Vector3f(2, 0.5f, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(AABBOverlapStrict(a, b));
    EXPECT_TRUE(AABBOverlapInclusive(a, b));
    const AABB c(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(AABBOverlapStrict(a, c));
    EXPECT_FALSE(AABBOverlapInclusive(a, AABB(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1))));
}

TEST(BoxOverlap, InsideIncludesFaces)
{
    const AABB outer(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    EXPECT_TRUE(AABBInsideAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)), outer));
    EXPECT_FALSE(AABBInsideAABB(AABB(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1)), outer));
    EXPECT_FALSE(AABBInsideAABB(outer, AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1))));
}

TEST(BoxOverlap, MinMaxIntersectionIsTheCommonPart)
{
    const MinMaxAABB a(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    const MinMaxAABB b(Vector3f(1, -1, 1), Vector3f(3, 1, 4));
    // Starts with values that belong to neither box, so a component left unwritten would show. The
    // result takes the larger minimum and the smaller maximum on each axis.
    MinMaxAABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    ASSERT_TRUE(MinMaxAABBIntersection(a, b, out));
    EXPECT_EQ(out, MinMaxAABB(Vector3f(1, 0, 1), Vector3f(2, 1, 2)));

    const MinMaxAABB apart(Vector3f(0, 2.5f, 0), Vector3f(1, 3, 1));
    const MinMaxAABB untouched = out;
    EXPECT_FALSE(MinMaxAABBOverlap(a, apart));
    EXPECT_FALSE(MinMaxAABBIntersection(a, apart, out));
    // A failed intersection must leave the output as it was.
    EXPECT_EQ(out, untouched);
}

// The distance sums the squared excess per axis: (3, 0, -3) is 2 beyond the box in x and in z,
// giving 4 + 4 = 8. The closest point clamps each coordinate, so an inside point is its own answer
// at distance 0.
TEST(PointBox, DistanceAndClosestPoint)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(SquaredDistancePointAABB(Vector3f(3, 0, -3), box), 8.0f);
    EXPECT_FLOAT_EQ(SquaredDistancePointAABB(Vector3f(0.5f, 0, 0), box), 0.0f);

    Vector3f point;
    float sqr;
    ClosestPointOnAABB(Vector3f(3, 0.5f, -2), box, point, sqr);
    EXPECT_EQ(point, Vector3f(1, 0.5f, -1));
    EXPECT_FLOAT_EQ(sqr, 5.0f);
    ClosestPointOnAABB(Vector3f(0.25f, -0.5f, 0.75f), box, point, sqr);
    EXPECT_EQ(point, Vector3f(0.25f, -0.5f, 0.75f));
    EXPECT_EQ(sqr, 0.0f);
}

// The centre is 1 away from the face at x = 1, so a radius of exactly 1 only touches and does not
// count.
TEST(SphereBox, OverlapIsStrict)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(SphereOverlapsAABB(Sphere(Vector3f(2, 0, 0), 1.01f), box));
    EXPECT_FALSE(SphereOverlapsAABB(Sphere(Vector3f(2, 0, 0), 1.0f), box));
}

TEST(SphereBox, UniformlyScaledMatrixTakesTheSphereIntoBoxSpace)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Matrix4x4f m;
    m.SetBasisAndPosition(Vector3f(10, 0, 0), Vector3f(0, 2, 0), Vector3f(-2, 0, 0), Vector3f(0, 0, 2));
    // The box spans x 8..12 in world space.
    EXPECT_TRUE(SphereOverlapsTransformedAABB(box, m, 1, Sphere(Vector3f(13, 0, 0), 1.1f)));
    // The centre at 13 is 1 from the face at 12, so radii 1.1 and 0.9 fall on either side of the
    // limit. The matrix doubles lengths, so the radius has to be scaled along with the centre.
    EXPECT_FALSE(SphereOverlapsTransformedAABB(box, m, 1, Sphere(Vector3f(13, 0, 0), 0.9f)));
    EXPECT_TRUE(SphereOverlapsTransformedAABB(box, Matrix4x4f::identity, 0, Sphere(Vector3f(1.5f, 0, 0), 0.6f)));
}

TEST(SphereBox, ShearedMatrixUsesTheLargestFaceDistance)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Matrix4x4f sheared;
    sheared.SetBasisAndPosition(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 1));
    // (0, 3, 3) lies 2 beyond the y face and 2 beyond the z face: Euclidean sqrt(8), largest 2.
    const Vector3f c(0, 3, 3);
    // The slanted x face is nearer than the other two, about 1.41 away, so 2 remains the largest
    // distance. Radius 2.5 passes although the Euclidean distance is about 2.83.
    EXPECT_TRUE(SphereOverlapsTransformedAABB(box, sheared, 2, Sphere(c, 2.5f)));
    EXPECT_FALSE(SphereOverlapsTransformedAABB(box, sheared, 2, Sphere(c, 1.9f)));
    // Orthogonal axes sum the squared distances instead.
    EXPECT_FALSE(SphereOverlapsTransformedAABB(box, Matrix4x4f::identity, 2, Sphere(c, 2.5f)));
    // The limit is sqrt(8), about 2.83, which lies between the two radii tried.
    EXPECT_TRUE(SphereOverlapsTransformedAABB(box, Matrix4x4f::identity, 2, Sphere(c, 2.9f)));
    // A centre near the box's own centre overlaps at once.
    EXPECT_TRUE(SphereOverlapsTransformedAABB(box, sheared, 2, Sphere(Vector3f(0.1f, 0, 0), 0.2f)));
}

TEST(SphereBox, DegenerateMatrixDoesNotProduceNaN)
{
    Matrix4x4f flat = Matrix4x4f::identity;
    // Gives the z axis zero length, so normalising it or dividing by it would produce NaN. The
    // sphere is 4 beyond the y face and must still be rejected.
    flat.Get(2, 2) = 0.0f;
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(SphereOverlapsTransformedAABB(box, flat, 2, Sphere(Vector3f(0, 5, 0), 1.0f)));
}

// An end counts as inside when its distance plus the capsule radius stays within the sphere: 1 + 1
// fits into 3, while 2.9 + 1 does not.
TEST(SphereBox, CapsuleEndsInsideSphere)
{
    const Sphere s(Vector3f(0, 0, 0), 3.0f);
    EXPECT_TRUE(SphereHoldsCapsuleEnds(Vector3f(0, 1, 0), Vector3f(0, -1, 0), 1.0f, s));
    EXPECT_FALSE(SphereHoldsCapsuleEnds(Vector3f(0, 1, 0), Vector3f(0, -2.9f, 0), 1.0f, s));
}

// The normals point into the cube, so a point is inside when all six distances are at least zero;
// plane 1, for instance, gives 1 - x.
const Plane kUnitCubePlanes[6] = {
    Plane(Vector3f(1, 0, 0), 1),  Plane(Vector3f(-1, 0, 0), 1), Plane(Vector3f(0, 1, 0), 1),
    Plane(Vector3f(0, -1, 0), 1), Plane(Vector3f(0, 0, 1), 1),  Plane(Vector3f(0, 0, -1), 1),
};

TEST(BoxPlanes, OnlyAWhollyOutsideBoxFails)
{
    // This box starts at x = 0.9 and reaches into the cube, while the next one starts at 1.1 and
    // lies wholly behind plane 1.
    EXPECT_TRUE(AABBInsideSixPlanes(AABB(Vector3f(1.5f, 0, 0), Vector3f(0.6f, 0.1f, 0.1f)), kUnitCubePlanes));
    EXPECT_FALSE(AABBInsideSixPlanes(AABB(Vector3f(1.5f, 0, 0), Vector3f(0.4f, 0.1f, 0.1f)), kUnitCubePlanes));
    EXPECT_TRUE(AABBInsidePlanes(AABB(Vector3f(9, 9, 9), Vector3f(0, 0, 0)), kUnitCubePlanes, 0));
    // Only plane 1 (facing -x) rejects it; masking that plane out accepts it.
    const AABB right(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(AABBInsideMaskedPlanes(right, kUnitCubePlanes, 0x3Fu));
    // 0x3D is 0x3F with bit 1 cleared, and bit i switches plane i on.
    EXPECT_TRUE(AABBInsideMaskedPlanes(right, kUnitCubePlanes, 0x3Du));
    EXPECT_TRUE(AABBInsideMaskedPlanes(right, kUnitCubePlanes, 0u));
}

// Each four planes fill four vectors, one each for x, y, z and distance. The fifth plane is
// repeated across the second group, which cannot change a result, since testing a plane again
// gives the same answer.
TEST(BoxPlanes, FivePlanesPadToEightLanes)
{
    Plane planes[5];
    for (int i = 0; i < 5; ++i)
        planes[i] = Plane(Vector3f(float(i), float(i + 10), float(i + 20)), float(i + 30));
    Vector4f groups[8];
    ASSERT_EQ(PlanesToSoA(planes, 5, groups), 8);
    EXPECT_EQ(groups[0], Vector4f(0, 1, 2, 3));
    EXPECT_EQ(groups[1], Vector4f(10, 11, 12, 13));
    EXPECT_EQ(groups[3], Vector4f(30, 31, 32, 33));
    EXPECT_EQ(groups[4], Vector4f(4, 4, 4, 4));
    EXPECT_EQ(groups[5], Vector4f(14, 14, 14, 14));
    EXPECT_EQ(groups[7], Vector4f(34, 34, 34, 34));
    EXPECT_EQ(GetPaddedPlaneCount(0), 0);
    EXPECT_EQ(GetPaddedPlaneCount(-3), 0);
    EXPECT_EQ(GetPaddedPlaneCount(4), 4);
}

TEST(BoxPlanes, FourWideTestsAgreeWithThePlainOnes)
{
    Vector4f groups[8];
    const int padded = PlanesToSoA(kUnitCubePlanes, 6, groups);
    TestRandom random(7);
    for (int i = 0; i < 500; ++i)
    {
        const Vector3f c(random.Range(-3, 3), random.Range(-3, 3), random.Range(-3, 3));
        // One number serves as the box's half size and the sphere's radius, so both shapes are
        // tried at the same spot.
        const float size = random.Range(0, 1);
        const AABB box(c, Vector3f(size, size, size));
        EXPECT_EQ(AABBInsidePlanesSoA(box, groups, padded), AABBInsidePlanes(box, kUnitCubePlanes, 6)) << i;
        // A sphere is held back only when it lies wholly behind one plane.
        bool expected = true;
        for (const Plane& p : kUnitCubePlanes)
            expected = expected && p.GetDistanceToPoint(c) >= -size;
        EXPECT_EQ(SphereInsidePlanesSoA(Sphere(c, size), groups, padded), expected) << i;
    }
}

TEST(BoxesOverlapAny, FourQueriesAgainstAListCountTouchingBoxes)
{
    // Query lanes at x = 0, 10, 20, 30, each of extent 1.
    AABBx4 queries = {};
    // Only centerX and the extents are set; the y and z centres stay zero from the initialiser.
    for (int lane = 0; lane < 4; ++lane)
    {
        queries.centerX[lane] = 10.0f * lane;
        queries.extentX[lane] = queries.extentY[lane] = queries.extentZ[lane] = 1.0f;
    }
    // Touching counts: 32 - 1 meets lane 3's end at 31, and 3 - 2 meets z = 1. The box between
    // lanes spans 3 to 7, clear of lane 0's end at 1 and lane 1's start at 9.
    const struct
    {
        const char* name;
        AABB box;
        bool overlaps;
    } cases[] = {
        {"inside lane 2", AABB(Vector3f(20, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), true},
        {"touching lane 3 on x", AABB(Vector3f(32, 0, 0), Vector3f(1, 1, 1)), true},
        {"touching on z only", AABB(Vector3f(0, 0, 3), Vector3f(1, 1, 2)), true},
        {"between lanes", AABB(Vector3f(5, 0, 0), Vector3f(2, 1, 1)), false},
        {"apart on y", AABB(Vector3f(10, 2.5f, 0), Vector3f(1, 0.4f, 1)), false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(BoxesOverlapAny(queries, &test.box, 1), test.overlaps);
    }
    // The box that misses comes first, so a count of 2 succeeds only by going on to the second
    // entry, and a count of 1 must not look at it.
    const AABB list[2] = {cases[3].box, cases[1].box};
    EXPECT_TRUE(BoxesOverlapAny(queries, list, 2));
    EXPECT_FALSE(BoxesOverlapAny(queries, list, 1));
    EXPECT_FALSE(BoxesOverlapAny(queries, list, 0));
}
}
