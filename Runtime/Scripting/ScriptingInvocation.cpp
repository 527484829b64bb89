/*
 * Calls managed methods from native code and turns an escaping exception into a null, zero or
 * false result, with a report on the way. The constructors look the method up, Invoke tests method
 * and argument count, and InvokeChecked does the call that the typed variants build on. Calls
 * without arguments take a shorter route straight to the runtime unless an invoker is installed.
 * The installed invoker is process-wide state that every call consults.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"
#include <cstddef>
#include <cstring>
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingInvoker_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Scripting/ScriptingInvocation";

// The runtime's object header, which every managed object starts with.
constexpr ptrdiff_t kObjectHeaderSize = 16;

// Null while the linked runtime's invoker serves.
ScriptingInvoker* gScriptingInvoker = nullptr;

// The boxed result's payload, or null when there is none.
const void* Payload(ScriptingObjectPtr boxed)
{
    // A null result, as from a method returning nothing, has no payload to unbox.
    return boxed ? Scripting::UnboxObject(boxed) : nullptr;
}
// After a call that threw: the report, then the raise into calling script code when asked.
void ReportThrown(ScriptingInvoker& invoker, ScriptingExceptionPtr thrown, int32_t instanceID, bool log, bool raise)
{
    // A report's own managed calls stay silent: their failures have texts of their own.
    if (log && !Scripting::IsReportingException())
        invoker.LogException(thrown, instanceID);
    // The raise comes after the log because it hands control to the managed caller; without
    // managed code on the stack there is no caller to receive it.
    if (raise && Scripting::IsManagedCodeOnStack())
        Scripting::RaiseManagedException(thrown);
}

// A per-frame call without arguments: through an installed invoker as an
// invocation, else the runtime's own call, an escaping exception reported.
template <ScriptingObjectPtr (*kRuntimeCall)(ScriptingMethodPtr, ScriptingObjectPtr, ScriptingExceptionPtr*)>
ScriptingObjectPtr InvokeWithoutArgumentsThrough(ScriptingObjectPtr target, ScriptingMethodPtr method, int32_t instanceID)
{
    // An installed invoker must see these calls too, so the direct route is taken only without
    // one.
    if (gScriptingInvoker)
    {
        ScriptingInvocation invocation(target, method);
        invocation.objectInstanceIDContextForException = instanceID;
        return invocation.InvokeChecked();
    }
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr const result = kRuntimeCall(method, target, &thrown);
    if (!thrown)
        return result;
    // On the direct route an exception is never raised into script, and the null result is all the
    // native caller sees of it.
    ReportThrown(GetKavexScriptingInvoker(), thrown, instanceID, true, false);
    return nullptr;
}
} // namespace

ScriptingObjectPtr ScriptingValueTypeInvocationTarget(void* value)
{
    // Steps back one header, so that code skipping 16 bytes to reach an object's fields lands on
    // the value: a value at 0x1010 gives 0x1000. Nothing is boxed or copied, so the value must
    // stay in place during the call, and the bytes before it must not be read as a header.
    return reinterpret_cast<ScriptingObjectPtr>(static_cast<char*>(value) - kObjectHeaderSize);
}

ScriptingInvoker& GetScriptingInvoker()
{
    return gScriptingInvoker ? *gScriptingInvoker : GetKavexScriptingInvoker();
}

void SetScriptingInvoker(ScriptingInvoker* invoker)
{
    // Only the pointer is kept, so the invoker must outlive its installation. Null brings back the
    // runtime's own invoker, as a reset does.
    gScriptingInvoker = invoker;
}

void ResetScriptingInvoker()
{
    gScriptingInvoker = nullptr;
}

// A null target leaves the method null, which Invoke later reports as an error.
ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr target, const char* methodName)
    : m_Method(target ? Scripting::GetMethodWithArgCount(Scripting::GetObjectClass(target), methodName, -1) : nullptr),
      m_Target(target)
{
}

ScriptingInvocation::ScriptingInvocation(KavexClass* klass, const char* methodName)
    : m_Method(klass ? Scripting::GetMethodWithArgCount(klass, methodName, -1) : nullptr)
{
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyFileName, const char* nameSpace, const char* className,
                                         const char* methodName)
    : m_Method(Scripting::GetMethodFromImage(assemblyFileName, nameSpace, className, methodName))
{
}

void ScriptingInvocation::AdjustArgumentCount()
{
    // Belongs before Invoke, which refuses a count that differs from the method's.
    if (m_Method)
        m_Arguments.TrimCount(Scripting::GetMethodParamCount(m_Method));
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exception) const
{
    // Cleared first, so the early returns below don't leave a stale exception with the caller.
    if (exception)
        *exception = nullptr;
    if (!m_Method)
    {
        SubmitLogEntry(MakeLogEntry("Failed to call function because it was null", kLogModeError, kSourceFile, __LINE__));
        return nullptr;
    }
    // A mismatch, say two arguments for a one-parameter method, gives null with no log entry and
    // no exception.
    if (m_Arguments.GetCount() != Scripting::GetMethodParamCount(m_Method))
        return nullptr;
    return InvokeChecked(exception, 0);
}

// Tests neither method nor argument count, so a caller coming here directly must have made sure of
// both.
ScriptingObjectPtr ScriptingInvocation::InvokeChecked(ScriptingExceptionPtr* exception, uint32_t flags) const
{
    ScriptingExceptionPtr thrown = nullptr;
    if (exception)
        *exception = nullptr;
    // Fetched once, so the report goes to the invoker that made the call even if the call installs
    // another.
    ScriptingInvoker& invoker = GetScriptingInvoker();
    ScriptingObjectPtr const result = invoker.Invoke(*this, flags, &thrown);
    // Stored before the report, since a raise there may not come back here.
    if (exception)
        *exception = thrown;
    if (!thrown)
        return result;
    ReportThrown(invoker, thrown, objectInstanceIDContextForException, logException, raiseIntoCallingScript);
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocation::InvokeWithoutArguments(ScriptingObjectPtr target, ScriptingMethodPtr method,
                                                               int32_t objectInstanceIDContextForException)
{
    return InvokeWithoutArgumentsThrough<&Scripting::InvokeMethodWithoutArguments>(target, method,
                                                                                   objectInstanceIDContextForException);
}

ScriptingObjectPtr ScriptingInvocation::InvokeParameterless(ScriptingObjectPtr target, ScriptingMethodPtr method,
                                                            int32_t objectInstanceIDContextForException)
{
    return InvokeWithoutArgumentsThrough<&Scripting::InvokeParameterlessMethod>(target, method,
                                                                                objectInstanceIDContextForException);
}

bool ScriptingInvocation::InvokeBool(ScriptingExceptionPtr* exception, uint32_t flags) const
{
    // A local slot catches the exception even when the caller passes null, so a throw is told
    // apart from an ordinary result.
    ScriptingExceptionPtr thrown = nullptr;
    const ScriptingObjectPtr result = InvokeChecked(&thrown, flags);
    if (exception)
        *exception = thrown;
    const void* payload = thrown ? nullptr : Payload(result);
    // Reads the first payload byte, any nonzero value being true; a throw or a null result gives
    // false.
    return payload && *static_cast<const uint8_t*>(payload) != 0;
}

int32_t ScriptingInvocation::InvokeInt(ScriptingExceptionPtr* exception, uint32_t flags) const
{
    ScriptingExceptionPtr thrown = nullptr;
    const ScriptingObjectPtr result = InvokeChecked(&thrown, flags);
    if (exception)
        *exception = thrown;
    const void* payload = thrown ? nullptr : Payload(result);
    if (!payload)
        return 0;
    // Copies four bytes, so the method should return a 32-bit value. A returned 0 looks the same
    // as a failure unless the caller passes an exception slot.
    int32_t value = 0;
    memcpy(&value, payload, sizeof(value));
    return value;
}

ScriptingStringPtr ScriptingInvocation::InvokeString(ScriptingExceptionPtr* exception, uint32_t flags) const
{
    // The cast checks nothing: the method has to be one that returns a string.
    return reinterpret_cast<ScriptingStringPtr>(InvokeChecked(exception, flags));
}
