#pragma once
// The native bodies of QuarnEngine.Animation. Each raises
// NullReferenceException for a null or destroyed component first.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace AnimationBindings
{
// The state's managed AnimationState, made on first request; an index
// outside the states raises "Animation State out of bounds!" (a negative
// one before any state is built).
ScriptingObjectPtr GetStateAtIndex(ScriptingObjectPtr self, int32_t index);
int32_t GetStateCount(ScriptingObjectPtr self);
} // namespace AnimationBindings
