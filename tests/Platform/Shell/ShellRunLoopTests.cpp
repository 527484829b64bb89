// The main run loop: posted calls in order, timers by when they fall due,
// calls posted during a turn on the next, the input a turn accepts and the
// call that ends each turn.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellRunLoop.h"

namespace
{
std::vector<std::string> gRunLoopCalls;

// The user pointer is read when the call runs, not when it is posted, so the text has to live
// until then.
void RecordRunLoopCall(void* name)
{
    gRunLoopCalls.push_back(static_cast<const char*>(name));
}

// The loop and the clock are shared state, so both are reset on each side of a test to keep
// leftover calls or advanced time out of the next one.
class ShellRunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRunLoopCalls.clear();
        ResetShellRunLoopForTests();
        ResetShellClockForTests();
    }
    void TearDown() override
    {
        ResetShellRunLoopForTests();
        ResetShellClockForTests();
    }
};

TEST_F(ShellRunLoopTest, PostedCallsRunInOrderThenTimersAsTheyFallDue)
{
    char late[] = "late", soon[] = "soon", soonToo[] = "soon too", now[] = "now", first[] = "first", second[] = "second";
    ShellPerformAfterDelay(&RecordRunLoopCall, late, 2.0);
    ShellPerformAfterDelay(&RecordRunLoopCall, soon, 1.0);
    ShellPerformAfterDelay(&RecordRunLoopCall, soonToo, 1.0);
    // A negative delay is due at once, but it still runs after the posted calls, although it was
    // asked for before them.
    ShellPerformAfterDelay(&RecordRunLoopCall, now, -5.0);
    ShellRunOnMainRunLoop(&RecordRunLoopCall, first);
    ShellRunOnMainRunLoop(&RecordRunLoopCall, second);
    ShellRunOnMainRunLoop(nullptr, first);
    // Seven requests, six pending: the one with a null function is not queued.
    EXPECT_EQ(ShellRunLoopPendingCount(), 6u);

    EXPECT_EQ(ShellRunLoopRunOnce(), 3u);
    EXPECT_EQ(gRunLoopCalls, (std::vector<std::string>{"first", "second", "now"}));
    // At 2.5 all three remaining timers are due. They run by due time, so "late" comes last though
    // it was added first, and the two at 1.0 keep the order they were added in.
    ShellClockAdvance(2.5);
    EXPECT_EQ(ShellRunLoopRunOnce(), 3u);
    EXPECT_EQ(gRunLoopCalls, (std::vector<std::string>{"first", "second", "now", "soon", "soon too", "late"}));
    EXPECT_EQ(ShellRunLoopPendingCount(), 0u);
}

TEST_F(ShellRunLoopTest, CallsPostedDuringATurnWaitForTheNext)
{
    ShellRunOnMainRunLoop(
        [](void*) {
            gRunLoopCalls.push_back("outer");
            ShellRunOnMainRunLoop([](void*) { gRunLoopCalls.push_back("inner"); }, nullptr);
            ShellPerformAfterDelay([](void*) { gRunLoopCalls.push_back("inner timer"); }, nullptr, 0.0);
        },
        nullptr);
    // The first turn counts only the outer call. Even the timer with no delay, due already, waits
    // for the second turn.
    EXPECT_EQ(ShellRunLoopRunOnce(), 1u);
    EXPECT_EQ(ShellRunLoopRunOnce(), 2u);
    EXPECT_EQ(gRunLoopCalls, (std::vector<std::string>{"outer", "inner", "inner timer"}));
}

TEST_F(ShellRunLoopTest, AcceptingInputPollsTheSourceOnlyWhenThereIsOne)
{
    EXPECT_EQ(ShellRunLoopAcceptInput(), 0u);
    ShellSetRunLoopInputSource([]() -> uint32_t { return 3; });
    EXPECT_EQ(ShellRunLoopAcceptInput(), 3u);
}

std::string gRunLoopTrace;

void TraceRunLoopCall(void* text)
{
    gRunLoopTrace += static_cast<const char*>(text);
}

// This test does not use the fixture, so it resets the loop and the clock itself.
TEST(ShellRunLoop, TheTurnEndCallRunsAtEveryEndUntilRemoved)
{
    ResetShellRunLoopForTests();
    ResetShellClockForTests();
    gRunLoopTrace.clear();
    ShellRunLoopEndTurn(); // none set: nothing happens
    ShellSetRunLoopTurnEndCall(&TraceRunLoopCall, const_cast<char*>("|"));
    ShellRunOnMainRunLoop(&TraceRunLoopCall, const_cast<char*>("a"));
    ShellPerformAfterDelay(&TraceRunLoopCall, const_cast<char*>("b"), 0.5);
    // The first turn gives "a|", the advance to 0.5 makes the timer due for "b|", and the third
    // turn has no calls but still ends with "|".
    for (int turn = 0; turn < 3; ++turn)
    {
        ShellRunLoopRunOnce();
        ShellRunLoopEndTurn();
        ShellClockAdvance(0.5);
    }
    EXPECT_EQ(gRunLoopTrace, "a|b||");
    EXPECT_EQ(ShellRunLoopPendingCount(), 0u) << "the turn-end call is not a posted call";

    // Removing the call also keeps it from running in later tests.
    ShellSetRunLoopTurnEndCall(nullptr, nullptr);
    ShellRunLoopEndTurn();
    EXPECT_EQ(gRunLoopTrace, "a|b||");
    ResetShellClockForTests();
}
} // namespace
