// The window's pointer as touches, without a window: the mouse button as a
// finger with its tap count, the Ctrl and Alt second finger, touch screen
// fingers, the SDL events that drive them and the windowed run's pump that
// hands them over.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <string>
#include <vector>
#include "Platform/Shell/Desktop/DesktopPointerInput.h"
#include "Platform/Shell/Desktop/DesktopRun.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"

namespace
{
// One delivery as text: "phase: (x,y)#taps ... / all N".
class PointerRecordingView : public ShellView
{
public:
    void TouchesBegan(const ShellTouchSet* touches, const ShellEvent* event) override { Record("began", *touches, *event); }
    void TouchesMoved(const ShellTouchSet* touches, const ShellEvent* event) override { Record("moved", *touches, *event); }
    void TouchesEnded(const ShellTouchSet* touches, const ShellEvent* event) override { Record("ended", *touches, *event); }
    void TouchesCancelled(const ShellTouchSet* touches, const ShellEvent* event) override { Record("cancelled", *touches, *event); }

    // Swapping leaves the member list empty, so each call returns just what arrived since the one
    // before it.
    std::vector<std::string> TakeDeliveries()
    {
        std::vector<std::string> taken;
        taken.swap(m_Deliveries);
        return taken;
    }

private:
    // The set holds the touches this phase reports, and the event holds the touches it knows of,
    // so "moved: (65,160)#1 / all 2" is one finger moving while another stays put. Coordinates are
    // cut to whole points.
    void Record(const char* phase, const ShellTouchSet& touches, const ShellEvent& event)
    {
        std::string text = phase;
        text += ":";
        for (uint32_t i = 0; i < touches.GetCount(); ++i)
        {
            const ShellTouch* touch = touches.At(i);
            const ShellPoint point = touch->LocationInView(this);
            text += " (" + std::to_string(static_cast<int>(point.x)) + "," + std::to_string(static_cast<int>(point.y)) + ")#" +
                    std::to_string(touch->GetTapCount());
            // The extra words show up only when a reported touch is absent from its event, so
            // every exact comparison in these tests checks that rule as well.
            if (!event.GetAllTouches().Contains(touch))
                text += " missing from the event";
        }
        text += " / all " + std::to_string(event.GetAllTouches().GetCount());
        m_Deliveries.push_back(text);
    }

    std::vector<std::string> m_Deliveries;
};

// Gives each test a 100 x 200 point view as the touch view and a fresh pointer state. The centre
// is therefore (50,100), and a finger mirrored through it lands at (100 - x, 200 - y).
class DesktopPointerInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_View.SetBounds(100.0, 200.0);
        ShellSetTouchView(&m_View);
    }
    void TearDown() override
    {
        // Fingers a test left down are cancelled while the view is still the touch view. The view
        // is a member of the fixture, so its pointer must be withdrawn before the fixture is
        // destroyed.
        DesktopCancelPointer(m_State, 0.0);
        ShellSetTouchView(nullptr);
        // SDL keeps the modifier state for the whole process, so an Alt set by one test would
        // otherwise show up in the next.
        SDL_SetModState(KMOD_NONE);
    }

    PointerRecordingView m_View;
    DesktopPointerState m_State;
};

using Deliveries = std::vector<std::string>;

