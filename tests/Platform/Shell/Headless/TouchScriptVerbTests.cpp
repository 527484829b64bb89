/*
 * Touch and tap lines of an event script are run against a view that records what reaches it, and
 * the records are compared as text. The test registers the view, runs the parsed events one by one
 * through the runner for their verb, and checks both the runners' results and the view's list.
 * Which fingers are down is remembered between events, so the order of the script lines decides
 * what is accepted.
 */
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/Headless/TouchScriptVerb.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellView.h"

namespace
{
// Records what the kit hands to the view: "phase:x,y:timestamp:all".
class TouchRecordingView : public ShellView
{
public:
    std::vector<std::string> received;

    void TouchesBegan(const ShellTouchSet* touches, const ShellEvent* event) override { Record(*touches, *event); }
    void TouchesMoved(const ShellTouchSet* touches, const ShellEvent* event) override { Record(*touches, *event); }
    void TouchesEnded(const ShellTouchSet* touches, const ShellEvent* event) override { Record(*touches, *event); }
    void TouchesCancelled(const ShellTouchSet* touches, const ShellEvent* event) override { Record(*touches, *event); }

private:
    void Record(const ShellTouchSet& touches, const ShellEvent& event)
    {
        for (uint32_t i = 0; i < touches.GetCount(); ++i)
        {
            const ShellTouch& touch = *touches.At(i);
            const ShellPoint at = touch.LocationInView(this);
            const ShellPoint before = touch.PreviousLocationInView(this);
            char text[128];
            // The previous location follows the '<', and the phase comes from the touch, not from
            // the callback that ran. "1:15,25<10,20:0.5:2" is a finger that moved from 10,20 to
            // 15,25 at clock time 0.5, with two touches in the event.
            snprintf(text, sizeof(text), "%d:%g,%g<%g,%g:%g:%u", touch.GetPhase(), at.x, at.y, before.x, before.y,
                     touch.GetTimestamp(), event.GetAllTouches().GetCount());
            received.push_back(text);
        }
    }
};

TEST(TouchScriptVerb, FingersGoDownMoveAndLiftOnTheTouchViewStampedByTheKitClock)
{
    ResetShellClockForTests();
    TouchRecordingView view;
    ShellSetTouchView(&view);
    const char text[] = "0 touch begin 1 10 20\n"
                        "0 touch begin 2 30 40\n"
                        "1 touch move 1 15 25\n"
                        "1 touch end 1 15 25\n"
                        "2 touch cancel 2 30 40\n"
                        "3 tap 7 5 6\n"
                        "4 touch move 1 0 0\n"
                        "4 touch begin 7 1 1\n"
                        "4 touch begin 7 1 1\n";
    ShellEventScript script;
    char error[256] = {};
    ASSERT_TRUE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << error;
    std::vector<bool> results;
    for (size_t i = 0; i < script.GetEventCount(); ++i)
    {
        // The clock moves once, before the first move event. The two begins are therefore stamped
        // 0 and everything later 0.5, whatever times the script lines carry.
        if (i == 2)
            ShellClockAdvance(0.5);
        const ShellScriptEvent& event = script.GetEvent(i);
        results.push_back(event.kind == ShellScriptVerb::Tap ? RunTapScriptEvent(script, event)
                                                                         : RunTouchScriptEvent(script, event));
    }
    // The refusals are the move of finger 1 after it was lifted and the second begin of finger 7
    // while it is down. Its first begin is accepted because the tap had lifted it again.
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, true, true, false, true, false}));
    // Seven accepted events give eight records, as a tap both begins and ends. A finger that ends
    // still counts in its own event, so the end of finger 1 shows 2 and the following cancel shows
    // 1.
    const std::vector<std::string> expected = {
        "0:10,20<10,20:0:1", "0:30,40<30,40:0:2", "1:15,25<10,20:0.5:2", "3:15,25<15,25:0.5:2",
        "4:30,40<30,40:0.5:1", "0:5,6<5,6:0.5:1",  "3:5,6<5,6:0.5:1",     "0:1,1<1,1:0.5:1",
    };
    EXPECT_EQ(view.received, expected);
    // Finger 7 is still down at this point, and the view is a local that must not stay registered
    // after the test.
    ResetScriptTouches();
    ShellSetTouchView(nullptr);
    ResetShellClockForTests();
}

TEST(TouchScriptVerb, MalformedArgumentsAreRefusedWithTheirLine)
{
    const char* const bad[] = {
        "0 touch begin 1 10",  "0 touch press 1 10 20", "0 touch begin -1 10 20", "0 touch begin 1.5 10 20",
        "0 touch begin 1 x 20", "0 touch begin 1 10 nan", "0 touch begin 1 10 1e9", "0 tap 1 10",
        "0 tap 1 10 20 30",    "0 tap a 10 20",
    };
    for (const char* text : bad)
    {
        ShellEventScript script;
        char error[256] = {};
        EXPECT_FALSE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << text;
        // The shared first letter lets one prefix match the messages of both touch and tap.
        EXPECT_EQ(std::string(error).rfind("events:1: t", 0), 0u) << error;
    }
}
} // namespace
