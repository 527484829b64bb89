// The touch hub: fingers from touches and the mouse, taps and swipes, the
// events, snapshots, the scaling factor, the finger filters and the pooling
// that keeps steady input free of allocations.
#include <cmath>
#include <string>
#include <vector>
#include "game/GameController.h"
#include "game/TouchHub.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/imgui/Event.h"
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "managed/ui/events/UIEventTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/game/TouchSceneSupport.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/Runtime/Camera/GUITextureTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace TouchSceneTests
{
namespace
{
// "event:finger" of every hub event raised, in order.
std::vector<std::string> gTouchHubEvents;

// The name is a template argument because the hub takes a plain function, which cannot capture it.
// A finger with index 0 going down is recorded as "down:0".
template <char const* Name>
void RecordHubEvent(KavexObject*, KavexObject* argument)
{
    gTouchHubEvents.push_back(std::string(Name) + ":" + std::to_string(static_cast<Game::Finger*>(argument)->Index));
}

// The gesture's argument is the list of fingers, not one finger, so the number after the colon is
// a count: "gesture:2" means two fingers took part.
void RecordGesture(KavexObject*, KavexObject* argument)
{
    gTouchHubEvents.push_back("gesture:" + std::to_string(static_cast<Game::TouchObjectList*>(argument)->m_Size));
}

// These are named arrays because a string literal cannot be a template argument.
constexpr char kDownName[] = "down";
constexpr char kSetName[] = "set";
constexpr char kUpName[] = "up";
constexpr char kTapName[] = "tap";
constexpr char kSwipeName[] = "swipe";

// Feeds touches, mouse and keys to a hub frame by frame, then reads the fingers the hub keeps and
// the events it raised. The hub's events and finger list are reached through static functions, so
// tests may use them without going through m_Hub.
class TouchHubTest : public TouchSceneTest
{
protected:
    void SetUp() override
    {
        TouchSceneTest::SetUp();
        // The record is a global that outlives each fixture, so it starts empty here.
        gTouchHubEvents.clear();
        // Made before any other hub, which makes it the one that Instance answers and that does
        // the work.
        m_Hub = Add<Game::TouchHub>("TouchHub", &m_HubObject);
    }
    // The set event comes in every frame for a finger that is held, so tests that only care about
    // presses and releases leave it out to keep their expected lists short.
    void ListenToAll(bool withSet)
    {
        Game::TouchHub::OnFingerDown()->Add(m_Hub, &RecordHubEvent<kDownName>);
        if (withSet)
            Game::TouchHub::OnFingerSet()->Add(m_Hub, &RecordHubEvent<kSetName>);
        Game::TouchHub::OnFingerUp()->Add(m_Hub, &RecordHubEvent<kUpName>);
        Game::TouchHub::OnFingerTap()->Add(m_Hub, &RecordHubEvent<kTapName>);
        Game::TouchHub::OnFingerSwipe()->Add(m_Hub, &RecordHubEvent<kSwipeName>);
    }
    // Finger 0 pressed at (500, 400), held for `frames` frames of 0.1 s, moved
    // by `travel` pixels to the right in its last held frame, then released.
    Game::Finger* Press(int32_t frames, float travel)
    {
        Touch(0, kShellTouchBegan, 500.0f, 400.0f);
        Frame(0.1);
        for (int32_t i = 1; i < frames; ++i)
        {
            // With a single held frame this loop does not run, and the travel shows only in the
            // position of the release.
            if (i == frames - 1)
                Touch(0, kShellTouchMoved, 500.0f + travel, 400.0f);
            Frame(0.1);
        }
        Touch(0, kShellTouchEnded, 500.0f + travel, 400.0f);
        // The finger is looked up while it is still active, and the release frame then sets its
        // Tap, Swipe and TapCount. Callers read them straight after the call, before another press
        // changes them. It is null when the press made no finger.
        Game::Finger* finger = ActiveFinger(0);
        Frame(0.1);
        return finger;
    }

    Game::TouchHub* m_Hub = nullptr;
    GameObject* m_HubObject = nullptr;
};

TEST_F(TouchHubTest, ShortPressesAreTapsOrSwipesByTheirTravel)
{
    struct Case
    {
        int32_t frames;
        float travel;
        bool tap, swipe;
        int32_t tapCount;
    };
    const Case cases[] = {
        {3, 20.0f, true, false, 1},  // 0.2 s, short travel: a tap
        {3, 60.0f, false, true, 0},  // 0.2 s, 60 pixels: a swipe
        {8, 0.0f, false, false, 0},  // 0.7 s: neither
    };
    for (const Case& c : cases)
    {
        // Names the failing case by one number: 3 frames and 20 pixels give 320.
        SCOPED_TRACE(c.frames * 100 + int(c.travel));
        Game::Finger* finger = Press(c.frames, c.travel);
        ASSERT_NE(finger, nullptr);
        EXPECT_EQ(static_cast<bool>(finger->Tap), c.tap);
        EXPECT_EQ(static_cast<bool>(finger->Swipe), c.swipe);
        EXPECT_EQ(finger->TapCount, c.tapCount);
        Frames(10, 0.1); // the pause ends any series of taps
    }
}

TEST_F(TouchHubTest, QuickTapsCountUpAndAPauseRestartsTheSeries)
{
    std::vector<int32_t> counts;
    counts.push_back(Press(2, 0.0f)->TapCount);
    // A gap of one 0.1 s frame is short enough for the next tap to count as the second of the
    // series.
    Frame(0.1);
    counts.push_back(Press(2, 0.0f)->TapCount);
    Frames(7, 0.1); // a pause over 0.5 s
    counts.push_back(Press(2, 0.0f)->TapCount);
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 1}));
}

