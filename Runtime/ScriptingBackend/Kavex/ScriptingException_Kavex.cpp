// Raising into managed code and, until exception reporting is built, logging
// an exception as one log entry.
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Exception, with script stack trace attached and file and line printed.
constexpr int32_t kExceptionLogMode = kLogModeTracesAttached | kLogModeException | kLogModeErrorWithFileLine;
static_assert(kExceptionLogMode == 0x420100);
} // namespace

bool Scripting::LogException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool notify)
{
    if (!exception)
        return false;
    const KavexException* managed = static_cast<const KavexException*>(exception);
    core::string message(prefix ? prefix : "");
    message += ScriptingStringToCoreString(managed->m_Message);
    const core::string stackTrace = ScriptingStringToCoreString(managed->m_StackTrace);
    ScriptingClassPtr klass = KavexObjectGetClass(exception);
    LogEntry entry;
    entry.message = message.c_str();
    entry.secondText = klass ? KavexClassGetName(klass) : "";
    entry.strippedStackTrace = stackTrace.c_str();
    entry.stackTrace = stackTrace.c_str();
    entry.file = "currently not available on kavex";
    entry.line = -1;
    entry.mode = kExceptionLogMode;
    entry.instanceID = instanceID;
    entry.notifyHandlers = notify;
    SubmitLogEntry(entry);
    return false;
}
