// Finger trails and lines, the spawner along a reported line, the count text
// and the link button.
#include <cmath>
#include <string>
#include <vector>
#include "game/FingerEventLogger.h"
#include "game/FingerLines.h"
#include "game/GameController.h"
#include "game/RelayEvents.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/TouchSceneSupport.h"
#include "tests/Support/LogCapture.h"

namespace TouchSceneTests
{
// Records the lines and vectors a finger line reports.
struct LineRecorder : QuarnEngine::KavexBehaviour
{
    // Called by method name through the line's events, so the signature has to match the arguments
    // the event passes.
    void RecordLine(QuarnEngine::Vector3 start, QuarnEngine::Vector3 end) { Lines().push_back({start, end}); }
    void RecordVector(QuarnEngine::Vector3 vector) { Vectors().push_back(vector); }
    // The list is static and shared by all recorders, so it outlives a test; SetUp empties it.
    static std::vector<std::pair<QuarnEngine::Vector3, QuarnEngine::Vector3>>& Lines()
    {
        static std::vector<std::pair<QuarnEngine::Vector3, QuarnEngine::Vector3>> lines;
        return lines;
    }
    static std::vector<QuarnEngine::Vector3>& Vectors()
    {
        static std::vector<QuarnEngine::Vector3> vectors;
        return vectors;
    }
};

// Remembers every copy of the object it sits on as the copy wakes.
struct SpawnProbe : QuarnEngine::KavexBehaviour
{
    // Registered under the name "Awake" at the end of the file, which is how a copy made by the
    // spawner announces itself without the spawner returning it. It keeps the native component,
    // from which a test reaches the copy's object and transform.
    void Wake() { Woken().push_back(static_cast<::Component*>(Scripting::GetCachedPtrFromScriptingWrapper(this))); }
    static std::vector<::Component*>& Woken()
    {
        static std::vector<::Component*> woken;
        return woken;
    }
};

namespace
{
// Tests set a finger's state with Touch and let Frame carry it through the hub to the line script,
// which keeps one link per drawn finger. They then read the link's native renderer or what the
// recorder received. World positions follow from the camera built in SetUp.
class FingerLinesTest : public TouchSceneTest
{
protected:
    void SetUp() override
    {
        TouchSceneTest::SetUp();
        // The line scripts get their fingers from the hub, so it is in the scene before any of
        // them is activated.
        Add<Game::TouchHub>("TouchHub");
        LineRecorder::Lines().clear();
        LineRecorder::Vectors().clear();
        // A 90 degree camera at the origin: at distance 10, 40 pixels span one unit.
        m_CameraObject = NewObject("Camera");
        ::Camera* camera = NewRegisteredObject<::Camera>();
        // Half the view height at distance 10 is 10 * tan(45 degrees) = 10 units, so 20 units fill
        // the 800 pixels of height, which makes 40 pixels per unit.
        camera->SetFov(90.0f);
        m_CameraObject->AddComponentInternal(camera);
        m_Camera = static_cast<QuarnEngine::Camera*>(Scripting::ScriptingWrapperFor(camera));
        GameObject* prefab = NewObject("LinePrefab");
        LineRenderer* line = NewRegisteredObject<LineRenderer>();
        prefab->AddComponentInternal(line);
        // The scripts' fields hold scripting wrappers, not native pointers, so the wrapper of the
        // prefab's renderer is what gets kept.
        m_Prefab = static_cast<QuarnEngine::LineRenderer*>(Scripting::ScriptingWrapperFor(line));
    }
    template <class T>
    T* LineScript(const char* className, GameObject** object = nullptr)
    {
        // Made inactive so that the caller can set limits and events before Activate starts the
        // script.
        GameObject* made = NewObject(className, false);
        auto* trail = static_cast<T*>(AddScript(*made, Game::kGameImage, "Game", className));
        // References stored in a scripting object go through the write barrier so that the garbage
        // collector learns of them; plain numbers such as Distance do not need it.
        KavexGCWriteBarrier(&trail->LinePrefab, m_Prefab);
        KavexGCWriteBarrier(&trail->Camera, m_Camera);
        trail->Distance = 10.0f;
        if (object)
            *object = made;
        return trail;
    }
    // Meant for a live line: once the renderer is destroyed, the wrapper's cached pointer is null.
    static LineRenderer* NativeLine(QuarnEngine::LineRenderer* line)
    {
        return static_cast<LineRenderer*>(Scripting::GetCachedPtrFromScriptingWrapper(line));
    }
    // The index is a place in the list, not a finger id: with fingers 1 and 3 linked, index 1 is
    // finger 3. It must be below Links->m_Size.
    static Game::FingerTrail::Link* LinkAt(Game::FingerTrail* trail, int32_t i)
    {
        return static_cast<Game::FingerTrail::Link*>((*trail->Links->m_Items)[i]);
    }
    // The drawn line's length after finger 0 moved by the offset from the screen centre.
    float DrawnLength(Game::FingerLine* line, float dx)
    {
        // The press gets a frame of its own, so the line has its start at the screen centre before
        // the finger moves.
        Touch(0, kShellTouchBegan, 500.0f, 400.0f);
        Frame();
        Touch(0, kShellTouchMoved, 500.0f + dx, 400.0f);
        Frame();
        // Read while the finger is still down, because lifting it destroys the line.
        LineRenderer* drawn = NativeLine(LinkAt(line, 0)->Line);
        EXPECT_EQ(drawn->GetPositionCount(), 2);
        const Vector3f start = drawn->GetPosition(0), end = drawn->GetPosition(1);
        EXPECT_NEAR(start.z, 10.0f, 1e-3f);
        EXPECT_NEAR(end.z, 10.0f, 1e-3f) << "the end lies at the start's depth";
        // Callers pass a dx of 0 or more, so the end may not fall to the left of the start, even
        // when a minimum length stretches the line.
        EXPECT_GE(end.x, start.x);
        // The lift and two frames clear the link, so the next case can press finger 0 again.
        Touch(0, kShellTouchEnded, 500.0f + dx, 400.0f);
        Frames(2);
        // Both ends were checked to lie at depth 10, so x and y alone give the length.
        return std::sqrt((end.x - start.x) * (end.x - start.x) + (end.y - start.y) * (end.y - start.y));
    }

