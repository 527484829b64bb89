#pragma once
// The language-changed handler of a script's method: added to the
// localization service's list, and removed again by target and method.
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
// The method takes the service as its one parameter.
void AddLanguageHandler(KavexObject* target, const char* method);
void RemoveLanguageHandler(KavexObject* target, const char* method);
} // namespace Game