TEST_F(TouchHubTest, EndedAndCancelledTouchesMakeTheUpFrame)
{
    // The listeners are added once and serve both phases; only the record is cleared between them.
    ListenToAll(false);
    for (int32_t phase : {kShellTouchEnded, kShellTouchCancelled})
    {
        gTouchHubEvents.clear();
        Touch(0, kShellTouchBegan, 100.0f, 100.0f);
        Frame();
        Touch(0, phase, 100.0f, 100.0f);
        Frame();
        // A cancelled touch counts as a release like an ended one, and since it was short and did
        // not move it is a tap too. The up event comes before the tap.
        EXPECT_EQ(gTouchHubEvents, (std::vector<std::string>{"down:0", "up:0", "tap:0"})) << phase;
        // Long enough for the finger to go and for the series of taps to end before the next
        // phase.
        Frames(30);
    }
}

TEST_F(TouchHubTest, TheMouseIsOneFingerWithAnOptionalSimulatedSecond)
{
    // Touches win over the mouse.
    SetMouse(50.0f, 60.0f, true);
    // The mouse button is held at (50, 60) all the while, yet the single finger is at the touch.
    Touch(3, kShellTouchBegan, 700.0f, 500.0f);
    Frame();
    EXPECT_EQ(ActiveFingerCount(), 1);
    ASSERT_NE(ActiveFinger(0), nullptr);
    EXPECT_EQ(ActiveFinger(0)->ScreenPosition, Game::Vector2(700.0f, 500.0f));
    Touch(3, kShellTouchEnded, 700.0f, 500.0f);
    Frames(2);

    // The pinch key mirrors the cursor through the screen's centre.
    SetMouse(100.0f, 100.0f, true);
    SetKey(m_Hub->PinchTwistKey, true);
    Frame();
    ASSERT_NE(ActiveFinger(1), nullptr);
    // The screen is 1000 x 800, so its centre is (500, 400) and the cursor at (100, 100) mirrors
    // to (1000 - 100, 800 - 100).
    EXPECT_EQ(ActiveFinger(1)->ScreenPosition, Game::Vector2(900.0f, 700.0f));
    EXPECT_EQ(ActiveFinger(0)->ScreenPosition, Game::Vector2(100.0f, 100.0f));
    SetKey(m_Hub->PinchTwistKey, false);
    // The drag key gives a second finger as well, but one that lies on the cursor and moves with
    // it instead of mirroring it.
    SetKey(m_Hub->MultiDragKey, true);
    Frames(3);
    EXPECT_EQ(ActiveFinger(1)->ScreenPosition, Game::Vector2(100.0f, 100.0f));
    SetKey(m_Hub->MultiDragKey, false);
    SetMouse(100.0f, 100.0f, false);
    // A released finger stays listed for its up frame, so it takes a second frame for the count to
    // reach zero.
    Frames(2);
    EXPECT_EQ(ActiveFingerCount(), 0);

    // A button held outside the screen sets no finger.
    SetMouse(1000.0f, 100.0f, true);
    Frame();
    EXPECT_EQ(ActiveFingerCount(), 0);
}

