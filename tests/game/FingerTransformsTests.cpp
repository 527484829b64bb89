// Transform gestures: world and screen-plane drags with their damped
// variants, the pinch scale, the twist, the selection gate and the timed
// destruction, driven by fingers through the touch hub.
#include <cmath>
#include "game/FingerTransforms.h"
#include "game/GameController.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/TouchSceneSupport.h"

namespace TouchSceneTests
{
namespace
{
// Feeds raw touches into the scene frame by frame and compares what the scripts did to their
// objects with values worked out from the camera's geometry. The gesture tests share one pattern:
// build the object inactive, set the script's fields, activate it, press in one frame, move in the
// next, and read the transform while the fingers are still down. The screen's centre is (500,
// 400), and pixels convert to units through the 90 degree camera. The swipe test instead passes
// hand-made fingers straight to the script and steps the physics itself, and the timed destruction
// depends on the clock alone.
constexpr float kGestureFrame = 0.02f;

class FingerTransformsTest : public TouchSceneTest
{
protected:
    // The base class has to build the scene before the hub is added to it, and the hub has to be
    // there before a gesture runs, since the fingers reach the scripts through it.
    void SetUp() override
    {
        TouchSceneTest::SetUp();
        Add<Game::TouchHub>("TouchHub");
    }
    // A perspective camera at the origin looking along +z with a 90 degree
    // field of view: at distance d, 400 pixels (half the height) span d units.
    QuarnEngine::Camera* MakeCamera(GameObject* on)
    {
        ::Camera* camera = NewRegisteredObject<::Camera>();
        // The tangent of half of 90 degrees is 1, so the visible half height equals the distance.
        // The expected positions in the drag, plane and pinch tests rest on this.
        camera->SetFov(90.0f);
        on->AddComponentInternal(camera);
        return static_cast<QuarnEngine::Camera*>(Scripting::ScriptingWrapperFor(camera));
    }
    // An inactive object with the gesture script: the caller sets fields, then activates.
    template <class T>
    T* Gesture(const char* className, GameObject** object)
    {
        *object = NewObject(className, false);
        // The cast is unchecked, so className must name T or a class derived from it. The plane
        // drag test uses that to handle FingerFollow through a FingerPlaneTranslate pointer.
        return static_cast<T*>(AddScript(**object, Game::kGameImage, "Game", className));
    }
    // Finger 0 goes down, then moves by the offset in the next frame (still held).
    void DragHeld(float dx, float dy, float x = 500.0f, float y = 400.0f)
    {
        // Press and move need a frame each: a drag is the difference between two frames, and a
        // finger that went down and moved within one frame would have no earlier position to
        // measure from.
        Touch(0, kShellTouchBegan, x, y);
        Frame(kGestureFrame);
        Touch(0, kShellTouchMoved, x + dx, y + dy);
        Frame(kGestureFrame);
    }
    void Lift()
    {
        // Touches that already ended or were cancelled are skipped, so no finger is released
        // twice. The two frames let the release run through before the next gesture begins.
        for (auto& [id, touch] : m_Touches)
        {
            if (touch->GetPhase() != kShellTouchEnded && touch->GetPhase() != kShellTouchCancelled)
                Touch(id, kShellTouchEnded, 0.0f, 0.0f);
        }
        Frames(2, kGestureFrame);
    }
    // Two fingers on a circle about (500, 400): from radius r0 at angle a0 to r1 at a1 (degrees).
    void TwoFingers(float r0, float a0, float r1, float a1)
    {
        // The sign puts the second finger exactly opposite the first, so the centre stays at (500,
        // 400) and the gap is twice the radius. Radii 50 to 75 at angle 0 take the fingers from
        // 550 and 450 to 575 and 425: a pure pinch. Equal radii with different angles give a pure
        // twist.
        auto at = [](float r, float degrees, float sign) {
            const float radians = degrees * 3.1415927f / 180.0f;
            return QuarnEngine::Vector2(500.0f + sign * r * std::cos(radians), 400.0f + sign * r * std::sin(radians));
        };
        const QuarnEngine::Vector2 p0 = at(r0, a0, 1.0f), q0 = at(r0, a0, -1.0f);
        const QuarnEngine::Vector2 p1 = at(r1, a1, 1.0f), q1 = at(r1, a1, -1.0f);
        Touch(0, kShellTouchBegan, p0.x, p0.y);
        Touch(1, kShellTouchBegan, q0.x, q0.y);
        Frame(kGestureFrame);
        Touch(0, kShellTouchMoved, p1.x, p1.y);
        Touch(1, kShellTouchMoved, q1.x, q1.y);
        Frame(kGestureFrame);
    }
    // The share of the remaining way covered in one frame under exponential damping. A speed of 10
    // gives 1 - e^-0.2, about 0.181.
    static float DampenOneFrame(float speed) { return 1.0f - std::exp(-speed * kGestureFrame); }
};

TEST_F(FingerTransformsTest, ADraggedCameraMovesAgainstTheFinger)
{
    struct Case
    {
        float distance;
        float sensitivity;
        float pixels;
        float x;
    };
    // The move is pixels / 400 x distance x sensitivity, with the sign turned. 200 pixels at
    // distance 2 are again one unit, and a sensitivity of -1 makes the camera go along with the
    // finger.
    for (const Case& c : {Case{1.0f, 1.0f, 400.0f, -1.0f}, Case{2.0f, 1.0f, 200.0f, -1.0f}, Case{1.0f, -1.0f, 400.0f, 1.0f}})
    {
        GameObject* object = nullptr;
        auto* drag = Gesture<Game::FingerDragTranslate>("FingerDragTranslate", &object);
        MakeCamera(object);
        drag->Distance = c.distance;
        drag->Sensitivity = c.sensitivity;
        object->Activate();
        DragHeld(c.pixels, 0.0f);
        EXPECT_NEAR(object->GetTransformPtr()->GetPosition().x, c.x, 1e-4f) << c.distance << " " << c.sensitivity;
        EXPECT_NEAR(object->GetTransformPtr()->GetPosition().y, 0.0f, 1e-4f);
        Lift();
        // The object stays in the scene, so it is switched off; otherwise its script would also
        // answer the fingers of the next case.
        object->SetSelfActive(false);
    }
}

TEST_F(FingerTransformsTest, SmoothDragCoversTheFractionOfWhatRemains)
{
    GameObject* object = nullptr;
    auto* drag = Gesture<Game::FingerDragTranslateSmooth>("FingerDragTranslateSmooth", &object);
    MakeCamera(object);
    object->Activate();
    const float t = DampenOneFrame(drag->Dampening);
    // The whole drag is worth -1, as in the undamped test. The frame of the move covers t of it at
    // once and leaves 1 - t in RemainingDelta.
    DragHeld(400.0f, 0.0f);
    EXPECT_NEAR(object->GetTransformPtr()->GetPosition().x, -t, 1e-4f);
    EXPECT_NEAR(drag->RemainingDelta.x, -(1.0f - t), 1e-4f);
    // The finger rests in this frame, so only the remainder moves the camera. With t = 0.181 the
    // position goes from -0.181 to about -0.330.
    Frame(kGestureFrame);
    EXPECT_NEAR(object->GetTransformPtr()->GetPosition().x, -(1.0f - (1.0f - t) * (1.0f - t)), 1e-4f);
}

TEST_F(FingerTransformsTest, PlaneDragMovesTheScreenPointAtConstantDepth)
{
    GameObject* cameraObject = NewObject("Camera");
    QuarnEngine::Camera* camera = MakeCamera(cameraObject);
    for (const char* className : {"FingerPlaneTranslate", "FingerFollow"})
    {
        GameObject* object = nullptr;
        auto* plane = Gesture<Game::FingerPlaneTranslate>(className, &object);
        KavexGCWriteBarrier(&plane->Camera, camera);
        object->GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 0.5f, 5.0f));
        object->Activate();
        // At depth 5 one unit is 400 / 5 = 80 pixels, so the object starts at (580, 440). The full
        // drag takes it to (680, 390), which is 1.25 units right and 0.625 down.
        const QuarnEngine::Vector3 before = camera->WorldToScreenPoint(QuarnEngine::Vector3(1.0f, 0.5f, 5.0f));
        DragHeld(100.0f, -50.0f);
        const Vector3f p = object->GetTransformPtr()->GetPosition();
        const QuarnEngine::Vector3 after = camera->WorldToScreenPoint(QuarnEngine::Vector3(p.x, p.y, p.z));
        // The follower covers the fraction t of the move in its late update.
        const float share = std::string(className) == "FingerFollow" ? DampenOneFrame(10.0f) : 1.0f;
        EXPECT_NEAR(after.x - before.x, 100.0f * share, 1e-2f) << className;
        EXPECT_NEAR(after.y - before.y, -50.0f * share, 1e-2f) << className;
        EXPECT_NEAR(after.z, before.z, 1e-4f) << className;
        Lift();
        object->SetSelfActive(false);
    }
}

