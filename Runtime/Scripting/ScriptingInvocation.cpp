#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingInvoker_Kavex.h"

namespace
{
// Null while the linked runtime's invoker serves.
ScriptingInvoker* gScriptingInvoker = nullptr;
}

ScriptingInvoker& GetScriptingInvoker()
{
    return gScriptingInvoker ? *gScriptingInvoker : GetKavexScriptingInvoker();
}

void SetScriptingInvoker(ScriptingInvoker* invoker)
{
    gScriptingInvoker = invoker;
}

void ResetScriptingInvoker()
{
    gScriptingInvoker = nullptr;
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
