#pragma once
// The event script's screen verbs:
//     screen connect W H SCALE   a kit screen of W x H points at SCALE joins
//     screen disconnect N        the kit's screen N (1 the first joined) leaves
//     resize W H                 the application's window takes W x H points
//     rotate O                   the device turns to interface orientation O
//                                (1 to 4) and the kit rotates the interface
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class ShellEventScript;
struct ShellScriptEvent;

// Null when the arguments make one of the two forms, else what is wrong.
const char* CheckScreenScriptArguments(const core::string* arguments, uint32_t count);
// False when the screen to disconnect is not there (nothing changes).
bool RunScreenScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);

const char* CheckResizeScriptArguments(const core::string* arguments, uint32_t count);
// The size in points of a resize event whose arguments hold.
void GetResizeScriptSize(const ShellEventScript& script, const ShellScriptEvent& event, double& width, double& height);

const char* CheckRotateScriptArguments(const core::string* arguments, uint32_t count);
// Turns the device; the key window's root controller follows when it
// supports the orientation (its transition completes on the next turn).
void RunRotateScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);
