// Managed exceptions made and raised by native code, and the report of an
// exception that escaped an invocation: the managed log handler first, else
// one exception entry with the managed message and stack traces.
#include <cstdio>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingExceptionInfo.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
const char* const kNoFileText = "currently not available on kavex";
const char* const kCoreModuleAssembly = "QuarnEngine.CoreModule.dll";

// Exception, with script stack trace attached and file and line printed.
constexpr int32_t kExceptionLogMode = kLogModeTracesAttached | kLogModeException | kLogModeErrorWithFileLine;
static_assert(kExceptionLogMode == 0x420100);

// Set for the length of one report on this thread: the managed calls a report
// makes may throw, and reporting those through the same path would not end.
thread_local bool tReportingException = false;

// Scripts that ran out of managed memory were left half done wherever the
// exception passed: the run cannot go on with them, and ends with the
// out-of-memory report (no managed code runs to describe the exception).
void EndRunWhenOutOfMemory(ScriptingExceptionPtr exception)
{
    KavexClass* const outOfMemory = KavexClassFromName(KavexGetCorlib(), "System", "OutOfMemoryException");
    if (exception && outOfMemory && KavexClassIsSubclassOf(KavexObjectGetClass(exception), outOfMemory, false))
        KavexEndRunOutOfMemory();
}

class ReportingScope
{
public:
    ReportingScope() { tReportingException = true; }
    ~ReportingScope() { tReportingException = false; }
    ReportingScope(const ReportingScope&) = delete;
    ReportingScope& operator=(const ReportingScope&) = delete;
};

// An exception of the class with the message; System.Exception when the class
// is missing, so a caller never raises null.
ScriptingExceptionPtr NewException(ScriptingImagePtr image, const char* nameSpace, const char* className, const char* message)
{
    if (ScriptingExceptionPtr exception = KavexExceptionFromNameMessage(image, nameSpace, className, message))
        return exception;
    return KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "Exception", message);
}

ScriptingExceptionPtr NewSystemExceptionV(const char* className, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));
ScriptingExceptionPtr NewSystemExceptionV(const char* className, const char* format, va_list arguments)
{
    return Scripting::CreateManagedExceptionFormatted("System", className, format, arguments);
}

ScriptingImagePtr CoreModuleImage()
{
    const ScriptingManager* manager = GetScriptingManager();
    if (!manager)
        return nullptr;
    for (int32_t i = 0; i < manager->GetAssemblyCount(); ++i)
    {
        if (manager->GetAssemblyName(i) == kCoreModuleAssembly)
            return manager->GetAssemblyImage(i);
    }
    return nullptr;
}

ScriptingExceptionPtr NewQuarnExceptionV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
ScriptingExceptionPtr NewQuarnExceptionV(const char* format, va_list arguments)
{
    char message[Scripting::kExceptionMessageBufferSize];
    vsnprintf(message, sizeof(message), format, arguments);
    if (ScriptingImagePtr image = CoreModuleImage())
        return NewException(image, "QuarnEngine", "QuarnException", message);
    return NewException(KavexGetCorlib(), "System", "Exception", message);
}

const char* ClassNameOf(ScriptingObjectPtr object)
{
    ScriptingClassPtr klass = object ? Scripting::GetObjectClass(object) : nullptr;
    return klass ? Scripting::GetClassName(klass) : "";
}
} // namespace

namespace Scripting
{
void RaiseManagedException(ScriptingExceptionPtr exception) { KavexRaiseException(exception); }

bool IsManagedCodeOnStack() { return KavexGetInvokeDepth() > 0; }

ScriptingExceptionPtr CreateManagedExceptionFormatted(const char* nameSpace, const char* className, const char* format,
                                                      va_list arguments)
{
    char message[kExceptionMessageBufferSize];
    vsnprintf(message, sizeof(message), format, arguments);
    return NewException(KavexGetCorlib(), nameSpace, className, message);
}

#define QUARN_CREATE_SYSTEM_EXCEPTION(function, className)      \
    ScriptingExceptionPtr function(const char* format, ...)     \
    {                                                           \
        va_list arguments;                                      \
        va_start(arguments, format);                            \
        ScriptingExceptionPtr created = NewSystemExceptionV(className, format, arguments); \
        va_end(arguments);                                      \
        return created;                                         \
    }
QUARN_CREATE_SYSTEM_EXCEPTION(CreateArgumentException, "ArgumentException")
QUARN_CREATE_SYSTEM_EXCEPTION(CreateNullReferenceExceptionFormatted, "NullReferenceException")
QUARN_CREATE_SYSTEM_EXCEPTION(CreateInvalidOperationException, "InvalidOperationException")
QUARN_CREATE_SYSTEM_EXCEPTION(CreateIndexOutOfRangeException, "IndexOutOfRangeException")
#undef QUARN_CREATE_SYSTEM_EXCEPTION

ScriptingExceptionPtr CreateNullReferenceException()
{
    return NewException(KavexGetCorlib(), "System", "NullReferenceException", "");
}

ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName)
{
    if (ScriptingExceptionPtr exception = KavexGetArgumentNullException(parameterName))
        return exception;
    return NewException(KavexGetCorlib(), "System", "ArgumentNullException", "");
}

