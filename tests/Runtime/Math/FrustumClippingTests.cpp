/*
 * Checks the clipping of one polygon against a plane, then the clipping of a whole frustum to a
 * box with extrusion of what remains. The polygon tests pass fixed-size vertex buffers that carry
 * their own count, capacity and overflow flag, and look at both the kept outline and the points
 * where it crosses the plane. The frustum tests use a cube as the frustum and read the result as
 * pairs: a vertex, then its extruded point.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoundsOverlap.h"
#include "Runtime/Math/FrustumClipping.h"
#include "Runtime/Math/GeometryTypes.h"

namespace
{
const Vector3f kSquare[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
// The side the normal points to is kept, here x >= 0. The second argument is added to the dot
// product, so -5 with this normal keeps x >= 5.
const Plane kRightHalf(Vector3f(1, 0, 0), 0);

TEST(ClipPolygon, HalfASquareKeepsFourVerticesAndTwoCuts)
{
    Vector3f outData[8], cutData[8];
    ClipVertexBuffer out = {outData, 0, 8, false};
    ClipVertexBuffer cuts = {cutData, 0, 8, false};
    ASSERT_TRUE(ClipPolygonAgainstPlane(4, kSquare, kRightHalf, out, cuts));
    ASSERT_EQ(out.m_Count, 4);
    // The edge from (-1,-1) to (1,-1) enters at x = 0, so its crossing comes first; two kept
    // corners follow, then the crossing where the outline leaves.
    EXPECT_EQ(out.m_Data[0], Vector3f(0, -1, 0));
    EXPECT_EQ(out.m_Data[1], Vector3f(1, -1, 0));
    EXPECT_EQ(out.m_Data[2], Vector3f(1, 1, 0));
    EXPECT_EQ(out.m_Data[3], Vector3f(0, 1, 0));
    ASSERT_EQ(cuts.m_Count, 2);
    EXPECT_EQ(cuts.m_Data[0], Vector3f(0, -1, 0));
    EXPECT_EQ(cuts.m_Data[1], Vector3f(0, 1, 0));
}

TEST(ClipPolygon, DegenerateOrOutsidePolygonsGiveNothing)
{
    Vector3f outData[8], cutData[8];
    // The count starts at 5 to show that a refused polygon resets it instead of leaving old
    // vertices in place.
    ClipVertexBuffer out = {outData, 5, 8, false};
    ClipVertexBuffer cuts = {cutData, 0, 8, false};
    EXPECT_FALSE(ClipPolygonAgainstPlane(2, kSquare, kRightHalf, out, cuts));
    EXPECT_EQ(out.m_Count, 0);
    EXPECT_FALSE(ClipPolygonAgainstPlane(4, kSquare, Plane(Vector3f(1, 0, 0), -5), out, cuts));
    EXPECT_EQ(out.m_Count, 0);
    EXPECT_EQ(cuts.m_Count, 0);
}

TEST(ClipPolygon, FullBuffersAreNeverWrittenPast)
{
    const Vector3f sentinel(123, 456, 789);
    Vector3f outData[4] = {sentinel, sentinel, sentinel, sentinel};
    Vector3f cutData[2] = {sentinel, sentinel};
    // The capacity is one less than the array and than the four vertices needed, so the last
    // element is a guard that must keep its sentinel.
    ClipVertexBuffer out = {outData, 0, 3, false};
    ClipVertexBuffer cuts = {cutData, 0, 2, false};
    ClipPolygonAgainstPlane(4, kSquare, kRightHalf, out, cuts);
    EXPECT_TRUE(out.m_Overflowed);
    EXPECT_EQ(out.m_Count, 3);
    EXPECT_EQ(outData[3], sentinel);

    ClipVertexBuffer roomyOut = {outData, 0, 4, false};
    // cutData is not refilled after the first call. The check of its second element therefore also
    // needs that call to have stopped at the overflow of out, before recording its second cut.
    ClipVertexBuffer smallCuts = {cutData, 0, 1, false};
    ClipPolygonAgainstPlane(4, kSquare, kRightHalf, roomyOut, smallCuts);
    EXPECT_TRUE(smallCuts.m_Overflowed);
    EXPECT_EQ(smallCuts.m_Count, 1);
    EXPECT_EQ(cutData[1], sentinel);
}

void CubeCorners(float half, Vector3f corners[8])
{
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(-half, -half, -half), Vector3f(half, half, half)), corners);
}

TEST(ClipFrustum, FrustumInsideTheBoxIsExtrudedToTheFarSide)
{
    Vector3f corners[8];
    CubeCorners(1.0f, corners);
    const MinMaxAABB box(Vector3f(-2, -2, -2), Vector3f(2, 2, 2));
    dynamic_array<Vector3f> out(kMemTempAlloc);
    // Extrusion runs against the given direction: with (0, -1, 0) the points end on the face y =
    // 2.
    ASSERT_TRUE(ClipFrustumToBoxAndExtrude(corners, Vector3f(0, -1, 0), box, out));
    // Six faces of four vertices, each followed by its point on the box's top.
    ASSERT_EQ(out.size(), 48u);
    for (uint64_t i = 0; i < out.size(); i += 2)
    {
        EXPECT_EQ(out[i + 1].y, 2.0f) << i;
        EXPECT_EQ(out[i + 1].x, out[i].x) << i;
        EXPECT_EQ(out[i + 1].z, out[i].z) << i;
    }
}

TEST(ClipFrustum, PartOutsideTheBoxIsCutAndTheCutClosed)
{
    Vector3f corners[8];
    CubeCorners(1.0f, corners);
    const MinMaxAABB box(Vector3f(0, -2, -2), Vector3f(2, 2, 2));
    dynamic_array<Vector3f> out(kMemTempAlloc);
    // Here the extruded points go to x = 2, so they cannot be mistaken for vertices on the cut at
    // x = 0.
    ASSERT_TRUE(ClipFrustumToBoxAndExtrude(corners, Vector3f(-1, 0, 0), box, out));
    ASSERT_GT(out.size(), 0u);
    int onCut = 0;
    for (uint64_t i = 0; i < out.size(); ++i)
    {
        EXPECT_GE(out[i].x, -1e-5f) << i;
        EXPECT_LE(out[i].x, 2.0f + 1e-5f) << i;
        onCut += std::fabs(out[i].x) < 1e-5f ? 1 : 0;
    }
    // The cut face at x = 0 survives as its own polygon.
    EXPECT_GE(onCut, 4);
}

TEST(ClipFrustum, FrustumMissingTheBoxGivesNothing)
{
    Vector3f corners[8];
    CubeCorners(1.0f, corners);
    const MinMaxAABB box(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    dynamic_array<Vector3f> out(kMemTempAlloc);
    out.push_back(Vector3f(1, 2, 3));
    // A miss returns true with an empty list, so the result does not tell whether anything is
    // left. The vertex pushed beforehand has to be gone.
    EXPECT_TRUE(ClipFrustumToBoxAndExtrude(corners, Vector3f(0, -1, 0), box, out));
    EXPECT_EQ(out.size(), 0u);
}

TEST(ClipFrustum, NonFiniteCornersDoNotCrash)
{
    Vector3f corners[8];
    CubeCorners(1.0f, corners);
    corners[2] = Vector3f(NAN, INFINITY, -INFINITY);
    // Products of such values exceed the float range and become infinite even though the inputs
    // are finite.
    corners[5] = Vector3f(1e38f, -1e38f, 1e38f);
    const MinMaxAABB box(Vector3f(-2, -2, -2), Vector3f(2, 2, 2));
    dynamic_array<Vector3f> out(kMemTempAlloc);
    ClipFrustumToBoxAndExtrude(corners, Vector3f(0.3f, -1, 0.2f), box, out);
    // Each clipped vertex brings one extruded point, hence twice the vertex limit. The return
    // value is left open for such input.
    EXPECT_LE(out.size(), uint64_t(2 * kFrustumClipMaxVertices));
}
}
