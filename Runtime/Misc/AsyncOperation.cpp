#include "Runtime/Scripting/AsyncOperation.h"
#include <new>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// A strong handle caches its object; any other set handle is asked of the runtime.
ScriptingObjectPtr ResolveWrapper(const ScriptingGCHandle& handle)
{
    if (ScriptingObjectPtr cached = handle.GetCachedTarget())
        return cached;
    return handle.HasTarget() ? Scripting::GCHandleGetTarget(handle.m_Handle) : nullptr;
}

// Stands in for finished operations whose script-side objects outlive them.
// Created once and never destroyed: its own first reference never goes.
class FinishedAsyncOperation final : public AsyncOperation
{
public:
    FinishedAsyncOperation() : AsyncOperation(kMemDefault) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
    int GetPriority() override { return 0; }
    void SetPriority(int) override {}
    bool GetAllowSceneActivation() override { return true; }
    void SetAllowSceneActivation(bool) override {}
};

AsyncOperation& GetFinishedAsyncOperation()
{
    alignas(FinishedAsyncOperation) static unsigned char storage[sizeof(FinishedAsyncOperation)];
    static FinishedAsyncOperation* const finished = new (storage) FinishedAsyncOperation();
    return *finished;
}

void*& NativePtrOf(ScriptingObjectPtr wrapper)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + Scripting::kNativePtrOffset);
}

void RaiseManagedCompletionEvent(ScriptingObjectPtr wrapper)
{
    // A domain without the managed class leaves the slot null: nothing to call.
    const ScriptingMethodPtr method = GetCoreScriptingClasses()->AsyncOperation_InvokeCompletionEvent;
    if (!method)
        return;
    ScriptingInvocation invocation(wrapper, method);
    invocation.InvokeChecked();
}
} // namespace

AsyncOperation::AsyncOperation(MemLabelId label) : ThreadSharedObject(label) {}

AsyncOperation::~AsyncOperation()
{
    m_ManagedWrapper.ReleaseAndClear();
}

void AsyncOperation::InvokeCompletionEvent()
{
    if (m_CompletionCallback)
    {
        // Cleared first: a callback that completes the operation again finds nothing to run.
        const CompletionCallback completion = m_CompletionCallback;
        const CleanupCallback cleanup = m_CleanupCallback;
        void* const userData = m_UserData;
        m_CompletionCallback = nullptr;
        m_CleanupCallback = nullptr;
        if (Object* target = m_TargetInstanceID != 0 ? ResolvePPtrInstanceID(m_TargetInstanceID) : nullptr)
            completion(target, userData);
        if (cleanup)
            cleanup(userData);
    }

    const ScriptingObjectPtr wrapper = ResolveWrapper(m_ManagedWrapper);
    if (!wrapper)
        return;
    RaiseManagedCompletionEvent(wrapper);
    // Released after the call, so the event is raised at most once.
    m_ManagedWrapper.ReleaseAndClear();
    if (IsNeededByScriptOnceDone() || NativePtrOf(wrapper) != this)
        return;
    AsyncOperation& finished = GetFinishedAsyncOperation();
    finished.Retain();
    NativePtrOf(wrapper) = &finished;
    // The wrapper's reference: the record now goes with its last engine holder.
    Release();
}

void SetCompletionCallback(AsyncOperation& operation, AsyncOperation::CompletionCallback completion, Object* target,
                           void* userData, AsyncOperation::CleanupCallback cleanup)
{
    operation.m_CompletionCallback = completion;
    operation.m_TargetInstanceID = target ? target->GetInstanceID() : 0;
    operation.m_UserData = userData;
    operation.m_CleanupCallback = cleanup;
}

void SetCompletionTarget(AsyncOperation& operation, Object* target)
{
    operation.m_TargetInstanceID = target ? target->GetInstanceID() : 0;
}

void AbandonCompletionCallback(AsyncOperation& operation)
{
    if (!operation.m_CompletionCallback)
        return;
    const AsyncOperation::CleanupCallback cleanup = operation.m_CleanupCallback;
    operation.m_CompletionCallback = nullptr;
    operation.m_CleanupCallback = nullptr;
    if (cleanup)
        cleanup(operation.m_UserData);
}

void SetManagedWrapper(AsyncOperation& operation, ScriptingObjectPtr wrapper)
{
    // A null wrapper, or a runtime out of handles, leaves the operation without one.
    operation.m_ManagedWrapper.AcquireStrong(wrapper);
    if (!operation.m_ManagedWrapper.HasTarget())
        operation.m_ManagedWrapper.ReleaseAndClear();
}

void ReleaseManagedWrapper(AsyncOperation& operation)
{
    operation.m_ManagedWrapper.ReleaseAndClear();
}

ScriptingObjectPtr WrapAsyncOperation(AsyncOperation* operation, ScriptingClassPtr klass)
{
    ScriptingObjectPtr wrapper = klass ? Scripting::NewObject(klass) : nullptr;
    if (!wrapper)
    {
        operation->Release();
        return nullptr;
    }
    NativePtrOf(wrapper) = operation;
    SetManagedWrapper(*operation, wrapper);
    return wrapper;
}
