// The touch table: merging the kit's touches between frames, publishing
// them, and the mouse emulated from them.
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Touch.h"
#include "tests/PlatformDependent/iPhonePlayer/LegacyInputTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// A main view of 320 x 480 points on a screen of 640 x 960 pixels.
class TouchInputTest : public LegacyInputTest
{
protected:
    // The screen has two pixels per view point on both axes, which is the factor behind the pixel
    // values expected in these tests.
    void SetUp() override
    {
        LegacyInputTest::SetUp();
        GetScreenManager().SetResolution(640, 960);
        m_View.SetBounds(320.0, 480.0);
        ShellSetTouchView(&m_View);
        GetGUIEventManager().Clear();
    }
    // The fingers are released and the table reset before the base fixture is torn down, so no
    // touch or queued event is carried into the next test.
    void TearDown() override
    {
        for (auto& [id, touch] : m_Fingers)
            touch->Release();
        m_Fingers.clear();
        ResetTouchInputForTests(true);
        GetGUIEventManager().Clear();
        ShellSetTouchView(nullptr);
        LegacyInputTest::TearDown();
    }

    // One kit event for finger `id`: began creates it, the others move it on.
    void Send(int id, int32_t phase, double x, double y, ShellView* view = nullptr)
    {
        // Indexing the map adds a null entry for an id not seen before; the entry must be filled
        // by a began event before another phase may use it.
        ShellTouch*& touch = m_Fingers[id];
        if (phase == kShellTouchBegan)
        {
            // Beginning an id again drops the reference to its previous touch object, which the
            // map owns.
            if (touch)
                touch->Release();
            touch = ShellTouch::Create(view ? view : &m_View, {x, y}, m_Now);
        }
        else
            touch->Update(phase, {x, y}, m_Now);
        // The changed set holds just this finger, while the event lists the fingers still on the
        // glass as well. HandleTouches needs both, because a finger known to the table but missing
        // from the event counts as cancelled.
        ShellTouchSet changed;
        changed.Add(touch);
        ShellEvent event;
        // An ended or cancelled finger is listed only in the event that reports its end. Later
        // events leave it out although it stays in m_Fingers, and a lost finger is left out at
        // once.
        for (auto& [other, live] : m_Fingers)
            if (live && (live == touch || (live->GetPhase() != kShellTouchEnded && live->GetPhase() != kShellTouchCancelled)) &&
                !m_Lost.count(other))
                event.GetAllTouches().Add(live);
        HandleTouches(changed, event.GetAllTouches());
    }
    // Publishes one frame; the clock moves on a 60th of a second.
    std::vector<Touch> Publish()
    {
        // Events sent since the last call are merged here, so a test decides what falls into one
        // frame by where it places Publish among its Send calls.
        PublishTouches();
        // The clock moves after publishing, so events sent next carry a time at least one frame
        // later than those just published.
        m_Now += 1.0 / 60.0;
        std::vector<Touch> touches(GetTouchCount());
        for (uint32_t i = 0; i < touches.size(); ++i)
            EXPECT_TRUE(GetTouch(i, touches[i]));
        return touches;
    }
    // "fingerId:phase" of each published touch.
    static std::string Phases(const std::vector<Touch>& touches)
    {
        // The digits are the phase values: 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
        // For example "0:2 1:3" means finger 0 rests and finger 1 has just ended.
        std::string text;
        for (const Touch& touch : touches)
            text += (text.empty() ? "" : " ") + std::to_string(touch.fingerId) + ":" + std::to_string(touch.phase);
        return text;
    }
    // The pointer's events only: each publish also polls the controllers, whose
    // released buttons queue key-ups every frame.
    std::vector<InputEvent> TakeGuiEvents()
    {
        std::vector<InputEvent> events;
        InputEvent event;
        // Popping empties the queue, so each call returns only what was queued since the last one.
        while (GetGUIEventManager().PopEvent(event))
            if (event.type != InputEvent::kKeyUp && event.type != InputEvent::kKeyDown)
                events.push_back(event);
        return events;
    }

    ShellView m_View;
    // Holds one reference to each touch object by the test's own finger number, which is unrelated
    // to the fingerId that the table hands out.
    std::map<int, ShellTouch*> m_Fingers;
    // Fingers that vanish without an end event; Send leaves them out of the event's set.
    std::set<int> m_Lost;
    // Time in seconds stamped on the kit's touches. It is set by hand, which makes the expected
    // deltaTime values exact.
    double m_Now = 10.0;
};

