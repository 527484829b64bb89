/*
 * Converts text between UTF-8 std::string and managed strings through the scripting API, passing
 * the length each way so that an embedded NUL does not end the text.
 */
#include "managed/SharedInternals/ScriptStrings.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace QuarnEngine
{
std::string ManagedStringToUTF8(ScriptingStringPtr string)
{
    const core::string text = Scripting::ScriptingStringToCoreString(string);
    return std::string(text.c_str(), text.size());
}

ScriptingStringPtr NewManagedString(const std::string& utf8)
{
    return Scripting::NewStringWithLength(utf8.c_str(), utf8.size());
}
} // namespace QuarnEngine