TEST_F(DesktopPointerInputTest, TheButtonIsOneFingerAndQuickNearPressesCountTaps)
{
    DesktopMouseDown(m_State, {10.0, 20.0}, kDesktopPointerNoModifier, 1.0);
    DesktopMouseMove(m_State, {12.0, 25.0}, kDesktopPointerNoModifier, 1.1);
    DesktopMouseUp(m_State, {12.0, 25.0}, 1.2);
    // The button is already up, so this move must add nothing to the three deliveries expected
    // below.
    DesktopMouseMove(m_State, {50.0, 50.0}, kDesktopPointerNoModifier, 1.3);
    EXPECT_EQ(m_View.TakeDeliveries(),
              (Deliveries{"began: (10,20)#1 / all 1", "moved: (12,25)#1 / all 1", "ended: (12,25)#1 / all 1"}));

    // Each press against the release before it: seconds since, points away.
    const struct
    {
        // The rows place the limits of a tap series: 0.34 s still counts and 0.36 s does not, 10
        // points still count and 10.5 do not. The count starts at the one tap made above, so the
        // rows give 2, 3, back to 1, then 2, and back to 1 again.
        double after, away;
        int32_t taps;
    } presses[] = {{0.2, 5.0, 2}, {0.34, 10.0, 3}, {0.36, 0.0, 1}, {0.1, 0.0, 2}, {0.1, 10.5, 1}};
    double time = 1.2;
    ShellPoint released = {12.0, 25.0};
    for (const auto& press : presses)
    {
        time += press.after;
        const ShellPoint point = {released.x + press.away, released.y};
        DesktopMouseDown(m_State, point, kDesktopPointerNoModifier, time);
        DesktopMouseUp(m_State, point, time);
        const Deliveries taps = m_View.TakeDeliveries();
        // One press and one release must give exactly two deliveries; the check also guards the
        // index into the list below.
        ASSERT_EQ(taps.size(), 2u);
        EXPECT_NE(taps[0].find("#" + std::to_string(press.taps)), std::string::npos) << taps[0] << " after " << press.after;
        // The press was released where and when it went down, so the next row's time and distance
        // are measured from here.
        released = point;
    }
}

TEST_F(DesktopPointerInputTest, CtrlMirrorsASecondFingerThroughTheCentreAndAltPutsItOnThePointer)
{
    // Ctrl from the press: both fingers go down in one event.
    DesktopMouseDown(m_State, {10.0, 20.0}, kDesktopPointerCtrl, 1.0);
    // Both fingers move in one delivery: the pointer at (30,40) puts the mirrored one at (100 -
    // 30, 200 - 40) = (70,160).
    DesktopMouseMove(m_State, {30.0, 40.0}, kDesktopPointerCtrl, 1.1);
    // Alt instead of Ctrl: the second finger jumps to the pointer with the move.
    DesktopMouseMove(m_State, {35.0, 40.0}, kDesktopPointerAlt, 1.2);
    // Ctrl again without a move, then both keys let go.
    DesktopModifiersChanged(m_State, kDesktopPointerCtrl | kDesktopPointerAlt, 1.3);
    // Letting go of the keys lifts the second finger where it last was, (65,160), while the
    // button's finger stays down.
    DesktopModifiersChanged(m_State, kDesktopPointerNoModifier, 1.4);
    // Alt pressed mid-drag adds the finger; the release lifts both.
    DesktopMouseMove(m_State, {40.0, 40.0}, kDesktopPointerAlt, 1.5);
    // The move before this gave two deliveries: the new finger began at (40,40), then both were
    // reported as moved. The release reports both fingers in one.
    DesktopMouseUp(m_State, {40.0, 40.0}, 1.6);
    // With Ctrl and Alt held together Ctrl decides: the pointer is still at (35,40), so the second
    // finger goes to (65,160) and is the only one reported. A finger that ends is still counted in
    // its own event, which is why the "ended" lines say "all 2".
    EXPECT_EQ(m_View.TakeDeliveries(), (Deliveries{
                                           "began: (10,20)#1 (90,180)#1 / all 2",
                                           "moved: (30,40)#1 (70,160)#1 / all 2",
                                           "moved: (35,40)#1 (35,40)#1 / all 2",
                                           "moved: (65,160)#1 / all 2",
                                           "ended: (65,160)#1 / all 2",
                                           "began: (40,40)#1 / all 2",
                                           "moved: (40,40)#1 (40,40)#1 / all 2",
                                           "ended: (40,40)#1 (40,40)#1 / all 2",
                                       }));
    // Keys alone do nothing while the button is up.
    DesktopModifiersChanged(m_State, kDesktopPointerCtrl, 1.7);
    EXPECT_TRUE(m_View.TakeDeliveries().empty());
}