TEST_F(TouchHubTest, EventsComeInOrderAndTheGestureIncludesReleasedFingers)
{
    ListenToAll(true);
    Game::TouchHub::OnGesture()->Add(m_Hub, &RecordGesture);
    Frame();
    EXPECT_TRUE(gTouchHubEvents.empty()) << "no fingers, no gesture";
    Touch(0, kShellTouchBegan, 100.0f, 100.0f);
    Touch(1, kShellTouchBegan, 300.0f, 100.0f);
    Frame();
    Touch(0, kShellTouchEnded, 100.0f, 100.0f);
    Frame();
    // In a frame each finger gets its own events in turn, down before set, and one gesture closes
    // the frame. In the second frame finger 0 gets up and tap but no set, and the gesture still
    // counts two because it includes the finger just released.
    EXPECT_EQ(gTouchHubEvents, (std::vector<std::string>{"down:0", "set:0", "down:1", "set:1", "gesture:2", "up:0",
                                                          "tap:0", "set:1", "gesture:2"}));
}

TEST_F(TouchHubTest, OnlyTheFirstEnabledHubWorksAndADisabledOneHandsOver)
{
    GameObject* secondObject = nullptr;
    auto* second = Add<Game::TouchHub>("TouchHub", &secondObject);
    // The two hubs differ only in recording, so the number of snapshots tells which of them did
    // the work.
    second->RecordFingers = KavexBoolean::From(false);
    EXPECT_EQ(Game::TouchHub::Instance(), m_Hub);
    Touch(0, kShellTouchBegan, 100.0f, 100.0f);
    Frame();
    EXPECT_EQ(ActiveFinger(0)->Snapshots->m_Size, 1) << "the first hub records";
    m_HubObject->SetSelfActive(false);
    EXPECT_EQ(Game::TouchHub::Instance(), second);
    // The finger outlives the hub that made it: it keeps its snapshot and follows the touch under
    // the second hub. A move of 100 pixels is far over the threshold, so a recording hub would
    // have added another snapshot.
    Touch(0, kShellTouchMoved, 200.0f, 100.0f);
    Frame();
    EXPECT_EQ(ActiveFinger(0)->ScreenPosition, Game::Vector2(200.0f, 100.0f));
    EXPECT_EQ(ActiveFinger(0)->Snapshots->m_Size, 1) << "the second hub does not";
}

