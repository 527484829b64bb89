// A camera's culling set-up: refused viewports, oblique projections culled
// through the plain one, degenerate transforms, the shadow distance with and
// without a scriptable pipeline, and the fixed flags.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Camera/CameraCullingSetup.h"
#include "Runtime/Camera/LightCulling.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace CameraCullingSetupTests
{
using CameraCullingSetupTest = CameraTest;

// Scripting up and the graphics settings naming a pipeline asset with its managed object.
void ActivateScriptablePipeline()
{
    // The scripting domain must be up before the manager starts. The ASSERT lines in this helper
    // only leave the helper, not the test that calls it.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    SetManagerAtIndex(kManagerGraphicsSettings, settings);
    KavexBehaviour* asset = NewRegisteredObject<KavexBehaviour>();
    // Looked up in the CoreModule image, so the manager start above, which names that assembly,
    // has to come first.
    KavexClass* assetClass = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine.Rendering", "RenderPipelineAsset");
    // The asset gets a real managed object of the pipeline asset class before the settings refer
    // to it; the last line then checks that the whole chain counts as an active pipeline.
    asset->SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(KavexObjectNew(assetClass)));
    settings->SetRenderPipeline(asset);
    ASSERT_TRUE(IsScriptableRenderPipelineActive());
}

void DeactivateScriptablePipeline()
{
    // Empties both global manager slots, so later code no longer finds the pipeline or the
    // scripting manager.
    SetManagerAtIndex(kManagerGraphicsSettings, nullptr);
    SetManagerAtIndex(kManagerKavexManager, nullptr);
}