TEST_F(DesktopPointerInputTest, ScreenFingersAreTouchesOfTheirOwnBesideTheMouse)
{
    // The two numbers together tell fingers apart: (1,7) and (2,7) are down at the same time as
    // separate touches, and moving one leaves the other alone.
    DesktopScreenFingerEvent(m_State, 1, 7, kShellTouchBegan, {5.0, 5.0}, 1.0);
    DesktopMouseDown(m_State, {50.0, 60.0}, kDesktopPointerNoModifier, 1.0);
    DesktopScreenFingerEvent(m_State, 2, 7, kShellTouchBegan, {8.0, 9.0}, 1.1);
    DesktopScreenFingerEvent(m_State, 1, 7, kShellTouchMoved, {6.0, 5.0}, 1.1);
    DesktopScreenFingerEvent(m_State, 1, 7, kShellTouchEnded, {6.0, 5.0}, 1.2);
    // A finger that is not down: nothing.
    DesktopScreenFingerEvent(m_State, 1, 7, kShellTouchMoved, {6.0, 5.0}, 1.3);
    // This pair never began, so its end has nothing to lift.
    DesktopScreenFingerEvent(m_State, 3, 1, kShellTouchEnded, {6.0, 5.0}, 1.3);
    // Focus lost: everything down is cancelled in one event.
    DesktopCancelPointer(m_State, 1.4);
    // The cancel already took the button's finger away, so this late release must not deliver an
    // "ended" after the "cancelled".
    DesktopMouseUp(m_State, {50.0, 60.0}, 1.5);
    // The finger that ended at (6,5) is counted for the last time in its own event, so the total
    // goes from 3 to 2 by the cancel, which reports the mouse and the remaining screen finger
    // together.
    EXPECT_EQ(m_View.TakeDeliveries(), (Deliveries{
                                           "began: (5,5)#1 / all 1",
                                           "began: (50,60)#1 / all 2",
                                           "began: (8,9)#1 / all 3",
                                           "moved: (6,5)#1 / all 3",
                                           "ended: (6,5)#1 / all 3",
                                           "cancelled: (50,60)#1 (8,9)#1 / all 2",
                                       }));
}

// The mouse id defaults to 0; passing SDL_TOUCH_MOUSEID marks the event as one SDL made from a
// touch.
SDL_Event PointerButtonEvent(uint32_t type, uint8_t button, int32_t x, int32_t y, uint32_t which = 0)
{
    SDL_Event event = {};
    event.type = type;
    event.button.button = button;
    event.button.which = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event PointerMotionEvent(int32_t x, int32_t y, uint32_t which = 0)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = which;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not in pixels like the mouse.
// The touch device id is fixed, so the finger id alone tells these events apart.
SDL_Event PointerFingerEvent(uint32_t type, int64_t finger, float x, float y)
{
    SDL_Event event = {};
    event.type = type;
    event.tfinger.touchId = 4;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

// The modifiers travel inside the event, because a hand-built event does not change SDL's own
// keyboard state.
SDL_Event PointerKeyEvent(uint32_t type, SDL_Keycode key, uint16_t modifiers)
{
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

TEST_F(DesktopPointerInputTest, SDLEventsBecomeTouchesInTheViewsPoints)
{
    // Mouse positions are multiplied by the scale here and must come out divided by it, so the
    // expected points hold at whatever scale the screen has.
    const int32_t scale = static_cast<int32_t>(ShellScreen::Main().GetScale());
    ASSERT_GT(scale, 0);
    const SDL_Event events[] = {
        // Other buttons and the mouse SDL makes from touches are ignored.
        PointerButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10),
        PointerButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID),
        PointerMotionEvent(10, 10, SDL_TOUCH_MOUSEID),
        PointerButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 20 * scale, 40 * scale),
        PointerKeyEvent(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL),
        // Not a modifier: no change.
        PointerKeyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LCTRL),
        PointerKeyEvent(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE),
        PointerMotionEvent(30 * scale, 40 * scale),
        PointerButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30 * scale, 40 * scale),
        PointerFingerEvent(SDL_FINGERDOWN, 9, 0.5f, 0.25f),
        PointerFingerEvent(SDL_FINGERMOTION, 9, 0.5f, 0.5f),
        PointerFingerEvent(SDL_FINGERUP, 9, 0.5f, 0.5f),
    };
    // All events carry the same time; no press here follows a release of the same kind of finger,
    // so tap counts stay at 1.
    for (const SDL_Event& event : events)
        DesktopPointerTakeEvent(m_State, event, 1.0);
    // The three ignored events leave no trace, so the first delivery is the left press. Ctrl then
    // adds a finger at (100 - 20, 200 - 40) = (80,160), and its release lifts it before the move.
    // The screen finger at (0.5, 0.25) of a 100 x 200 view is (50,50), and moving to 0.5 down
    // gives (50,100).
    EXPECT_EQ(m_View.TakeDeliveries(), (Deliveries{
                                           "began: (20,40)#1 / all 1",
                                           "began: (80,160)#1 / all 2",
                                           "ended: (80,160)#1 / all 2",
                                           "moved: (30,40)#1 / all 1",
                                           "ended: (30,40)#1 / all 1",
                                           "began: (50,50)#1 / all 1",
                                           "moved: (50,100)#1 / all 1",
                                           "ended: (50,100)#1 / all 1",
                                       }));

    // The modifiers of a press are the keyboard's; losing the focus cancels.
    SDL_SetModState(KMOD_LALT);
    // A button event has no modifier field, so the Alt set above is what puts the second finger on
    // the pointer, here at (0,0) with the first.
    DesktopPointerTakeEvent(m_State, PointerButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0), 2.0);
    SDL_Event focusLost = {};
    focusLost.type = SDL_WINDOWEVENT;
    focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    DesktopPointerTakeEvent(m_State, focusLost, 2.1);
    EXPECT_EQ(m_View.TakeDeliveries(), (Deliveries{"began: (0,0)#1 (0,0)#1 / all 2", "cancelled: (0,0)#1 (0,0)#1 / all 2"}));
}