    GameObject* m_CameraObject = nullptr;
    QuarnEngine::Camera* m_Camera = nullptr;
    QuarnEngine::LineRenderer* m_Prefab = nullptr;
};

TEST_F(FingerLinesTest, MaxLinesLeavesLaterFingersWithoutALineUntilOneIsLifted)
{
    GameObject* object = nullptr;
    auto* trail = LineScript<Game::FingerTrail>("FingerTrail", &object);
    trail->MaxLines = 2;
    object->Activate();
    // All three fingers go down in one frame, so the limit has to hold within a single update and
    // not just between frames.
    for (int32_t id = 0; id < 3; ++id)
        Touch(id, kShellTouchBegan, 100.0f + 100.0f * float(id), 100.0f);
    Frame();
    ASSERT_EQ(trail->Links->m_Size, 2);
    // The wrapper is kept before the lift, since its link is gone afterwards.
    QuarnEngine::LineRenderer* lifted = LinkAt(trail, 0)->Line;
    EXPECT_NE(lifted, m_Prefab) << "a copy per finger";
    Touch(0, kShellTouchEnded, 100.0f, 100.0f);
    Frames(2);
    // Only finger 1 keeps a link. Finger 2 is still down but does not take over the freed place; a
    // line is given on going down.
    EXPECT_EQ(trail->Links->m_Size, 1);
    // The wrapper outlives the native renderer, and its cleared pointer is what tells that the
    // renderer was destroyed.
    EXPECT_EQ(lifted->m_CachedPtr, nullptr) << "the lifted finger's line is destroyed";
    Touch(3, kShellTouchBegan, 400.0f, 100.0f);
    Frame();
    EXPECT_EQ(trail->Links->m_Size, 2) << "a finger down after the lift gets a line";

    // Moving fingers draw what the hub records.
    Touch(3, kShellTouchMoved, 450.0f, 100.0f);
    Frame();
    // Finger 1 moved up to index 0 after the lift, which leaves finger 3 at index 1.
    Game::FingerTrail::Link* moving = LinkAt(trail, 1);
    // The trail draws one position per recorded snapshot, so the two counts have to agree.
    EXPECT_EQ(NativeLine(moving->Line)->GetPositionCount(), moving->Finger->Snapshots->m_Size);
    EXPECT_GE(moving->Finger->Snapshots->m_Size, 2);
}

TEST_F(FingerLinesTest, LengthLimitsClampTheLineUnlessTheFingerNeverMoved)
{
    struct Case
    {
        float minLength, maxLength;
        float pixels; // 40 pixels per world unit at distance 10
        float length;
    };
    // A limit of 0 means no limit. 200 pixels are 5 units: cut to 2 by the first case, kept by the
    // second. 8 pixels are 0.2 units, raised to the minimum of 1. With no movement there is no
    // direction to stretch along, so the last case stays at 0 in spite of its minimum.
    const Case cases[] = {
        {0.0f, 2.0f, 200.0f, 2.0f},
        {0.0f, 0.0f, 200.0f, 5.0f},
        {1.0f, 0.0f, 8.0f, 1.0f},
        {1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        GameObject* object = nullptr;
        auto* line = LineScript<Game::FingerLine>("FingerLine", &object);
        line->MinLength = c.minLength;
        line->MaxLength = c.maxLength;
        object->Activate();
        EXPECT_NEAR(DrawnLength(line, c.pixels), c.length, 1e-3f) << c.minLength << " " << c.maxLength << " " << c.pixels;
        // Each case makes its own object; switching it off keeps its script from drawing the
        // fingers of later cases.
        object->SetSelfActive(false);
    }

    // A thickness scale makes both ends as wide as the length times the scale.
    GameObject* object = nullptr;
    auto* line = LineScript<Game::FingerLine>("FingerLine", &object);
    line->ThicknessScale = 0.5f;
    object->Activate();
    Touch(0, kShellTouchBegan, 500.0f, 400.0f);
    Frame();
    Touch(0, kShellTouchMoved, 660.0f, 400.0f); // 4 units
    Frame();
    // The drawn width is the curve's value times the multiplier, so the test compares the product
    // and does not depend on which of the two carries the scale. Here that is 4 units * 0.5 = 2.
    const AnimationCurveTpl<float>& width = NativeLine(LinkAt(line, 0)->Line)->GetParameters().widthCurve;
    const float multiplier = NativeLine(LinkAt(line, 0)->Line)->GetParameters().widthMultiplier;
    // At least two keys, or the first and last key below would be the same one and the far end
    // would go unchecked.
    ASSERT_GE(width.GetKeyCount(), 2);
    EXPECT_NEAR(width.GetKey(0).value * multiplier, 2.0f, 1e-4f);
    EXPECT_NEAR(width.GetKey(width.GetKeyCount() - 1).value * multiplier, 2.0f, 1e-4f);
    // Widths are set on the finger's copy. If they reached the prefab, later lines would start
    // from them.
    EXPECT_NEAR(NativeLine(m_Prefab)->GetParameters().widthCurve.GetKey(0).value, 1.0f, 1e-6f) << "the prefab keeps its widths";
}

TEST_F(FingerLinesTest, LiftingReportsTheLineOnceAndTheSpawnerLaunchesAlongIt)
{
    GameObject* object = nullptr;
    auto* line = LineScript<Game::FingerLine>("FingerLine", &object);
    line->MaxLength = 2.0f;
    // The events are built by hand and given their listeners before Activate, so the script is
    // complete when it starts.
    KavexGCWriteBarrier(&line->OnLine, Game::NewRelayEvent<Game::FingerLine::LineEvent>());
    KavexGCWriteBarrier(&line->OnVector, Game::NewRelayEvent<Game::FingerLine::VectorEvent>());
    auto* recorder = static_cast<LineRecorder*>(AddScript(*NewObject("Recorder"), Game::kGameImage, "GameTests", "LineRecorder"));
    Game::AddRelayListener(line->OnLine, recorder, "RecordLine");
    Game::AddRelayListener(line->OnVector, recorder, "RecordVector");
    GameObject* projectile = NewObject("Projectile");
    AddScript(*projectile, Game::kGameImage, "GameTests", "SpawnProbe");
    // With both kinds of body on the projectile, one spawn checks the 3D and the 2D launch.
    projectile->AddComponentInternal(NewRegisteredObject<Rigidbody>());
    projectile->AddComponentInternal(NewRegisteredObject<Rigidbody2D>());
    // Cleared after the probe was added to the projectile itself, so that what is counted from
    // here on is copies.
    SpawnProbe::Woken().clear();
    auto* spawner = static_cast<Game::FingerSpawner*>(AddScript(*NewObject("Spawner"), Game::kGameImage, "Game", "FingerSpawner"));
    // The spawner's prefab field takes a transform, not a game object.
    KavexGCWriteBarrier(&spawner->Prefab, static_cast<QuarnEngine::Transform*>(Scripting::ScriptingWrapperFor(projectile->GetTransformPtr())));
    spawner->VelocityMultiplier = 3.0f;
    Game::AddRelayListener(line->OnLine, spawner, "SpawnWithVelocity");
    object->Activate();

    Touch(0, kShellTouchBegan, 500.0f, 400.0f);
    Frame();
    // 80 pixels each way are 2 units each way, a length of sqrt(8) = 2.83.
    Touch(0, kShellTouchMoved, 580.0f, 480.0f); // 2.83 units up and to the right, clamped to 2
    Frame();
    QuarnEngine::LineRenderer* drawn = LinkAt(line, 0)->Line;
    // The line is drawn while the finger is down but is not reported until the lift.
    EXPECT_TRUE(LineRecorder::Lines().empty());
    Touch(0, kShellTouchEnded, 580.0f, 480.0f);
    Frames(2);
    ASSERT_EQ(LineRecorder::Lines().size(), 1u);
    ASSERT_EQ(LineRecorder::Vectors().size(), 1u);
    const auto [start, end] = LineRecorder::Lines()[0];
    EXPECT_TRUE(start == QuarnEngine::Vector3(0.0f, 0.0f, 10.0f));
    // A line of length 2 along the diagonal has sides of 2 / sqrt(2) = sqrt(2).
    const float side = std::sqrt(2.0f);
    EXPECT_TRUE(end == QuarnEngine::Vector3(side, side, 10.0f));
    // The vector event carries the clamped line, not the finger's full travel.
    EXPECT_TRUE(LineRecorder::Vectors()[0] == end - start);
    EXPECT_EQ(drawn->m_CachedPtr, nullptr);
    EXPECT_EQ(line->Links->m_Size, 0);

    // The copy starts at the line's start with its up axis along the line.
    ASSERT_EQ(SpawnProbe::Woken().size(), 1u);
    Transform* copy = SpawnProbe::Woken()[0]->GetGameObject().GetTransformPtr();
    const Vector3f at = copy->GetPosition();
    EXPECT_TRUE(QuarnEngine::Vector3(at.x, at.y, at.z) == start);
    const Quaternionf q = copy->GetRotation();
    // Turning the up axis by the copy's rotation shows which way the copy points.
    const QuarnEngine::Vector3 up = QuarnEngine::Quaternion(q.x, q.y, q.z, q.w) * QuarnEngine::Vector3(0.0f, 1.0f, 0.0f);
    // The line is 2 long, so half of (side, side, 0) is its unit direction, about (0.707, 0.707,
    // 0).
    EXPECT_TRUE(up == QuarnEngine::Vector3(side, side, 0.0f) * 0.5f);
    // Launched with the line's vector times the multiplier.
    GameObject& launched = copy->GetGameObject();
    const Vector3f velocity = static_cast<Rigidbody*>(launched.QueryComponentByType(TypeOf<Rigidbody>()))->GetVelocity();
    // The speed grows with the line's length: 2 units * 3 = 6 along the diagonal, or about 4.24 on
    // each axis.
    EXPECT_TRUE(QuarnEngine::Vector3(velocity.x, velocity.y, velocity.z) == QuarnEngine::Vector3(side, side, 0.0f) * 3.0f);
    // The 2D body gets the same velocity without z.
    const Vector2f flat = static_cast<Rigidbody2D*>(launched.QueryComponentByType(TypeOf<Rigidbody2D>()))->GetVelocity();
    EXPECT_NEAR(flat.x, 3.0f * side, 1e-4f);
    EXPECT_NEAR(flat.y, 3.0f * side, 1e-4f);
}

TEST_F(FingerLinesTest, SpawnHereCopiesThePrefabAtTheSpawnersPlace)
{
    GameObject* spawnerObject = NewObject("Spawner", false);
    auto* spawner = static_cast<Game::FingerSpawner*>(AddScript(*spawnerObject, Game::kGameImage, "Game", "FingerSpawner"));
    spawnerObject->GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // A quarter turn about z. A place and rotation other than the defaults show that both are
    // copied from the spawner.
    spawnerObject->GetTransformPtr()->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.7071068f, 0.7071068f));
    spawnerObject->Activate();
    GameObject* prefab = NewObject("Prefab");
    AddScript(*prefab, Game::kGameImage, "GameTests", "SpawnProbe");
    SpawnProbe::Woken().clear();
    spawner->SpawnHere();
    // Both ways of spawning have to cope with the missing prefab, so both are called before the
    // check.
    spawner->SpawnWithVelocity(QuarnEngine::Vector3(0.0f, 0.0f, 0.0f), QuarnEngine::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(SpawnProbe::Woken().empty()) << "no prefab: nothing spawned";
    KavexGCWriteBarrier(&spawner->Prefab, static_cast<QuarnEngine::Transform*>(Scripting::ScriptingWrapperFor(prefab->GetTransformPtr())));
    spawner->SpawnHere();
    ASSERT_EQ(SpawnProbe::Woken().size(), 1u);
    Transform* copy = SpawnProbe::Woken()[0]->GetGameObject().GetTransformPtr();
    const Vector3f at = copy->GetPosition();
    EXPECT_TRUE(QuarnEngine::Vector3(at.x, at.y, at.z) == QuarnEngine::Vector3(1.0f, 2.0f, 3.0f));
    const Quaternionf q = copy->GetRotation();
    EXPECT_TRUE(QuarnEngine::Quaternion(q.x, q.y, q.z, q.w) == QuarnEngine::Quaternion(0.0f, 0.0f, 0.7071068f, 0.7071068f));
}

TEST_F(FingerLinesTest, AMissingPrefabMakesNoLineAndNoLink)
{
    GameObject* object = nullptr;
    auto* line = LineScript<Game::FingerLine>("FingerLine", &object);
    // Undoes what LineScript set, leaving the camera and distance in place so that only the prefab
    // is missing.
    line->LinePrefab = nullptr;
    KavexGCWriteBarrier(&line->OnLine, Game::NewRelayEvent<Game::FingerLine::LineEvent>());
    auto* recorder = static_cast<LineRecorder*>(AddScript(*NewObject("Recorder"), Game::kGameImage, "GameTests", "LineRecorder"));
    Game::AddRelayListener(line->OnLine, recorder, "RecordLine");
    object->Activate();
    // Capturing starts after the set-up, so the count of 0 below covers just the touch: a missing
    // prefab is passed over without a message.
    ScopedLogCapture capture;
    Touch(0, kShellTouchBegan, 500.0f, 400.0f);
    Frame();
    EXPECT_EQ(line->Links->m_Size, 0);
    Touch(0, kShellTouchEnded, 500.0f, 400.0f);
    Frames(2);
    EXPECT_TRUE(LineRecorder::Lines().empty()) << "no link: nothing to report";
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(FingerLinesTest, TheLoggerWritesEveryFingerEventAndTheGestureValues)
{
    // Starts before the logger is added, so nothing it writes is missed.
    ScopedLogCapture capture;
    GameObject* object = nullptr;
    Add<Game::FingerEventLogger>("FingerEventLogger", &object);
    // Pressed and lifted on the same spot within two frames, which counts as a tap and not a
    // swipe. One still finger gives the neutral gesture values: scale 1, twist 0 and a zero delta.
    Touch(0, kShellTouchBegan, 100.0f, 100.0f);
    Frame();
    Touch(0, kShellTouchEnded, 100.0f, 100.0f);
    Frame();
    for (const char* line : {"Finger 0 went down", "Finger 0 is held", "Finger 0 went up", "Finger 0 tapped",
                             "Gesture of 1 fingers", "Pinch scale: 1", "Twist degrees: 0", "Twist radians: 0",
                             "Screen delta: (0, 0)"})
        EXPECT_GE(capture.CountContaining(line), 1u) << line;
    EXPECT_EQ(capture.CountContaining("swiped"), 0u);
    object->SetSelfActive(false);
    // The earlier lines contain "Finger" too, so they are dropped before the disabled logger is
    // checked.
    capture.Clear();
    Touch(1, kShellTouchBegan, 100.0f, 100.0f);
    Frame();
    EXPECT_EQ(capture.CountContaining("Finger"), 0u) << "a disabled logger writes nothing";
}

TEST_F(FingerLinesTest, CountTextAndLinkButton)
{
    auto* counter = Add<Game::FingerCountText>("FingerCountText");
    // The Text field is still null here, and the call has to return without failing.
    counter->ShowCounts(2, 3); // no text: nothing
    GameObject* textObject = NewObject("Text", false);
    auto* text = static_cast<QuarnEngine::UI::Text*>(AddScript(*textObject, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Text"));
    textObject->Activate();
    KavexGCWriteBarrier(&counter->Text, text);
    counter->ShowCounts(2, 3);
    // The first argument fills the tap count and the second the finger count; 2 and 3 differ so
    // that a swap would show.
    EXPECT_STREQ(Scripting::ScriptingStringToCoreString(text->get_text()).c_str(), "Tapped 2 times with 3 fingers");

    ScopedLogCapture capture;
    Add<Game::TouchLinkButton>("TouchLinkButton")->Open(KavexStringNew("https://example.org/plant"));
    EXPECT_EQ(capture.CountContaining("Opening URL: https://example.org/plant"), 1u) << "headless: logged, not opened";
}
} // namespace
} // namespace TouchSceneTests

using TouchSceneTests::LineRecorder;

// Registers the class under the image, namespace and name that AddScript is given in the tests;
// without this entry the lookup by name has nothing to find.
KX_CLASS(Game::kGameImage, "GameTests", "LineRecorder", LineRecorder, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // AddRelayListener names its method by string, so each method used as a listener is listed
    // here under the same name.
    KX_METHOD(RecordLine)
    KX_METHOD(RecordVector)
KX_END()

KX_CLASS(Game::kGameImage, "GameTests", "SpawnProbe", TouchSceneTests::SpawnProbe, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // The C++ name Wake differs from the registered one. "Awake" is the message the engine sends
    // when an object wakes, so this string is what makes the probe record.
    kx.Method<&Self::Wake>("Awake");
KX_END()
