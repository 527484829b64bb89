/*
 * Checks the matrices a graphics device holds for drawing, and the helpers that load, save,
 * project with and derive values from them. Most tests put a recognisable translation into a
 * device matrix, call a helper or leave a scope, and read single elements back to see whether the
 * matrix was replaced, restored or left alone. The frustum plane, projection and billboard tests
 * compare against values worked out by hand or by a second routine. Order matters where view and
 * world are both set, because setting the view resets the world.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Graphics/Billboard/BillboardBatchManager.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Vector4.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
// Applies the matrix to (x, y, z, 1) without dividing by w, so callers can check w itself. Writing
// through `&r.x` needs the four components to lie next to each other.
Vector4f TransformPoint(const Matrix4x4f& m, float x, float y, float z)
{
    Vector4f r;
    float* out = &r.x;
    for (int row = 0; row < 4; ++row)
        out[row] = m.Get(row, 0) * x + m.Get(row, 1) * y + m.Get(row, 2) * z + m.Get(row, 3);
    return r;
}

// The offsets end up in elements 12, 13 and 14 of the flat, column-by-column storage, which is
// where the tests look for them.
Matrix4x4f Translated(float x, float y, float z)
{
    Matrix4x4f m;
    return m.SetTranslate(Vector3f(x, y, z));
}

// The field of view and aspect are fixed, so two results differ only in the elements that depend
// on near and far, such as 10; element 0 is the same for all.
Matrix4x4f Perspective(float nearPlane, float farPlane)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.0f, nearPlane, farPlane);
    return m;
}

TEST_F(GfxDeviceTest, PixelMatrixMapsTheRectangleCornersToClipCornersWithDepthMinusOneToHundred)
{
    // The 5 in element 12 marks the view, so a reset to 0 can be told from a view left alone.
    device().SetViewMatrix(Translated(5.0f, 0.0f, 0.0f));
    LoadPixelMatrix(Rectf(0.0f, 0.0f, 640.0f, 480.0f), device(), false);
    EXPECT_EQ(device().GetViewMatrix()[12], 5.0f) << "the view is left alone unless asked";
    LoadPixelMatrix(Rectf(0.0f, 0.0f, 640.0f, 480.0f), device(), true);
    EXPECT_EQ(device().GetViewMatrix()[12], 0.0f);

    const Matrix4x4f& projection = device().GetProjectionMatrix();
    struct Case
    {
        float x, y, z;
        float clipX, clipY, clipZ;
    };
    // Eye-space depth is -z: z = 1 is the near plane (-1), z = -100 the far one.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, -1.0f, -1.0f, -1.0f},
        {640.0f, 480.0f, -100.0f, 1.0f, 1.0f, 1.0f},
        {320.0f, 240.0f, 1.0f, 0.0f, 0.0f, -1.0f},
    };
    // In x, 320 gives 2 * 320 / 640 - 1 = 0. In z, the range from -1 to 100 gives (-2z - 99) /
    // 101, so z = 1 becomes -1 and z = -100 becomes 1.
    for (const Case& c : cases)
    {
        const Vector4f clip = TransformPoint(projection, c.x, c.y, c.z);
        EXPECT_NEAR(clip.x, c.clipX, 1e-5f) << c.x;
        EXPECT_NEAR(clip.y, c.clipY, 1e-5f) << c.y;
        EXPECT_NEAR(clip.z, c.clipZ, 1e-5f) << c.z;
        EXPECT_EQ(clip.w, 1.0f);
    }
}

TEST_F(GfxDeviceTest, APixelMatrixOfARectangleWithoutAreaKeepsTheFiniteProjectionBefore)
{
    // No width, no height and neither: scaling by 2 / width or 2 / height would have no finite
    // value.
    const Rectf empty[] = {Rectf(0.0f, 0.0f, 0.0f, 480.0f), Rectf(0.0f, 0.0f, 640.0f, 0.0f), Rectf(3.0f, 4.0f, 0.0f, 0.0f)};
    for (const Rectf& rect : empty)
    {
        // Loads a valid matrix first, so that there is a finite projection to keep.
        LoadPixelMatrix(Rectf(0.0f, 0.0f, 8.0f, 8.0f), device(), false);
        // A copy, so the next LoadPixelMatrix cannot change it.
        const Matrix4x4f before = device().GetProjectionMatrix();
        device().SetViewMatrix(Translated(5.0f, 0.0f, 0.0f));
        LoadPixelMatrix(rect, device(), true);
        const Matrix4x4f& after = device().GetProjectionMatrix();
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_TRUE(std::isfinite(after[i])) << rect.width << " x " << rect.height << ", element " << i;
            EXPECT_EQ(after[i], before[i]) << rect.width << " x " << rect.height << ", element " << i;
        }
        EXPECT_EQ(device().GetViewMatrix()[12], 0.0f) << "the view is still reset";
    }
}

TEST_F(GfxDeviceTest, NestedMatrixScopesRestoreInReverseAndUpdateTheFrustumPlanes)
{
    const Matrix4x4f outerWorld = Translated(1.0f, 0.0f, 0.0f);
    const Matrix4x4f outerView = Translated(0.0f, 0.0f, -5.0f);
    const Matrix4x4f outerProjection = Perspective(0.5f, 50.0f);
    device().SetProjectionMatrix(outerProjection);
    device().SetViewMatrix(outerView);
    // The world comes last, because setting the view before it resets the world.
    device().SetWorldMatrix(outerWorld);
    {
        DeviceMVPMatricesState outer(device());
        device().SetProjectionMatrix(Perspective(1.0f, 10.0f));
        device().SetViewMatrix(Translated(0.0f, 2.0f, 0.0f));
        device().SetWorldMatrix(Translated(0.0f, 0.0f, 3.0f));
        {
            DeviceMVPMatricesState inner(device());
            // Replaces projection and view, and the next line the world, so the inner scope has
            // all three to put back.
            LoadPixelMatrix(Rectf(0.0f, 0.0f, 8.0f, 8.0f), device(), true);
            device().SetWorldMatrix(Translated(9.0f, 9.0f, 9.0f));
        }
        EXPECT_EQ(device().GetViewMatrix()[13], 2.0f);
        EXPECT_EQ(device().GetWorldMatrix()[14], 3.0f);
        // Element 0 is about 1.73 for the perspective and 2 / 8 = 0.25 for the pixel matrix, so
        // this shows that the inner projection is gone.
        EXPECT_EQ(device().GetProjectionMatrix()[0], Perspective(1.0f, 10.0f)[0]);
    }
    EXPECT_EQ(device().GetViewMatrix()[14], -5.0f);
    EXPECT_EQ(device().GetWorldMatrix()[12], 1.0f) << "the world goes back after the view resets it";
    EXPECT_EQ(device().GetProjectionMatrix()[10], outerProjection[10]);

    // Rebuilds the planes from the device's own form of the projection times the restored view.
    // The world matrix stays out, so they are world-space planes.
    Matrix4x4f clip = device().GetDeviceProjectionMatrix();
    MultiplyMatrices4x4(clip, outerView);
    Plane planes[kFrustumPlaneCount];
    ExtractProjectionPlanes(clip, planes);
    for (int i = 0; i < kFrustumPlaneCount; ++i)
    {
        // The planes sit in consecutive vectors, with the normal in xyz and the distance in w.
        // Exact equality holds only if they were updated after the matrices were restored.
        const Vector4f& stored = device().GetBuiltinParams().vectors[90 + i];
        EXPECT_EQ(stored.x, planes[i].m_Normal.x) << i;
        EXPECT_EQ(stored.z, planes[i].m_Normal.z) << i;
        EXPECT_EQ(stored.w, planes[i].m_Distance) << i;
    }

    {
        DeviceViewProjMatricesState viewProjection(device());
        device().SetProjectionMatrix(Perspective(2.0f, 20.0f));
        device().SetViewMatrix(Matrix4x4f::identity);
    }
    EXPECT_EQ(device().GetViewMatrix()[14], -5.0f);
    EXPECT_EQ(device().GetProjectionMatrix()[10], outerProjection[10]);
}

TEST(ExtractProjectionPlanesRobustFar, AnInfiniteFarPlaneStaysFiniteAndTheOthersMatch)
{
    // Infinite far plane: the third row tends to the fourth, (nearly) cancelling
    // in the far plane; a huge row overflows a plain length.
    Matrix4x4f infinite = Perspective(0.3f, 1000.0f);
    infinite.Get(2, 2) = -1.0f + 1e-7f;
    // Twice the near distance of 0.3, negated: the value this element approaches as the far plane
    // moves away.
    infinite.Get(2, 3) = -0.6f;
    Matrix4x4f exact = infinite;
    // Now the rows cancel completely, the far normal has length 0, and a plain division by it
    // gives nothing finite.
    exact.Get(2, 2) = -1.0f;
    Matrix4x4f huge = Perspective(0.3f, 1000.0f);
    // Squaring 1e30 gives 1e60, far beyond the float limit of about 3.4e38.
    huge.Get(3, 2) = -1e30f;
    huge.Get(2, 2) = 1e30f;
    const Matrix4x4f matrices[] = {infinite, exact, huge};
    for (const Matrix4x4f& m : matrices)
    {
        Plane robust[kFrustumPlaneCount];
        Plane plain[kFrustumPlaneCount];
        ExtractProjectionPlanesRobustFar(m, robust);
        ExtractProjectionPlanes(m, plain);
        const Plane& far = robust[kFrustumPlaneFar];
        EXPECT_TRUE(std::isfinite(far.m_Distance));
        EXPECT_NEAR(SqrMagnitude(far.m_Normal), 1.0f, 1e-5f);
        // Planes numbered below the far one must match exactly: the robust version may differ only
        // in how it treats the far plane.
        for (int i = 0; i < kFrustumPlaneFar; ++i)
        {
            EXPECT_EQ(robust[i].m_Normal.x, plain[i].m_Normal.x) << i;
            EXPECT_EQ(robust[i].m_Distance, plain[i].m_Distance) << i;
        }
    }
}

TEST(DeviceMatrixUtilities, ProjectingAndUnprojectingSucceedOrGiveZeroAndFalse)
{
    // A camera at (0, 0, 10) looking down -z.
    const Matrix4x4f cameraToWorld = Translated(0.0f, 0.0f, 10.0f);
    // The exact inverse of cameraToWorld. The two have to agree, because projecting uses both the
    // camera position and the combined matrix.
    const Matrix4x4f worldToCamera = Translated(0.0f, 0.0f, -10.0f);
    Matrix4x4f viewProjection = Perspective(1.0f, 100.0f);
    MultiplyMatrices4x4(viewProjection, worldToCamera);
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertGeneralMatrix(viewProjection, inverse));
    const Rectf viewport(10.0f, 20.0f, 200.0f, 100.0f);

    // Preset to 7, so an output that was not written cannot pass for a result.
    Vector3f screen(7.0f, 7.0f, 7.0f);
    ASSERT_TRUE(ProjectPointToScreen(Vector3f(0.0f, 0.0f, 0.0f), cameraToWorld, viewProjection, viewport, screen));
    // The origin lies in the middle of the view: 10 + 200 / 2 = 110 and 20 + 100 / 2 = 70. The z
    // is the distance from the camera along its forward axis, here 10, not a clip depth.
    EXPECT_NEAR(screen.x, 110.0f, 1e-4f);
    EXPECT_NEAR(screen.y, 70.0f, 1e-4f);
    EXPECT_NEAR(screen.z, 10.0f, 1e-4f);
    Vector3f world;
    // Feeds the projected point back with the same viewport and must return to the origin.
    ASSERT_TRUE(UnprojectScreenPoint(screen, cameraToWorld, inverse, RectInt(10, 20, 200, 100), world));
    EXPECT_NEAR(world.x, 0.0f, 1e-4f);
    EXPECT_NEAR(world.z, 0.0f, 1e-3f);

    // A point on the camera plane has w = 0.
    screen = Vector3f(7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(ProjectPointToScreen(Vector3f(3.0f, 1.0f, 10.0f), cameraToWorld, viewProjection, viewport, screen));
    EXPECT_EQ(screen.x, 0.0f);
    EXPECT_EQ(screen.y, 0.0f);
    EXPECT_EQ(screen.z, 0.0f);

    // With an all-zero fourth row, w is 0 for any screen point, so there is nothing to divide by.
    Matrix4x4f noW = inverse;
    for (int column = 0; column < 4; ++column)
        noW.Get(3, column) = 0.0f;
    // The unprojected point on the camera plane: no distance along forward.
    Matrix4x4f ontoCameraPlane = Matrix4x4f::identity;
    // Every point comes out at z = 10, the camera's own z, so its forward distance is 0 and it
    // cannot be scaled to the requested depth.
    ontoCameraPlane.Get(2, 2) = 0.0f;
    ontoCameraPlane.Get(2, 3) = 10.0f;
    const Matrix4x4f failures[] = {noW, ontoCameraPlane};
    for (const Matrix4x4f& m : failures)
    {
        world = Vector3f(7.0f, 7.0f, 7.0f);
        EXPECT_FALSE(UnprojectScreenPoint(Vector3f(50.0f, 50.0f, 5.0f), cameraToWorld, m, RectInt(10, 20, 200, 100), world));
        EXPECT_EQ(world.x, 0.0f);
        EXPECT_EQ(world.y, 0.0f);
        EXPECT_EQ(world.z, 0.0f);
    }
}

TEST_F(GfxDeviceTest, StereoStateScopePushesOnlyWithSinglePassStereo)
{
    StereoSupport& stereo = device().GetStereoSupport();
    stereo.SetStereoMatrix(0, kStereoMatrixView, Translated(1.0f, 0.0f, 0.0f));
    {
        StereoStateScope scope(device());
        EXPECT_FALSE(scope.IsPushed());
        // Written while nothing is saved, so it must outlive the scope.
        stereo.SetStereoMatrix(0, kStereoMatrixView, Translated(2.0f, 0.0f, 0.0f));
    }
    Matrix4x4f view;
    stereo.GetStereoMatrix(0, kStereoMatrixView, view);
    EXPECT_EQ(view[12], 2.0f) << "mode 0: nothing saved, nothing put back";

    // With this mode on, the scope saves the stereo state, and the 3 written inside gives way to
    // the earlier 2.
    device().SetSinglePassStereo(2);
    {
        StereoStateScope scope(device());
        EXPECT_TRUE(scope.IsPushed());
        stereo.SetStereoMatrix(0, kStereoMatrixView, Translated(3.0f, 0.0f, 0.0f));
    }
    stereo.GetStereoMatrix(0, kStereoMatrixView, view);
    EXPECT_EQ(view[12], 2.0f);
    device().SetSinglePassStereo(0);
}

TEST_F(GfxDeviceTest, FullScreenStereoOrthoSetsBothEyes)
{
    // Marks the world matrix, so that its reset to the identity shows.
    device().SetWorldMatrix(Translated(4.0f, 0.0f, 0.0f));
    LoadFullScreenOrthoMatrixStereo(device(), -1.0f, 100.0f);
    EXPECT_EQ(device().GetWorldMatrix()[12], 0.0f);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f projection, view;
        device().GetStereoMatrix(eye, kStereoMatrixProjection, projection);
        device().GetStereoMatrix(eye, kStereoMatrixView, view);
        // The corner (1, 1) of the unit square maps to 2 * 1 - 1 = 1. With near at -1, z = 1 lies
        // on the near plane and gives -1.
        const Vector4f corner = TransformPoint(projection, 1.0f, 1.0f, 1.0f);
        EXPECT_NEAR(corner.x, 1.0f, 1e-6f) << eye;
        EXPECT_NEAR(corner.z, -1.0f, 1e-6f) << eye;
        EXPECT_EQ(view[12], 0.0f);
    }
}
TEST_F(GfxDeviceTest, BillboardStateFollowsTheDevicesCameraWithoutAQualityLevel)
{
    Matrix4x4f view;
    // Without rotation, this view belongs to a camera at (0, 2, 6), the position passed to
    // ComputeBillboardValues below.
    view.SetTranslate(Vector3f(0.0f, -2.0f, -6.0f));
    device().SetViewMatrix(view);
    ShaderKeywordSet keywords;
    // Enabled and checked first, so that finding it off afterwards proves SetupBillboardState
    // cleared it.
    keywords.Enable(GetBillboardFaceCameraPositionKeyword());
    ASSERT_TRUE(keywords.IsEnabled(GetBillboardFaceCameraPositionKeyword()));
    SetupBillboardState(device(), keywords);
    EXPECT_FALSE(keywords.IsEnabled(GetBillboardFaceCameraPositionKeyword()));
    const BillboardValues expected = ComputeBillboardValues(view, Vector3f(0.0f, 2.0f, 6.0f));
    const Vector4f& written = device().GetBuiltinParams().vectors[kBuiltinVectorBillboardCameraParams];
    EXPECT_EQ(written.x, expected.cameraParams.x);
    EXPECT_EQ(written.y, expected.cameraParams.y);
    EXPECT_EQ(written.z, expected.cameraParams.z);
}
} // namespace
