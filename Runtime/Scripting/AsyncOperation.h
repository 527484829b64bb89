#pragma once
// Base of every operation that runs over several frames and that scripts can wait
// for. Engine code attaches a native continuation (completion and clean-up
// callbacks); the script-side object is held through a GC handle and its completion
// event is raised once, when the operation finishes. Shared between loading threads
// and the main thread through the reference count; the callbacks and the managed
// event run on the main thread.
#include <cstdint>
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class Object;

class AsyncOperation : public ThreadSharedObject
{
public:
    using CompletionCallback = void (*)(Object* target, void* userData);
    using CleanupCallback = void (*)(void* userData);

    explicit AsyncOperation(MemLabelId label);
    virtual ~AsyncOperation();

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() = 0;
    virtual void SetPriority(int priority) = 0;
    virtual bool GetAllowSceneActivation() = 0;
    virtual void SetAllowSceneActivation(bool allow) = 0;
    // Runs the native continuation (the clean-up alone when the target is gone),
    // then raises the managed event once. An operation whose script-side
    // object needs nothing of it once done then hands that object a shared
    // finished record in its place and drops the object's reference, so the
    // record goes with its last engine holder instead of waiting for the
    // collector to finalize an object the script may have let go long ago.
    virtual void InvokeCompletionEvent();

    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }
    int32_t GetCompletionTargetID() const { return m_TargetInstanceID; }
    const ScriptingGCHandle& GetManagedWrapperHandle() const { return m_ManagedWrapper; }

protected:
    // False when the script-side object answers everything from a finished
    // record once the operation is done (done, progress 1, nothing to set).
    virtual bool IsNeededByScriptOnceDone() const { return true; }

    friend void SetCompletionCallback(AsyncOperation&, CompletionCallback, Object*, void*, CleanupCallback);
    friend void SetCompletionTarget(AsyncOperation&, Object*);
    friend void AbandonCompletionCallback(AsyncOperation&);
    friend void SetManagedWrapper(AsyncOperation&, ScriptingObjectPtr);
    friend void ReleaseManagedWrapper(AsyncOperation&);

    CompletionCallback m_CompletionCallback = nullptr;
    CleanupCallback m_CleanupCallback = nullptr;
    void* m_UserData = nullptr;
    int32_t m_TargetInstanceID = 0;
    ScriptingGCHandle m_ManagedWrapper;
};

void SetCompletionCallback(AsyncOperation& operation, AsyncOperation::CompletionCallback completion, Object* target,
                           void* userData, AsyncOperation::CleanupCallback cleanup);
void SetCompletionTarget(AsyncOperation& operation, Object* target);
// Drops a pending continuation: the clean-up runs, the completion never does.
void AbandonCompletionCallback(AsyncOperation& operation);
// Holds the script-side object through a strong GC handle (none for null).
void SetManagedWrapper(AsyncOperation& operation, ScriptingObjectPtr wrapper);
void ReleaseManagedWrapper(AsyncOperation& operation);
// A new object of the class (no constructor run) that owns the caller's
// reference of the operation, its native pointer set and held by the
// operation until it completes; without the class or the object the
// reference is dropped and the answer is null.
ScriptingObjectPtr WrapAsyncOperation(AsyncOperation* operation, ScriptingClassPtr klass);
