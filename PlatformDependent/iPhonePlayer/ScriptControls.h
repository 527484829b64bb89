#pragma once
// The engine entry behind the event script's control verbs: the active object
// at a name path (the rule of the scripts' object search) and its UI control,
// called through its script API.
#include "Platform/Shell/Headless/ControlScriptVerb.h"

// Its Button's onClick, when the button is enabled and interactable.
ShellControlResult EngineClickControl(const char* path);
// Its Slider's value, which the slider clamps to its range.
ShellControlResult EngineSlideControl(const char* path, float value);
