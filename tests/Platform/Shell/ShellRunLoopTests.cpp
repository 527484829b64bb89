// The main run loop's turns: calls posted for the next turn, delayed calls,
// and the call that ends each turn.
#include <gtest/gtest.h>
#include <string>
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellRunLoop.h"

namespace
{
std::string gRunLoopTrace;

void TraceRunLoopCall(void* text)
{
    gRunLoopTrace += static_cast<const char*>(text);
}

TEST(ShellRunLoop, TheTurnEndCallRunsAtEveryEndUntilRemoved)
{
    ResetShellRunLoopForTests();
    ResetShellClockForTests();
    gRunLoopTrace.clear();
    ShellRunLoopEndTurn(); // none set: nothing happens
    ShellSetRunLoopTurnEndCall(&TraceRunLoopCall, const_cast<char*>("|"));
    ShellRunOnMainRunLoop(&TraceRunLoopCall, const_cast<char*>("a"));
    ShellPerformAfterDelay(&TraceRunLoopCall, const_cast<char*>("b"), 0.5);
    for (int turn = 0; turn < 3; ++turn)
    {
        ShellRunLoopRunOnce();
        ShellRunLoopEndTurn();
        ShellClockAdvance(0.5);
    }
    EXPECT_EQ(gRunLoopTrace, "a|b||");
    EXPECT_EQ(ShellRunLoopPendingCount(), 0u) << "the turn-end call is not a posted call";

    ShellSetRunLoopTurnEndCall(nullptr, nullptr);
    ShellRunLoopEndTurn();
    EXPECT_EQ(gRunLoopTrace, "a|b||");
    ResetShellClockForTests();
}
} // namespace
