#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"
#include <cstdio>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace ScriptingClassesTable
{
namespace
{
const char* const kSourceFile = "artifacts/iOS/codegenerator/ScriptingClassesTable";

void LogLookupError(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}
} // namespace

void* AllocateRecord(uint32_t slotCount, const char* file, int line)
{
    return AllocateMemoryZeroed(slotCount, sizeof(void*), 8, kMemScriptManager, 0, file, line);
}

void FreeRecord(void* record)
{
    if (record)
        FreeMemory(record, kMemScriptManager);
}

ScriptingClassPtr LookupQuietClass(const char* assembly, const char* nameSpace, const char* className, const char*)
{
    return LookupScriptingClass(assembly, nameSpace, className);
}

ScriptingClassPtr LookupClass(const char* assembly, const char* nameSpace, const char* className, const char*)
{
    ScriptingClassPtr const klass = LookupScriptingClass(assembly, nameSpace, className);
    if (!klass)
    {
        char message[512];
        snprintf(message, sizeof(message), "Unable to find type [%s]%s.%s", assembly, nameSpace, className);
        LogLookupError(message, __LINE__);
    }
    return klass;
}

ScriptingMethodPtr LookupQuietMethod(const char* assembly, const char* nameSpace, const char* className,
                                     const char* methodName)
{
    return LookupScriptingMethod(assembly, nameSpace, className, methodName);
}

ScriptingMethodPtr LookupMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingMethodPtr const method = LookupScriptingMethod(assembly, nameSpace, className, methodName);
    if (!method)
    {
        char message[512];
        snprintf(message, sizeof(message), "Unable to find method %s in [%s]%s.%s", methodName, assembly, nameSpace,
                 className);
        LogLookupError(message, __LINE__);
    }
    return method;
}

InvokerCall::InvokerCall(ScriptingMethodPtr method, ScriptingObjectPtr* target)
    : m_Invocation(target ? *target : nullptr, method)
{
}

void InvokerCall::Add(bool value) { m_Invocation.Arguments().AddBoolean(value); }
void InvokerCall::Add(int32_t value) { m_Invocation.Arguments().AddInt(value); }
void InvokerCall::Add(int64_t value) { m_Invocation.Arguments().AddInt64(value); }
void InvokerCall::Add(float value) { m_Invocation.Arguments().AddFloat(value); }
void InvokerCall::Add(ScriptingObjectPtr object) { m_Invocation.Arguments().AddObject(object); }
void InvokerCall::Add(const void* structAddress) { m_Invocation.Arguments().AddStruct(structAddress); }
void InvokerCall::Add(ScriptingArrayPtr array) { m_Invocation.Arguments().AddArray(array); }
void InvokerCall::Add(ScriptingEnumValue value) { m_Invocation.Arguments().AddEnum(value.value); }
void InvokerCall::Add(ScriptingPointerValue value) { m_Invocation.Arguments().AddPointer(value.value); }

void InvokerCall::Add(const char* utf8)
{
    // No managed string is made for a call that will not run.
    if (m_Invocation.GetMethod())
        m_Invocation.Arguments().AddString(utf8);
}

void InvokerCall::Add(bool* byReference)
{
    m_ByReference = byReference;
    m_ByReferenceIndex = m_Invocation.Arguments().GetCount();
    m_Invocation.Arguments().AddBoolean(byReference ? *byReference : false);
}

ScriptingObjectPtr InvokerCall::Run(ScriptingExceptionPtr* exception, bool& threw)
{
    threw = false;
    if (exception)
        *exception = nullptr;
    if (!m_Invocation.GetMethod())
        return nullptr;
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result;
    if (exception)
        result = GetScriptingInvoker().Invoke(m_Invocation, 0, &thrown); // the caller takes it unlogged
    else
        result = m_Invocation.InvokeChecked(&thrown);
    if (exception)
        *exception = thrown;
    threw = thrown != nullptr;
    return threw ? nullptr : result;
}

void InvokerCall::FinishNone(ScriptingExceptionPtr* exception)
{
    bool threw;
    Run(exception, threw);
}

ScriptingObjectPtr InvokerCall::FinishObject(ScriptingExceptionPtr* exception)
{
    bool threw;
    return Run(exception, threw);
}

bool InvokerCall::FinishBool(ScriptingExceptionPtr* exception)
{
    bool threw;
    ScriptingObjectPtr const result = Run(exception, threw);
    return result && *static_cast<const bool*>(Scripting::UnboxObject(result));
}

int32_t InvokerCall::FinishInt(ScriptingExceptionPtr* exception)
{
    bool threw;
    ScriptingObjectPtr const result = Run(exception, threw);
    return result ? *static_cast<const int32_t*>(Scripting::UnboxObject(result)) : 0;
}

bool InvokerCall::FinishBoolRef(ScriptingExceptionPtr* exception)
{
    const bool previous = m_ByReference ? *m_ByReference : false;
    bool threw;
    Run(exception, threw);
    if (!m_Invocation.GetMethod() || threw)
        return previous;
    const bool written = m_Invocation.Arguments().GetBooleanAt(m_ByReferenceIndex);
    if (m_ByReference)
        *m_ByReference = written;
    return written;
}
} // namespace ScriptingClassesTable
