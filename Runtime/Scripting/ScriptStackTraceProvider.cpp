#include "Runtime/Scripting/ScriptStackTraceProvider.h"

void ProvideScriptStackTrace(const char*, core::string&, core::string&, core::string&, int32_t&, int32_t, int32_t, int32_t)
{
}
