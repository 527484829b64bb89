// The camera component: field of view and size rules, the pixel rectangle
// and the conversions between screen, viewport and world space, the render
// manager's list, the main camera and the image-filter lookup.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Kavex/CameraImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CameraApiTests
{
class CameraComponentTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The object model comes first, then a fresh render manager and the screen. The size of
        // 1000 x 500 gives an aspect of 2, on which the pixel and world numbers in the tests below
        // rest.
        ObjectModelTest::SetUp();
        ResetRenderManagerForTests();
        CreateScreenManager();
        GetScreenManager().SetResolution(1000, 500);
    }
    void TearDown() override
    {
        // Runs before the screen manager goes, so that objects from the test are torn down while
        // it still exists.
        ObjectModelTest::TearDown();
        DestroyScreenManager();
        ResetRenderManagerForTests();
    }

    // A camera at the origin looking along +z, on an active game object.
    static Camera* MakeCamera(const char* name = "Camera", bool active = true)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        Camera* camera = NewRegisteredObject<Camera>();
        go->AddComponentInternal(camera);
        // Activation comes last, when the transform and the camera are both attached. Without it
        // the game object stays inactive and its camera is not listed by the render manager.
        if (active)
            go->SetSelfActive(true);
        return camera;
    }
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CameraComponentTest, FieldOfViewClampsAndOrthographicSizeDoesNot)
{
    Camera* camera = MakeCamera();
    const struct
    {
        // Values at or below zero end at 1e-5 and values that are too large at 179. The results
        // are compared exactly, so a limit must be stored as it is and not be recomputed.
        float set, stored;
    } cases[] = {{0.0f, 1e-5f}, {-30.0f, 1e-5f}, {200.0f, 179.0f}, {45.0f, 45.0f}};
    for (const auto& c : cases)
    {
        camera->SetFov(c.set);
        EXPECT_EQ(camera->GetFov(), c.stored) << c.set;
    }
    camera->SetOrthographicSize(-3.0f);
    EXPECT_EQ(camera->GetOrthographicSize(), -3.0f);
    EXPECT_TRUE(camera->IsProjectionStale());
    EXPECT_EQ(camera->GetTargetDisplay(), 0);
}

