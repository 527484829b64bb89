#pragma once
// What an AsyncOperation needs of the scripting runtime: a strong GC handle for its
// wrapper, the object a handle resolves to, freeing the handle, and the managed
// "InvokeCompletionEvent" call. Absent by default: no handle can be taken, so no
// wrapper exists and no script is ever called. The runtime layer installs its own;
// tests install fakes.
#include <cstdint>
#include "Runtime/Scripting/ScriptingGCHandle.h"

struct AsyncOperationScripting
{
    int64_t (*newStrongHandle)(ScriptingObjectPtr object) = nullptr;
    ScriptingObjectPtr (*getHandleTarget)(int64_t handle) = nullptr;
    void (*freeHandle)(int64_t handle) = nullptr;
    // Calls QuarnEngine.AsyncOperation::InvokeCompletionEvent on the wrapper; a managed
    // exception is logged by the call.
    void (*invokeCompletionEvent)(ScriptingObjectPtr wrapper) = nullptr;
};

// Null while no runtime is installed.
const AsyncOperationScripting* GetAsyncOperationScripting();
// Not owned; null restores the absent default.
void SetAsyncOperationScripting(const AsyncOperationScripting* scripting);
void ResetAsyncOperationScripting();
