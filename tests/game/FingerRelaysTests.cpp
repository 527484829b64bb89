// The finger relays: GUI filters, tap counts, swipe angles, the hold
// detector and the multi-tap relay, each invoking listeners stored in its
// event as a scene would store them.
#include <cmath>
#include <string>
#include <vector>
#include "game/FingerRelays.h"
#include "game/GameController.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "tests/game/TouchSceneSupport.h"

namespace TouchSceneTests
{
// A scene object whose methods record their calls.
struct RelayProbe : QuarnEngine::KavexBehaviour
{
    // Three methods with the same signature let a test hook up three events and tell from the
    // letter which of them fired, and in what order.
    void OnFingerA(Game::Finger* finger) { Record("A", finger); }
    void OnFingerB(Game::Finger* finger) { Record("B", finger); }
    void OnFingerC(Game::Finger* finger) { Record("C", finger); }
    void OnTaps(int32_t taps, int32_t fingers) { Calls().push_back("taps " + std::to_string(taps) + "," + std::to_string(fingers)); }

    // Static, so the calls stay around between tests and between cases; tests clear the list
    // wherever they count afresh.
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }

private:
    // An entry reads "A:0" for method A and finger index 0.
    static void Record(const char* name, Game::Finger* finger) { Calls().push_back(std::string(name) + ":" + std::to_string(finger->Index)); }
};

namespace
{
using RelayCalls = std::vector<std::string>;

// Each test adds relays, gives their events a listener on the one probe, and plays touches frame
// by frame. The probe's list then shows which relays fired and in what order.
class FingerRelaysTest : public TouchSceneTest
{
protected:
    void SetUp() override
    {
        TouchSceneTest::SetUp();
        RelayProbe::Calls().clear();
        Add<Game::TouchHub>("TouchHub");
        m_Probe = static_cast<RelayProbe*>(AddScript(*NewObject("Probe"), Game::kGameImage, "GameTests", "RelayProbe"));
    }
    void TearDown() override
    {
        // The detectors' list is static and would carry entries into the next test. It is emptied
        // before the base class takes the scene down.
        Game::FingerHoldDetector::Instances()->Clear();
        TouchSceneTest::TearDown();
    }
    // A relay's event with one stored listener calling the probe's method.
    template <class E>
    E* EventCalling(const char* method)
    {
        // Allocating does not run the constructor, so it is called by hand; the list of stored
        // calls used further down relies on it.
        auto* event = static_cast<E*>(KavexObjectNew(gKavexClassSlot<E>));
        event->ctor();
        using namespace QuarnEngine::Events;
        auto* listener = static_cast<StoredListener*>(KavexObjectNew(gKavexClassSlot<StoredListener>));
        // The listener's constructor is looked up by name and run through the scripting layer,
        // with no arguments.
        QuarnEngine::CoreInvokeOrRaise(QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<StoredListener>, ".ctor", 0), listener,
                                       nullptr);
        KavexGCWriteBarrier(&listener->m_Target, m_Probe);
        // The method is stored as a name, so it has to be one of those registered for the probe at
        // the end of the file.
        KavexGCWriteBarrier(&listener->m_MethodName, KavexStringNew(method));
        // This mode hands the event's own arguments on to the method, which is how the probe gets
        // the finger or the tap counts.
        listener->m_Mode = kModeEventArguments;
        listener->m_CallState = kStatePlayerOnly;
        event->m_PersistentCalls->m_Calls->Add(listener);
        return event;
    }
    // Finger 0 pressed at (500, 400) for `frames` frames, moved by `travel`
    // in a frame of its own when asked, then released.
    void Tap(int32_t frames = 1, Game::Vector2 travel = Game::Vector2(0.0f, 0.0f), double seconds = 0.125)
    {
        Touch(0, kShellTouchBegan, 500.0f, 400.0f);
        Frames(frames, seconds);
        // The move has its own frame, so the finger has already travelled when it is released. A
        // zero travel skips that frame, which leaves the press at exactly `frames` frames.
        if (travel.x != 0.0f || travel.y != 0.0f)
        {
            Touch(0, kShellTouchMoved, 500.0f + travel.x, 400.0f + travel.y);
            Frame(seconds);
        }
        Touch(0, kShellTouchEnded, 500.0f + travel.x, 400.0f + travel.y);
        // The release is handled in this frame, so the calls for up, tap and swipe are in the list
        // when Tap returns.
        Frame(seconds);
    }

    RelayProbe* m_Probe = nullptr;
};

