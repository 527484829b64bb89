// The coroutine record's life: start, one step, continuation, the counted
// release and the two ways the memory goes (last release or wrapper finaliser).
#include "Runtime/Kavex/Coroutine.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/CoroutineSupport.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
const char* const kSourceFile = "Runtime/Kavex/Coroutine";
// The records are the engine's own: the global new and delete label.
constexpr MemLabelId kCoroutineLabel = kMemNewDelete;
// The activation walk's phases toward inactive: children, then components.
constexpr uint32_t kDeactivationPhases = 4 | 8;

// Records allocated and not yet deleted. A finished coroutine still counts while its wrapper
// exists, because the record then outlives its last reference.
int32_t gLiveCoroutines = 0;

// This and DeleteRecord are a pair: they share the label and keep the live count, so records
// should be made and destroyed only through them.
Coroutine* NewRecord()
{
    void* memory = AllocateScriptingRecord(sizeof(Coroutine), alignof(Coroutine), kCoroutineLabel, kSourceFile, __LINE__);
    ++gLiveCoroutines;
    return new (memory) Coroutine();
}

void DeleteRecord(Coroutine* coroutine)
{
    coroutine->~Coroutine();
    FreeMemory(coroutine, kCoroutineLabel);
    --gLiveCoroutines;
}

// An owner without game object (a scriptable object) is never being deactivated.
bool IsBeingDeactivated(const KavexBehaviour& behaviour)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject && (gameObject->GetActivationState() & kDeactivationPhases) != 0;
}

// Without an owner the invocation keeps its default context. The method context is MoveNext even
// when Current is being called, so both halves of a step are attributed to the same method.
void SetStepContext(ScriptingInvocation& invocation, const Coroutine& coroutine)
{
    const KavexBehaviour* owner = coroutine.m_Behaviour;
    if (!owner)
        return;
    invocation.objectInstanceIDContextForException = owner->GetInstanceID();
    if (ScriptingObjectPtr instance = owner->GetInstance())
        invocation.classContextForProfiler = Scripting::GetObjectClass(instance);
    invocation.methodContextForProfiler = coroutine.m_MoveNext;
}

// MoveNext through SetupCoroutine.InvokeMoveNext, which writes the result into
// the bool; straight on the enumerator when the core module lacks it.
bool InvokeMoveNext(const Coroutine& coroutine, ScriptingExceptionPtr& exception)
{
    ScriptingObjectPtr enumerator = coroutine.GetEnumerator();
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (ScriptingMethodPtr setup = core ? core->SetupCoroutine_InvokeMoveNext : nullptr)
    {
        // The managed helper writes through this address during the call. It starts as false, so a
        // helper that throws before writing leaves no stray result.
        bool moved = false;
        ScriptingInvocation invocation(setup);
        invocation.Arguments().AddObject(enumerator);
        invocation.Arguments().AddPointer(&moved);
        SetStepContext(invocation, coroutine);
        invocation.InvokeChecked(&exception);
        return !exception && moved;
    }
    ScriptingInvocation invocation(enumerator, coroutine.m_MoveNext);
    SetStepContext(invocation, coroutine);
    return invocation.InvokeBool(&exception);
}

ScriptingObjectPtr InvokeCurrent(const Coroutine& coroutine, ScriptingExceptionPtr& exception)
{
    ScriptingObjectPtr target = coroutine.GetEnumerator();
    // A value-type enumerator is called on its unboxed value.
    if (Scripting::ClassIsValueType(Scripting::GetObjectClass(target)))
        target = static_cast<ScriptingObjectPtr>(Scripting::UnboxObject(target));
    ScriptingInvocation invocation(target, coroutine.m_Current);
    SetStepContext(invocation, coroutine);
    return invocation.InvokeChecked(&exception);
}

