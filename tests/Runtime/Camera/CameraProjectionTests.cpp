// Projection: the physical lens and its gate fit, explicit matrices, the
// pixel rectangle and the target sizes, render validity, and the world and
// screen conversions with their failures.
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/GeometryTypes.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CameraProjectionTests
{
// Sets up a camera's lens, matrices, viewport, targets or stereo device, reads back the resulting
// matrices, rectangles and converted points, and compares them with values worked out by hand. The
// fixture adds a 1000 x 500 screen to the base fixture, so a camera with a full viewport has
// aspect 2 and its centre at pixel (500, 250). Small helpers recover a field of view from a
// matrix, test vectors for finite components and compare matrices by their bytes. The two stereo
// tests install a fake device, after which eye matrices and the target size come from it.
class CameraProjectionTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        CreateScreenManager();
        GetScreenManager().SetResolution(1000, 500);
    }
    void TearDown() override
    {
        // The base fixture goes down first, while the screen manager still exists; this is the
        // reverse of the order in SetUp.
        CameraTest::TearDown();
        DestroyScreenManager();
    }
    // The vertical field of view a perspective matrix was built with.
    static double FovOf(const Matrix4x4f& m) { return 2.0 * std::atan(1.0 / m.Get(1, 1)) * 180.0 / M_PI; }
};

// One NaN or infinite component is enough to make this false.
bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST_F(CameraProjectionTest, ThePhysicalLensFitsTheGateToTheViewport)
{
    // The angles follow from 2 * atan(h / (2 * focal)), where h is the gate height after the fit.
    // The sensor is 24 high and, at aspect 1.5, 36 wide. With h = 24 and a focal length of 50 that
    // is 2 * atan(0.24) = 26.9915 degrees. A horizontal fit at aspect 2 keeps the width, so h = 36
    // / 2 = 18 and the angle is 2 * atan(0.18) = 20.4079.
    const struct
    {
        const char* what;
        float aspect;
        int32_t gateFit;
        float focal;
        double fov;
    } cases[] = {
        {"sensor matches the viewport: no fit", 1.5f, kGateFitHorizontal, 50.0f, 26.9915},
        {"fill on a wider viewport fits horizontally", 2.0f, kGateFitFill, 50.0f, 20.4079},
        {"vertical fit keeps the sensor height", 2.0f, kGateFitVertical, 50.0f, 26.9915},
        {"overscan on a wider viewport fits vertically", 2.0f, kGateFitOverscan, 50.0f, 26.9915},
    };
    for (const auto& c : cases)
    {
        Camera* camera = MakeCamera();
        // An aspect set here replaces the 2 that the 1000 x 500 screen would give, so each row
        // chooses its own viewport shape.
        camera->SetAspect(c.aspect);
        camera->SetGateFitMode(c.gateFit);
        camera->SetFocalLength(c.focal);
        camera->SetProjectionMode(kProjectionPhysical);
        // The angle is taken from the matrix and not from GetFov, because the matrix is where the
        // gate fit has to show.
        EXPECT_NEAR(FovOf(camera->GetProjectionMatrix()), c.fov, 1e-3) << c.what;
    }

    Camera* shifted = MakeCamera();
    shifted->SetAspect(1.5f);
    shifted->SetProjectionMode(kProjectionPhysical);
    // Clip space runs from -1 to 1, two units for one whole gate, so a shift of 0.1 of the gate
    // appears in the matrix as 0.2 and -0.2 as -0.4. The focal length is left at its default, so
    // the angle checked at the end also holds that default to 50.
    shifted->SetLensShift(Vector2f(0.1f, -0.2f));
    const Matrix4x4f m = shifted->GetProjectionMatrix();
    EXPECT_NEAR(m.Get(0, 2), 0.2f, 1e-6f);
    EXPECT_NEAR(m.Get(1, 2), -0.4f, 1e-6f);
    // Horizontal fit at g = 1: the lens shift stays, the fov is the sensor's.
    EXPECT_NEAR(shifted->GetPhysicalFieldOfView(), 26.9915, 1e-3);
}

