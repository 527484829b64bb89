// What the per-renderer-type callbacks learn of a camera view and of a
// shadow view: the camera's own world-to-camera matrix, the view's
// orientation, its velocity and its width at the far plane.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Camera/CullingCameraInfo.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

namespace CullingCameraInfoTests
{
// A quaternion stores the sine and cosine of half the angle, so the result has unit length for any
// angle.
Quaternionf AboutY(float radians)
{
    return Quaternionf(0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f));
}

void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected)
{
    // q and -q are one rotation.
    EXPECT_NEAR(std::fabs(Dot(actual, expected)), 1.0f, 1e-5f);
}

TEST_F(CameraTest, ACameraViewCarriesItsMatrixOrientationVelocityAndFarPlaneWidth)
{
    Camera* camera = MakeCamera();
    Transform* transform = camera->GetGameObject().GetTransformPtr();
    transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    transform->SetRotation(AboutY(0.5f));
    camera->SetFov(90.0f);
    camera->SetAspect(2.0f);
    camera->SetFar(50.0f);
    CullingCameraInfo info;
    FillCullingCameraInfo(info, *camera, camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(CompareApproximately(info.worldToCamera, camera->GetWorldToCameraMatrix(), 1e-6f));
    ExpectSameRotation(info.viewRotation, AboutY(0.5f));
    // Half of the 90 degree field of view is 45 degrees, whose tangent is 1, so the width is 200.
    EXPECT_NEAR(info.farPlaneWidth, 2.0f * 50.0f * 1.0f * 2.0f, 1e-3f) << "2 far tan(fov / 2) aspect";
    EXPECT_EQ(info.viewVelocity, camera->GetVelocity());
    EXPECT_EQ(info.shadowView, 0);

    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.0f);
    // Refills the same info. The width is now 2 * 3 * 2 = 12, and neither the far distance nor the
    // field of view enters.
    FillCullingCameraInfo(info, *camera, camera->GetWorldToCameraMatrix());
    EXPECT_NEAR(info.farPlaneWidth, 12.0f, 1e-5f) << "2 size aspect";
}

TEST(CullingCameraInfoTest, AShadowViewCarriesTheCamerasMatrixAndNoVelocity)
{
    ShadowCullData data;
    // The 4 tells this matrix from `view`, which has 0 in that element.
    data.worldToCamera.SetTranslate(Vector3f(0.0f, 0.0f, 4.0f));
    data.fieldOfView = 60.0f;
    data.aspect = 1.0f;
    data.shadowDistance = 30.0f;
    Matrix4x4f view;
    // Mirrors z only, as a view matrix does for an unrotated camera, so the orientation expected
    // below is the identity.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    CullingCameraInfo info;
    FillCullingCameraInfoFromShadowData(info, data, view);
    EXPECT_EQ(info.shadowView, 1);
    EXPECT_EQ(info.worldToCamera.Get(2, 3), 4.0f);
    ExpectSameRotation(info.viewRotation, Quaternionf::identity);
    EXPECT_EQ(info.viewVelocity, Vector3f(0.0f, 0.0f, 0.0f));
    // The shadow distance serves as the far plane. 0.5235988 is half of 60 degrees in radians,
    // which gives about 34.64.
    EXPECT_NEAR(info.farPlaneWidth, 2.0f * 30.0f * std::tan(0.5235988f), 1e-4f);
}
} // namespace CullingCameraInfoTests