TEST_F(TouchHubTest, SnapshotsRecordMovementOfAtLeastTheThreshold)
{
    Touch(0, kShellTouchBegan, 100.0f, 100.0f);
    Frames(5);
    Game::Finger* finger = ActiveFinger(0);
    EXPECT_EQ(finger->Snapshots->m_Size, 1) << "a still finger records one";
    // Movement is measured from the newest snapshot, not from the frame before. Two steps of 2
    // pixels reach 4 and record nothing; one more pixel makes 5 and records.
    for (float x : {102.0f, 104.0f})
    {
        Touch(0, kShellTouchMoved, x, 100.0f);
        Frame();
    }
    EXPECT_EQ(finger->Snapshots->m_Size, 1) << "4 pixels from the newest";
    Touch(0, kShellTouchMoved, 105.0f, 100.0f);
    Frame();
    EXPECT_EQ(finger->Snapshots->m_Size, 2) << "5 pixels add up";

    // Records older than 10 s go, keeping the newest at or before the cut.
    for (int32_t i = 1; i <= 30; ++i)
    {
        // Steps of 10 pixels record in every frame, so the snapshots are 0.5 s apart and span 15
        // s, enough for the oldest to be dropped.
        Touch(0, kShellTouchMoved, 105.0f + 10.0f * float(i), 100.0f);
        Frame(0.5);
    }
    // Snapshots are kept oldest first. With the finger at age A the last cut was at A - 10.5, so
    // the first one kept lies between A - 11 and A - 10.5.
    auto* oldest = static_cast<Game::FingerSnapshot*>((*finger->Snapshots->m_Items)[0]);
    // The cut is made with the age of the frame before.
    EXPECT_LE(oldest->Age, finger->Age - 10.0f);
    EXPECT_GT(oldest->Age, finger->Age - 11.0f) << "no older record than needed is kept";
    auto* second = static_cast<Game::FingerSnapshot*>((*finger->Snapshots->m_Items)[1]);
    // Only one snapshot at or before the cut stays, so the second one must already be after it.
    EXPECT_GT(second->Age, finger->Age - 10.5f);
}

TEST_F(TouchHubTest, SnapshotQueriesAndClearing)
{
    // A finger made by hand, not known to the hub, so that its ages and positions are exact: x is
    // 0, 10 and 20 at ages 0, 1 and 2.
    Game::Finger* finger = Game::Finger::New(5);
    for (float age : {0.0f, 1.0f, 2.0f})
    {
        finger->Age = age;
        finger->ScreenPosition = Game::Vector2(age * 10.0f, 0.0f);
        finger->RecordSnapshot();
    }
    struct LowerCase
    {
        float age;
        int32_t index;
    };
    // The answer is the newest snapshot at or before the age. An age before the first gives index
    // 0 and one after the last gives the last index.
    for (const LowerCase& c : {LowerCase{-1.0f, 0}, LowerCase{0.5f, 0}, LowerCase{1.0f, 1}, LowerCase{5.0f, 2}})
        EXPECT_EQ(Game::FingerSnapshot::GetLowerIndex(finger->Snapshots, c.age), c.index) << c.age;
    EXPECT_EQ(Game::FingerSnapshot::GetLowerIndex(nullptr, 1.0f), -1);
    // A list that nothing was added to gives 0, not -1, so the index alone does not show that
    // there is a snapshot to read.
    EXPECT_EQ(Game::FingerSnapshot::GetLowerIndex(Game::NewTouchObjectList(1), 1.0f), 0);

    struct PositionCase
    {
        float age;
        float x;
    };
    // Between two snapshots the position is interpolated: age 1.5 lies halfway from 10 to 20 and
    // gives 15. Outside the recorded ages it stays at the nearest end.
    for (const PositionCase& c : {PositionCase{-1.0f, 0.0f}, PositionCase{1.5f, 15.0f}, PositionCase{9.0f, 20.0f}})
    {
        Game::Vector2 position(-1.0f, -1.0f);
        EXPECT_TRUE(Game::FingerSnapshot::TryGetScreenPosition(finger->Snapshots, position, c.age));
        EXPECT_FLOAT_EQ(position.x, c.x) << c.age;
    }
    // On failure the caller's position is left as it was.
    Game::Vector2 unchanged(-1.0f, -1.0f);
    EXPECT_FALSE(Game::FingerSnapshot::TryGetScreenPosition(nullptr, unchanged, 1.0f));
    EXPECT_EQ(unchanged, Game::Vector2(-1.0f, -1.0f));

    struct ClearCase
    {
        int32_t count;
        int32_t left;
    };
    // The cases run on one list, so their order matters. Zero, or more than the list holds,
    // removes nothing; 2 takes three snapshots down to one; a negative count removes all that are
    // left.
    for (const ClearCase& c : {ClearCase{0, 3}, ClearCase{4, 3}, ClearCase{2, 1}, ClearCase{-1, 0}})
    {
        finger->ClearSnapshots(c.count);
        EXPECT_EQ(finger->Snapshots->m_Size, c.left) << c.count;
    }
}