TEST_F(CameraProjectionTest, AFocalLengthBeyondTheLimitsIsClampedToThem)
{
    Camera* camera = MakeCamera();
    camera->SetProjectionMode(kProjectionPhysical);
    // The limits are angles, 179 and 1e-5 degrees, turned into focal lengths by 12 / tan(fov / 2),
    // 12 being half the sensor height. tan(89.5 degrees) is about 114.588, which gives a shortest
    // focal length of about 0.1047; the tangent of half of 1e-5 degrees is about 8.7266e-8, which
    // gives the longest, about 1.375e8.
    const struct
    {
        float set, stored, fov;
    } cases[] = {{0.0001f, 12.0f / 114.58831f, 179.0f}, {1e12f, 12.0f / 8.726646e-8f, 1e-5f}};
    for (const auto& c : cases)
    {
        camera->SetFocalLength(c.set);
        // The clamped value is what gets stored, so the getter does not return the number that was
        // passed in.
        EXPECT_FLOAT_EQ(camera->GetFocalLength(), c.stored) << c.set;
        EXPECT_NEAR(camera->GetFov(), c.fov, 1e-3) << c.set;
    }
    // Setting the fov of a physical camera moves its focal length.
    camera->SetFov(90.0f);
    // Half of 90 degrees has a tangent of 1, so the focal length equals half the sensor height: 12
    // / 1 = 12.
    EXPECT_NEAR(camera->GetFocalLength(), 12.0f, 1e-4f);
}

TEST_F(CameraProjectionTest, AnObliqueProjectionIsNotTheNonJitteredOne)
{
    Camera* camera = MakeCamera();
    // Taken before any explicit matrix is set, as the reference for the fallback checked below.
    const Matrix4x4f implicitProjection = camera->GetNonJitteredProjectionMatrix();
    Matrix4x4f oblique = Matrix4x4f::identity;
    // A nonzero (2, 0) makes depth depend on x, which is what marks the projection as oblique. The
    // 3 in (2, 2) is only a value to recognise the matrix by.
    oblique.Get(2, 0) = 0.1f;
    oblique.Get(2, 2) = 3.0f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_EQ(camera->GetProjectionMatrixMode(), kProjectionExplicit);
    EXPECT_EQ(camera->GetProjectionMatrix().Get(2, 0), 0.1f);
    // The oblique matrix is returned unchanged as the projection, while the non-jittered query
    // falls back to the implicit one.
    EXPECT_EQ(camera->GetNonJitteredProjectionMatrix().Get(2, 2), implicitProjection.Get(2, 2));

    // The same matrix without the oblique term is accepted as its own non-jittered projection, so
    // the 3 now comes back from both queries.
    Matrix4x4f plain = Matrix4x4f::identity;
    plain.Get(2, 2) = 3.0f;
    camera->SetProjectionMatrix(plain);
    EXPECT_EQ(camera->GetNonJitteredProjectionMatrix().Get(2, 2), 3.0f);
    // The new angle does not disturb the explicit matrix, but the camera remembers it: after the
    // reset the implicit projection is built with 30 degrees.
    camera->SetFov(30.0f);
    EXPECT_EQ(camera->GetProjectionMatrix().Get(2, 2), 3.0f) << "explicit matrices stay until reset";
    camera->ResetProjectionMatrix();
    EXPECT_NEAR(FovOf(camera->GetProjectionMatrix()), 30.0, 1e-4);
}

TEST_F(CameraProjectionTest, TheViewportAndTargetSizesFollowTheirRules)
{
    Camera* camera = MakeCamera();
    // The rectangle runs from 0.5 to 1.5 across, or pixels 500 to 1500, and is cut at the target's
    // right edge at 1000. What remains is 500 x 500, so the aspect becomes 1.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(camera->GetScreenViewportRect(), Rectf(500.0f, 0.0f, 500.0f, 500.0f));
    EXPECT_EQ(camera->GetScreenViewportRectInt(), RectInt(500, 0, 500, 500));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.0f);

    // Target sizes: a target texture, then an explicit surface, then the screen.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    RenderSurfaceBase surface;
    surface.width = 320;
    surface.height = 200;
    // It keeps the 320 x 200 size, so a result of 1000 x 500 shows that the flag, and not a
    // missing size, sends the camera back to the screen.
    RenderSurfaceBase backBuffer = surface;
    backBuffer.backBuffer = true;
    const struct
    {
        const char* what;
        bool texture;
        RenderSurfaceBase* color;
        Rectf expected;
    } cases[] = {
        {"texture", true, &surface, Rectf(0.0f, 0.0f, 64.0f, 32.0f)},
        {"explicit surface", false, &surface, Rectf(0.0f, 0.0f, 320.0f, 200.0f)},
        {"back buffer without storage", false, &backBuffer, Rectf(0.0f, 0.0f, 1000.0f, 500.0f)},
        {"screen", false, nullptr, Rectf(0.0f, 0.0f, 1000.0f, 500.0f)},
    };
    for (const auto& c : cases)
    {
        // A null texture in the later rows also takes the texture of the first row away again,
        // since one camera serves the whole table.
        RenderTexture* texture = nullptr;
        if (c.texture)
        {
            texture = NewRegisteredObject<RenderTexture>();
            texture->SetWidth(64);
            texture->SetHeight(32);
        }
        // The texture row passes the 320 x 200 surface as well, which shows that the texture's 64
        // x 32 takes precedence.
        RenderSurfaceBase* colors[1] = {c.color};
        camera->SetTargetBuffers(texture, 1, colors, nullptr, nullptr);
        EXPECT_EQ(camera->GetScreenViewportRect(), c.expected) << c.what;
    }
}

