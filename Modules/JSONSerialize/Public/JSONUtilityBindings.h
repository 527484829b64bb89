#pragma once
// The internal calls of QuarnEngine.JsonUtility.
#include "Runtime/Core/ScriptingTypes.h"

namespace JSONUtilityBindings
{
// "QuarnEngine.JsonUtility::ToJsonInternal(System.Object,System.Boolean)"
ScriptingStringPtr ToJsonInternal(ScriptingObjectPtr obj, bool prettyPrint);
// "QuarnEngine.JsonUtility::FromJsonInternal(System.String,System.Object,System.Type)"
ScriptingObjectPtr FromJsonInternal(ScriptingStringPtr json, ScriptingObjectPtr objectToOverwrite, ScriptingObjectPtr type);
} // namespace JSONUtilityBindings
