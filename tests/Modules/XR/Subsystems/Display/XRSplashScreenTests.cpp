// The XR splash: the quad's size and colours, the minimum time against the
// load's progress, world-locked and head-following placement on a fake
// clock, and the process-wide splash of the legacy VR device answers.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>
#include "Modules/XR/Subsystems/Display/XRSplashScreen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/StereoSplashQuad.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/StereoSplashTestSupport.h"

namespace
{
using namespace StereoSplashTesting;

// The load that the splash under test has started. TearDown releases it, so a test that releases
// it earlier must also set this to null.
FakeLoad* gLoad = nullptr;
int gLoadsStarted = 0;

PreloadManagerOperation* StartFakeLoad()
{
    ++gLoadsStarted;
    gLoad = NewHeldFakeLoad();
    return gLoad;
}

// A turn about the y axis. A quaternion holds the half angle, so the degrees are multiplied by
// pi/360: 90 degrees give about 0.785 radians and the value (0, 0.707, 0, 0.707).
Quaternionf YawDegrees(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0, std::sin(half), 0, std::cos(half));
}

class XRSplashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModelForTests();
        m_Settings = std::make_unique<ScopedSplashSettings>();
        gLoad = nullptr;
        gLoadsStarted = 0;
        // The splash starts its scene load through this function, so the tests decide when the
        // load waits and when it is done.
        XRSplashScreen::SetFirstSceneLoaderForTests(&StartFakeLoad);
    }
    void TearDown() override
    {
        // The process-wide splash goes first, while the load, the settings and the object model it
        // was set up with still exist. The object model is stopped last for the same reason.
        XRSplashScreenControl::Destroy();
        if (gLoad)
            gLoad->Release();
        m_Settings.reset();
        XRSplashScreen::SetFirstSceneLoaderForTests(nullptr);
        StopObjectModelForTests();
    }
    void UseSplashImage(int32_t width, int32_t height) { m_Settings->UseSplashImage(width, height); }
    // Gives null unless the root has exactly one child, so a missing or doubled quad fails the
    // caller's null check.
    static Transform* QuadOf(const XRSplashScreen& splash)
    {
        Transform* root = splash.GetRootObject()->GetTransformPtr();
        return root->GetChildrenCount() == 1 ? root->GetChild(0) : nullptr;
    }

    // Held by pointer so that the settings can be made after the object model has started and
    // dropped before it stops.
    std::unique_ptr<ScopedSplashSettings> m_Settings;
};
} // namespace

// The longer side keeps the full size and the other is scaled by the aspect. An aspect of 2 gives
// 1 by 0.5, and 0.5 gives 0.5 by 1.
TEST(XRSplashScreenScale, WideImagesKeepTheWidthAndTallOnesTheHeight)
{
    const struct
    {
        float aspect;
        Vector3f expected;
    } cases[] = {{2.0f, Vector3f(1, 0.5f, 1)}, {0.5f, Vector3f(0.5f, 1, 1)}, {1.0f, Vector3f(1, 1, 1)}};
    for (const auto& c : cases)
    {
        const Vector3f scale = StereoSplashQuadScale(c.aspect, 1.0f);
        EXPECT_FLOAT_EQ(scale.x, c.expected.x) << c.aspect;
        EXPECT_FLOAT_EQ(scale.y, c.expected.y) << c.aspect;
        EXPECT_FLOAT_EQ(scale.z, c.expected.z) << c.aspect;
    }
}

