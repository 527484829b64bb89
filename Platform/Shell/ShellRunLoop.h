#pragma once
// The main run loop: calls posted from any thread and delayed calls run on
// the main thread, one turn at a time, between the application's frames.
#include <cstdint>

using ShellRunLoopCall = void (*)(void* argument);

// Any thread: runs the call on the run loop's next turn.
void ShellRunOnMainRunLoop(ShellRunLoopCall call, void* argument);
// Runs the call on the first turn once `delay` seconds of the kit's clock have
// passed; 0 is the next turn.
void ShellPerformAfterDelay(ShellRunLoopCall call, void* argument, double delay);
// One turn: every call that is due, in the order posted; calls posted while
// the turn runs wait for the next. Answers how many ran.
uint32_t ShellRunLoopRunOnce();
// The call that ends every turn (one per process; null removes it), and the
// end of a turn: the run calls it once its turn's frame is done.
void ShellSetRunLoopTurnEndCall(ShellRunLoopCall call, void* argument);
void ShellRunLoopEndTurn();
// Calls posted and not yet run.
uint32_t ShellRunLoopPendingCount();
void ResetShellRunLoopForTests();
