#pragma once
// The main run loop: calls posted from any thread (the main queue's blocks)
// and delayed calls (timers) run on the main thread, one turn at a time,
// between the application's frames.
#include <cstdint>

using ShellRunLoopCall = void (*)(void* argument);

// Any thread: runs the call on the run loop's next turn, after the calls
// posted before it.
void ShellRunOnMainRunLoop(ShellRunLoopCall call, void* argument);
// Any thread: runs the call on the first turn once `delay` seconds of the
// kit's clock have passed; 0 (or less) is the next turn. Timers due on one turn
// run in the order they fall due, those due at the same time in the order set.
void ShellPerformAfterDelay(ShellRunLoopCall call, void* argument, double delay);
// One turn: the posted calls, in the order posted, then the timers that are
// due; calls posted while the turn runs wait for the next. Answers how many ran.
uint32_t ShellRunLoopRunOnce();
// The call that ends every turn (one per process; null removes it), and the
// end of a turn: the run calls it once its turn's frame is done.
void ShellSetRunLoopTurnEndCall(ShellRunLoopCall call, void* argument);
void ShellRunLoopEndTurn();
// Calls posted and not yet run, timers included.
uint32_t ShellRunLoopPendingCount();
void ResetShellRunLoopForTests();

// The source of input events that a turn can deliver between frames (a
// window's event queue); none headless, whose events arrive by script.
// The poll delivers what is waiting and returns at once; it answers how
// many events it delivered.
using ShellInputSourcePoll = uint32_t (*)();
void ShellSetRunLoopInputSource(ShellInputSourcePoll poll);
// Delivers the input events already waiting without blocking; 0 without a source.
uint32_t ShellRunLoopAcceptInput();