TEST_F(XRSplashScreenTest, TheQuadShowsTheBuiltInMeshHalfGreyAndOneUnitAhead)
{
    ScopedBuiltinShaders resources({{79, "Internal-GUITexture"}}, ReadGameDefaultResourceObjects());
    ASSERT_TRUE(resources.IsReady()) << resources.Error();
    // 64 by 32 is an aspect of 2, which is where the quad's scale of 1 by 0.5 below comes from.
    UseSplashImage(64, 32);
    XRSplashScreen splash(XRSplashScreen::kModeFollowHead);
    ASSERT_NE(splash.GetCameraObject(), nullptr);
    // The first Update starts the load and builds the quad. The load is kept from activating its
    // scene while the splash is showing.
    ASSERT_TRUE(splash.Update());
    EXPECT_TRUE(splash.IsStarted());
    EXPECT_EQ(gLoadsStarted, 1);
    EXPECT_FALSE(gLoad->allow) << "the scene waits for the splash";
    Transform* quad = QuadOf(splash);
    ASSERT_NE(quad, nullptr);
    EXPECT_FLOAT_EQ(quad->GetLocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(quad->GetLocalScale().y, 0.5f);
    EXPECT_FLOAT_EQ(quad->GetLocalPosition().z, 1.0f);

    GameObject* object = quad->GetGameObjectPtr();
    auto* filter = static_cast<MeshFilter*>(object->QueryComponentByType(MeshFilter::GetClassType()));
    ASSERT_NE(filter, nullptr);
    auto* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(filter->GetSharedMesh().GetInstanceID()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->GetVertexCount(), 0u);
    // Four floats per vertex. They start at 0, so channels that ExtractColors does not write
    // cannot pass for 0.5.
    std::vector<float> colors(mesh->GetVertexCount() * 4, 0.0f);
    mesh->ExtractColors(colors.data());
    for (float channel : colors)
        EXPECT_FLOAT_EQ(channel, 0.5f);
    auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentByType(MeshRenderer::GetClassType()));
    ASSERT_NE(renderer, nullptr);
    auto* material = dynamic_cast<Material*>(Object::IDToPointer(renderer->GetMaterial(0)));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetHideFlags(), 61u);
}

// Hiding needs both the minimum time and a waiting load. With the load waiting at 1.0 the time
// decides and the quad goes at 4.5. With the load waiting at 7.0 it goes at 7.0.
TEST_F(XRSplashScreenTest, TheQuadStaysForTheMinimumTimeAndThenUntilTheLoadWaits)
{
    const struct
    {
        double loadWaitsAt;
        double hiddenAt;
    } cases[] = {{1.0, 4.5}, {7.0, 7.0}};
    for (const auto& c : cases)
    {
        // The clock starts at 10 and not at 0, so the splash has to measure from its own start.
        gNow = 10.0;
        auto* splash = new XRSplashScreen(XRSplashScreen::kModeWorldLocked);
        ASSERT_TRUE(splash->Update());
        double hiddenAt = -1.0;
        // Update runs in the loop condition, before the clock moves, and so sees the time of the
        // previous round. In the round with t = 4.75 it runs at 4.5, which is why 0.25 is taken
        // off below.
        for (double t = 0.25; t <= 12.0 && splash->Update(); t += 0.25)
        {
            gNow = 10.0 + t;
            if (t >= c.loadWaitsAt)
                gLoad->SetState(PreloadManagerOperation::kOperationPerformed);
            if (hiddenAt < 0.0 && !splash->IsShowing())
                hiddenAt = t - 0.25;
        }
        EXPECT_DOUBLE_EQ(hiddenAt, c.hiddenAt) << c.loadWaitsAt;
        EXPECT_TRUE(gLoad->allow) << "activation allowed once hidden";
        EXPECT_NE(splash->GetCameraObject(), nullptr) << "not done: still active";
        gLoad->done = true;
        // Once the load is done, Update returns false and the splash gives up its camera object.
        // Until then it goes on returning true, even with the quad hidden.
        EXPECT_FALSE(splash->Update());
        EXPECT_EQ(splash->GetCameraObject(), nullptr);
        delete splash;
        gLoad->Release();
        gLoad = nullptr;
    }
}

