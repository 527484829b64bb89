// Animation states on a fake clock: time under each wrap mode, the events
// each update passes, fades, stopping at the end and event handlers that
// stop the state.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationState.h"
#include "tests/Modules/Animation/LegacyAnimationFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Each time handed to Run is absolute, so what an update passes is the stretch since the time
// before it.
class AnimationStateTest : public LegacyAnimationTest
{
protected:
    // Updates the state at each time; the calls of each update, joined by ' '.
    std::vector<std::string> Run(AnimationState& state, std::initializer_list<double> times)
    {
        std::vector<std::string> perUpdate;
        for (double time : times)
        {
            // Cleared before each update, so a call recorded by one update can't show up in the
            // string of the next. An update without calls gives an empty string.
            gEventCalls.clear();
            state.UpdateAnimationState(time, *m_Animation);
            std::string joined;
            for (const std::string& call : gEventCalls)
                joined += (joined.empty() ? "" : " ") + call;
            perUpdate.push_back(joined);
        }
        return perUpdate;
    }
};

AnimationState* gHaltedState = nullptr;
// Stops the state once. The pointer is cleared after use, so when the same event fires again after
// the restart the hook still runs but does nothing.
void HaltOnce()
{
    if (gHaltedState)
        gHaltedState->SetSpeed(0.0f);
    gHaltedState = nullptr;
}
} // namespace

