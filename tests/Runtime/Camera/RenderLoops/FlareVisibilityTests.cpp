// Flare visibility: a camera's brightness values fade in while a flare is
// on screen and no physics geometry lies between it and the camera, and out
// at half that speed otherwise; the ray casts run on job workers, ten flares
// a job, with the physics modules' query option off meanwhile.
#include <gtest/gtest.h>
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/Runtime/Camera/FakePhysicsQueries.h"

namespace FlareVisibilityTests
{
class FlareVisibilityTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        CreateScreenManager();
        GetScreenManager().SetResolution(400, 400);
        m_Camera = MakeCamera();
        // The physics modules are registered as pointers to members of this fixture, so TearDown
        // must unregister them before the fixture is destroyed.
        SetPhysicsRaycast(&m_Physics);
        SetIPhysics2D(&m_Physics2D);
    }
    void TearDown() override
    {
        SetPhysicsRaycast(nullptr);
        SetIPhysics2D(nullptr);
        CameraTest::TearDown();
        DestroyScreenManager();
    }
    // A point flare in front of the camera (which looks along +z), fading by a quarter a frame.
    int32_t AddPointFlare(const Vector3f& position, uint32_t ignoreLayers = 0)
    {
        const int32_t index = m_Flares.AddFlare();
        // The null transform leaves the record's position to SetPosition, and the fade speed of
        // 0.25 gives sums that floats hold exactly.
        m_Flares.UpdateFlare(index, 1, nullptr, false, ColorRGBAf(1, 1, 1, 1), 1, ignoreLayers, 1.0f, 0.25f);
        SetPosition(index, position);
        return index;
    }
    void SetPosition(int32_t index, const Vector3f& position) { const_cast<Flare&>(m_Flares.GetFlares()[size_t(index)]).position = position; }
    // The lookup gives null for a camera that was not added, and this does not check for it, so
    // AddCamera must come first.
    float Brightness(int32_t index) const { return (*m_Flares.GetCameraBrightness(*m_Camera))[size_t(index)]; }
    // A fake holds a single box, so each call replaces the one before. Clearing the box's present
    // flag takes it away.
    static void Block(FakePhysicsQueryState& physics, const Vector3f& min, const Vector3f& max) { physics.box = {min, max, true}; }

    Camera* m_Camera = nullptr;
    FlareManager m_Flares;
    FakeFlarePhysics m_Physics;
    FakeFlarePhysics2D m_Physics2D;
};

TEST_F(FlareVisibilityTest, ACameraWithoutAFlareLayerUpdatesNothing)
{
    AddPointFlare(Vector3f(0, 0, 10));
    // The return value is the number of jobs. Without an entry for the camera the update stops
    // before it synchronises or casts, and it creates no entry.
    EXPECT_EQ(m_Flares.UpdateVisibility(*m_Camera), 0u);
    EXPECT_EQ(m_Physics.casts.load(), 0);
    EXPECT_EQ(m_Physics.syncs.load(), 0);
    EXPECT_EQ(m_Flares.GetCameraBrightness(*m_Camera), nullptr);
}

TEST_F(FlareVisibilityTest, AFlareBehindGeometryFadesOutAtHalfItsFadeInSpeed)
{
    m_Flares.AddCamera(*m_Camera);
    const int32_t flare = AddPointFlare(Vector3f(0, 0, 10));
    // No time manager: a frame counts as one second.
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 0.25f);
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 0.5f);

    // The box spans depths 4 to 6, between the camera and the flare at 10. One hidden second takes
    // off 0.25 / 2, so 0.5 falls to 0.375.
    Block(m_Physics, Vector3f(-1, -1, 4), Vector3f(1, 1, 6));
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 0.375f) << "hidden: out at half the speed";
    // The 3D box has to go first, otherwise the next fade could not be credited to the 2D
    // geometry.
    m_Physics.box.present = false;
    Block(m_Physics2D, Vector3f(-1, -1, 4), Vector3f(1, 1, 6));
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 0.25f) << "2D geometry hides it as well";
    // The mask passed to the cast is the complement of the ignored layers: ignoring 0 gives all
    // bits set, which reads as -1.
    EXPECT_EQ(m_Physics2D.lastLayerMask.load(), -1) << "no layer ignored";

    // The box begins at 11, just past the flare, so the cast must end at the flare. Five frames
    // would take 0.25 to 1.5 if the value were not held at 1.
    Block(m_Physics2D, Vector3f(-1, -1, 11), Vector3f(1, 1, 12));
    for (int i = 0; i < 5; ++i)
        m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 1.0f) << "geometry behind the flare hides nothing; the value stops at 1";
}