// Run under UBSan: a NaN or huge float converted to an integer would be undefined.
TEST_F(CameraProjectionTest, PixelRectanglesOfNaNAndHugeViewportsSaturate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN becomes 0 and values outside the integer range stop at its ends. In the last row the
    // right edge is -1e20 + 10, which rounds back to -1e20 in float; both edges therefore land on
    // INT32_MIN and the width is 0, while the height keeps its 10.
    const struct
    {
        Rectf pixels;
        RectInt expected;
    } cases[] = {
        {Rectf(nan, nan, nan, nan), RectInt(0, 0, 0, 0)},
        {Rectf(0.0f, 0.0f, 1e20f, 1e20f), RectInt(0, 0, INT32_MAX, INT32_MAX)},
        {Rectf(-1e20f, 0.0f, 10.0f, 10.0f), RectInt(INT32_MIN, 0, 0, 10)},
    };
    Camera* camera = MakeCamera();
    for (const auto& c : cases)
    {
        camera->SetPixelRect(c.pixels);
        EXPECT_EQ(camera->GetScreenViewportRectInt(), c.expected) << c.pixels.x << " " << c.pixels.width;
        // The conversions stay defined too.
        camera->WorldToScreenPoint(Vector3f(0.0f, 0.0f, 5.0f));
    }
    // The last row's pixel rectangle is dropped so that the next check depends on the normalized
    // viewport alone.
    camera->ClearPixelRect();
    // A NaN edge is clipped away to the target's; such a camera does not render.
    camera->SetNormalizedViewportRect(Rectf(nan, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(camera->GetScreenViewportRectInt(), RectInt(0, 0, 1000, 500));
    // The pixel rectangle looks like an ordinary full one at this point, so validity cannot be
    // judged from the pixels: the NaN in the normalized viewport has to be seen.
    EXPECT_FALSE(camera->IsValidToRender());
}

TEST_F(CameraProjectionTest, OnlyVisibleWellFormedCamerasAreValidToRender)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each failing row spoils one property of the default row, or of its orthographic form, so a
    // wrong result points at one rule. A viewport that merely touches the target's edge, such as
    // one starting at x = 1 or ending at x = 0, counts as outside. Near 0 is fine for an
    // orthographic camera, whose depth is linear, but it leaves a perspective matrix without an
    // inverse.
    const struct
    {
        const char* what;
        Rectf viewport;
        bool orthographic;
        float nearPlane, farPlane, size;
        bool valid;
    } cases[] = {
        {"default", Rectf(0, 0, 1, 1), false, 0.3f, 1000.0f, 5.0f, true},
        {"zero width", Rectf(0, 0, 0, 1), false, 0.3f, 1000.0f, 5.0f, false},
        {"starts right of the target", Rectf(1, 0, 1, 1), false, 0.3f, 1000.0f, 5.0f, false},
        {"ends left of the target", Rectf(-1, 0, 1, 1), false, 0.3f, 1000.0f, 5.0f, false},
        {"starts above the target", Rectf(0, 1, 1, 1), false, 0.3f, 1000.0f, 5.0f, false},
        {"NaN viewport", Rectf(nan, 0, 1, 1), false, 0.3f, 1000.0f, 5.0f, false},
        {"far at near", Rectf(0, 0, 1, 1), false, 0.3f, 0.3f, 5.0f, false},
        {"orthographic size 0", Rectf(0, 0, 1, 1), true, 0.3f, 1000.0f, 0.0f, false},
        {"orthographic with near 0", Rectf(0, 0, 1, 1), true, 0.0f, 1000.0f, 5.0f, true},
        {"perspective with near 0", Rectf(0, 0, 1, 1), false, 0.0f, 1000.0f, 5.0f, false},
    };
    for (const auto& c : cases)
    {
        Camera* camera = MakeCamera();
        camera->SetNormalizedViewportRect(c.viewport);
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetOrthographicSize(c.size);
        EXPECT_EQ(camera->IsValidToRender(), c.valid) << c.what;
    }
}

TEST_F(CameraProjectionTest, WorldAndScreenPointsRoundTripInBothProjections)
{
    for (bool orthographic : {false, true})
    {
        Camera* camera = MakeCamera();
        Transform* transform = camera->GetGameObject().GetTransformPtr();
        transform->SetPosition(Vector3f(2.0f, -1.0f, 3.0f));
        // This is (0, sin 22.5, 0, cos 22.5) in degrees, a turn of 45 degrees about the y axis.
        // With the position offset it makes the round trip depend on the view matrix too; the
        // three points all lie in front of the turned camera.
        transform->SetRotation(Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f));
        camera->SetOrthographic(orthographic);
        for (const Vector3f& point : {Vector3f(2.0f, -1.0f, 13.0f), Vector3f(5.0f, 0.5f, 9.0f), Vector3f(1.0f, -2.0f, 20.0f)})
        {
            // The z of a screen point carries the depth, so the whole vector must be passed back
            // for the conversion to reverse.
            const Vector3f screen = camera->WorldToScreenPoint(point);
            const Vector3f back = camera->ScreenToWorldPoint(screen);
            // The tolerance scales with the largest coordinate used, 20, and comes to 0.002.
            EXPECT_NEAR(back.x, point.x, 1e-4f * 20.0f) << orthographic;
            EXPECT_NEAR(back.y, point.y, 1e-4f * 20.0f) << orthographic;
            EXPECT_NEAR(back.z, point.z, 1e-4f * 20.0f) << orthographic;
        }
        if (!orthographic)
        {
            // Dividing by that w would give infinities or NaN, so the zero vector is returned in
            // its place. An orthographic w is 1 everywhere, so the case belongs to perspective
            // alone.
            EXPECT_EQ(camera->WorldToScreenPoint(camera->GetPosition()), Vector3f(0.0f, 0.0f, 0.0f)) << "w is 0 at the eye";
        }
    }
}

