/*
 * Hands the native version text to scripts as a managed string.
 */
#include "Runtime/Export/VersionString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/QuarnVersion.h"

ScriptingStringPtr NewQuarnVersionString()
{
    return Scripting::NewString(GetQuarnVersionText());
}