TEST_F(FlareVisibilityTest, CastsUseTheCameraSceneAndSkipIgnoredLayersAndAbsentScenes)
{
    m_Flares.AddCamera(*m_Camera);
    const int32_t flare = AddPointFlare(Vector3f(0, 0, 10), 6u);
    m_Physics.sceneHandle = 5;
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_EQ(m_Physics.lastScene.load(), 5);
    // The ignored layers 6 are bits 1 and 2; the cast gets every other layer.
    EXPECT_EQ(m_Physics.lastLayerMask.load(), static_cast<int32_t>(~6u));

    // A handle of -1 stands for a scene that does not exist. The box set next would hide the flare
    // if a cast were still made, so the brightness below tells the two cases apart.
    m_Physics.sceneHandle = -1;
    m_Physics2D.sceneHandle = -1;
    Block(m_Physics, Vector3f(-1, -1, 4), Vector3f(1, 1, 6));
    // The earlier update has already cast, so the count is compared with its value here and not
    // with 0.
    const int32_t casts = m_Physics.casts.load();
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_EQ(m_Physics.casts.load(), casts) << "no physics scene: nothing to cast against";
    EXPECT_FLOAT_EQ(Brightness(flare), 0.5f) << "and nothing hides the flare";

    SetPhysicsRaycast(nullptr);
    SetIPhysics2D(nullptr);
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 0.75f) << "without physics modules a flare on screen shows";
}

TEST_F(FlareVisibilityTest, ViewportEdgesAndTheFarPlaneCountAsOffScreen)
{
    struct Case
    {
        Vector3f viewport;
        bool directional;
        bool onScreen;
    };
    const float far = 100.0f;
    // The viewport limits are exclusive: exactly 0 or 1 is off screen, while 0.999 and 0.001 are
    // on it. A point flare must also be nearer than the far plane, so a depth of 100 fails and
    // 99.9 passes. A directional flare skips only the depth test; its x and y still count.
    const Case cases[] = {
        {{0.5f, 0.5f, 10.0f}, false, true},    {{0.0f, 0.5f, 10.0f}, false, false},  {{1.0f, 0.5f, 10.0f}, false, false},
        {{0.5f, 0.0f, 10.0f}, false, false},   {{0.5f, 1.0f, 10.0f}, false, false},  {{0.999f, 0.001f, 10.0f}, false, true},
        {{0.5f, 0.5f, 100.0f}, false, false},  {{0.5f, 0.5f, 150.0f}, false, false}, {{0.5f, 0.5f, 99.9f}, false, true},
        {{0.5f, 0.5f, 150.0f}, true, true},    {{1.0f, 0.5f, 150.0f}, true, false},  {{-0.1f, 0.5f, 1.0f}, false, false},
    };
    for (const Case& c : cases)
    {
        Flare flare;
        flare.directional = c.directional ? 1 : 0;
        EXPECT_EQ(IsFlareOnScreen(flare, c.viewport, far), c.onScreen)
            << c.viewport.x << " " << c.viewport.y << " " << c.viewport.z << (c.directional ? " directional" : "");
    }

    // A point flare beyond the far plane fades out in a camera's view.
    m_Flares.AddCamera(*m_Camera);
    // The far plane at 50 lies between the two positions. At 10 the flare gains 0.25, and at 60 it
    // loses half that step, leaving 0.125.
    m_Camera->SetFar(50.0f);
    const int32_t flare = AddPointFlare(Vector3f(0, 0, 10));
    m_Flares.UpdateVisibility(*m_Camera);
    SetPosition(flare, Vector3f(0, 0, 60));
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 0.125f);
}

