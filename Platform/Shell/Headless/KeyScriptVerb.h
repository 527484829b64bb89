#pragma once
// The event script's keyboard verbs:
//     key down|up NAME   a hardware key goes down or up (NAME as the kit's
//                        key names: "a", "left shift", "[5]", "up", ...);
//                        the kit repeats a held key every 0.1 s
//     kbd type TEXT      the system keyboard types TEXT into the control it edits
//     kbd done|cancel    the Done or Cancel button above the system keyboard
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class ShellEventScript;
struct ShellScriptEvent;

// Null when the arguments hold, else what is wrong.
const char* CheckKeyScriptArguments(const core::string* arguments, uint32_t count);
const char* CheckKeyboardScriptArguments(const core::string* arguments, uint32_t count);
void RunKeyScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);
// False when no control is being edited.
bool RunKeyboardScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event);