TEST_F(FingerRelaysTest, GuiFiltersSkipFingersThatStartedOverTheGui)
{
    auto* started = Add<Game::FingerUpRelay>("FingerUpRelay");
    started->IgnoreIfStartedOverGui = KavexBoolean::From(true);
    KavexGCWriteBarrier(&started->OnFingerUp, EventCalling<Game::FingerUpRelay::FingerEvent>("OnFingerA"));
    // The same relay class with the other flag, so the one release below tells the two filters
    // apart.
    auto* over = Add<Game::FingerUpRelay>("FingerUpRelay");
    over->IgnoreIfOverGui = KavexBoolean::From(true);
    KavexGCWriteBarrier(&over->OnFingerUp, EventCalling<Game::FingerUpRelay::FingerEvent>("OnFingerB"));
    Frame();

    Touch(0, kShellTouchBegan, 500.0f, 400.0f);
    Frame();
    // Set by hand once the press has created the finger. It marks where the finger started, while
    // the other filter looks at where it is at release, so relay A stays silent and relay B fires.
    ActiveFinger(0)->StartedOverGui = KavexBoolean::From(true); // went down on a button
    Touch(0, kShellTouchEnded, 500.0f, 400.0f);
    Frame();
    EXPECT_EQ(RelayProbe::Calls(), (RelayCalls{"B:0"})) << "released off the GUI";
}

TEST_F(FingerRelaysTest, TapRelaysCountTapsAndIntervals)
{
    auto* count = Add<Game::FingerTapRelay>("FingerTapRelay");
    // A required count matches that count alone, while a required interval matches its multiples:
    // of four taps, the count of 2 fires on the second, the interval of 2 on the second and
    // fourth.
    count->RequiredTapCount = 2;
    KavexGCWriteBarrier(&count->OnFingerTap, EventCalling<Game::FingerTapRelay::FingerEvent>("OnFingerA"));
    auto* interval = Add<Game::FingerTapRelay>("FingerTapRelay");
    interval->RequiredTapInterval = 2;
    KavexGCWriteBarrier(&interval->OnFingerTap, EventCalling<Game::FingerTapRelay::FingerEvent>("OnFingerB"));
    Frame();
    RelayCalls taps;
    for (int32_t tap = 1; tap <= 4; ++tap)
    {
        RelayProbe::Calls().clear();
        // A tap takes two frames of 0.125 s and the next follows at once, so the four count as one
        // run.
        Tap();
        // Joins the tap's number with up to two calls, so a tap where both relays fire reads
        // "2=A:0B:0".
        taps.push_back(std::to_string(tap) + "=" + (RelayProbe::Calls().empty() ? "" : RelayProbe::Calls()[0]) +
                       (RelayProbe::Calls().size() > 1 ? RelayProbe::Calls()[1] : ""));
    }
    EXPECT_EQ(taps, (RelayCalls{"1=", "2=A:0B:0", "3=", "4=B:0"}));
}

TEST_F(FingerRelaysTest, SwipeAnglesPassWithinHalfTheThreshold)
{
    auto* relay = Add<Game::FingerSwipeRelay>("FingerSwipeRelay");
    relay->CheckAngle = KavexBoolean::From(true);
    relay->Angle = 90.0f;
    KavexGCWriteBarrier(&relay->OnFingerSwipe, EventCalling<Game::FingerSwipeRelay::FingerEvent>("OnFingerA"));
    Frame();
    struct Case
    {
        float degreesFromUp;
        bool passes;
    };
    // The window is centred on 90 degrees, a swipe to the right, and reaches 45 to either side. 50
    // and 130 are 40 off and pass; 30 is 60 off and 140 is 50 off, so both fail.
    for (const Case& c : {Case{30.0f, false}, Case{50.0f, true}, Case{130.0f, true}, Case{140.0f, false}})
    {
        RelayProbe::Calls().clear();
        const float radians = c.degreesFromUp / Game::kDegreesPerRadian;
        // The angle runs clockwise from up, so x takes the sine and y the cosine: 90 degrees would
        // give (100, 0).
        Tap(1, Game::Vector2(100.0f * std::sin(radians), 100.0f * std::cos(radians)));
        EXPECT_EQ(RelayProbe::Calls().size(), c.passes ? 1u : 0u) << c.degreesFromUp;
        // Idle frames keep one swipe apart from the next press of the same finger.
        Frames(6);
    }
}

