#pragma once
// The native bodies of QuarnEngine.PlayerPrefs over the platform's preference
// store. Null keys and values arrive as empty strings.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace PlayerPrefsBindings
{
bool TrySetInt(ScriptingStringPtr key, int32_t value);
bool TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value);
int32_t GetInt(ScriptingStringPtr key, int32_t defaultValue);
ScriptingStringPtr GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue);
bool HasKey(ScriptingStringPtr key);
void Save();
} // namespace PlayerPrefsBindings
