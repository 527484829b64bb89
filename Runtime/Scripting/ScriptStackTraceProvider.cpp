/*
 * Fills a log entry's two trace strings by invoking the managed
 * StackTraceUtility.ExtractStackTrace on the calling thread. Every early return leaves both
 * strings as the caller passed them, whether extraction is disabled, unavailable, throwing or
 * empty.
 */
#include "Runtime/Scripting/ScriptStackTraceProvider.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

void ProvideScriptStackTrace(const char*, core::string& strippedStackTrace, core::string& stackTrace, core::string& file,
                             int32_t& line, int32_t, int32_t mode, int32_t)
{
    if (mode & kLogModeDontExtractStacktrace)
        return;
    // Threads without a managed thread run no managed code to trace.
    if (!Scripting::IsThreadAttached())
        return;
    ScriptingClassPtr utility = Scripting::GetClassFromImage("QuarnEngine.dll", "QuarnEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = utility ? Scripting::GetMethodWithArgCount(utility, "ExtractStackTrace", 0) : nullptr;
    if (!extract)
        return;
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = Scripting::InvokeMethod(extract, nullptr, nullptr, 0, &thrown, 0);
    if (thrown)
    {
        ConsolePrintf("Failed to extract kavex stacktrace from Log message\n");
        return;
    }
    core::string trace = Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(result));
    if (trace.empty())
        return;
    if (!(mode & kLogModeScriptDebug))
        trace = Format("%s\n[%s line %d]", trace.c_str(), file.c_str(), line);
    stackTrace = trace;
    // PostprocessStacktrace leaves its output alone when there is no managed handler or it throws,
    // so the full trace goes in first as the fallback.
    strippedStackTrace = trace;
    Scripting::PostprocessStacktrace(stackTrace.c_str(), strippedStackTrace);
}
