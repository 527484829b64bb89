// The planes of a view volume: inward, of unit length, in their order.
#include <gtest/gtest.h>
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"

namespace ExtractProjectionPlanesTests
{
TEST(ExtractProjectionPlanesTest, ThePlanesOfAPerspectiveViewPointInwardInOrder)
{
    Matrix4x4f projection;
    // A 90 degree view with aspect 1 is as wide on each side as it is deep, so at z -10 the side
    // planes cross at 10 and the points at 20 below lie outside exactly one side plane each.
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    // The camera looks down -z from the origin.
    Plane planes[kFrustumPlaneCount];
    ExtractProjectionPlanes(projection, planes);
    const Vector3f inside(0, 0, -10);
    for (const Plane& plane : planes)
    {
        EXPECT_GT(plane.GetDistanceToPoint(inside), 0.0f);
        EXPECT_NEAR(Magnitude(plane.m_Normal), 1.0f, 1e-5f);
    }
    EXPECT_LT(planes[kFrustumPlaneLeft].GetDistanceToPoint(Vector3f(-20, 0, -10)), 0.0f);
    EXPECT_LT(planes[kFrustumPlaneRight].GetDistanceToPoint(Vector3f(20, 0, -10)), 0.0f);
    EXPECT_LT(planes[kFrustumPlaneBottom].GetDistanceToPoint(Vector3f(0, -20, -10)), 0.0f);
    EXPECT_LT(planes[kFrustumPlaneTop].GetDistanceToPoint(Vector3f(0, 20, -10)), 0.0f);
    // A point on a plane measures zero. The far plane gets a ten times wider tolerance because
    // float error grows with its distance of 100.
    EXPECT_NEAR(planes[kFrustumPlaneNear].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-4f);
    EXPECT_NEAR(planes[kFrustumPlaneFar].GetDistanceToPoint(Vector3f(0, 0, -100)), 0.0f, 1e-3f);
}
} // namespace ExtractProjectionPlanesTests
