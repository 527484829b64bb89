#pragma once
// The one seam through which native code reaches the scripting runtime: calls,
// thread attachment and GC handles. Until the runtime layer installs its own,
// the default does nothing (no call runs, no thread attaches, no handle
// exists). Tests install fakes.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptingInvocation;

class ScriptingInvoker
{
public:
    virtual ~ScriptingInvoker() = default;

    // Runs the call; a thrown exception is stored through the pointer.
    virtual ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t flags, ScriptingExceptionPtr* exception) = 0;
    virtual void LogException(ScriptingExceptionPtr exception) = 0;
    virtual void AttachThread(int32_t attachValue) = 0;
    virtual void DetachThread() = 0;
    virtual void FreeGCHandle(int64_t handle) = 0;
    virtual ScriptingObjectPtr GetGCHandleTarget(int64_t handle) = 0;
};

ScriptingInvoker& GetScriptingInvoker();
// Installs an invoker (not owned); null or ResetScriptingInvoker restores the default.
void SetScriptingInvoker(ScriptingInvoker* invoker);
void ResetScriptingInvoker();