TEST_F(TouchHubTest, ScalingFactorIsTheSquareRootOfTheDpiRatio)
{
    struct Case
    {
        float dpi;
        float factor;
    };
    // The reference is 200 dpi: at 326 the factor is the root of 200 / 326, about 0.783. A dpi of
    // zero or less counts as unknown and gives 1.
    for (const Case& c : {Case{326.0f, 0.78326f}, Case{200.0f, 1.0f}, Case{0.0f, 1.0f}, Case{-1.0f, 1.0f}})
    {
        SetDpi(c.dpi);
        EXPECT_NEAR(Game::TouchHub::ScalingFactor(), c.factor, 1e-4f) << c.dpi;
    }
}

TEST_F(TouchHubTest, ActiveFingersFilterByCountGuiStartAndSelectable)
{
    Touch(0, kShellTouchBegan, 100.0f, 100.0f);
    Touch(1, kShellTouchBegan, 300.0f, 100.0f);
    Frame();
    // The flag is set by hand, so the filter is tested without any GUI in the scene.
    ActiveFinger(1)->StartedOverGui = KavexBoolean::From(true);
    // The arguments are whether to leave out fingers that started over the GUI, the number of
    // fingers required, with 0 for no requirement, and a selectable.
    EXPECT_EQ(Game::TouchHub::GetActiveFingers(false, 0, nullptr)->m_Size, 2);
    EXPECT_EQ(Game::TouchHub::GetActiveFingers(true, 0, nullptr)->m_Size, 1);
    EXPECT_EQ(Game::TouchHub::GetActiveFingers(false, 2, nullptr)->m_Size, 2);
    // The GUI filter runs before the count: one finger is left where two are required, and the
    // answer is null rather than a shorter list. Callers that require a count must check for it.
    EXPECT_EQ(Game::TouchHub::GetActiveFingers(true, 2, nullptr), nullptr);

    auto* selectable = Add<Game::TouchSelectable>("TouchSelectable");
    EXPECT_EQ(Game::TouchHub::GetActiveFingers(false, 0, selectable)->m_Size, 2) << "no selecting finger";
    // From here the selecting finger alone is the answer. It comes back although it started over
    // the GUI and two fingers were required, so a selectable in use overrides both filters.
    KavexGCWriteBarrier(&selectable->SelectingFinger, ActiveFinger(1));
    Game::TouchObjectList* selecting = Game::TouchHub::GetActiveFingers(true, 2, selectable);
    ASSERT_NE(selecting, nullptr);
    ASSERT_EQ(selecting->m_Size, 1);
    EXPECT_EQ(Game::FingerAt(selecting, 0), ActiveFinger(1));
}

TEST_F(TouchHubTest, CameraFallbacksAndDampening)
{
    // With neither a camera nor an owner to take one from, the answer is null.
    EXPECT_EQ(Game::TouchHub::GetCamera(nullptr, nullptr), nullptr);
    GameObject* owner = NewObject("Owner");
    ::Camera* camera = NewRegisteredObject<::Camera>();
    owner->AddComponentInternal(camera);
    auto* managedCamera = static_cast<QuarnEngine::Camera*>(Scripting::ScriptingWrapperFor(camera));
    EXPECT_EQ(Game::TouchHub::GetCamera(nullptr, Managed(owner)), managedCamera) << "the owner's camera";
    // A camera that is passed in is used as it is, with no owner needed.
    EXPECT_EQ(Game::TouchHub::GetCamera(managedCamera, nullptr), managedCamera);
    EXPECT_EQ(ActiveFingerCount(), 0);
    Game::Finger* finger = Game::Finger::New(9);
    EXPECT_EQ(finger->GetWorldDelta(10.0f, nullptr), Game::Vector3(0.0f, 0.0f, 0.0f)) << "no camera anywhere";
    EXPECT_EQ(Game::TouchHub::RaycastGui(Game::Vector2(1.0f, 1.0f))->m_Size, 0) << "no event system";
    // The factor is 1 - exp(-dampening * elapsed), here 1 - exp(-0.3) or about 0.26, and so 0 when
    // no time has passed.
    EXPECT_NEAR(Game::TouchHub::GetDampenFactor(3.0f, 0.1f), 1.0f - std::exp(-0.3f), 1e-6f);
    EXPECT_EQ(Game::TouchHub::GetDampenFactor(3.0f, 0.0f), 0.0f);
    SetIsWorldPlaying(false);
    // Outside play the factor is 1 whatever the elapsed time, so a dampened value reaches its goal
    // at once.
    EXPECT_EQ(Game::TouchHub::GetDampenFactor(3.0f, 0.1f), 1.0f);
    // The playing state is global, so it is put back for the tests that follow.
    SetIsWorldPlaying(true);
}

