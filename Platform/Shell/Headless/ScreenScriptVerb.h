#pragma once
// The event script's screen verbs:
//     screen connect W H SCALE   a kit screen of W x H points at SCALE joins
//     screen disconnect N        the kit's screen N (1 the first joined) leaves
//     resize W H                 the application's window takes W x H points
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class ShellEventScript;
struct ShellScriptEvent;

extern const char* const kScreenScriptVerb;
extern const char* const kResizeScriptVerb;

// Null when the arguments make one of the two forms, else what is wrong.
const char* CheckScreenScriptArguments(const core::string* arguments, uint32_t count);
// False when the screen to disconnect is not there (nothing changes).
bool RunScreenScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);

const char* CheckResizeScriptArguments(const core::string* arguments, uint32_t count);
// The size in points of a resize event whose arguments hold.
void GetResizeScriptSize(const ShellEventScript& script, const ShellScriptEvent& event, double& width, double& height);