TEST_F(FingerRelaysTest, HoldDetectorFiresDownSetAndUpOnce)
{
    auto* hold = Add<Game::FingerHoldDetector>("FingerHoldDetector");
    KavexGCWriteBarrier(&hold->OnHeldDown, EventCalling<Game::FingerHoldDetector::FingerEvent>("OnFingerA"));
    KavexGCWriteBarrier(&hold->OnHeldSet, EventCalling<Game::FingerHoldDetector::FingerEvent>("OnFingerB"));
    KavexGCWriteBarrier(&hold->OnHeldUp, EventCalling<Game::FingerHoldDetector::FingerEvent>("OnFingerC"));
    Frame();

    // Held still: age 1 s in the ninth frame of an eighth of a second.
    Touch(0, kShellTouchBegan, 500.0f, 400.0f);
    // The press frame has age 0, so the eighth frame is only at 0.875 s and nothing may have fired
    // yet.
    Frames(8, 0.125);
    EXPECT_TRUE(RelayProbe::Calls().empty());
    Frame(0.125);
    // The frame that starts the hold reports both down and set, in that order.
    EXPECT_EQ(RelayProbe::Calls(), (RelayCalls{"A:0", "B:0"}));
    Frame(0.125);
    // Later frames add a set and no second down.
    EXPECT_EQ(RelayProbe::Calls().size(), 3u);
    // Moved 5 scaled pixels: the next frame ends the hold; nothing on release.
    Touch(0, kShellTouchMoved, 505.0f, 400.0f);
    Frame(0.125);
    Frames(2, 0.125);
    Touch(0, kShellTouchEnded, 505.0f, 400.0f);
    Frames(2, 0.125);
    // The third set comes from the frame of the move itself. The hold ends one frame later with C,
    // and neither the remaining frame nor the release adds a call.
    EXPECT_EQ(RelayProbe::Calls(), (RelayCalls{"A:0", "B:0", "B:0", "B:0", "C:0"}));

    // Lifted while held: one up; lifted at 0.8 s: nothing.
    RelayProbe::Calls().clear();
    // Ten frames reach an age of 1.125 s, past the 1 s the hold needs, so the release has a hold
    // to end.
    Tap(10, Game::Vector2(0.0f, 0.0f));
    EXPECT_EQ(RelayProbe::Calls().back(), "C:0");
    RelayProbe::Calls().clear();
    // Seven frames reach just 0.75 s and the release comes at 0.875 s, so no hold starts and there
    // is none to end.
    Tap(7, Game::Vector2(0.0f, 0.0f));
    EXPECT_TRUE(RelayProbe::Calls().empty());
}

TEST_F(FingerRelaysTest, MultiTapCountsTapsOfSeveralFingers)
{
    auto* relay = Add<Game::MultiTapRelay>("MultiTapRelay");
    KavexGCWriteBarrier(&relay->OnMultiTap, EventCalling<Game::MultiTapRelay::TapEvent>("OnTaps"));
    Frame();
    // Both fingers go down in one frame and up in one frame, which makes them a single tap of two
    // fingers and not two taps.
    auto twoFingerTap = [this] {
        Touch(0, kShellTouchBegan, 400.0f, 400.0f);
        Touch(1, kShellTouchBegan, 600.0f, 400.0f);
        Frame(0.1);
        Touch(0, kShellTouchEnded, 400.0f, 400.0f);
        Touch(1, kShellTouchEnded, 600.0f, 400.0f);
        Frame(0.1);
    };
    twoFingerTap();
    Frame(0.1);
    twoFingerTap();
    // The 0.1 s gap before the second tap continued the run, giving "taps 2,2". These 0.8 s end
    // it, so the third tap counts as 1 again. The second number is the fingers.
    Frames(8, 0.1);
    twoFingerTap();
    EXPECT_EQ(RelayProbe::Calls(), (RelayCalls{"taps 1,2", "taps 2,2", "taps 1,2"}));
}

TEST_F(FingerRelaysTest, MoveRelayIsSilentForAStillFinger)
{
    auto* move = Add<Game::FingerMoveRelay>("FingerMoveRelay");
    KavexGCWriteBarrier(&move->OnFingerMove, EventCalling<Game::FingerMoveRelay::FingerEvent>("OnFingerA"));
    auto* set = Add<Game::FingerSetRelay>("FingerSetRelay");
    KavexGCWriteBarrier(&set->OnFingerSet, EventCalling<Game::FingerSetRelay::FingerEvent>("OnFingerB"));
    auto* down = Add<Game::FingerDownRelay>("FingerDownRelay");
    KavexGCWriteBarrier(&down->OnFingerDown, EventCalling<Game::FingerDownRelay::FingerEvent>("OnFingerC"));
    Frame();
    Touch(0, kShellTouchBegan, 500.0f, 400.0f);
    Frames(3);
    // Down comes before the first set, and the press frame already counts as a set: three frames
    // give three. The move relay adds nothing while the finger rests.
    EXPECT_EQ(RelayProbe::Calls(), (RelayCalls{"C:0", "B:0", "B:0", "B:0"}));
    Touch(0, kShellTouchMoved, 510.0f, 400.0f);
    Frame();
    EXPECT_EQ(RelayProbe::Calls().back(), "B:0");
    // The move relay was added before the set relay, and in the frame of the move its call comes
    // first.
    EXPECT_EQ(RelayProbe::Calls()[RelayProbe::Calls().size() - 2], "A:0");
}
} // namespace
} // namespace TouchSceneTests

using TouchSceneTests::RelayProbe;

// Makes the probe available to AddScript under the image, namespace and class name used in SetUp.
KX_CLASS(Game::kGameImage, "GameTests", "RelayProbe", RelayProbe, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // The names given to EventCalling are matched against these entries, so a new probe method has
    // to be listed here before an event can call it.
    KX_METHOD(OnFingerA)
    KX_METHOD(OnFingerB)
    KX_METHOD(OnFingerC)
    KX_METHOD(OnTaps)
KX_END()