TEST_F(TouchHubTest, SteadyInputAllocatesNothing)
{
    Game::TouchHub::OnGesture()->Add(m_Hub, &RecordGesture);
    // Frame 0 starts a new press, later ones move it. Each step is 7 pixels, over the 5 that
    // record a snapshot, and the jump back after every 50 frames is larger still.
    auto move = [this](int32_t frame) {
        const float x = 100.0f + 7.0f * float(frame % 50);
        Touch(0, frame == 0 ? kShellTouchBegan : kShellTouchMoved, x, 100.0f);
        Touch(1, frame == 0 ? kShellTouchBegan : kShellTouchMoved, x + 300.0f, 200.0f);
        Frame();
    };
    // Warm-up: a first press fills the snapshot pool when it is released.
    for (int32_t frame = 0; frame < 120; ++frame)
        move(frame);
    Touch(0, kShellTouchEnded, 0.0f, 0.0f);
    Touch(1, kShellTouchEnded, 0.0f, 0.0f);
    Frames(2);
    // The second press begins outside the measured part, so that only steady movement is counted.
    for (int32_t frame = 0; frame < 20; ++frame)
        move(frame);
    // Room for more gestures than the test raises, so the recorder's vector does not grow while
    // allocations are counted.
    gTouchHubEvents.reserve(1000);
    const uint64_t before = KavexGCGetThreadAllocationCount();
    for (int32_t frame = 20; frame < 120; ++frame)
        move(frame);
    EXPECT_EQ(KavexGCGetThreadAllocationCount() - before, 0u);
    // This press needs as many snapshots as the warm-up press gave back, 120 a finger. A shorter
    // warm-up would leave the pool short and the measured frames would allocate.
    EXPECT_EQ(ActiveFinger(0)->Snapshots->m_Size, 120) << "every frame moved far enough to record";
}
TEST_F(TouchHubTest, GuiHitsAreFilteredByLayerThroughOneReusedPointerRecord)
{
    GameObject* eventSystem = NewObject("EventSystem", false);
    AddScript(*eventSystem, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "EventSystem");
    // Activated only after its script is attached, so the event system is complete when it starts.
    eventSystem->Activate();
    AddScript(*NewObject("Raycaster"), Game::kGameImage, "GameTests", "InjectedRaycaster");
    // The hits are static and may still hold objects of an earlier test.
    InjectedRaycaster::Hits().clear();
    for (uint32_t layer : {0u, 2u, 5u})
    {
        GameObject* hit = NewObject("Hit");
        hit->SetLayer(layer);
        InjectedRaycaster::Hits().push_back(Managed(hit));
    }

    struct Case
    {
        int32_t mask;
        int32_t results;
    };
    // Bit n of the mask lets layer n through: 1 << 5 keeps only the hit on layer 5, and a mask of
    // 0 keeps none.
    for (const Case& c : {Case{Game::TouchHub::kDefaultGuiLayers, 2}, Case{1 << 5, 1}, Case{1 << 2, 1}, Case{0, 0}})
        EXPECT_EQ(Game::TouchHub::RaycastGuiAll(c.mask, Game::Vector2(10.0f, 20.0f))->m_Size, c.results) << c.mask;
    // Kept to compare identity: the next query must refill this same record with its new position,
    // not make another.
    QuarnEngine::UI::PointerEventData* first = InjectedRaycaster::LastPointer();
    EXPECT_TRUE(Game::TouchHub::PointOverGui(Game::Vector2(30.0f, 40.0f)));
    EXPECT_EQ(InjectedRaycaster::LastPointer(), first) << "one record per event system";
    EXPECT_EQ(InjectedRaycaster::LastPosition(), Game::Vector2(30.0f, 40.0f));

    // A finger that goes down over the GUI keeps that for its whole press.
    EXPECT_FALSE(Game::TouchHub::AnyFingerOverImgui());
    Touch(0, kShellTouchBegan, 100.0f, 100.0f);
    Frame();
    // The finger is still down but nothing lies under it any more, which separates the two
    // questions below: StartedOverGui remembers the press, IsOverGui asks again now.
    // AnyFingerOverImgui goes by the remembered start and stays true.
    InjectedRaycaster::Hits().clear();
    Frame();
    EXPECT_TRUE(static_cast<bool>(ActiveFinger(0)->StartedOverGui));
    EXPECT_FALSE(ActiveFinger(0)->IsOverGui());
    EXPECT_TRUE(Game::TouchHub::AnyFingerOverImgui());
}