bool MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-4f)
{
    // Compares the elements one by one with an absolute tolerance, so one element that is off is
    // enough to fail.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

TEST_F(CameraCullingSetupTest, EmptyOrOutsideViewportsAreNotCulledAndLeaveTheSetupAlone)
{
    Camera* camera = MakeCamera();
    // Three rectangles have no usable width or height. The others only touch or miss the screen's
    // 0 to 1 range: x = 1 starts at the right edge, -0.5 + 0.5 = 0 ends at the left one, and y =
    // 1.2 and -2 lie wholly outside.
    const Rectf refused[] = {Rectf(0, 0, 0, 1), Rectf(0, 0, 1, 0.00001f), Rectf(0, 0, 0.000005f, 1), Rectf(1.0f, 0, 0.5f, 1),
                             Rectf(-0.5f, 0, 0.5f, 1), Rectf(0, 1.2f, 1, 1), Rectf(0, -2.0f, 1, 1)};
    for (const Rectf& rect : refused)
    {
        camera->SetNormalizedViewportRect(rect);
        if (camera->GetNormalizedViewportRect() != rect)
            continue; // the camera repairs some rectangles itself
        CameraCullingSetup setup;
        // Marker values: a refused viewport must return false before anything is written, so both
        // have to survive the call.
        setup.farClip = 1234.0f;
        setup.flags = 77;
        EXPECT_FALSE(ExtractCameraCullingSetup(*camera, false, setup)) << rect.x << " " << rect.y << " " << rect.width;
        EXPECT_EQ(setup.farClip, 1234.0f);
        EXPECT_EQ(setup.flags, 77u);
    }
    // Covers 0.5 to 1.5 on both axes, so a quarter of it is still on screen.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1, 1));
    CameraCullingSetup setup;
    EXPECT_TRUE(ExtractCameraCullingSetup(*camera, false, setup)) << "partly inside is culled";
}

TEST_F(CameraCullingSetupTest, APlainCameraCullsThroughItsOwnMatricesWithTheFixedFlags)
{
    Camera* camera = MakeCamera();
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
    CameraCullingSetup setup;
    ASSERT_TRUE(ExtractCameraCullingSetup(*camera, false, setup));
    EXPECT_EQ(setup.flags & (kCameraCullingAlwaysA | kCameraCullingAlwaysB), kCameraCullingAlwaysA | kCameraCullingAlwaysB);
    EXPECT_EQ(setup.flags & kCameraCullingStereo, 0u);
    // With a plain projection, the matrix used for culling is the camera's own world-to-clip
    // matrix; the oblique test below shows the case where they part.
    EXPECT_TRUE(MatricesNear(setup.cullingViewProjection, setup.worldToClip));
    EXPECT_EQ(setup.shadowDistanceSlot, -1.0f);
    EXPECT_EQ(setup.planeCount, 6);
    EXPECT_EQ(setup.position, Vector3f(1, 2, 3));
    EXPECT_NEAR(setup.viewDirection.z, 1.0f, 1e-6f) << "the camera looks along +z";
    EXPECT_NEAR(setup.forward.z, 1.0f, 1e-6f);
    EXPECT_NEAR(setup.up.y, 1.0f, 1e-6f);
    EXPECT_EQ(setup.cameraInstanceID, camera->GetInstanceID());
    EXPECT_EQ(setup.cullingMask, camera->GetCullingMask());
    EXPECT_FALSE(setup.isOrthographic);
    EXPECT_FALSE(setup.explicitProjection);
    Matrix4x4f inverse;
    // The inverse is worked out again from the culling matrix, so an inverse taken from another
    // matrix would be noticed.
    ASSERT_TRUE(InvertGeneralMatrix(setup.cullingViewProjection, inverse));
    EXPECT_TRUE(MatricesNear(setup.inverseCullingViewProjection, inverse));
    // The plane normals point inwards, so a point ten units ahead has a positive distance to each
    // plane.
    const Vector3f ahead = setup.position + setup.viewDirection * 10.0f;
    for (const Plane& plane : setup.cameraPlanes)
        EXPECT_GT(plane.GetDistanceToPoint(ahead), 0.0f);
}

TEST_F(CameraCullingSetupTest, AnObliqueProjectionCullsThroughThePlainOne)
{
    Camera* camera = MakeCamera();
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    // These two terms of the third row are zero in a plain perspective matrix. Making them
    // non-zero tilts the near plane, which is what makes the projection oblique.
    oblique.Get(2, 0) += 0.4f;
    oblique.Get(2, 1) += 0.2f;
    camera->SetProjectionMatrix(oblique);
    CameraCullingSetup setup;
    ASSERT_TRUE(ExtractCameraCullingSetup(*camera, false, setup));
    EXPECT_TRUE(setup.explicitProjection);
    Matrix4x4f expected = setup.nonObliqueProjection;
    // Multiplies in place: expected begins as the projection and ends as projection times view.
    MultiplyMatrices4x4(expected, setup.worldToCamera);
    EXPECT_TRUE(MatricesNear(setup.cullingViewProjection, expected));
    // Guards the check above: if the oblique change made no difference, culling through the wrong
    // matrix would pass as well.
    EXPECT_FALSE(MatricesNear(setup.cullingViewProjection, setup.worldToClip));
    Matrix4x4f plain;
    plain.SetPerspective(camera->GetFov(), camera->GetAspect(), camera->GetNear(), camera->GetFar());
    EXPECT_TRUE(MatricesNear(setup.nonObliqueProjection, plain));
}

TEST_F(CameraCullingSetupTest, AZeroLengthAxisGivesTheFallbackDirectionNotNaN)
{
    Camera* camera = MakeCamera();
    // A zero scale leaves the transform's axes without length, and dividing by that length would
    // give NaN. Each direction must come out finite and of length one instead.
    camera->GetGameObject().GetTransformPtr()->SetLocalScale(Vector3f(0, 0, 0));
    CameraCullingSetup setup;
    ASSERT_TRUE(ExtractCameraCullingSetup(*camera, false, setup));
    for (const Vector3f& v : {setup.viewDirection, setup.up, setup.right, setup.forward})
    {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_NEAR(Magnitude(v), 1.0f, 1e-5f);
    }
    EXPECT_EQ(setup.up, Vector3f(0, 1, 0));
}

TEST_F(CameraCullingSetupTest, TheShadowDistanceIsTheFarClipUnderAScriptablePipeline)
{
    Camera* camera = MakeCamera();
    camera->SetFar(400.0f);
    CameraCullingSetup setup;
    ASSERT_TRUE(ExtractCameraCullingSetup(*camera, false, setup));
    // The nearer of the two distances counts: min(400, 150) = 150 here, and min(80, 150) = 80
    // after the far clip is pulled in.
    EXPECT_EQ(setup.shadowFarDistance, 150.0f) << "the quality level's distance, nearer than the far clip";
    camera->SetFar(80.0f);
    ASSERT_TRUE(ExtractCameraCullingSetup(*camera, false, setup));
    EXPECT_EQ(setup.shadowFarDistance, 80.0f);

    camera->SetFar(400.0f);
    ActivateScriptablePipeline();
    ASSERT_TRUE(ExtractCameraCullingSetup(*camera, false, setup));
    // The pipeline is switched off as soon as the values are in setup, so the checks below run
    // without it.
    DeactivateScriptablePipeline();
    EXPECT_EQ(setup.shadowFarDistance, 400.0f);
    EXPECT_NE(setup.flags & kCameraCullingFullShadowDistance, 0u);
    EXPECT_EQ(setup.flags & (kCameraCullingAlwaysA | kCameraCullingAlwaysB), kCameraCullingAlwaysA | kCameraCullingAlwaysB);
    // One unit on either side of the far clip at 400. Plane 5 must reject 401 and accept 399,
    // which places the shadow limit at the far clip rather than at 150.
    const Vector3f beyond = setup.position + setup.viewDirection * 401.0f;
    const Vector3f within = setup.position + setup.viewDirection * 399.0f;
    EXPECT_LT(setup.shadowCullingPlanes[5].GetDistanceToPoint(beyond), 0.0f);
    EXPECT_GT(setup.shadowCullingPlanes[5].GetDistanceToPoint(within), 0.0f);
}
TEST_F(CameraCullingSetupTest, LightCullingReadsTheCameraOfTheSetup)
{
    Camera* camera = MakeCamera();
    camera->SetCullingMask(0x0f);
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 1, 0));
    CameraCullingSetup setup;
    ASSERT_TRUE(ExtractCameraCullingSetup(*camera, false, setup));
    LightCullingCamera light;
    // Takes its values from the setup and not from the camera, so the setup must have been
    // extracted first.
    FillLightCullingCamera(setup, light);
    EXPECT_EQ(light.cullingMask, 0x0fu);
    EXPECT_EQ(light.position, Vector3f(0, 1, 0));
    EXPECT_EQ(light.viewDirection, setup.viewDirection);
    EXPECT_FALSE(light.stereo);
    // Without stereo, the first entry holds the single view's matrix.
    EXPECT_TRUE(MatricesNear(light.worldToClip[0], setup.worldToClip));
    EXPECT_EQ(light.projectionNear, camera->GetNear());
    EXPECT_EQ(light.projectionFar, camera->GetFar());
}
} // namespace CameraCullingSetupTests