TEST_F(CameraComponentTest, ScreenPointAtDistanceZeroIsTheCameraPosition)
{
    Camera* camera = MakeCamera();
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    ScopedLogCapture capture;
    // At distance 0 the pixel does not matter: (250, 100) is off centre and still gives the
    // camera's own position. In the next line the centre pixel at distance 10 only moves along z,
    // from 3 to 13.
    ExpectNear(camera->ScreenToWorldPoint(Vector3f(250.0f, 100.0f, 0.0f)), Vector3f(1.0f, 2.0f, 3.0f));
    ExpectNear(camera->ScreenToWorldPoint(Vector3f(500.0f, 250.0f, 10.0f)), Vector3f(1.0f, 2.0f, 13.0f));
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(CameraComponentTest, PointsBehindGetANegativeDepthAndPointsInThePlaneGiveZero)
{
    Camera* camera = MakeCamera();
    const Vector3f behind = camera->WorldToScreenPoint(Vector3f(0.0f, 0.0f, -5.0f));
    // The depth is the signed distance along the view direction, so a caller can recognise a point
    // behind the camera by its sign.
    EXPECT_NEAR(behind.z, -5.0f, 1e-4f);
    const Vector3f inPlane = camera->WorldToScreenPoint(Vector3f(3.0f, 1.0f, 0.0f));
    // In the camera's plane the perspective divide would be by zero, so the whole result is the
    // zero vector, compared exactly.
    EXPECT_EQ(inPlane, Vector3f(0.0f, 0.0f, 0.0f));
    const Vector3f ahead = camera->WorldToScreenPoint(Vector3f(0.0f, 0.0f, 10.0f));
    ExpectNear(ahead, Vector3f(500.0f, 250.0f, 10.0f));
}

TEST_F(CameraComponentTest, AHalfWidthViewportStartsAtTheScreenMiddle)
{
    Camera* camera = MakeCamera();
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    const Rectf rect = camera->GetScreenViewportRect();
    EXPECT_EQ(rect.x, 500.0f);
    EXPECT_EQ(rect.width, 500.0f);
    // Aspect 1 over a 500 x 500 rectangle: the left edge of the view lies at x = -5.
    EXPECT_NEAR(camera->WorldToScreenPoint(Vector3f(-5.0f, 0.0f, 10.0f)).x, 500.0f, 1e-3f);
    // Viewport coordinates are relative to the camera's rectangle: (500 - 500) / 500 = 0 and 250 /
    // 500 = 0.5. The depth of 7 passes through unchanged.
    EXPECT_EQ(camera->ScreenToViewportPoint(Vector3f(500.0f, 250.0f, 7.0f)), Vector3f(0.0f, 0.5f, 7.0f));
    // A viewport reaching past the screen is clipped to it.
    camera->SetNormalizedViewportRect(Rectf(0.75f, -0.5f, 0.5f, 1.0f));
    const Rectf clipped = camera->GetScreenViewportRect();
    EXPECT_EQ(clipped.x, 750.0f);
    EXPECT_EQ(clipped.y, 0.0f);
    EXPECT_EQ(clipped.width, 250.0f);
    EXPECT_EQ(clipped.height, 250.0f);
}

TEST_F(CameraComponentTest, OrthographicUnprojectionKeepsTheDistance)
{
    Camera* camera = MakeCamera();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    // The size is half the view's height, so the view reaches 5 down and, with aspect 2, 10 to the
    // left. Pixel (0, 0) is that lower left corner, and the distance of 4 becomes z.
    ExpectNear(camera->ScreenToWorldPoint(Vector3f(0.0f, 0.0f, 4.0f)), Vector3f(-10.0f, -5.0f, 4.0f));
    const Ray ray = camera->ScreenPointToRay(500.0f, 250.0f);
    ExpectNear(ray.m_Direction, Vector3f(0.0f, 0.0f, 1.0f));
    // The ray starts on the near plane and not at the camera position.
    ExpectNear(ray.m_Origin, Vector3f(0.0f, 0.0f, camera->GetNear()));
}

TEST_F(CameraComponentTest, PerspectiveRaysLeaveThroughTheScreenPoint)
{
    Camera* camera = MakeCamera();
    const Ray centre = camera->ScreenPointToRay(500.0f, 250.0f);
    ExpectNear(centre.m_Direction, Vector3f(0.0f, 0.0f, 1.0f));
    const Ray corner = camera->ScreenPointToRay(1000.0f, 500.0f);
    const Vector3f far = camera->ScreenToWorldPoint(Vector3f(1000.0f, 500.0f, 100.0f));
    // Comparing against the direction from the ray's origin to a point 100 away ties the ray to
    // ScreenToWorldPoint: both must agree on the line through the same pixel.
    ExpectNear(corner.m_Direction, Normalize(far - corner.m_Origin));
}

TEST_F(CameraComponentTest, AnEmptyViewportFailsQuietlyWithTheFixedRay)
{
    // Set before the camera is made, so its viewport rectangle is empty from the start.
    GetScreenManager().SetResolution(0, 0);
    Camera* camera = MakeCamera();
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    ScopedLogCapture capture;
    const Ray ray = camera->ScreenPointToRay(10.0f, 10.0f);
    // Without a usable rectangle the ray falls back to the camera's position and its forward
    // direction.
    EXPECT_EQ(ray.m_Origin, Vector3f(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(ray.m_Direction, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(capture.Count(), 0u) << "every member of the rectangle is 0";
    // Unlike the ray, this failure gives the zero vector, not the camera position at x = 4, and it
    // logs one message. The capture was still empty before this call, so that message is entry 0.
    EXPECT_EQ(camera->ScreenToWorldPoint(Vector3f(10.0f, 10.0f, 5.0f)), Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Screen position out of view frustum (screen pos 10.000000, 10.000000, 5.000000) (Camera rect 0 0 0 0)");
}

TEST_F(CameraComponentTest, EnabledActiveCamerasAreInTheRenderManagerList)
{
    Camera* camera = MakeCamera();
    Camera* dormant = MakeCamera("Dormant", false);
    // Held by reference, so the later checks see the list change without fetching it again.
    const RenderManager::CameraIDList& cameras = GetRenderManager().GetOnscreenCameras();
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0], camera->GetInstanceID());
    camera->SetEnabled(false);
    EXPECT_TRUE(cameras.empty());
    // Enabling was never touched on this camera; activating its game object is enough to put it in
    // the list.
    dormant->GetGameObject().SetSelfActive(true);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0], dormant->GetInstanceID());
}

TEST_F(CameraComponentTest, MainSkipsDisabledAndInactiveTaggedCameras)
{
    constexpr uint16_t kMainCameraTagIndex = 5;
    Camera* camera = MakeCamera("Main", false);
    GameObject& go = camera->GetGameObject();
    go.SetTag(kMainCameraTagIndex);
    // The tag is already set here, so the null result comes from the inactive state alone. The
    // steps after it change one condition at a time.
    EXPECT_EQ(FindMainCamera(), nullptr) << "inactive";
    go.SetSelfActive(true);
    EXPECT_EQ(FindMainCamera(), camera);
    camera->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), nullptr) << "disabled";
}

TEST_F(CameraComponentTest, ImageFiltersAreTheCamerasOwn)
{
    Camera* camera = MakeCamera();
    // Compares addresses: the lookup must hand out the camera's own filters and not a copy. A game
    // object without a camera gives null.
    EXPECT_EQ(GetCameraImageFilters(camera->GetGameObject()), &camera->GetImageFilters());
    GameObject* plain = NewRegisteredObject<GameObject>();
    EXPECT_EQ(GetCameraImageFilters(*plain), nullptr);
}
} // namespace CameraApiTests