TEST_F(FingerTransformsTest, PinchScalesAndRelativeScalingMovesAwayFromTheCentre)
{
    GameObject* cameraObject = NewObject("Camera");
    QuarnEngine::Camera* camera = MakeCamera(cameraObject);
    struct Case
    {
        bool relative;
        float from, to;
        float factor;
    };
    // The factor is the new gap over the old one, 150 / 100. In the last case the fingers meet,
    // the ratio would be 0, and the scale must stay as it was instead of collapsing.
    for (const Case& c : {Case{false, 50.0f, 75.0f, 1.5f}, Case{true, 50.0f, 75.0f, 1.5f}, Case{false, 50.0f, 0.0f, 1.0f}})
    {
        GameObject* object = nullptr;
        auto* scale = Gesture<Game::FingerScale>("FingerScale", &object);
        KavexGCWriteBarrier(&scale->Camera, camera);
        scale->Relative = KavexBoolean::From(c.relative);
        object->GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 1.0f, 4.0f));
        object->GetTransformPtr()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
        object->Activate();
        const QuarnEngine::Vector3 before = camera->WorldToScreenPoint(QuarnEngine::Vector3(1.0f, 1.0f, 4.0f));
        TwoFingers(c.from, 0.0f, c.to, 0.0f); // 100 -> 150 pixels apart
        EXPECT_NEAR(object->GetTransformPtr()->GetLocalScale().x, 2.0f * c.factor, 1e-4f) << c.relative << c.to;
        const Vector3f p = object->GetTransformPtr()->GetPosition();
        const QuarnEngine::Vector3 after = camera->WorldToScreenPoint(QuarnEngine::Vector3(p.x, p.y, p.z));
        // At depth 4 a unit is 100 pixels, so the object starts 100 pixels from the centre on both
        // axes. Relative scaling pushes it out to 150; without it only the size changes.
        const float moved = c.relative ? c.factor : 1.0f;
        EXPECT_NEAR(after.x - 500.0f, (before.x - 500.0f) * moved, 1e-2f) << c.relative;
        EXPECT_NEAR(after.y - 400.0f, (before.y - 400.0f) * moved, 1e-2f) << c.relative;
        Lift();
        object->SetSelfActive(false);
    }
}