// Runs once, at the last reference.
void CleanUp(Coroutine* coroutine)
{
    if (coroutine->m_IsCleanedUp)
        return;
    coroutine->m_IsCleanedUp = true;
    coroutine->m_DoneRunning = true;
    // This link carries a reference to the waiter, which is given back here. Both directions are
    // cleared first, since that release can be the waiter's last and delete it.
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        if (waiter->m_WaitingFor == coroutine)
            waiter->m_WaitingFor = nullptr;
        Coroutine::Release(waiter);
    }
    // This direction holds no reference, so nothing is released. The awaited record only has to
    // forget this one, or it would later resume a waiter that is gone.
    if (Coroutine* awaited = coroutine->m_WaitingFor)
    {
        coroutine->m_WaitingFor = nullptr;
        if (awaited->m_ContinueWhenFinished == coroutine)
            awaited->m_ContinueWhenFinished = nullptr;
    }
    coroutine->RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        // The callback goes before the reference does: the operation may live on through other
        // references and must not complete into a deleted record.
        SetCompletionCallback(*operation, nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    coroutine->m_EnumeratorHandle.ReleaseAndClear();
    // With no wrapper the record can go now. With one it stays at count 0 until ReleaseCoroutine
    // deletes it.
    if (!coroutine->m_WrapperHandle.HasTarget())
    {
        DeleteRecord(coroutine);
        return;
    }
    // Cleared, not only freed: the finaliser then frees the record, and
    // nothing frees the handle a second time.
    coroutine->m_WrapperHandle.ReleaseAndClear();
}
} // namespace

int32_t GetLiveCoroutineCount()
{
    return gLiveCoroutines;
}