// The hub's OnGUI in a Repaint pass of display 0, drawn by the GUI module's
// texture drawing into a device that keeps each quad's vertices.
TEST_F(TouchHubTest, SimulatedFingersAreDrawnCentredInGuiCoordinates)
{
    ScopedGUIDrawProbe probe;
    ScopedBuiltinShaders shaders({{93, "Internal-GUITextureClip"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    IMGUIModuleStartup();
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    // Width and height differ, so a drawing that swapped them or centred on the wrong half would
    // not match.
    ASSERT_TRUE(texture->InitializeStorage(32, 16, 4, 0, 1, 1));
    KavexGCWriteBarrier(&m_Hub->FingerTexture, static_cast<QuarnEngine::Texture*>(Scripting::ScriptingWrapperFor(texture)));
    IMGUI::GUIState& state = *IMGUI::GetGUIStateForDisplay(0);
    IMGUI::ControlIDList controlIDs;
    const auto repaint = [&] {
        // Draws from the pass before are dropped, so each check sees one repaint only.
        probe.Device().draws.clear();
        state.BeginOnGUI(controlIDs);
        QuarnEngine::Event::Internal_MakeMasterEventCurrent(0);
        state.GetEvent().type = IMGUI::kEventRepaint;
        m_Hub->DrawSimulatedFingers();
        state.EndOnGUI();
    };

    SetMouse(100.0f, 100.0f, true);
    Frame();
    repaint();
    EXPECT_TRUE(probe.Device().draws.empty()) << "one finger: nothing simulated";
    SetKey(m_Hub->PinchTwistKey, true);
    Frame();
    repaint();
    const auto& draws = probe.Device().draws;
    // With a simulated finger present both are drawn, the real cursor's as well as the mirrored
    // one.
    ASSERT_EQ(draws.size(), 2u);
    // Last finger first: the mirrored one at (900, 700), 100 from the top.
    const auto corners = [](const GUIDrawProbeDevice::Draw& draw) {
        // The box starts inside out, so the first vertex sets all four sides, and the result does
        // not depend on the order of the quad's vertices.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const GUITextureVertex& vertex : draw.vertices)
        {
            left = std::min(left, vertex.x);
            right = std::max(right, vertex.x);
            top = std::min(top, vertex.y);
            bottom = std::max(bottom, vertex.y);
        }
        return Rectf(left, top, right - left, bottom - top);
    };
    // GUI coordinates count y from the top of the 800 pixel screen, so y = 700 becomes 100. Taking
    // off half the texture's 32 x 16 puts the quad's corner at (884, 92).
    EXPECT_EQ(corners(draws[0]), Rectf(900.0f - 16.0f, 100.0f - 8.0f, 32.0f, 16.0f));
    // The cursor at (100, 100) lands 700 from the top, with its corner at (84, 692).
    EXPECT_EQ(corners(draws[1]), Rectf(100.0f - 16.0f, 700.0f - 8.0f, 32.0f, 16.0f));
    IMGUIModuleShutdown();
}
} // namespace
} // namespace TouchSceneTests