TEST_F(FlareVisibilityTest, ADirectionalFlareCastsTowardsItsSunWhateverTheFarPlane)
{
    m_Flares.AddCamera(*m_Camera);
    const int32_t flare = m_Flares.AddFlare();
    // The light shines back at the camera: its sun is straight ahead.
    m_Flares.UpdateFlare(flare, 1, nullptr, true, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 0.25f);
    // The position is a direction here, and the ray goes the opposite way, along +z.
    SetPosition(flare, Vector3f(0, 0, -1));
    m_Camera->SetFar(50.0f);
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 0.25f);

    // The far plane of 50 does not shorten the ray, so a box at 9000 still hides the sun: 0.25 -
    // 0.125 = 0.125. The box at 10001 lies past the end of the ray, and the value rises again to
    // 0.375.
    Block(m_Physics, Vector3f(-1, -1, 9000), Vector3f(1, 1, 9100));
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 0.125f) << "the ray towards the sun reaches 10000";
    Block(m_Physics, Vector3f(-1, -1, 10001), Vector3f(1, 1, 10100));
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_FLOAT_EQ(Brightness(flare), 0.375f) << "and no further";
}

TEST_F(FlareVisibilityTest, TenFlaresAJobWithTheQueryOptionsOffAndRestored)
{
    m_Flares.AddCamera(*m_Camera);
    // The flares spread from x = 0 to 2.4 at depth 10, which keeps all of them on screen so that
    // each needs a cast.
    for (int i = 0; i < 25; ++i)
        AddPointFlare(Vector3f(0.1f * float(i), 0, 10));
    m_Flares.DeleteFlare(3); // freed records take no part
    // Both options start at different values other than 0, so the test can tell switching off from
    // leaving alone and notices if the two are mixed up when restored.
    m_Physics.queryOption = 7;
    m_Physics2D.queryOption = 3;
    EXPECT_EQ(m_Flares.UpdateVisibility(*m_Camera), 3u) << "24 flares: jobs of 10, 10 and 4";
    // Nothing blocks the view, so each of the 24 flares is cast once against 3D and once against
    // 2D geometry.
    EXPECT_EQ(m_Physics.casts.load(), 24);
    EXPECT_EQ(m_Physics2D.casts.load(), 24);
    EXPECT_EQ(m_Physics.castsWithOptionOn.load(), 0);
    EXPECT_EQ(m_Physics2D.castsWithOptionOn.load(), 0);
    EXPECT_EQ(m_Physics.queryOption.load(), 7);
    EXPECT_EQ(m_Physics2D.queryOption.load(), 3);
    EXPECT_EQ(m_Physics.syncs.load(), 1) << "transforms reach the physics scenes once before the casts";
    EXPECT_EQ(m_Physics2D.syncs.load(), 1);
    // The freed record keeps its slot and stays at 0. The flares after it must still write to
    // their own index, although the jobs count only used records.
    for (int i = 0; i < 25; ++i)
        EXPECT_FLOAT_EQ(Brightness(i), i == 3 ? 0.0f : 0.25f) << i;

    // Record 3 is freed a second time here, which must do no harm.
    for (int i = 0; i < 25; ++i)
        m_Flares.DeleteFlare(i);
    EXPECT_EQ(m_Flares.UpdateVisibility(*m_Camera), 0u);
    EXPECT_EQ(m_Physics.syncs.load(), 1) << "no flare: no job and no synchronisation";
}
} // namespace FlareVisibilityTests