struct TouchStep
{
    // 'b' began, 'm' moved, 'e' ended, 'c' cancelled, 'l' lost (left out of
    // the next events), 'p' publish and compare.
    char op;
    int id;
    double x;
    double y;
    // Compared only by a 'p' step, in the form that Phases produces; an empty string there means
    // that no touch is published.
    const char* published;
};

struct TouchScenario
{
    const char* name;
    std::vector<TouchStep> steps;
};

TEST_F(TouchInputTest, PhasesFollowTheFramesTheEventsArriveIn)
{
    // The began and ended events of a tap may arrive before one publish, yet both phases must be
    // seen. The end is therefore held back for the next frame, and the slot is free only after
    // Ended has been published.
    const TouchScenario scenarios[] = {
        {"a tap inside one frame is Began, then Ended under one id",
         {{'b', 1, 10, 10, ""}, {'e', 1, 10, 10, ""}, {'p', 0, 0, 0, "0:0"}, {'p', 0, 0, 0, "0:3"}, {'p', 0, 0, 0, ""}}},
        {"a still finger is Stationary",
         {{'b', 1, 10, 10, ""}, {'p', 0, 0, 0, "0:0"}, {'p', 0, 0, 0, "0:2"}, {'m', 1, 12, 10, ""}, {'p', 0, 0, 0, "0:1"},
          {'p', 0, 0, 0, "0:2"}, {'e', 1, 12, 10, ""}, {'p', 0, 0, 0, "0:3"}}},
        {"a new finger takes the lowest free slot",
         {{'b', 1, 10, 10, ""}, {'b', 2, 20, 20, ""}, {'b', 3, 30, 30, ""}, {'p', 0, 0, 0, "0:0 1:0 2:0"}, {'e', 2, 20, 20, ""},
          {'p', 0, 0, 0, "0:2 1:3 2:2"}, {'b', 4, 5, 5, ""}, {'p', 0, 0, 0, "0:2 1:0 2:2"}}},
        {"a finger missing from the event's set is cancelled",
         {{'b', 1, 10, 10, ""}, {'b', 2, 20, 20, ""}, {'p', 0, 0, 0, "0:0 1:0"}, {'l', 1, 0, 0, ""}, {'m', 2, 22, 20, ""},
          {'p', 0, 0, 0, "0:4 1:1"}, {'p', 0, 0, 0, "1:2"}}},
        {"a touch object seen again after its end in the same frame takes a new slot",
         {{'b', 1, 10, 10, ""}, {'p', 0, 0, 0, "0:0"}, {'e', 1, 10, 10, ""}, {'m', 1, 11, 10, ""}, {'p', 0, 0, 0, "0:3 1:1"},
          {'p', 0, 0, 0, "1:2"}}},
    };
    for (const TouchScenario& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        // Each scenario starts with an empty table; otherwise slots still in use would shift the
        // expected finger ids.
        ResetTouchInputForTests(true);
        for (const TouchStep& step : scenario.steps)
        {
            switch (step.op)
            {
                case 'b': Send(step.id, kShellTouchBegan, step.x, step.y); break;
                case 'm': Send(step.id, kShellTouchMoved, step.x, step.y); break;
                case 'e': Send(step.id, kShellTouchEnded, step.x, step.y); break;
                case 'c': Send(step.id, kShellTouchCancelled, step.x, step.y); break;
                // Nothing is sent here. The loss shows only when another finger's event arrives
                // without this one in its set.
                case 'l': m_Lost.insert(step.id); break;
                case 'p': EXPECT_EQ(Phases(Publish()), step.published); break;
            }
        }
        // The ids are used again by the next scenario, so the touch objects and the lost marks
        // must go with the scenario that made them.
        for (auto& [id, touch] : m_Fingers)
            touch->Release();
        m_Fingers.clear();
        m_Lost.clear();
    }
}

