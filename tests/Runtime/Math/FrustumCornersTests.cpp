/*
 * Checks how frustum corners are computed, sliced and enclosed in a sphere, how a light's square
 * outline is built, and how polygons are reduced to screen bounds. Most tests share one projection
 * whose numbers can be followed by hand. Corner arrays hold the near rectangle first and the far
 * one after it, with corner i + 4 on the same side edge as corner i. The bounds tests treat an
 * exceeded working limit as a failure and an invisible polygon as a success with empty bounds.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoundsOverlap.h"
#include "Runtime/Math/FrustumCorners.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// With 90 degrees and aspect 1 the half extent equals the distance, so the near rectangle reaches
// 1 at z = -1 and the far one 10 at z = -10. The camera looks along -z.
Matrix4x4f Projection()
{
    Matrix4x4f p;
    p.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    return p;
}

TEST(FrustumCorners, InversePerspectiveGivesNearThenFarRectangle)
{
    Matrix4x4f clipToView;
    ASSERT_TRUE(InvertGeneralMatrix(Projection(), clipToView));
    Vector3f c[8];
    ComputeFrustumCorners(clipToView, c);
    const Vector3f expected[8] = {{-1, -1, -1},   {1, -1, -1},  {1, 1, -1},  {-1, 1, -1},
                                  {-10, -10, -10}, {10, -10, -10}, {10, 10, -10}, {-10, 10, -10}};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CompareApproximately(c[i], expected[i], 1e-3f)) << i;
}

TEST(FrustumCorners, CornerAtVanishingWIsTheOrigin)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // Each clip corner now gets w = 1e-8. Dividing by it would throw the corners out to about 1e8,
    // so such a small w gives the origin instead.
    m.Get(3, 3) = 1e-8f;
    Vector3f c[8];
    ComputeFrustumCorners(m, c);
    for (const Vector3f& corner : c)
        EXPECT_EQ(corner, Vector3f::zero);
}

TEST(FrustumCorners, LerpSlicesBetweenNearAndFar)
{
    Vector3f box[8];
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 10)), box);
    Vector3f slice[8];
    // The fractions run along each side edge from near to far: 0.2 and 0.5 of a depth of 10 give z
    // = 2 and z = 5.
    LerpFrustumCorners(box, 0.2f, 0.5f, slice);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(slice[i].z, 2.0f);
        EXPECT_FLOAT_EQ(slice[i + 4].z, 5.0f);
        EXPECT_EQ(slice[i].x, box[i].x);
        EXPECT_EQ(slice[i + 4].y, box[i].y);
    }
}

TEST(FrustumSliceSphere, WideFarFaceUsesItsDiagonal)
{
    // A slice whose far face is much larger than its near face.
    Matrix4x4f clipToView;
    InvertGeneralMatrix(Projection(), clipToView);
    Vector3f c[8];
    ComputeFrustumCorners(clipToView, c);
    Vector3f center;
    float radius;
    FrustumSliceBoundingSphere(c, center, radius);
    // A centre equally far from near and far corners would lie at z = -16.5, beyond the far face,
    // with radius about 15.6. The far diagonal gives a smaller sphere, centre (0, 0, -10) and
    // radius about 14.1, which still holds the near corners at about 9.1.
    EXPECT_TRUE(CompareApproximately(center, (c[5] + c[7]) * 0.5f, 1e-4f));
    EXPECT_NEAR(radius, Magnitude(c[5] - c[7]) * 0.5f, 1e-4f);
}

TEST(FrustumSliceSphere, CubeGetsTheSphereThroughFourCorners)
{
    Vector3f c[8];
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), c);
    Vector3f center;
    float radius;
    FrustumSliceBoundingSphere(c, center, radius);
    EXPECT_TRUE(CompareApproximately(center, Vector3f::zero, 1e-4f));
    // Half a face diagonal, about 1.41, would miss the opposite face; the sphere through the
    // corners needs about 1.73.
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-4f);
}

TEST(FrustumSliceSphere, CoplanarCornersStillGetAFiniteHoldingSphere)
{
    Vector3f c[8] = {};
    // These four corners lie on one line, so no sphere passes through all of them and solving for
    // one would have no usable answer. The result must still be finite and hold them.
    c[0] = Vector3f(0, 0, 0);
    c[3] = Vector3f(1, 0, 0);
    c[5] = Vector3f(5, 0, 0);
    c[7] = Vector3f(6, 0, 0);
    Vector3f center;
    float radius;
    FrustumSliceBoundingSphere(c, center, radius);
    ASSERT_TRUE(std::isfinite(radius));
    for (int i : {0, 3, 5, 7})
        EXPECT_LE(Magnitude(c[i] - center), radius + 1e-4f) << i;
}

TEST(SquareCorners, ApexThenSquare)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(0, 0, 5));
    Vector3f p[5];
    // The apex is the matrix position, z = 5, and the square lies 2 further along the matrix's z
    // axis, at z = 7.
    SquareCornersAtDepth(m, 2.0f, 2.0f, p);
    EXPECT_EQ(p[0], Vector3f(0, 0, 5));
    EXPECT_EQ(p[1], Vector3f(-1, -1, 7));
    EXPECT_EQ(p[2], Vector3f(1, -1, 7));
    EXPECT_EQ(p[3], Vector3f(1, 1, 7));
    EXPECT_EQ(p[4], Vector3f(-1, 1, 7));
}

// Empty bounds are inverted, with minimum +infinity and maximum -infinity, so the first point
// added would replace both.
bool IsEmpty(const MinMaxAABB& b)
{
    return b.m_Min == Vector3f::infinityVec && b.m_Max == -Vector3f::infinityVec;
}

TEST(ProjectedBounds, GeometryBehindTheCameraIsEmpty)
{
    const Vector3f points[4] = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}};
    const uint8_t counts[1] = {4};
    MinMaxAABB bounds;
    // At z = 5 the clip w is -5, so nothing survives. The call still returns true, since false is
    // kept for exceeded limits.
    EXPECT_TRUE(ProjectedPolygonsBounds(points, counts, 1, Projection(), bounds));
    EXPECT_TRUE(IsEmpty(bounds));
}

TEST(ProjectedBounds, VisibleSquareProjectsToItsScreenRectangle)
{
    const Vector3f points[4] = {{-1, -1, -4}, {2, -1, -4}, {2, 1, -4}, {-1, 1, -4}};
    const uint8_t counts[1] = {4};
    MinMaxAABB bounds;
    ASSERT_TRUE(ProjectedPolygonsBounds(points, counts, 1, Projection(), bounds));
    // At z = -4 the divisor is 4, so x = -1 and 2 become -0.25 and 0.5. The z of the bounds is fed
    // back into the expected value, leaving only x and y compared here.
    EXPECT_TRUE(CompareApproximately(bounds.m_Min, Vector3f(-0.25f, -0.25f, bounds.m_Min.z), 1e-5f));
    EXPECT_TRUE(CompareApproximately(bounds.m_Max, Vector3f(0.5f, 0.25f, bounds.m_Max.z), 1e-5f));
    EXPECT_NEAR(bounds.m_Min.z, bounds.m_Max.z, 1e-5f);
}

TEST(ProjectedBounds, SpotOutlineThroughTheCameraIsClippedAndClamped)
{
    // A spot light behind the camera shining forwards: its apex is clipped away.
    Matrix4x4f light;
    light.SetBasisAndPosition(Vector3f(0, 0, 3), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
    Vector3f square[5];
    // The apex is at z = 3, behind the camera, and the square 10 further along -z, at z = -7. The
    // cone thus passes through the near plane at z = -1.
    SquareCornersAtDepth(light, 10.0f, 2.0f, square);
    const Vector3f points[16] = {square[1], square[2], square[3], square[4],
                                 square[0], square[1], square[2], square[0], square[2], square[3],
                                 square[0], square[3], square[4], square[0], square[4], square[1]};
    // The counts split the points in sequence: the square first, then four triangles from the
    // apex, 4 + 4 * 3 = 16.
    const uint8_t counts[5] = {4, 3, 3, 3, 3};
    MinMaxAABB bounds;
    ASSERT_TRUE(ProjectedPolygonsBounds(points, counts, 5, Projection(), bounds));
    // The sides are cut at the near plane, where they reach beyond the screen's edges.
    EXPECT_EQ(bounds.m_Min.x, -1.0f);
    EXPECT_EQ(bounds.m_Min.y, -1.0f);
    EXPECT_NEAR(bounds.m_Min.z, -1.0f, 1e-4f);
    EXPECT_EQ(bounds.m_Max.x, 1.0f);
    EXPECT_EQ(bounds.m_Max.y, 1.0f);
    EXPECT_LE(bounds.m_Max.z, 1.0f);
}

TEST(ProjectedBounds, WorkingLimitsAreCheckedNotOverrun)
{
    // Nine octagons with radius 1 at z = -5, all in view, so the later failures come from the
    // limits and not from clipping.
    std::vector<Vector3f> points(9 * 8);
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float a = float(i % 8) * 0.785398f;
        points[i] = Vector3f(std::cos(a), std::sin(a), -5.0f);
    }
    std::vector<uint8_t> counts(9, 8);
    MinMaxAABB bounds;
    // Eight polygons of eight vertices fill the limits exactly.
    EXPECT_TRUE(ProjectedPolygonsBounds(points.data(), counts.data(), 8, Projection(), bounds));
    EXPECT_FALSE(IsEmpty(bounds));
    // The bounds still hold the previous result here; a refused call has to empty them as well.
    EXPECT_FALSE(ProjectedPolygonsBounds(points.data(), counts.data(), 9, Projection(), bounds));
    EXPECT_TRUE(IsEmpty(bounds));

    // One vertex more than the limit, in one polygon or spread over several.
    counts[0] = 65;
    EXPECT_FALSE(ProjectedPolygonsBounds(points.data(), counts.data(), 1, Projection(), bounds));
    EXPECT_TRUE(IsEmpty(bounds));
    // 9 + 7 * 8 = 65 vertices, one above the limit of 64, while the polygon count stays at the
    // allowed eight.
    counts[0] = 9;
    EXPECT_FALSE(ProjectedPolygonsBounds(points.data(), counts.data(), 8, Projection(), bounds));
    EXPECT_TRUE(IsEmpty(bounds));

    // A polygon crossing w = 0 grows when clipped; the growth counts against the limit too.
    std::vector<Vector3f> zigzag(64);
    for (size_t i = 0; i < zigzag.size(); ++i)
        zigzag[i] = Vector3f(float(i) * 0.01f, 0.0f, (i % 2) ? 5.0f : -5.0f);
    const uint8_t zigzagCount[1] = {64};
    // The input alone fits the limit exactly. Clipping keeps 32 vertices and adds a crossing on
    // each of the 64 edges, which makes 96.
    EXPECT_FALSE(ProjectedPolygonsBounds(zigzag.data(), zigzagCount, 1, Projection(), bounds));
    EXPECT_TRUE(IsEmpty(bounds));
}
}
