#pragma once
// The event script's motion and game-controller verbs:
//     accel X Y Z               the accelerometer reads (X, Y, Z) in g, stamped with the kit's clock
//     pad N connect|disconnect  scripted controller N (1 to 16) connects (extended, wired) or goes
//     pad N BUTTON down|up      a button goes down or up: a b x y up down left right
//                               left-shoulder right-shoulder left-trigger right-trigger start
//     pad N axis A V            an axis moves to V: left-x left-y right-x right-y (-1 to 1, y up)
//                               left-trigger right-trigger (0 to 1)
// start is the pause button. A headless machine's accelerometer is the
// scripted one; a windowed run's machine has none and ignores accel.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class ShellEventScript;
struct ShellScriptEvent;

// Null when the arguments hold, else what is wrong.
const char* CheckAccelScriptArguments(const core::string* arguments, uint32_t count);
const char* CheckPadScriptArguments(const core::string* arguments, uint32_t count);
void RunAccelScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);
// False, with nothing changed, when pad N is already connected (connect) or
// is not (anything else).
bool RunPadScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);
// Disconnects the scripted pads (the end of a run, tests).
void ResetScriptPads();
