#pragma once
// The event script's control verbs, which drive the game's UI controls
// through their script API in the event's own frame (no touch):
//     click PATH     the active object at PATH: its Button's click, when the
//                    button is enabled and interactable and a tap where it is
//                    drawn would click it (nothing over it takes the tap)
//     slide PATH V   the active object at PATH: its Slider's value to V,
//                    clamped to the slider's range
// PATH is a name path as the scripts' object search takes it ("Canvas/Play").
// The kit knows no engine code: the application registers the handlers that
// resolve the path and make the calls. A control the handler cannot reach
// prints one line on stdout and changes nothing.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class ShellEventScript;
struct ShellScriptEvent;

enum class ShellControlResult
{
    kDone,
    kNotFound,        // no active object at the path, or none with the control
    kNotInteractable, // the button is disabled or not interactable
    kNotReached,      // a tap where the button is drawn clicks something else, or nothing
};

struct ShellScriptControlHandlers
{
    ShellControlResult (*click)(const char* path) = nullptr;
    ShellControlResult (*slide)(const char* path, float value) = nullptr;
};
// Copied; empty handlers make every control verb a "not found". Answers the
// handlers it replaces.
ShellScriptControlHandlers RegisterShellScriptControlHandlers(const ShellScriptControlHandlers& handlers);

// Null when the arguments hold, else what is wrong.
const char* CheckClickScriptArguments(const core::string* arguments, uint32_t count);
const char* CheckSlideScriptArguments(const core::string* arguments, uint32_t count);
// Whether the control took the event (a line on stdout otherwise).
bool RunClickScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);
bool RunSlideScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);