TEST_F(TouchInputTest, PositionsAreScreenPixelsFromTheBottomLeftAndMovesAddUp)
{
    Send(1, kShellTouchBegan, 100, 120);
    std::vector<Touch> touches = Publish();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].rawPosition.x, 100.0f);
    EXPECT_EQ(touches[0].rawPosition.y, 120.0f);
    EXPECT_EQ(touches[0].position.x, 200.0f);
    // The kit measures y downwards from the top: (480 - 120) points * 2 = 720 pixels from the
    // bottom. rawPosition above keeps the kit's points and direction.
    EXPECT_EQ(touches[0].position.y, 720.0f);
    EXPECT_EQ(touches[0].pressure, 1.0f);
    EXPECT_EQ(touches[0].tapCount, 1);

    m_Now += 0.01;
    Send(1, kShellTouchMoved, 110, 120);
    m_Now += 0.01;
    Send(1, kShellTouchMoved, 110, 100);
    touches = Publish();
    EXPECT_EQ(touches[0].phase, kTouchMoved);
    // Both moves fall into one frame and are summed: x went 10 points right, giving 20 pixels. y
    // went from 120 to 100, which is 20 points up and so +40 pixels from the bottom.
    EXPECT_FLOAT_EQ(touches[0].deltaPosition.x, 20.0f);
    EXPECT_FLOAT_EQ(touches[0].deltaPosition.y, 40.0f);
    // The time runs from the began event to the last move: one frame step made by Publish plus two
    // steps of 0.01.
    EXPECT_NEAR(touches[0].deltaTime, 1.0 / 60.0 + 0.02, 1e-5);

    touches = Publish();
    EXPECT_EQ(touches[0].phase, kTouchStationary);
    EXPECT_EQ(touches[0].deltaPosition.x, 0.0f);
    EXPECT_NEAR(touches[0].deltaTime, 1.0 / 60.0 + 0.02, 1e-5) << "the last event's";
}

TEST_F(TouchInputTest, The129thFingerIsLoggedAndGetsNoSlot)
{
    // 128 fingers fill the table, one slot for each id from 0 to 127.
    for (int id = 0; id < 128; ++id)
        Send(id, kShellTouchBegan, 1, 1);
    {
        // The capture starts only after the table is full, so the one entry counted must come from
        // the finger that found no slot.
        ScopedLogCapture capture;
        Send(128, kShellTouchBegan, 1, 1);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Out of free touches!");
        EXPECT_EQ(capture.Entry(0).file, "PlatformDependent/iPhonePlayer/iPhoneInputImpl");
        EXPECT_EQ(capture.Entry(0).line, 166);
    }
    EXPECT_EQ(Publish().size(), 128u);
    Send(5, kShellTouchEnded, 1, 1);
    // This frame publishes the end of finger 5, and only after that can its slot be given away.
    Publish();
    Send(200, kShellTouchBegan, 1, 1);
    const std::vector<Touch> touches = Publish();
    ASSERT_EQ(touches.size(), 128u);
    // The test's finger 200 gets fingerId 5, since the id names the slot and not the touch object.
    // The phase below proves that it is a new touch and not the old one.
    EXPECT_EQ(touches[5].fingerId, 5);
    EXPECT_EQ(touches[5].phase, kTouchBegan);
}

TEST_F(TouchInputTest, IgnoredViewsNeverReachTheTableAndMeasuredViewsUseTheMainView)
{
    ShellView toolbar;
    toolbar.SetBounds(32.0, 48.0);
    // Mode 0 drops touches of this view entirely: they appear neither in the table nor as a held
    // mouse button.
    SetViewTouchMode(&toolbar, 0);
    Send(1, kShellTouchBegan, 10, 10, &toolbar);
    EXPECT_TRUE(Publish().empty());
    EXPECT_FALSE(m_Input->GetKey(kMouseButtonKeyBase));

    SetViewTouchMode(&toolbar, 1);
    Send(2, kShellTouchBegan, 16, 24, &toolbar);
    std::vector<Touch> touches = Publish();
    ASSERT_EQ(touches.size(), 1u);
    // Mode 1 scales by the main view, so 16 of 320 points on 640 pixels is 32.
    EXPECT_EQ(touches[0].position.x, 32.0f) << "in the main view's 320 points";
    SetViewTouchMode(&toolbar, 2);
    Send(3, kShellTouchBegan, 16, 24, &toolbar);
    touches = Publish();
    ASSERT_EQ(touches.size(), 2u);
    // Mode 2 scales by the touched view itself: 16 of 32 points is half the width, which is 320 of
    // 640 pixels. The mode is taken up by a touch begun after the change.
    EXPECT_EQ(touches[1].position.x, 320.0f) << "in its own 32 points";
}

