#pragma once
// The native bodies of QuarnEngine.Animator. Each raises
// NullReferenceException for a null or destroyed animator before it does
// anything else (StringToHash, being static, has no animator).
// Parameter calls that fail (unknown id, other type, driven by a curve)
// change nothing and warn, naming the parameter ("Hash <id>" by id);
// getters then answer zero.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct AnimatorStateInfo;
struct AnimatorTransitionInfo;

namespace AnimatorBindings
{
void GetAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer, int32_t selector, AnimatorStateInfo& out);
void GetAnimatorTransitionInfo(ScriptingObjectPtr self, int32_t layer, AnimatorTransitionInfo& out);
bool IsInTransition(ScriptingObjectPtr self, int32_t layer);
// A new array of QuarnEngine.AnimatorControllerParameter, one per parameter.
ScriptingArrayPtr get_parameters(ScriptingObjectPtr self);
void Play(ScriptingObjectPtr self, int32_t stateNameHash, int32_t layer, float normalizedTime);
bool get_hasBoundPlayables(ScriptingObjectPtr self);
// The CRC-32 of the UTF-8 bytes, signed; 0 for null.
int32_t StringToHash(ScriptingStringPtr name);
void SetFloatID(ScriptingObjectPtr self, int32_t id, float value);
float GetFloatID(ScriptingObjectPtr self, int32_t id);
void SetBoolID(ScriptingObjectPtr self, int32_t id, bool value);
bool GetBoolID(ScriptingObjectPtr self, int32_t id);
void SetIntegerID(ScriptingObjectPtr self, int32_t id, int32_t value);
int32_t GetIntegerID(ScriptingObjectPtr self, int32_t id);
// The name hashed as StringToHash does, then the trigger of that id.
void SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
void SetTriggerID(ScriptingObjectPtr self, int32_t id);
void ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
} // namespace AnimatorBindings