void LogCoroutineText(const core::string& text, int32_t mode, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(text.c_str(), mode, kSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// Null does not prove a failure: a coroutine that runs to its end in the first step also gives
// null.
Coroutine* StartKavexCoroutine(KavexBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method)
{
    Coroutine* coroutine = nullptr;
    Coroutine::CreateAndStart(behaviour, enumerator, method, &coroutine);
    return coroutine;
}

bool Coroutine::CreateAndStart(KavexBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method,
                               Coroutine** out)
{
    *out = nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (enumerator && common)
    {
        // Looks up the enumerator's own implementations of the two interface methods once; the
        // record keeps them for later steps.
        moveNext = Scripting::GetObjectVirtualMethod(enumerator, common->iEnumeratorMoveNext);
        current = Scripting::GetObjectVirtualMethod(enumerator, common->iEnumeratorGetCurrent);
    }
    const int32_t ownerID = behaviour.GetInstanceID();
    const char* methodName = method ? Scripting::GetMethodName(method) : nullptr;
    if (!moveNext || !current)
    {
        LogCoroutineText(methodName ? Format("Coroutine '%s' couldn't be started!", methodName)
                                    : core::string("Coroutine couldn't be started!"),
                         kLogModeLog, ownerID, __LINE__);
        return false;
    }
    // Tested before a record exists, so a refusal has nothing to undo.
    if (IsBeingDeactivated(behaviour))
    {
        LogCoroutineText(
            methodName ? Format("Coroutine '%s' couldn't be started because the game object '%s' is being deactivated!",
                                methodName, behaviour.GetName())
                       : Format("Coroutine couldn't be started because the game object '%s' is being deactivated!",
                                behaviour.GetName()),
            kLogModeError, ownerID, __LINE__);
        return false;
    }

    Coroutine* coroutine = NewRecord();
    // The strong handle keeps the enumerator alive between steps; CleanUp releases it.
    coroutine->m_EnumeratorHandle.AcquireStrong(enumerator);
    coroutine->m_Method = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = &behaviour;
    coroutine->m_RefCount = 1;
    // Listed before the first step, so the owner's list already holds the record while script code
    // runs.
    behaviour.GetCoroutineList().PushBack(*coroutine);

    bool threw = false;
    // False means the last reference may be gone, so the record must not be touched from here on.
    if (!Run(coroutine, &threw))
        return !threw;
    // The starter's reference: anything beyond it is a pending continuation.
    if (coroutine->m_RefCount > 1)
    {
        // A plain decrement is enough, because the count is at least 2 and cannot reach zero here:
        // 2 becomes 1, held by the continuation.
        --coroutine->m_RefCount;
        *out = coroutine;
        return true;
    }
    // Nothing will continue this coroutine, so the count goes from 1 to 0 and the record is
    // cleaned up; the out pointer stays null.
    Release(coroutine);
    return !threw;
}

ScriptingObjectPtr Coroutine::CreateManagedWrapper(Coroutine* coroutine)
{
    if (!coroutine)
        return nullptr;
    // A record has at most one wrapper at a time, so repeated calls return the same object.
    if (ScriptingObjectPtr existing = coroutine->m_WrapperHandle.Resolve())
        return existing;
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    ScriptingObjectPtr wrapper = core && core->Coroutine ? Scripting::NewObject(core->Coroutine) : nullptr;
    if (!wrapper)
        return nullptr;
    coroutine->m_WrapperHandle.AcquireStrong(wrapper);
    // Without a handle the record would go at its last release: the wrapper
    // then stays empty, so its finaliser has nothing to free.
    if (coroutine->m_WrapperHandle.HasTarget())
        SetCoroutineWrapperRecord(wrapper, coroutine);
    else
        coroutine->m_WrapperHandle.ReleaseAndClear();
    return wrapper;
}

bool Coroutine::Run(Coroutine* coroutine, bool* exceptionThrown)
{
    // The step's own reference. MoveNext runs script code that can drop the others, and the record
    // must still be readable afterwards.
    ++coroutine->m_RefCount;
    ScriptingExceptionPtr exception = nullptr;
    const bool moved = InvokeMoveNext(*coroutine, exception);
    // Read before Release, which may delete the record. A coroutine entered with count 1 shows 2
    // here, or 1 when its other reference was dropped during the step.
    const int32_t count = coroutine->m_RefCount;
    Release(coroutine);
    // Only this step held it: it was stopped and cleaned up meanwhile.
    if (count == 1)
        return false;
    // True although the step failed: another reference remains, and its holder is the one to
    // release it. The yielded value is not read.
    if (exception)
    {
        if (exceptionThrown)
            *exceptionThrown = true;
        return true;
    }
    if (!moved)
    {
        // Guards the record again, because resuming the waiter runs script code too.
        ++coroutine->m_RefCount;
        if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
        {
            // Both links are cut before the waiter runs, so it is free to wait on something else
            // and CleanUp does not release it a second time.
            waiter->m_WaitingFor = nullptr;
            coroutine->m_ContinueWhenFinished = nullptr;
            bool waiterAlive = true;
            if (waiter->m_Behaviour)
            {
                coroutine->m_DoneRunning = true;
                waiterAlive = Run(waiter);
            }
            // This record's reference to the waiter, unless the waiter's step consumed it.
            if (waiterAlive)
                Release(waiter);
        }
        // Taken before the guard is released: a count of 2 means another holder remains, while 1
        // means the next line cleans the record up.
        const bool othersRemain = coroutine->m_RefCount > 1;
        Release(coroutine);
        return othersRemain;
    }
    // The step may have left the record without an owner; its yielded value is then ignored and
    // nothing new is scheduled.
    if (!coroutine->m_Behaviour)
        return true;
    ScriptingObjectPtr value = InvokeCurrent(*coroutine, exception);
    if (exception)
        return true;
    return ProcessYield(coroutine, value);
}

int Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    const Object* owner = coroutine->m_Behaviour;
    // Resumes only for the object that owns the coroutine, compared by identity. A null or
    // different object is logged instead, and the result 1 matches a record that was not consumed.
    if (object && object == owner)
        return Run(coroutine) ? 1 : 0;
    LogCoroutineText(core::string("Coroutine continue failure"), kLogModeError, object ? object->GetInstanceID() : 0,
                     __LINE__);
    return 1;
}

void Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return;
    CleanUp(coroutine);
}

void Coroutine::ReleaseCoroutine(Coroutine* coroutine)
{
    if (!coroutine)
        return;
    if (coroutine->m_RefCount > 0)
    {
        // Still referenced: the last release frees it, finding no wrapper.
        coroutine->m_WrapperHandle.ReleaseAndClear();
        return;
    }
    // CleanUp has already unlinked a record whose count reached zero. One that is still listed is
    // reported and unlinked first, since deleting it would leave the list pointing at freed
    // memory.
    if (coroutine->IsInList())
    {
        LogCoroutineText(core::string("coroutine->IsInList()"), kLogModeError, 0, __LINE__);
        coroutine->RemoveFromList();
    }
    DeleteRecord(coroutine);
}

Coroutine* Coroutine::FromWrapper(ScriptingObjectPtr wrapper)
{
    // Takes no reference, so the pointer is good only as long as something else keeps the record.
    return wrapper ? static_cast<Coroutine*>(GetCoroutineWrapperField(wrapper)) : nullptr;
}
