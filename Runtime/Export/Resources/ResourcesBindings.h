#pragma once
// The native bodies of QuarnEngine.Resources (assets of the resource
// container by path, built-in resources by name) and of the text of a
// QuarnEngine.TextAsset.
#include "Runtime/Core/ScriptingTypes.h"

namespace Resources_Bindings
{
// The first entry under the path (backslashes read as slashes, A-Z in any
// case) whose object is of the type or, for a game object, has a component
// of it; null when none. A null type raises ArgumentNullException
// "systemTypeInstance".
ScriptingObjectPtr Load(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance);
// A null type raises ArgumentNullException "type", an empty path
// ArgumentException "Invalid path".
ScriptingObjectPtr GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path);
} // namespace Resources_Bindings

namespace TextAssetBindings
{
// The asset's bytes read as UTF-8; a destroyed asset raises NullReferenceException.
ScriptingStringPtr get_text(ScriptingObjectPtr self);
} // namespace TextAssetBindings
