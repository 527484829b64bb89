#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"

namespace
{
class NullScriptingInvoker : public ScriptingInvoker
{
public:
    ScriptingObjectPtr Invoke(const ScriptingInvocation&, uint32_t, ScriptingExceptionPtr*) override { return nullptr; }
    void LogException(ScriptingExceptionPtr) override {}
    void AttachThread(int32_t) override {}
    void DetachThread() override {}
    void FreeGCHandle(int64_t) override {}
    ScriptingObjectPtr GetGCHandleTarget(int64_t) override { return nullptr; }
};

NullScriptingInvoker gNullScriptingInvoker;
ScriptingInvoker* gScriptingInvoker = &gNullScriptingInvoker;
}

ScriptingInvoker& GetScriptingInvoker()
{
    return *gScriptingInvoker;
}

void SetScriptingInvoker(ScriptingInvoker* invoker)
{
    gScriptingInvoker = invoker ? invoker : &gNullScriptingInvoker;
}

void ResetScriptingInvoker()
{
    gScriptingInvoker = &gNullScriptingInvoker;
}

bool ScriptingArguments::Add(const Argument& argument)
{
    if (m_Count == kMaxArguments)
        return false;
    m_Arguments[m_Count++] = argument;
    return true;
}

bool ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    Argument argument{};
    argument.kind = kObject;
    argument.object = object;
    return Add(argument);
}

bool ScriptingArguments::AddStruct(const void* value)
{
    Argument argument{};
    argument.kind = kStruct;
    argument.structPointer = value;
    return Add(argument);
}

bool ScriptingArguments::AddPointer(intptr_t value)
{
    Argument argument{};
    argument.kind = kPointer;
    argument.pointerValue = value;
    return Add(argument);
}

bool ScriptingArguments::AddInt(int32_t value)
{
    Argument argument{};
    argument.kind = kInt;
    argument.intValue = value;
    return Add(argument);
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked(ScriptingExceptionPtr* exception, uint32_t flags) const
{
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingInvoker& invoker = GetScriptingInvoker();
    ScriptingObjectPtr const result = invoker.Invoke(*this, flags, &thrown);
    if (thrown)
        invoker.LogException(thrown);
    if (exception)
        *exception = thrown;
    return result;
}