ScriptingExceptionPtr CreateQuarnException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ScriptingExceptionPtr created = NewQuarnExceptionV(format, arguments);
    va_end(arguments);
    return created;
}

void RaiseManagedExceptionFormatted(const char* nameSpace, const char* className, const char* format, va_list arguments)
{
    RaiseManagedException(CreateManagedExceptionFormatted(nameSpace, className, format, arguments));
}

#define QUARN_RAISE_SYSTEM_EXCEPTION(function, className)                           \
    void function(const char* format, ...)                                          \
    {                                                                               \
        va_list arguments;                                                          \
        va_start(arguments, format);                                                \
        ScriptingExceptionPtr created = NewSystemExceptionV(className, format, arguments); \
        va_end(arguments);                                                          \
        RaiseManagedException(created);                                             \
    }
QUARN_RAISE_SYSTEM_EXCEPTION(RaiseNullReferenceExceptionFormatted, "NullReferenceException")
QUARN_RAISE_SYSTEM_EXCEPTION(RaiseArgumentException, "ArgumentException")
QUARN_RAISE_SYSTEM_EXCEPTION(RaiseInvalidOperationException, "InvalidOperationException")
#undef QUARN_RAISE_SYSTEM_EXCEPTION

void RaiseSystemException(const char* className, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ScriptingExceptionPtr created = NewSystemExceptionV(className, format, arguments);
    va_end(arguments);
    RaiseManagedException(created);
}

void RaiseQuarnException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ScriptingExceptionPtr created = NewQuarnExceptionV(format, arguments);
    va_end(arguments);
    RaiseManagedException(created);
}

void RaiseNullReferenceException() { RaiseManagedException(CreateNullReferenceException()); }
void RaiseArgumentNullException(const char* parameterName)
{
    RaiseManagedException(CreateArgumentNullException(parameterName));
}

bool IsReportingException() { return tReportingException; }

bool LogException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool notify)
{
    // A report made from inside a report is dropped: the outer one still ends
    // with its entry, and nothing can loop.
    if (!exception || tReportingException)
        return false;
    EndRunWhenOutOfMemory(exception);
    const ReportingScope reporting;
    ScriptingObjectPtr context = ScriptingWrapperForInstanceID(instanceID);
    ScriptingExceptionPtr handlerException = nullptr;
    const bool handled = CoreScriptingInvokers::Debug_CallOverridenDebugHandler(exception, context, &handlerException);
    if (handled && !handlerException)
        return true;
    LogExceptionToConsole(exception, instanceID, prefix, notify);
    return false;
}

void LogExceptionToConsole(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool notify)
{
    ScriptingExceptionInfo info;
    ExtractExceptionMessageAndStackTrace(exception, info);
    core::string message(prefix ? prefix : "");
    message += info.message;
    LogEntry entry;
    entry.message = message.c_str();
    entry.secondText = ClassNameOf(exception);
    entry.strippedStackTrace = info.strippedStackTrace.c_str();
    entry.stackTrace = info.stackTrace.c_str();
    entry.file = kNoFileText;
    entry.line = -1;
    entry.mode = kExceptionLogMode;
    entry.instanceID = instanceID;
    entry.notifyHandlers = notify;
    SubmitLogEntry(entry);
}

void ExtractExceptionMessageAndStackTrace(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    info.file = kNoFileText;
    info.line = -1;
    info.column = -1;
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    ScriptingMethodPtr extract = core ? core->StackTraceUtility_ExtractStringFromExceptionInternal : nullptr;
    if (!extract)
        return;
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr stackTrace = nullptr;
    ScriptingInvocation invocation(extract);
    invocation.logException = false;
    invocation.Arguments().AddObject(exception);
    invocation.Arguments().AddOutArgument(&message);
    invocation.Arguments().AddOutArgument(&stackTrace);
    ScriptingExceptionPtr thrown = nullptr;
    invocation.InvokeChecked(&thrown);
    EndRunWhenOutOfMemory(thrown);
    if (thrown)
    {
        // The entry then tells why it has no message; the class name is data,
        // passed to the format, never used as one.
        info.message = Format("Couldn't extract exception string from exception (another exception of class '%s' "
                              "was thrown while processing the stack trace)",
                              ClassNameOf(thrown));
        return;
    }
    if (message)
        info.message = ScriptingStringToCoreString(message);
    core::string trace;
    if (stackTrace)
        trace = ScriptingStringToCoreString(stackTrace);
    core::string processed = trace;
    PostprocessStacktrace(trace.c_str(), processed);
    info.strippedStackTrace = processed;
    info.stackTrace = trace;
}

void PostprocessStacktrace(const char* stackTrace, core::string& out)
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    ScriptingMethodPtr postprocess = core ? core->StackTraceUtility_PostprocessStacktrace : nullptr;
    if (!postprocess)
        return;
    ScriptingInvocation invocation(postprocess);
    invocation.logException = false;
    invocation.Arguments().AddString(stackTrace ? stackTrace : "");
    invocation.Arguments().AddBoolean(true);
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = invocation.InvokeChecked(&thrown);
    if (thrown)
    {
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(result));
}
} // namespace Scripting
