/*
 * Supplies the code shared by all generated class tables: record memory, the four row lookups and
 * the call object behind each invoker. An invoker constructs an InvokerCall from a slot, adds the
 * arguments in order and ends with one Finish function. Every Finish goes through Prepare, which
 * settles exception handling and stops the call when the method is null.
 */
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace ScriptingClassesTable
{
// Zeroing matters because the record is published before its slots are filled: a lookup that
// re-enters the accessor reads null from slots not yet reached.
void* AllocateRecord(uint32_t slotCount, const char* file, int line)
{
    return AllocateMemoryZeroed(slotCount, sizeof(void*), 8, kMemScriptManager, 0, file, line);
}

// Accepts null, so a table can be freed before it was ever built.
void FreeRecord(void* record)
{
    if (record)
        FreeMemory(record, kMemScriptManager);
}

// The unnamed method parameter gives all four lookups the same argument list, which the row macro
// relies on when it pastes the kind into the function name.
ScriptingClassPtr LookupQuietClass(const char* assembly, const char* nameSpace, const char* className, const char*)
{
    return CommonScriptingClasses::GetClass(assembly, nameSpace, className);
}

ScriptingClassPtr LookupClass(const char* assembly, const char* nameSpace, const char* className, const char*)
{
    return CommonScriptingClasses::GetClassOrError(assembly, nameSpace, className);
}

ScriptingMethodPtr LookupQuietMethod(const char* assembly, const char* nameSpace, const char* className,
                                     const char* methodName)
{
    return CommonScriptingClasses::GetMethod(assembly, nameSpace, className, methodName);
}

ScriptingMethodPtr LookupMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    return CommonScriptingClasses::GetMethodOrError(assembly, nameSpace, className, methodName);
}

// Static invokers pass a null target pointer; instance invokers pass the address of the object,
// which is read here.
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

// The argument's index is the count before it is added: after two other arguments it is 2. Only
// one by-reference argument is tracked, so a second would replace the first.
void InvokerCall::Add(bool* byReference)
{
    m_ByReference = byReference;
    m_ByReferenceIndex = m_Invocation.Arguments().GetCount();
    m_Invocation.Arguments().AddBoolean(byReference ? *byReference : false);
}

// Clears the exception variable even when no call follows, so the caller never reads a stale one.
bool InvokerCall::Prepare(ScriptingExceptionPtr* exception)
{
    if (exception)
        *exception = nullptr;
    m_Invocation.logException = exception == nullptr;
    return m_Invocation.GetMethod() != nullptr;
}

void InvokerCall::FinishNone(ScriptingExceptionPtr* exception)
{
    if (Prepare(exception))
        m_Invocation.InvokeChecked(exception);
}

ScriptingObjectPtr InvokerCall::FinishObject(ScriptingExceptionPtr* exception)
{
    return Prepare(exception) ? m_Invocation.InvokeChecked(exception) : nullptr;
}

bool InvokerCall::FinishBool(ScriptingExceptionPtr* exception)
{
    return Prepare(exception) && m_Invocation.InvokeBool(exception);
}

int32_t InvokerCall::FinishInt(ScriptingExceptionPtr* exception)
{
    return Prepare(exception) ? m_Invocation.InvokeInt(exception) : 0;
}

// Three outcomes: without a method or after an exception, the caller's variable is untouched and
// its old value is returned; otherwise both carry the written value.
bool InvokerCall::FinishBoolRef(ScriptingExceptionPtr* exception)
{
    const bool previous = m_ByReference ? *m_ByReference : false;
    if (!Prepare(exception))
        return previous;
    // A local variable catches the exception so that a throw is noticed even when the caller
    // passed null.
    ScriptingExceptionPtr thrown = nullptr;
    m_Invocation.InvokeChecked(&thrown);
    if (exception)
        *exception = thrown;
    if (thrown)
        return previous;
    // The method wrote its answer into the argument's own slot.
    const bool written = m_Invocation.Arguments().GetBooleanAt(m_ByReferenceIndex);
    if (m_ByReference)
        *m_ByReference = written;
    return written;
}
} // namespace ScriptingClassesTable
