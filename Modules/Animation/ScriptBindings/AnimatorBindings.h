#pragma once
// The native bodies of QuarnEngine.Animator. Each raises
// NullReferenceException for a null or destroyed animator first.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace AnimatorBindings
{
// Sets the named trigger; a null name is the empty name.
void SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
void ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
} // namespace AnimatorBindings
