#pragma once
// Work a thread leaves for its own end, kept without allocating. The C
// library registers a thread_local object's destructor with a block from the
// heap and ends the process when it gets none, so a thread that starts while
// memory is short would die at its first such object; an action added here
// either is kept or is refused with false, and the caller carries on without it.
//
// The actions run when the thread ends, after its thread_local destructors,
// last added first. A thread of the system that never ends by its own return
// (the main thread) does not run them.
using ThreadExitAction = void (*)();

// False when the thread cannot have one more (its table is full, or the
// system gave no room for the thread's exit hook).
bool AddThreadExitAction(ThreadExitAction action);
