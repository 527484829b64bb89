// The orbit camera and the pinch zoom, with their smooth variants, driven by
// fingers through the touch hub.
#include <cmath>
#include "game/CameraGestures.h"
#include "managed/CoreModule/CoreTransform.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/TouchSceneSupport.h"

namespace TouchSceneTests
{
namespace
{
enum class CameraKind
{
    // The script sits on an object without any camera.
    kNone,
    kPerspective,
    kOrthographic,
};

class CameraGesturesTest : public TouchSceneTest
{
protected:
    void SetUp() override
    {
        TouchSceneTest::SetUp();
        Add<Game::TouchHub>("TouchHub");
    }
    // A script on an inactive object carrying a camera of that kind; the
    // caller sets its fields and then activates it.
    template <class T>
    T* OnCameraObject(const char* className, CameraKind kind, float fieldOfView, GameObject** object)
    {
        *object = NewObject(className, false);
        if (kind != CameraKind::kNone)
        {
            ::Camera* camera = NewRegisteredObject<::Camera>();
            // Set for orthographic cameras too, so a test can show that the value has no effect
            // there.
            camera->SetFov(fieldOfView);
            camera->SetOrthographic(kind == CameraKind::kOrthographic);
            (*object)->AddComponentInternal(camera);
        }
        // The cast is unchecked, so T and className must name the same class. The camera is
        // already attached when the script is added.
        return static_cast<T*>(AddScript(**object, "Game.dll", "Game", className));
    }
    // Finger 0 (and finger 1 when asked) dragged by the offset in one frame.
    void Drag(float dx, float dy, bool twoFingers = false)
    {
        Touch(0, kShellTouchBegan, 500.0f, 400.0f);
        if (twoFingers)
            Touch(1, kShellTouchBegan, 100.0f, 100.0f);
        // The touch needs a frame of its own at the start position, so that the next frame sees
        // the whole offset as one movement.
        Frame();
        // Finger 1 never moves, so with two fingers the average movement is half the offset.
        Touch(0, kShellTouchMoved, 500.0f + dx, 400.0f + dy);
        Frame();
        Touch(0, kShellTouchEnded, 500.0f + dx, 400.0f + dy);
        if (twoFingers)
            Touch(1, kShellTouchEnded, 100.0f, 100.0f);
        // Lets the release pass through before a following gesture reuses the same finger ids.
        Frames(2);
    }
    // Two fingers spread symmetrically about (500, 400) from one spread to another.
    void Spread(float from, float to)
    {
        // The distance between the fingers equals the spread: 100 puts them at x 450 and 550.
        // Their midpoint stays fixed, so the average movement is zero and an orbit camera in the
        // same scene does not turn.
        Touch(0, kShellTouchBegan, 500.0f - from / 2.0f, 400.0f);
        Touch(1, kShellTouchBegan, 500.0f + from / 2.0f, 400.0f);
        Frame();
        Touch(0, kShellTouchMoved, 500.0f - to / 2.0f, 400.0f);
        Touch(1, kShellTouchMoved, 500.0f + to / 2.0f, 400.0f);
        Frame();
        Touch(0, kShellTouchEnded, 500.0f - to / 2.0f, 400.0f);
        Touch(1, kShellTouchEnded, 500.0f + to / 2.0f, 400.0f);
        Frames(2);
    }
    static ::Camera* CameraOf(GameObject* object)
    {
        // For objects created with a camera only, as callers use the result without a null check.
        return static_cast<::Camera*>(object->QueryComponentByType(TypeOf<::Camera>()));
    }
    static QuarnEngine::Quaternion LocalRotation(GameObject* object)
    {
        // Converted to the managed type so that it can be compared with Quaternion::Euler.
        const Quaternionf q = object->GetTransformPtr()->GetLocalRotation();
        return QuarnEngine::Quaternion(q.x, q.y, q.z, q.w);
    }
};

TEST_F(CameraGesturesTest, TheFieldOfViewScalesTheTurn)
{
    struct Case
    {
        CameraKind kind;
        float fieldOfView;
        float pitch;
    };
    // Dragging 40 pixels turns 10 degrees at a field of view of 90, or 0.25 degrees a pixel. A
    // perspective camera scales that by fov / 90, so 60 gives 6.67; orthographic or no camera
    // leaves it unscaled.
    const Case cases[] = {
        {CameraKind::kPerspective, 90.0f, 10.0f},
        {CameraKind::kPerspective, 60.0f, 10.0f * 2.0f / 3.0f},
        {CameraKind::kOrthographic, 60.0f, 10.0f},
        {CameraKind::kNone, 0.0f, 10.0f},
    };
    Game::TouchOrbitCamera* orbits[4];
    GameObject* objects[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        orbits[i] = OnCameraObject<Game::TouchOrbitCamera>("TouchOrbitCamera", cases[i].kind, cases[i].fieldOfView, &objects[i]);
        objects[i]->Activate();
    }
    Frame();
    // All four objects are active at once, so a single drag drives every case with identical
    // input.
    Drag(0.0f, 40.0f);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(orbits[i]->Pitch, cases[i].pitch, 1e-4f) << i;
        EXPECT_EQ(orbits[i]->Yaw, 0.0f);
        EXPECT_TRUE(LocalRotation(objects[i]) == QuarnEngine::Quaternion::Euler(orbits[i]->Pitch, 0.0f, 0.0f)) << i;
    }
}

TEST_F(CameraGesturesTest, PitchStopsAtItsClampWhileYawKeepsTurning)
{
    GameObject* object = nullptr;
    auto* orbit = OnCameraObject<Game::TouchOrbitCamera>("TouchOrbitCamera", CameraKind::kPerspective, 90.0f, &object);
    // Five degrees below the limit: the drag adds 10, and 95 is cut to 90.
    orbit->Pitch = 85.0f;
    object->Activate();
    Drag(0.0f, 40.0f);
    EXPECT_EQ(orbit->Pitch, 90.0f);
    for (int32_t i = 0; i < 4; ++i)
        Drag(400.0f, 0.0f);
    // Four drags of 400 pixels at 0.25 degrees each make 400 degrees. Going past a full turn shows
    // that the yaw is not wrapped either.
    EXPECT_FLOAT_EQ(orbit->Yaw, -400.0f) << "dragging right lowers the yaw without a limit";
}

TEST_F(CameraGesturesTest, RequiredCountAndSelectableGateTheTurn)
{
    GameObject* object = nullptr;
    auto* orbit = OnCameraObject<Game::TouchOrbitCamera>("TouchOrbitCamera", CameraKind::kPerspective, 90.0f, &object);
    orbit->RequiredFingerCount = 2;
    object->Activate();
    Drag(0.0f, 40.0f);
    EXPECT_EQ(orbit->Pitch, 0.0f) << "one finger, two required";
    Drag(0.0f, 40.0f, true);
    // Finger 0 moves 40 and finger 1 stays, so the average is 20 pixels, which at 0.25 degrees
    // each is 5.
    EXPECT_NEAR(orbit->Pitch, 5.0f, 1e-4f) << "two fingers move 20 pixels on average";

    // An unselected selectable: the stored angles are written back every frame.
    GameObject* selectableObject = nullptr;
    auto* gated = OnCameraObject<Game::TouchOrbitCamera>("TouchOrbitCamera", CameraKind::kNone, 0.0f, &selectableObject);
    // Added before activation, so the script can find it when it starts.
    auto* selectable = static_cast<Game::TouchSelectable*>(AddScript(*selectableObject, "Game.dll", "Game", "TouchSelectable"));
    gated->Pitch = 30.0f;
    selectableObject->Activate();
    Frame();
    EXPECT_EQ(gated->RequiredSelectable, selectable) << "filled from its own object at start";
    // Overwrites the rotation from outside; the final comparison can then pass only if the script
    // writes its stored angles again, even though the drag is ignored.
    selectableObject->GetTransformPtr()->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    Drag(0.0f, 40.0f);
    EXPECT_EQ(gated->Pitch, 30.0f);
    EXPECT_TRUE(LocalRotation(selectableObject) == QuarnEngine::Quaternion::Euler(30.0f, 0.0f, 0.0f));
}

TEST_F(CameraGesturesTest, SpreadingFingersZoomsIn)
{
    struct Case
    {
        bool clamp;
        float from, to, zoom;
    };
    // Zoom is multiplied by from / to, starting at 50: 50 * 100 / 200 = 25 and 50 * 200 / 100 =
    // 100. With the clamp on, 50 * 100 / 600 = 8.33 is raised to 10.
    for (const Case& c : {Case{false, 100.0f, 200.0f, 25.0f}, Case{true, 100.0f, 600.0f, 10.0f}, Case{false, 200.0f, 100.0f, 100.0f}})
    {
        GameObject* object = nullptr;
        auto* zoom = OnCameraObject<Game::FingerPinchZoom>("FingerPinchZoom", CameraKind::kPerspective, 50.0f, &object);
        zoom->ZoomClamp = KavexBoolean::From(c.clamp);
        object->Activate();
        Spread(c.from, c.to);
        EXPECT_FLOAT_EQ(zoom->Zoom, c.zoom);
        EXPECT_FLOAT_EQ(CameraOf(object)->GetFov(), c.zoom);
        // Switched off so that the next case's fingers drive only its own object.
        object->SetSelfActive(false);
    }
}

TEST_F(CameraGesturesTest, SmoothVariantsStandStillAtTimeScaleZero)
{
    GameObject* orbitObject = nullptr;
    auto* orbit = OnCameraObject<Game::TouchOrbitCameraSmooth>("TouchOrbitCameraSmooth", CameraKind::kPerspective, 90.0f, &orbitObject);
    orbitObject->Activate();
    GameObject* zoomObject = nullptr;
    auto* zoom = OnCameraObject<Game::FingerPinchZoomSmooth>("FingerPinchZoomSmooth", CameraKind::kPerspective, 50.0f, &zoomObject);
    zoomObject->Activate();
    // Both scripts start at normal time scale, so their current values are set before time stops.
    Frame();
    SetTimeScale(0.0f);
    Drag(0.0f, 40.0f);
    // The gesture moves the target at once, even with time stopped; only the smoothed value that
    // follows it depends on scaled time.
    EXPECT_NEAR(orbit->Pitch, 10.0f, 1e-4f);
    EXPECT_EQ(orbit->CurrentPitch, 0.0f);
    // The orbit camera also sees these fingers, but their average movement is zero, so its target
    // stays at 10.
    Spread(100.0f, 200.0f);
    EXPECT_FLOAT_EQ(zoom->Zoom, 25.0f);
    EXPECT_EQ(zoom->CurrentZoom, 50.0f);
    EXPECT_FLOAT_EQ(CameraOf(zoomObject)->GetFov(), 50.0f);

    // Resumes time for the smoothing and also restores the global scale. The checks above are
    // non-fatal, so a failure there still reaches this line.
    SetTimeScale(1.0f);
    // The smoothed values approach their targets gradually, so they get many frames and are
    // compared with a tolerance.
    Frames(200);
    EXPECT_NEAR(orbit->CurrentPitch, 10.0f, 1e-3f);
    EXPECT_NEAR(zoom->CurrentZoom, 25.0f, 1e-3f);
}
} // namespace
} // namespace TouchSceneTests
