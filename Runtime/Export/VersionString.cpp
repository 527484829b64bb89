#include "Runtime/Export/VersionString.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/QuarnVersion.h"

ScriptingStringPtr NewQuarnVersionString()
{
    return Scripting::NewString(GetQuarnVersionText());
}
