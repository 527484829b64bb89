#pragma once
// Destroying objects on a script's request (Object.Destroy, Object.DestroyImmediate).
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class Object;

namespace Scripting
{
// Refused with an error while the world is not playing. A delay of 0 (or
// below) disables the behaviour, or the behaviours of a game object and of its
// direct children, at once; the destruction follows after the delay.
void DestroyObjectFromScripting(int32_t instanceID, float delay);
// Destroys now when allowed. Assets are never destroyed this way, whatever
// allowDestroyingAssets says. The exception is cleared.
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets, ScriptingExceptionPtr* exception);
} // namespace Scripting
