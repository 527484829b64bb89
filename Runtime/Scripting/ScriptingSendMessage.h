#pragma once
// Sending a message by method name to the scripts of a game object
// (GameObject.SendMessage).
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace core { class string; }
class GameObject;

namespace Scripting
{
// Calls the method of that name on every script component of the game object
// that has it, in component order, with the argument (may be null). False for
// an inactive game object and when no script has the method; true at once
// when a receiver destroys the game object.
bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool SendScriptingMessageString(GameObject& gameObject, const core::string& methodName, ScriptingObjectPtr argument);
} // namespace Scripting
