#pragma once
// Text between the game's scripts and managed strings, converted as the
// scripting API converts it, so that scripts include managed/ only.
#include <string>
#include "Runtime/Core/ScriptingTypes.h"

namespace QuarnEngine
{
// The string's UTF-8 text, embedded NULs kept.
std::string ManagedStringToUTF8(ScriptingStringPtr string);
// A managed string of the UTF-8 text, embedded NULs kept; null when the text
// is too long for a managed string.
ScriptingStringPtr NewManagedString(const std::string& utf8);
} // namespace QuarnEngine
