#pragma once
// The event script's touch verbs, in points of the touch view with the
// origin at its top left:
//     touch begin|move|end|cancel ID X Y   finger ID goes down, moves, lifts or is cancelled
//     tap ID X Y                           finger ID goes down and lifts in one event pair
// Each touch is stamped with the kit's clock, so deltas repeat run after run.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class ShellEventScript;
struct ShellScriptEvent;

// Null when the arguments hold, else what is wrong.
const char* CheckTouchScriptArguments(const core::string* arguments, uint32_t count);
const char* CheckTapScriptArguments(const core::string* arguments, uint32_t count);
// False, with nothing delivered, for a begin of a finger that is down or any
// other phase of a finger that is not.
bool RunTouchScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);
bool RunTapScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);
// Lifts no finger: forgets them all (the end of a run, tests).
void ResetScriptTouches();