TEST_F(FingerTransformsTest, TwistTurnsAboutTheOwnAxisAndTheSelectionGates)
{
    GameObject* object = nullptr;
    auto* rotate = Gesture<Game::FingerRotate>("FingerRotate", &object);
    rotate->RotateAxis = QuarnEngine::Vector3(0.0f, 1.0f, 0.0f);
    object->Activate();
    TwoFingers(100.0f, 0.0f, 100.0f, 30.0f);
    const Quaternionf q = object->GetTransformPtr()->GetRotation();
    EXPECT_TRUE(QuarnEngine::Quaternion(q.x, q.y, q.z, q.w) == QuarnEngine::Quaternion::AngleAxis(30.0f, rotate->RotateAxis));
    // The first object is left active and can turn with the later twists, so its rotation is read
    // before this point.
    Lift();

    // Relative: about the camera's forward axis through the fingers' centre.
    GameObject* cameraObject = NewObject("Camera");
    QuarnEngine::Camera* camera = MakeCamera(cameraObject);
    GameObject* orbiting = nullptr;
    auto* relative = Gesture<Game::FingerRotate>("FingerRotate", &orbiting);
    relative->Relative = KavexBoolean::From(true);
    KavexGCWriteBarrier(&relative->Camera, camera);
    orbiting->GetTransformPtr()->SetLocalPosition(Vector3f(2.0f, 0.0f, 5.0f));
    orbiting->Activate();
    // The point (2, 0) turned by 30 degrees lands at about (1.73, 1). The angle, the radius and
    // the depth are checked separately, so a drift in one of them shows up by itself.
    TwoFingers(100.0f, 0.0f, 100.0f, 30.0f);
    const Vector3f p = orbiting->GetTransformPtr()->GetPosition();
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(p.y, p.x) * 180.0f / 3.1415927f, 30.0f, 1e-2f) << "the screen's centre is on the camera's axis";
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 2.0f, 1e-4f);
    Lift();
    orbiting->SetSelfActive(false);

    // A selectable on the object that is not selected holds the gesture back.
    GameObject* gated = nullptr;
    Gesture<Game::FingerScale>("FingerScale", &gated);
    // The selectable is added before activation, so it is already on the object when the gesture
    // script starts.
    auto* selectable = static_cast<Game::TouchSelectable*>(AddScript(*gated, Game::kGameImage, "Game", "TouchSelectable"));
    gated->Activate();
    TwoFingers(50.0f, 0.0f, 75.0f, 0.0f);
    EXPECT_EQ(gated->GetTransformPtr()->GetLocalScale().x, 1.0f);
    Lift();
    selectable->Select();
    TwoFingers(50.0f, 0.0f, 75.0f, 0.0f);
    EXPECT_NEAR(gated->GetTransformPtr()->GetLocalScale().x, 1.5f, 1e-4f);
}

