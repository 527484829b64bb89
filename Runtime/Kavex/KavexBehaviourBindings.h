#pragma once
// The native bodies of the managed KavexBehaviour's internal calls. Instance
// calls take the managed object first; a wrapper whose native object is gone
// raises a NullReferenceException into the calling script.
#include "Runtime/Core/ScriptingTypes.h"

bool KavexBehaviourGetUseGUILayout(ScriptingObjectPtr self);
void KavexBehaviourSetUseGUILayout(ScriptingObjectPtr self, bool value);
// Whether the object is a live engine object of the script-component class
// (scriptable objects are too); false for null and for destroyed objects.
bool KavexBehaviourIsObjectKavexBehaviour(ScriptingObjectPtr object);
// The bare class name of the behaviour's script, as a new string.
ScriptingStringPtr KavexBehaviourGetScriptClassName(ScriptingObjectPtr self);
