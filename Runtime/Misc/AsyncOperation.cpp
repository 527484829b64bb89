#include "Runtime/Misc/AsyncOperation.h"
#include <atomic>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AsyncOperationScripting.h"

namespace
{
std::atomic<const AsyncOperationScripting*> gScripting{nullptr};

void ReleaseHandle(ScriptingGCHandle& handle)
{
    if (!handle.HasTarget())
        return;
    const AsyncOperationScripting* scripting = GetAsyncOperationScripting();
    if (scripting && scripting->freeHandle)
        scripting->freeHandle(handle.m_Handle);
    handle = ScriptingGCHandle();
}

ScriptingObjectPtr ResolveWrapper(const ScriptingGCHandle& handle)
{
    if (ScriptingObjectPtr cached = handle.GetCachedTarget())
        return cached;
    if (!handle.HasTarget())
        return nullptr;
    const AsyncOperationScripting* scripting = GetAsyncOperationScripting();
    return scripting && scripting->getHandleTarget ? scripting->getHandleTarget(handle.m_Handle) : nullptr;
}
} // namespace

const AsyncOperationScripting* GetAsyncOperationScripting()
{
    return gScripting.load(std::memory_order_acquire);
}

void SetAsyncOperationScripting(const AsyncOperationScripting* scripting)
{
    gScripting.store(scripting, std::memory_order_release);
}

void ResetAsyncOperationScripting()
{
    gScripting.store(nullptr, std::memory_order_release);
}

AsyncOperation::AsyncOperation(MemLabelId label) : ThreadSharedObject(label) {}

AsyncOperation::~AsyncOperation()
{
    ReleaseHandle(m_ManagedWrapper);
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
    const AsyncOperationScripting* scripting = GetAsyncOperationScripting();
    if (scripting && scripting->invokeCompletionEvent)
        scripting->invokeCompletionEvent(wrapper);
    ReleaseHandle(m_ManagedWrapper);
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
    ReleaseHandle(operation.m_ManagedWrapper);
    const AsyncOperationScripting* scripting = GetAsyncOperationScripting();
    if (!wrapper || !scripting || !scripting->newStrongHandle)
        return;
    const int64_t handle = scripting->newStrongHandle(wrapper);
    if (handle == ScriptingGCHandle::kNoHandle)
        return;
    operation.m_ManagedWrapper.m_Handle = handle;
    operation.m_ManagedWrapper.m_Weakness = kGCHandleStrong;
    operation.m_ManagedWrapper.m_Object = wrapper;
}

void ReleaseManagedWrapper(AsyncOperation& operation)
{
    ReleaseHandle(operation.m_ManagedWrapper);
}