TEST_F(FingerTransformsTest, SwipeForcePushesTheBodiesOfSelectedSelectablesOrOfTheSwipingFingers)
{
    struct Pushed
    {
        Game::TouchSelectable* selectable;
        Rigidbody* body;       // on the selectable's parent
        Rigidbody2D* flatBody; // on the selectable's own object
    };
    // The 3D body sits on the parent and the 2D body on the child, so a push has to find one by
    // going up the hierarchy and the other on the selectable's own object.
    auto pushed = [&](const char* name) {
        GameObject* parent = NewObject("Parent", false);
        Rigidbody* body = NewRegisteredObject<Rigidbody>();
        parent->AddComponentInternal(body);
        parent->Activate();
        GameObject* object = NewObject(name, false);
        object->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        Rigidbody2D* flatBody = NewRegisteredObject<Rigidbody2D>();
        object->AddComponentInternal(flatBody);
        auto* selectable = static_cast<Game::TouchSelectable*>(AddScript(*object, Game::kGameImage, "Game", "TouchSelectable"));
        object->Activate();
        return Pushed{selectable, body, flatBody};
    };
    Pushed selected = pushed("Selected");
    Pushed held = pushed("Held");
    Pushed idle = pushed("Idle");
    Game::Finger* swiping = Game::Finger::New(0);
    // The expected push is this position times ForceMultiplier: (30, 40) x 2 = (60, 80), and (-20,
    // 0) for the other finger.
    swiping->ScreenPosition = Game::Vector2(30.0f, 40.0f);
    Game::Finger* holding = Game::Finger::New(1);
    holding->ScreenPosition = Game::Vector2(-10.0f, 0.0f);
    selected.selectable->Select();
    held.selectable->HideWhileHeld = KavexBoolean::From(true);
    held.selectable->Select(holding);

    auto* force = Add<Game::FingerSwipeForce>("FingerSwipeForce");
    force->ForceMultiplier = 2.0f;
    // A step of 0.02 turns each push on a body of mass 1 into a velocity.
    const auto step = [] { SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f); };
    force->OnSwipe(swiping);
    step();
    EXPECT_NEAR(selected.body->GetVelocity().x, 60.0f * 0.02f, 1e-4f);
    // Gravity acts during the same step, so the y speed is (80 - 9.81) x 0.02, about 1.40. The
    // other bodies are compared on x, where gravity has no part.
    EXPECT_NEAR(selected.body->GetVelocity().y, (80.0f - 9.81f) * 0.02f, 1e-4f);
    // The step advances the 3D scene only, so the 2D force is still there to be read as it was
    // applied.
    EXPECT_EQ(selected.flatBody->GetAccumulatedForce(), Vector2f(60.0f, 80.0f));
    EXPECT_EQ(held.body->GetVelocity().x, 0.0f) << "hidden while held: only its own finger pushes it";
    force->OnSwipe(holding);
    step();
    // The body had no x speed before, so -0.4 is this one push; being pushed both as a selected
    // object and as the finger's own would give -0.8.
    EXPECT_NEAR(held.body->GetVelocity().x, -20.0f * 0.02f, 1e-4f);
    EXPECT_EQ(held.flatBody->GetAccumulatedForce(), Vector2f(-20.0f, 0.0f)) << "pushed once, by its own finger";
    // Selected without a finger, this one takes both swipes, one push from each.
    EXPECT_EQ(selected.body->GetForceCount(), 2);
    EXPECT_EQ(idle.body->GetVelocity().x, 0.0f);
    EXPECT_EQ(idle.flatBody->GetAccumulatedForce(), Vector2f(0.0f, 0.0f));
}

TEST_F(FingerTransformsTest, DestroyAfterDelayOfOneSecondEndsInFrameSixtyOrSixtyOne)
{
    GameObject* object = nullptr;
    Gesture<Game::DestroyAfterDelay>("DestroyAfterDelay", &object);
    // The managed wrapper is kept because it outlives the native object. Its cached pointer turns
    // null on destruction, while the raw pointer would dangle.
    QuarnEngine::GameObject* managed = Managed(object);
    object->Activate();
    int32_t frames = 0;
    // The limit of 100 ends the loop if the object is never destroyed; the upper bound below then
    // fails.
    while (managed->m_CachedPtr && frames < 100)
    {
        Frame(1.0 / 60.0);
        ++frames;
    }
    // Sixty additions of a rounded 1/60 may end just short of 1, and then one more frame is
    // needed.
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);

    GameObject* paused = nullptr;
    Gesture<Game::DestroyAfterDelay>("DestroyAfterDelay", &paused);
    QuarnEngine::GameObject* kept = Managed(paused);
    paused->Activate();
    SetTimeScale(0.0f);
    // At normal speed 100 frames are well past the 61 after which the object must be gone.
    Frames(100, 1.0 / 60.0);
    EXPECT_NE(kept->m_CachedPtr, nullptr) << "no counting at time scale 0";
    // Put back so that the stopped clock does not carry over into what runs next.
    SetTimeScale(1.0f);
}
} // namespace
} // namespace TouchSceneTests