// The number of fingers decides which buttons are held: one finger holds button 0, and three hold
// buttons 0 to 2. The same state is checked twice, through the input manager and through the
// queued GUI events.
TEST_F(TouchInputTest, FingersHoldMouseButtonsAndMoveTheMouseToTheirAverage)
{
    Send(1, kShellTouchBegan, 100, 240);
    Publish();
    EXPECT_TRUE(m_Input->GetKeyDown(kMouseButtonKeyBase));
    EXPECT_FALSE(m_Input->GetKey(kMouseButtonKeyBase + 1));
    // One finger is its own average: 100 points * 2 = 200 pixels.
    EXPECT_EQ(m_Input->GetMousePosition().x, 200.0f);
    EXPECT_EQ(m_Input->GetMousePosition().y, 480.0f);
    std::vector<InputEvent> events = TakeGuiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseMove);
    EXPECT_EQ(events[1].type, InputEvent::kMouseDown);
    EXPECT_EQ(events[1].mousePosition.y, 480.0f) << "top-left origin";
    EXPECT_EQ(events[1].clickCount, 1);

    Send(2, kShellTouchBegan, 200, 240);
    Send(3, kShellTouchBegan, 300, 240);
    // Ends the input frame so that the down and up edges checked after the next publish belong to
    // that publish alone.
    m_Input->EndFrame();
    Publish();
    for (int button = 0; button < 3; ++button)
        EXPECT_TRUE(m_Input->GetKey(kMouseButtonKeyBase + button)) << button;
    // The average of 100, 200 and 300 points is 200 points, or 400 pixels.
    EXPECT_EQ(m_Input->GetMousePosition().x, 400.0f);
    events = TakeGuiEvents();
    // Two more buttons are now held, but the queue gets a drag and a single mouse-down, for button
    // 1.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(events[1].type, InputEvent::kMouseDown);
    EXPECT_EQ(events[1].button, 1);

    Send(3, kShellTouchEnded, 300, 240);
    Send(2, kShellTouchEnded, 200, 240);
    Send(1, kShellTouchEnded, 100, 240);
    m_Input->EndFrame();
    Publish();
    for (int button = 0; button < 3; ++button)
    {
        EXPECT_TRUE(m_Input->GetKeyUp(kMouseButtonKeyBase + button)) << button;
        EXPECT_FALSE(m_Input->GetKey(kMouseButtonKeyBase + button)) << button;
    }
    events = TakeGuiEvents();
    ASSERT_EQ(events.size(), 4u);
    for (int i : {0, 1, 2, 3})
        EXPECT_EQ(events[i].type, InputEvent::kMouseUp) << i;
    // The first mouse-up still carries the last average position. With no finger left to average,
    // the second has the largest float as its x, and no pressure or click count.
    EXPECT_EQ(events[0].mousePosition.x, 400.0f);
    EXPECT_EQ(events[1].mousePosition.x, std::numeric_limits<float>::max());
    EXPECT_EQ(events[1].pressure, 0.0f);
    EXPECT_EQ(events[1].clickCount, 0);
    EXPECT_EQ(events[3].button, 1);
}

TEST_F(TouchInputTest, ACancelledTouchMovesTheMouseFarOffScreen)
{
    Send(1, kShellTouchBegan, 100, 240);
    Send(2, kShellTouchBegan, 200, 240);
    Publish();
    Send(2, kShellTouchCancelled, 200, 240);
    Publish();
    // Half of the largest float, distinct from the full maximum seen on a mouse-up with no fingers
    // left. One cancelled finger is enough to send the mouse there, even while finger 1 is still
    // down.
    const float far = std::numeric_limits<float>::max() * 0.5f;
    EXPECT_EQ(m_Input->GetMousePosition().x, far);
    EXPECT_EQ(m_Input->GetMousePosition().y, far);
}

TEST_F(TouchInputTest, WithoutTheLegacyInputTouchesBecomeGuiEvents)
{
    // Passing false switches off the legacy path: the table stays empty, and each touch event
    // turns straight into a GUI event without being merged by frame.
    ResetTouchInputForTests(false);
    Send(1, kShellTouchBegan, 100, 120);
    Send(1, kShellTouchMoved, 110, 120);
    Send(1, kShellTouchEnded, 110, 120);
    EXPECT_TRUE(Publish().empty());
    const std::vector<InputEvent> events = TakeGuiEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseDown);
    EXPECT_EQ(events[0].mousePosition.x, 200.0f);
    // GUI events measure y from the top: 120 points * 2 = 240, where the touch table would report
    // 720 for the same finger.
    EXPECT_EQ(events[0].mousePosition.y, 240.0f);
    EXPECT_EQ(events[1].type, InputEvent::kMouseDrag);
    EXPECT_EQ(events[1].clickCount, 0);
    EXPECT_EQ(events[2].type, InputEvent::kMouseUp);
    EXPECT_EQ(events[2].pressure, 1.0f);
}
} // namespace