// A delegate that only launches.
class DesktopPointerProbeDelegate : public ShellApplicationDelegate
{
public:
    bool DidFinishLaunching() override { return true; }
};

// Built at namespace scope, so the class is there before any test runs; the name must match the
// one handed to ShellApplication::Run.
ShellDelegateClass gDesktopPointerProbeClass("DesktopPointerProbe",
                                             [] { return static_cast<ShellApplicationDelegate*>(new DesktopPointerProbeDelegate()); });

TEST_F(DesktopPointerInputTest, TheWindowedRunsPumpHandsThePointerToTheTouchView)
{
    // Only SDL's event subsystem is started, which is enough for a queue and needs no display.
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // The run is not given the fixture's m_State, so the pointer state it uses is reset
    // separately, here and at the end.
    ResetDesktopPointerForTests();
    ResetShellClockForTests();
    ResetShellRunLoopForTests();
    ResetShellNotificationsForTests();
    const int32_t scale = static_cast<int32_t>(ShellScreen::Main().GetScale());
    SDL_Event down = PointerButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10 * scale, 30 * scale);
    SDL_Event up = PointerButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10 * scale, 30 * scale);
    // Both events are queued before the run starts, so they are waiting when it first reads the
    // queue.
    ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
    ASSERT_EQ(SDL_PushEvent(&up), 1) << SDL_GetError();

    ShellRunConfiguration configuration;
    configuration.run = &ShellDesktopRun::RunInWindow;
    // One frame ends the run, so no close event has to be sent.
    configuration.frames = 1;
    ShellApplication::Configure(configuration);
    EXPECT_EQ(ShellApplication::Run(0, nullptr, nullptr, "DesktopPointerProbe"), 0);
    EXPECT_EQ(m_View.TakeDeliveries(), (Deliveries{"began: (10,30)#1 / all 1", "ended: (10,30)#1 / all 1"}));

    // The default configuration is put back so that later tests do not start a windowed run
    // limited to one frame.
    ShellApplication::Configure(ShellRunConfiguration());
    ShellDisplayLink::ResetForTests();
    ShellScreen::ResetForTests();
    ResetShellClockForTests();
    ResetDesktopPointerForTests();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
} // namespace