TEST_F(CameraProjectionTest, UnprojectionFailuresLogAndGiveTheOriginNeverNaN)
{
    const struct
    {
        const char* what;
        int32_t screenWidth;
        float farPlane;
        Vector3f screenPoint;
    } cases[] = {
        {"zero-size viewport", 0, 1000.0f, Vector3f(10.0f, 10.0f, 5.0f)},
        {"far equals near", 1000, 0.3f, Vector3f(10.0f, 10.0f, 5.0f)},
        {"point in the camera plane", 1000, 1000.0f, Vector3f(500.0f, 250.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        // The resolution is set before the camera is made; a width of 0 also gives a height of 0.
        GetScreenManager().SetResolution(c.screenWidth, c.screenWidth / 2);
        Camera* camera = MakeCamera();
        camera->SetFar(c.farPlane);
        // The row with z = 0 runs orthographically, where a point in the camera plane can still be
        // unprojected. That is why the log and zero-vector checks below skip it and it only has to
        // give a finite result.
        camera->SetOrthographic(c.screenPoint.z == 0.0f);
        // Created after the camera is configured and anew for each row, so the count covers just
        // the conversions that follow.
        ScopedLogCapture capture;
        const Vector3f world = camera->ScreenToWorldPoint(c.screenPoint);
        EXPECT_TRUE(IsFinite(world)) << c.what;
        if (c.screenPoint.z != 0.0f)
        {
            EXPECT_EQ(world, Vector3f(0.0f, 0.0f, 0.0f)) << c.what;
            ASSERT_EQ(capture.Count(), 1u) << c.what;
            // rfind with start position 0 is a prefix test, so the message may continue after the
            // screen position.
            EXPECT_EQ(capture.Entry(0).message.rfind("Screen position out of view frustum (screen pos 10.000000, 10.000000, 5.000000)", 0), 0u)
                << c.what;
        }
        EXPECT_TRUE(IsFinite(camera->WorldToScreenPoint(Vector3f(1.0f, 2.0f, 3.0f)))) << c.what;
    }
}

TEST_F(CameraProjectionTest, OrthographicRaysAreParallelAndStartOnTheNearPlane)
{
    Camera* camera = MakeCamera();
    camera->SetOrthographic(true);
    camera->SetNear(0.5f);
    const Ray a = camera->ScreenPointToRay(100.0f, 100.0f);
    const Ray b = camera->ScreenPointToRay(900.0f, 400.0f);
    // For unit directions a dot product of 1 means that they point the same way.
    EXPECT_NEAR(Dot(a.m_Direction, b.m_Direction), 1.0f, 1e-6f);
    EXPECT_NEAR(a.m_Origin.z, 0.5f, 1e-4f);
    EXPECT_NEAR(b.m_Origin.z, 0.5f, 1e-4f);
    // The default orthographic view is 20 units wide on this screen, so the 800 pixels between the
    // two rays are 800 / 1000 * 20 = 16 units.
    EXPECT_GT(std::fabs(a.m_Origin.x - b.m_Origin.x), 1.0f);
}
// Stricter than a comparison by value: 0 and -0 differ here. It suits matrices that must be handed
// over unchanged; computed products are compared with a tolerance.
bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST_F(CameraProjectionTest, EyeMatricesComeFromTheDeviceAndDriveTheEyeConversions)
{
    FakeVRDevice device;
    Camera* camera = MakeCamera();
    Matrix4x4f left, right;
    // The left eye sits 0.032 to the left of the camera, so its view moves the world by 0.032 to
    // the right; the right eye mirrors this.
    left.SetTranslate(Vector3f(0.032f, 0.0f, 0.0f));
    right.SetTranslate(Vector3f(-0.032f, 0.0f, 0.0f));
    // MultiplyMatrices4x4 writes the product into its first argument, so each view becomes the eye
    // offset applied after the camera's own view.
    for (Matrix4x4f* view : {&left, &right})
        MultiplyMatrices4x4(*view, camera->GetWorldToCameraMatrix());
    device.views[0] = left;
    device.views[1] = right;
    device.projections[0] = device.projections[1] = camera->GetProjectionMatrix();

    // Without a device the slots keep what they held.
    EXPECT_TRUE(Same(camera->GetStereoViewMatrix(kCameraEyeLeft), Matrix4x4f::identity));
    SetIVRDevice(&device);
    ASSERT_TRUE(camera->GetStereoEnabled());
    EXPECT_TRUE(Same(camera->GetStereoViewMatrix(kCameraEyeRight), right));
    // World to clip is projection times view, in that order, and the product replaces the copied
    // projection.
    Matrix4x4f expected = device.projections[0];
    MultiplyMatrices4x4(expected, left);
    EXPECT_TRUE(CompareApproximately(camera->GetStereoWorldToClipMatrix(kCameraEyeLeft), expected, 1e-6f));

    // The eyes see a point half their separation apart, each round trip within 1e-4.
    const Vector3f point(0.0f, 0.0f, 10.0f);
    const Vector3f leftScreen = camera->WorldToScreenPoint(point, kCameraEyeLeft);
    const Vector3f rightScreen = camera->WorldToScreenPoint(point, kCameraEyeRight);
    // The point is straight ahead of the camera, at pixel 500. The left eye sees it shifted by
    // about 0.032 / (10 * tan 30 * 2) * 500 = 1.4 pixels to the right, the right eye by as much to
    // the left.
    EXPECT_GT(leftScreen.x, camera->WorldToScreenPoint(point).x);
    EXPECT_LT(rightScreen.x, camera->WorldToScreenPoint(point).x);
    for (CameraEye eye : {kCameraEyeLeft, kCameraEyeRight})
    {
        // The same eye has to be named in both directions, because each eye has its own view
        // matrix.
        const Vector3f back = camera->ScreenToWorldPoint(camera->WorldToScreenPoint(point, eye), eye);
        EXPECT_NEAR(Magnitude(back - point), 0.0f, 1e-4f * 10.0f) << eye;
    }
    const Vector3f viewport = camera->WorldToViewportPoint(point);
    // A point straight ahead maps to the middle of the viewport, and z is its distance of 10, not
    // a normalized depth.
    EXPECT_NEAR(viewport.x, 0.5f, 1e-5f);
    EXPECT_NEAR(viewport.y, 0.5f, 1e-5f);
    EXPECT_NEAR(viewport.z, 10.0f, 1e-4f);
    EXPECT_NEAR(Magnitude(camera->ViewportToWorldPoint(viewport) - point), 0.0f, 1e-3f);

    // An explicit non-jittered eye projection wins over the device's; the separation is the device's when it reports one.
    Matrix4x4f explicitEye = Matrix4x4f::identity;
    explicitEye.Get(0, 0) = 2.0f;
    camera->SetStereoNonJitteredProjectionMatrix(kCameraEyeRight, explicitEye);
    EXPECT_TRUE(Same(camera->GetStereoNonJitteredProjectionMatrix(kCameraEyeRight), explicitEye));
    EXPECT_TRUE(Same(camera->GetStereoNonJitteredProjectionMatrix(kCameraEyeLeft), device.projections[0]));
    // The active eye selects which matrix the query returns: the right eye gives the explicit one,
    // mono the camera's own projection.
    camera->SetActiveNonJitteredEye(kCameraEyeRight);
    EXPECT_TRUE(Same(camera->GetActiveNonJitteredProjection(), explicitEye));
    camera->SetActiveNonJitteredEye(kCameraEyeMono);
    EXPECT_TRUE(Same(camera->GetActiveNonJitteredProjection(), camera->GetProjectionMatrix()));
    // While the device reports no separation the camera answers with its own value, and it
    // switches as soon as the flag is set.
    EXPECT_FLOAT_EQ(camera->GetStereoSeparation(), 0.022f);
    device.reportsSeparation = true;
    EXPECT_FLOAT_EQ(camera->GetStereoSeparation(), 0.064f);

    // An eye texture size is the target of a stereo camera.
    device.eyeWidth = 800;
    device.eyeHeight = 900;
    EXPECT_EQ(camera->GetScreenViewportRect(), Rectf(0.0f, 0.0f, 800.0f, 900.0f));
}

TEST_F(CameraProjectionTest, StereoCamerasRollTheirEyesWorldToClipMatrices)
{
    FakeVRDevice device;
    // The projections must be in place before the camera is made, since its matrices are
    // initialised on enabling. The values 3 and 4 tell the eyes apart.
    device.projections[0].Get(0, 0) = 3.0f;
    device.projections[1].Get(0, 0) = 4.0f;
    SetIVRDevice(&device);
    Camera* camera = MakeCamera(); // enabling initialises both frames' matrices
    EXPECT_EQ(camera->GetPreviousStereoWorldToClip(kCameraEyeLeft).Get(0, 0), 3.0f);
    EXPECT_EQ(camera->GetPreviousStereoWorldToClip(kCameraEyeRight).Get(0, 0), 4.0f);
    Matrix4x4f moved = Matrix4x4f::identity;
    moved.Get(0, 3) = 7.0f;
    // The left eye is left alone on purpose: after the roll it must still show its 3, while the
    // right eye and the mono matrix show the 7.
    camera->SetCurrentStereoWorldToClip(kCameraEyeRight, moved);
    camera->SetCurrentWorldToClip(moved);
    camera->RollPreviousWorldToClip();
    EXPECT_TRUE(Same(camera->GetPreviousStereoWorldToClip(kCameraEyeRight), moved));
    EXPECT_TRUE(Same(camera->GetPreviousWorldToClip(), moved));
    EXPECT_EQ(camera->GetPreviousStereoWorldToClip(kCameraEyeLeft).Get(0, 0), 3.0f);

    // Depth terms for another near plane, the far plane kept.
    Matrix4x4f nearer;
    camera->GetNonJitteredProjectionWithNear(nearer, 1.0f);
    Matrix4x4f expected;
    // The expected matrix uses the default field of view of 60 and far plane of 1000, with the
    // near plane moved to 1.
    expected.SetPerspective(60.0f, camera->GetAspect(), 1.0f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(nearer, expected, 1e-5f));
}

TEST_F(CameraProjectionTest, FrustumSizesCornersAndCameraPointsFollowTheProjection)
{
    Camera* camera = MakeCamera(); // fov 60 on 1000 x 500: aspect 2
    const float tan30 = std::tan(30.0f * float(M_PI) / 180.0f);
    // At distance 10 the perspective height is 2 * 10 * 0.57735 = 11.547 and the width twice that,
    // 23.094. The orthographic size is 20 x 10 at any distance.
    const struct
    {
        const char* what;
        int32_t mode;
        bool orthographic;
        Vector2f expected;
    } cases[] = {
        {"perspective", kProjectionImplicit, false, Vector2f(2.0f * 10.0f * tan30 * 2.0f, 2.0f * 10.0f * tan30)},
        {"orthographic", kProjectionImplicit, true, Vector2f(20.0f, 10.0f)},
        {"explicit", kProjectionExplicit, false, Vector2f(2.0f * 10.0f * tan30 * 2.0f, 2.0f * 10.0f * tan30)},
    };
    for (const auto& c : cases)
    {
        camera->ResetProjectionMatrix();
        camera->SetOrthographic(c.orthographic);
        // The implicit matrix is handed back as an explicit one, so the sizes must match the
        // perspective row although the mode differs.
        if (c.mode == kProjectionExplicit)
            camera->SetProjectionMatrix(camera->GetProjectionMatrix());
        const Vector2f size = camera->GetFrustumSizeAtDistance(10.0f);
        EXPECT_NEAR(size.x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(size.y, c.expected.y, 1e-4f) << c.what;
    }
    camera->ResetProjectionMatrix();
    camera->SetOrthographic(false);
    EXPECT_NEAR(camera->GetFarPlaneWidth(), 2.0f * 1000.0f * tan30 * 2.0f, 1e-1f);

    // An off-centre explicit projection measures the width between two unprojected points.
    Matrix4x4f shifted = camera->GetProjectionMatrix();
    // This term slides both side edges by the same amount, so the width at distance 10 remains
    // 23.094.
    shifted.Get(0, 2) = 0.25f;
    camera->SetProjectionMatrix(shifted);
    EXPECT_NEAR(camera->GetFrustumSizeAtDistance(10.0f).x, 2.0f * 10.0f * tan30 * 2.0f, 1e-3f);
    camera->ResetProjectionMatrix();

    // The corners of the full viewport at distance 10, counted forward.
    Vector3f corners[4];
    camera->CalculateFrustumCorners(Rectf(0.0f, 0.0f, 1.0f, 1.0f), kCameraEyeMono, 10.0f, corners);
    const Vector2f half(10.0f * tan30 * 2.0f, 10.0f * tan30);
    // The order is bottom left, top left, top right, bottom right, with x at 11.547 and y at 5.774
    // on either side.
    const Vector3f expected[4] = {{-half.x, -half.y, 10.0f}, {-half.x, half.y, 10.0f}, {half.x, half.y, 10.0f}, {half.x, -half.y, 10.0f}};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(Magnitude(corners[i] - expected[i]), 0.0f, 1e-3f) << i;

    // The camera-space x and y of a viewport point at a depth; the depth stays.
    const Vector3f centre = camera->ViewportToCameraPointXY(Vector3f(0.5f, 0.5f, 10.0f));
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    // Compared exactly because the depth is passed through and not recomputed.
    EXPECT_EQ(centre.z, 10.0f);
    const Vector3f edge = camera->ViewportToCameraPointXY(Vector3f(1.0f, 0.5f, 10.0f));
    EXPECT_GT(edge.x, 0.0f);
    // A degenerate projection unprojects nothing: x and y 0, never NaN.
    Matrix4x4f zero;
    // An all-zero matrix has no inverse, so there is nothing to unproject with.
    std::memset(&zero, 0, sizeof(zero));
    camera->SetProjectionMatrix(zero);
    EXPECT_EQ(camera->ViewportToCameraPointXY(Vector3f(0.2f, 0.7f, 4.0f)), Vector3f(0.0f, 0.0f, 4.0f));
    camera->CalculateFrustumCorners(Rectf(0.0f, 0.0f, 1.0f, 1.0f), kCameraEyeMono, 10.0f, corners);
    EXPECT_TRUE(IsFinite(corners[0]));
}
} // namespace CameraProjectionTests
