#pragma once
// The one seam through which native code reaches the scripting runtime: calls,
// exception logging, thread attachment and GC handles. The default is the
// linked runtime's (Runtime/ScriptingBackend/Kavex); tests install fakes.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

class ScriptingInvocation;

class ScriptingInvoker
{
public:
    virtual ~ScriptingInvoker() = default;

    // Runs the call; a thrown exception is stored through the pointer.
    virtual ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t flags, ScriptingExceptionPtr* exception) = 0;
    virtual void LogException(ScriptingExceptionPtr exception) = 0;
    // The same with the engine object the log entry names (0 none).
    virtual void LogException(ScriptingExceptionPtr exception, int32_t instanceID)
    {
        (void)instanceID;
        LogException(exception);
    }
    // Attaches the calling thread unless it is attached already. Threads are
    // never detached: an attached thread leaves the runtime when it ends.
    virtual void AttachThread(int32_t attachValue) = 0;
    // A new handle number for a non-null object; ScriptingGCHandle::kNoHandle
    // when none can be had.
    virtual int64_t NewGCHandle(ScriptingObjectPtr object, bool weak) = 0;
    // Numbers freed before, or never given out, are ignored.
    virtual void FreeGCHandle(int64_t handle) = 0;
    virtual ScriptingObjectPtr GetGCHandleTarget(int64_t handle) = 0;
};

ScriptingInvoker& GetScriptingInvoker();
// Installs an invoker (not owned); null or ResetScriptingInvoker restores the default.
void SetScriptingInvoker(ScriptingInvoker* invoker);
void ResetScriptingInvoker();