TEST_F(AnimationStateTest, EachWrapModeFiresTheEventsItsUpdatesPass)
{
    struct Case
    {
        const char* name;
        int32_t wrapMode;
        std::initializer_list<EventSpec> events;
        std::initializer_list<double> times;
        std::vector<std::string> calls;
    };
    // The clips are 2 s long. In the repeat case the step from 1.0 to 2.6 passes 1.5, wraps at 2.0
    // and ends at clip time 0.6, past 0.5, so event 2 comes before event 1. In the mirror case the
    // turns are at 2.0, 4.0 and 6.0: 3.5 is clip time 0.5 on the way back, and the step to 4.5
    // turns at the start without meeting an event.
    const Case cases[] = {
        {"repeat crosses the stop time: to the end, then from the start",
         kWrapRepeat,
         {{0.5f, "OnInt", 1}, {1.5f, "OnInt", 2}},
         {1.0, 2.6},
         {"OnInt:1", "OnInt:2 OnInt:1"}},
        {"mirror fires an event at the stop time once per turn",
         kWrapMirror,
         {{1.0f, "OnInt", 1}, {2.0f, "OnInt", 2}},
         {1.5, 2.5, 3.5, 4.5, 5.5, 6.5},
         {"OnInt:1", "OnInt:2", "OnInt:1", "", "OnInt:1", "OnInt:2"}},
        {"the default mode passes its events once",
         kWrapDefault,
         {{0.5f, "OnInt", 1}, {1.5f, "OnInt", 2}},
         {0.4, 1.6, 1.9},
         {"", "OnInt:1 OnInt:2", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip* clip = LegacyClip("clip", 2.0f, c.events);
        AnimationState state;
        state.Init(core::string("clip"), clip, 0.0, c.wrapMode, false);
        state.SetEnabled(true);
        EXPECT_EQ(Run(state, c.times), c.calls);
    }
}

TEST_F(AnimationStateTest, TimeFadesAndStopsFollowTheModeSpeedAndFadeLength)
{
    struct Case
    {
        const char* name;
        int32_t wrapMode;
        float speed;
        float startWeight;
        float fadeTarget;
        float fadeLength; // < 0: no fade
        std::vector<double> times;
        // Zero-based index into times, so 2 means the third update.
        int32_t stopsAtUpdate; // -1: never
        float clipTime;
        float weight;
        bool fading;
    };
    // The first row gets through half of its 1 s fade in 0.5 s although its clip time stays 0. The
    // second passes its end at 2.1, and stopping resets its clip time and weight to 0. The last
    // fades to 0 yet stays enabled: reaching weight 0 does not by itself stop the state here.
    const Case cases[] = {
        {"speed 0 holds the time, the fade goes on", kWrapRepeat, 0.0f, 0.0f, 1.0f, 1.0f, {0.5}, -1, 0.0f, 0.5f, true},
        {"once-mode stops in the update passing its end", kWrapStopAtEnd, 1.0f, 1.0f, 0.0f, -1.0f, {1.0, 1.9, 2.1}, 2, 0.0f, 0.0f, false},
        {"hold-last never stops", kWrapHoldLast, 1.0f, 1.0f, 0.0f, -1.0f, {1.0, 5.0, 9.0}, -1, 2.0f, 1.0f, false},
        {"a fade of 0.001 ends in the next update", kWrapRepeat, 1.0f, 1.0f, 0.0f, 0.001f, {0.01}, -1, 0.01f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip* clip = LegacyClip("clip", 2.0f);
        AnimationState state;
        state.Init(core::string("clip"), clip, 0.0, c.wrapMode, false);
        state.SetEnabled(true);
        state.SetSpeed(c.speed);
        state.SetWeight(c.startWeight);
        if (c.fadeLength >= 0.0f)
            state.FadeTo(c.fadeTarget, c.fadeLength, false);
        int32_t stoppedAt = -1;
        for (size_t i = 0; i < c.times.size(); ++i)
        {
            // The update is the left operand, so it runs for each time even after a stop was
            // noted; only the first stop is kept.
            if (state.UpdateAnimationState(c.times[i], *m_Animation) && stoppedAt < 0)
                stoppedAt = int32_t(i);
        }
        EXPECT_EQ(stoppedAt, c.stopsAtUpdate);
        EXPECT_EQ(state.IsEnabled(), c.stopsAtUpdate < 0);
        EXPECT_FLOAT_EQ(state.GetClipTime(), c.clipTime);
        EXPECT_NEAR(state.GetWeight(), c.weight, 1e-5f);
        EXPECT_EQ(state.HasFlag(AnimationState::kFading), c.fading);
        if (c.wrapMode == kWrapStopAtEnd)
        {
            EXPECT_FLOAT_EQ(state.GetStoppedClipTime(), 2.0f) << "the clip time when it stopped";
        }
    }
}

TEST_F(AnimationStateTest, AHandlerThatZeroesTheSpeedHoldsTheCursorOnItsEvent)
{
    AnimationClip* clip = LegacyClip("clip", 2.0f, {{0.5f, "OnNone", 0}, {1.0f, "OnInt", 1}});
    AnimationState state;
    state.Init(core::string("clip"), clip, 0.0, kWrapRepeat, false);
    state.SetEnabled(true);
    gHaltedState = &state;
    AnimationTests::EventReceiver::s_OnNoneHook = &HaltOnce;
    EXPECT_EQ(Run(state, {0.8}), std::vector<std::string>{"OnNone"}) << "the second event is not reached";
    // The update aimed for 0.8, but the time stays at the event at 0.5, where the handler set the
    // speed to 0.
    EXPECT_FLOAT_EQ(state.GetClipTime(), 0.5f);
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.5);
    EXPECT_EQ(state.GetCursorState(), AnimationState::kCursorHeld);
    EXPECT_EQ(state.GetEventCursor(), 0);
    EXPECT_EQ(Run(state, {1.8}), std::vector<std::string>{""}) << "speed 0 holds everything";
    state.SetSpeed(1.0f);
    // The clock moved on to 1.8 during the halt, so this step is 0.7 s: 0.5 + 0.7 = 1.2. The held
    // event fires a second time, then the one at 1.0.
    EXPECT_EQ(Run(state, {2.5}), std::vector<std::string>{"OnNone OnInt:1"}) << "the walk starts at the held event";
    EXPECT_FLOAT_EQ(state.GetClipTime(), 1.2f);
}

TEST_F(AnimationStateTest, WrapTimeMapsTheStopTimeByModeAndAnUnknownModeIsLoggedEveryUpdate)
{
    const std::pair<float, float> range(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(WrapTime(range, kWrapRepeat, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(WrapTime(range, kWrapMirror, 2.0f), 2.0f);
    // Mirror has a period of 4 here, so 3.5 lies 0.5 before the next start: 4 - 3.5 = 0.5.
    EXPECT_FLOAT_EQ(WrapTime(range, kWrapMirror, 3.5f), 0.5f);
    EXPECT_FLOAT_EQ(WrapTime(range, kWrapRepeat, -0.5f), 1.5f);
    EXPECT_FLOAT_EQ(WrapTime(range, kWrapStopAtEnd, 7.0f), 2.0f);
    // Mode 3 is none of the known modes: the time comes back unchanged, even outside the range.
    EXPECT_FLOAT_EQ(WrapTime(range, 3, 7.0f), 7.0f);

    AnimationState state;
    state.Init(core::string("clip"), LegacyClip("clip", 2.0f), 0.0, 3, false);
    state.SetEnabled(true);
    ScopedLogCapture log;
    state.UpdateAnimationState(1.5, *m_Animation);
    state.UpdateAnimationState(2.5, *m_Animation);
    EXPECT_EQ(log.CountContaining("Unknown wrapMode"), 2u);
    EXPECT_FLOAT_EQ(state.GetClipTime(), 2.5f) << "the clip time advances unwrapped";
}
