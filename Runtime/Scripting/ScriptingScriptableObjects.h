#pragma once
// Creating scriptable objects: the native script component (without game
// object) behind a managed ScriptableObject.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace Scripting
{
// A new scriptable object of the type's class; with applyDefaults it is reset
// and awoken. Its managed object, or null for a null or unusable type.
ScriptingObjectPtr CreateScriptableObjectWithType(ScriptingObjectPtr systemType, bool applyDefaults);
// For a managed object made with `new`: warns, then gives it its native
// object, reset and awoken. An object already connected is left alone.
void CreateScriptableObjectFromManaged(ScriptingObjectPtr object);
} // namespace Scripting
