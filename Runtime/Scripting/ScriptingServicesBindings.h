#pragma once
// The native bodies of the script API's calls into the scripting services:
// send message, destroy, find objects of a type, scriptable-object creation,
// timed invocation and the list helper of the managed layer. Each converts its
// managed arguments and raises NullReferenceException for a managed `this`
// whose native object is gone.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace ScriptingServicesBindings
{
// QuarnEngine.GameObject
bool GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t options);
// QuarnEngine.Object
void Object_Destroy(ScriptingObjectPtr object, float delay);
void Object_DestroyImmediate(ScriptingObjectPtr object, bool allowDestroyingAssets);
ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr systemType);
// QuarnEngine.Resources
ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr systemType);
// QuarnEngine.ScriptableObject
void ScriptableObject_CreateScriptableObject(ScriptingObjectPtr self);
ScriptingObjectPtr ScriptableObject_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr systemType, bool applyDefaultsAndReset);
// QuarnEngine.KavexBehaviour
void KavexBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delay, float repeatRate);
void KavexBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName);
void KavexBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self);
bool KavexBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName);
bool KavexBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self);
// QuarnEngine.NoAllocHelpers: the list's backing array, not copied; null for null.
ScriptingArrayPtr NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list);
} // namespace ScriptingServicesBindings