// The head is at (1, 2, 3) and turned by 90 degrees. The root takes the head's position plus one
// unit along its own unturned z axis, which gives (1, 2, 4). Following the turn would have given
// (2, 2, 3).
TEST_F(XRSplashScreenTest, AWorldLockedSplashKeepsItsRotationOneUnitAheadOfTheHead)
{
    XRSplashScreen splash(XRSplashScreen::kModeWorldLocked);
    ASSERT_TRUE(splash.Update());
    splash.GetCameraObject()->GetTransformPtr()->SetPositionAndRotation(Vector3f(1, 2, 3), YawDegrees(90));
    gNow = 1.0;
    splash.Follow();
    Transform* root = splash.GetRootObject()->GetTransformPtr();
    const Quaternionf rotation = root->GetLocalRotation();
    // A quaternion and its negative are the same rotation, so only the size of w is compared. A
    // size of 1 means no turn.
    EXPECT_NEAR(std::fabs(rotation.w), 1.0f, 1e-5f) << "the head's turn is not followed";
    const Vector3f position = root->GetLocalPosition();
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(position.z, 4.0f, 1e-5f);
}

// The head turns by 60 degrees and then stays, while the clock moves in half-second steps. The
// follow rate must not fall during this and must end at its limit of 0.05.
TEST_F(XRSplashScreenTest, SmallHeadTurnsSlowTheFollowAndLargeOnesSpeedItUpToALimit)
{
    XRSplashScreen splash(XRSplashScreen::kModeFollowHead);
    ASSERT_TRUE(splash.Update());
    Transform* head = splash.GetCameraObject()->GetTransformPtr();
    // A first step with the head straight ahead.
    head->SetRotation(YawDegrees(0));
    gNow = 0.1;
    splash.Follow();
    head->SetRotation(YawDegrees(60));
    float previousRate = 0.0f;
    for (int step = 1; step <= 40; ++step)
    {
        gNow = 0.1 + step * 0.5;
        splash.Follow();
        // The small tolerance allows for float rounding once the rate rests at its limit.
        EXPECT_GE(splash.GetFollowRate(), previousRate - 1e-6f) << "a large turn speeds up, step " << step;
        EXPECT_LE(splash.GetFollowRate(), 0.05f);
        EXPECT_LE(splash.GetFollowAmount(), 0.05f);
        previousRate = splash.GetFollowRate();
    }
    EXPECT_FLOAT_EQ(splash.GetFollowRate(), 0.05f);
    EXPECT_FLOAT_EQ(splash.GetFollowAmount(), 0.05f);
    // Once the root has come within 7.5 degrees the rate falls.
    head->SetRotation(splash.GetRootObject()->GetTransformPtr()->GetRotation() * YawDegrees(5));
    gNow += 0.5;
    splash.Follow();
    EXPECT_LT(splash.GetFollowRate(), 0.05f);
}

TEST_F(XRSplashScreenTest, OneSplashAtATimeAndWantedThroughTheSettings)
{
    EXPECT_FALSE(XRSplashScreenControl::IsWanted());
    UseSplashImage(8, 8);
    EXPECT_TRUE(XRSplashScreenControl::IsWanted());
    XRSplashScreenControl::Create(false);
    XRSplashScreen* first = XRSplashScreenControl::Get();
    ASSERT_NE(first, nullptr);
    // A second Create while a splash exists changes nothing, even with the other argument. The
    // pointer stays the same and just one load is started.
    XRSplashScreenControl::Create(true);
    EXPECT_EQ(XRSplashScreenControl::Get(), first);
    EXPECT_TRUE(XRSplashScreenControl::Step());
    EXPECT_EQ(gLoadsStarted, 1);
    // TearDown calls Destroy once more, so it has to accept that there is no splash. Step reports
    // false in that state.
    XRSplashScreenControl::Destroy();
    EXPECT_EQ(XRSplashScreenControl::Get(), nullptr);
    EXPECT_FALSE(XRSplashScreenControl::Step());
}
