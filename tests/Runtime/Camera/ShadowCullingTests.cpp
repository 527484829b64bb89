// Shadow culling set-up: the cull-sphere fraction, the stable-fit sphere,
// the fade values and the caster planes of directional and point lights.
#include <cmath>
#include "Runtime/Camera/ShadowCulling.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

namespace ShadowCullingTests
{
using ShadowCullingTest = CameraTest;

// The six inward planes of a world-to-clip matrix, left, right, bottom, top, near, far.
ShadowCasterPlaneInput PlanesOf(const Camera& camera)
{
    // A point is inside the frustum when each clip coordinate lies between -w and w. Each plane is
    // therefore the matrix's w row plus or minus one other row: w + x >= 0 gives the left plane, w
    // - x >= 0 the right.
    ShadowCasterPlaneInput input;
    const Matrix4x4f m = camera.GetWorldToClipMatrix();
    const float signs[kShadowFrustumPlaneCount] = {1, -1, 1, -1, 1, -1};
    const int rows[kShadowFrustumPlaneCount] = {0, 0, 1, 1, 2, 2};
    for (int i = 0; i < kShadowFrustumPlaneCount; ++i)
    {
        const int r = rows[i];
        const float s = signs[i];
        Vector3f n(m.Get(3, 0) + s * m.Get(r, 0), m.Get(3, 1) + s * m.Get(r, 1), m.Get(3, 2) + s * m.Get(r, 2));
        float d = m.Get(3, 3) + s * m.Get(r, 3);
        // Normal and distance are divided by the same length, so plane distances come out in world
        // units. The test with a light just behind the near plane needs that for its margin of
        // 0.01.
        const float length = Magnitude(n);
        input.frustum[i] = Plane(n / length, d / length);
    }
    InvertGeneralMatrix(m, input.clipToWorld);
    input.orthographic = camera.GetOrthographic();
    input.cameraPosition = camera.GetPosition();
    return input;
}

// An orthographic camera gets 0.4 whatever its angle. A perspective one gets 0.4 * (1 - fov /
// 180): 90 degrees gives 0.2, and 270 would give -0.2 but is held at 0.
TEST_F(ShadowCullingTest, TheSphereFractionShrinksWithTheFieldOfView)
{
    const struct
    {
        bool orthographic;
        float fov, q;
    } cases[] = {{true, 90.0f, 0.4f}, {true, 180.0f, 0.4f}, {false, 180.0f, 0.0f}, {false, 90.0f, 0.2f}, {false, 0.0f, 0.4f}, {false, 270.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CalculateShadowCullSphereFraction(c.orthographic, c.fov), c.q) << c.orthographic << " " << c.fov;
}

// With a 60 degree view q is about 0.267. The sphere's centre then lies 26.67 ahead of the camera,
// at z 29.67, with a radius of 73.33, so the sphere's far end touches the shadow distance of 100.
TEST_F(ShadowCullingTest, AStableFitPutsTheSphereInFrontOfTheCamera)
{
    Camera* camera = MakeCamera();
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    camera->SetAspect(1.0f);
    ShadowCullData data;
    // The fourth argument is the shadow projection: 1 asks for the stable fit with its sphere, 0
    // further down for the fit without one.
    SetupShadowCullData(*camera, nullptr, 0, 1, 100.0f, data);
    const float q = 0.4f * (1.0f - 60.0f / 180.0f);
    EXPECT_TRUE(data.useSphereCulling);
    EXPECT_NEAR(data.shadowCullCenter.z, 3.0f + q * 100.0f, 1e-3f);
    EXPECT_NEAR(data.shadowCullCenter.x, 1.0f, 1e-5f);
    EXPECT_NEAR(data.shadowCullRadius, (1.0f - q) * 100.0f, 1e-3f);
    // The square is about 5378, hence a wider tolerance than for the radius itself.
    EXPECT_NEAR(data.shadowCullSquareRadius, data.shadowCullRadius * data.shadowCullRadius, 1e-1f);
    EXPECT_EQ(data.shadowFarDistance, 100.0f);
    // The centre's w tells whether there is a sphere: 1 with one, 0 without.
    Vector4f center;
    float distance = 0.0f, radius = 0.0f;
    GetShadowCullSphere(data, center, distance, radius);
    EXPECT_EQ(center.w, 1.0f);
    EXPECT_EQ(radius, data.shadowCullRadius);

    // The shadow frustum ends at the shadow distance: its far corners lie 100 ahead.
    const Vector3f farCentre = data.shadowClipToWorld.MultiplyPoint3(Vector3f(0.0f, 0.0f, 1.0f));
    // The far point is still homogeneous, so it has to be divided by w. For the clip point (0, 0,
    // 1) that is the sum of the last row's z and w entries. The result is the camera's z of 3 plus
    // 100.
    const float w = data.shadowClipToWorld.Get(3, 2) + data.shadowClipToWorld.Get(3, 3);
    EXPECT_NEAR(farCentre.z / w, 103.0f, 1e-2f);

    // The same record is filled again, so the sphere of the first set-up must be overwritten and
    // not just left behind.
    SetupShadowCullData(*camera, nullptr, 0, 0, 100.0f, data);
    EXPECT_FALSE(data.useSphereCulling);
    EXPECT_EQ(data.shadowCullRadius, kUnusedShadowCullRadius);
    GetShadowCullSphere(data, center, distance, radius);
    EXPECT_EQ(center.w, 0.0f);
    EXPECT_EQ(radius, 100.0f) << "without a sphere the radius is the shadow distance";

    Matrix4x4f projection = Matrix4x4f::identity;
    // From here on the shadow distance of 100 no longer decides where the shadow frustum ends.
    camera->SetProjectionMatrix(projection);
    SetupShadowCullData(*camera, nullptr, 0, 1, 100.0f, data);
    EXPECT_EQ(data.shadowFarDistance, camera->GetFar()) << "an explicit projection keeps its own far plane";
}

TEST_F(ShadowCullingTest, FadeValuesStartAFifthBeforeTheRadius)
{
    // Taken as a ramp d * z + w, these values give 0 at distance 30 and 1 at 40. The ramp is 10
    // wide, a fifth of the 50 passed in. The x value is one minus the 0.75.
    const Vector4f fade = CalculateShadowFadeParams(1000.0f, 0.75f, 50.0f, 40.0f);
    EXPECT_FLOAT_EQ(fade.x, 0.25f);
    EXPECT_FLOAT_EQ(fade.y, 20.0f);
    EXPECT_FLOAT_EQ(fade.z, 0.1f);
    EXPECT_FLOAT_EQ(fade.w, -3.0f);
    // A last argument of 0 flattens the ramp: z is 0 and w is 1, so the result is 1 at any finite
    // distance.
    const Vector4f none = CalculateShadowFadeParams(1000.0f, 1.0f, 50.0f, 0.0f);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_TRUE(std::isinf(none.y));
    EXPECT_EQ(none.z, 0.0f);
    EXPECT_EQ(none.w, 1.0f);
}

// A plane is kept when its inward normal points against the light's direction, and an edge plane
// joins a kept plane to a dropped neighbour. For (0.5, -1, 0) the bottom and right planes stay,
// and the edges bottom-left and top-right make four. Near and far are parallel to that light and
// add no edges. At 0.005 the right plane is kept too, but counts as too nearly parallel for edges.
TEST_F(ShadowCullingTest, DirectionalLightsAddEdgePlanesOnlyWhereTheyAreNotParallel)
{
    Camera* camera = MakeCamera();
    camera->SetOrthographic(true);
    camera->SetAspect(1.0f);
    camera->SetFar(100.0f);
    const struct
    {
        const char* what;
        Vector3f light;
        int32_t count;
    } cases[] = {
        {"straight down: the bottom plane only", Vector3f(0.0f, -1.0f, 0.0f), 1},
        {"almost parallel to the side planes", Vector3f(0.005f, -1.0f, 0.0f), 2},
        {"tilted sideways: two side edges", Vector3f(0.5f, -1.0f, 0.0f), 4},
        {"tilted forward: a near and a far edge", Vector3f(0.0f, -1.0f, 0.5f), 4},
    };
    for (const auto& c : cases)
    {
        ShadowCasterPlaneInput input = PlanesOf(*camera);
        input.directional = true;
        input.light = Normalize(c.light);
        Plane planes[kMaxShadowCasterPlanes];
        EXPECT_EQ(CalculateShadowCasterCullingPlanes(input, planes), c.count) << c.what;
    }
}

// A light inside the frustum is in front of all six planes, so they come back in input order with
// their distances unchanged, which is why the comparison is exact.
TEST_F(ShadowCullingTest, PointLightsKeepPlanesInFrontAndMoveThoseJustBehind)
{
    Camera* camera = MakeCamera();
    camera->SetAspect(1.0f);
    camera->SetFar(100.0f);
    ShadowCasterPlaneInput input = PlanesOf(*camera);
    input.directional = false;
    input.light = Vector3f(0.0f, 0.0f, 10.0f);
    Plane planes[kMaxShadowCasterPlanes];
    ASSERT_EQ(CalculateShadowCasterCullingPlanes(input, planes), 6) << "inside: every plane, no edges";
    for (int i = 0; i < kShadowFrustumPlaneCount; ++i)
        EXPECT_EQ(planes[i].m_Distance, input.frustum[i].m_Distance) << i;

    // Just behind the near plane (by less than 0.01): kept, moved through the light.
    input.light = Vector3f(0.0f, 0.0f, camera->GetNear() - 0.005f);
    // The light sits on the camera's axis, so the four side planes before the near one are kept as
    // well and the near plane is found at its usual index.
    const int32_t count = CalculateShadowCasterCullingPlanes(input, planes);
    ASSERT_GE(count, 5);
    EXPECT_NEAR(planes[kShadowPlaneNear].GetDistanceToPoint(input.light), 0.0f, 1e-5f);

    // Wherever the light is, at most ten planes.
    for (float x : {-300.0f, -20.0f, 0.0f, 40.0f})
        for (float y : {-50.0f, 0.0f, 70.0f})
            for (float z : {-200.0f, 5.0f, 150.0f})
            {
                // The 36 positions put the light to the left, right, above and below, and behind,
                // within and beyond the depth range that ends at 100.
                input.light = Vector3f(x, y, z);
                EXPECT_LE(CalculateShadowCasterCullingPlanes(input, planes), kMaxShadowCasterPlanes);
            }
}
} // namespace ShadowCullingTests
