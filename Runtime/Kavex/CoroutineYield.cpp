// What a coroutine's Current asks for: the continuation that runs its next step.
#include <cmath>
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/Coroutine.h"
#include "Runtime/Kavex/CoroutineSupport.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// The frame passes, and not before the next frame.
constexpr int32_t kNextFrameMode = kDelayedFramePass | kDelayedNotThisFrame;
constexpr int32_t kFixedStepMode = kDelayedFixedPass;
constexpr int32_t kEndOfFrameMode = kDelayedEndOfFrame;
constexpr float kEndOfFrameDelay = -1.0f;

// A class that was not found is null and matches nothing, so the value falls through to the later
// tests. Derived classes count as their base.
bool IsOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return base && (klass == base || Scripting::ClassIsSubclassOf(klass, base));
}

// Fits ContinueCoroutine to the void signature of a completion callback. Its result is not needed,
// as the reference is dropped by the Release registered beside it.
void ContinueAfterAsyncOperation(Object* target, void* userData)
{
    Coroutine::ContinueCoroutine(target, userData);
}

bool YieldNestedEnumerator(Coroutine* coroutine, KavexBehaviour& owner, ScriptingObjectPtr enumerator)
{
    // The child's first step runs inside CreateAndStart, so by the time it returns the child may
    // already have finished.
    Coroutine* child = nullptr;
    // A child that cannot start, or throws in its first step, ends the parent too.
    if (!Coroutine::CreateAndStart(owner, enumerator, nullptr, &child))
        return true;
    // The waiter's reference, taken once for both ways on: the scheduled call owns it, or else the
    // child's m_ContinueWhenFinished does.
    ++coroutine->m_RefCount;
    // The child finished at once and will never continue anyone, so the parent resumes by itself
    // in the next frame.
    if (!child)
    {
        Coroutine::Schedule(coroutine, kNextFrameMode, 0.0f);
        return true;
    }
    child->m_IsNestedEnumerator = true;
    coroutine->m_IsNestedEnumerator = true;
    // This link owns the reference and resumes the parent; m_WaitingFor below is uncounted and
    // lets Stop find the child.
    child->m_ContinueWhenFinished = coroutine;
    coroutine->m_WaitingFor = child;
    return true;
}

bool YieldCoroutine(Coroutine* coroutine, KavexBehaviour& owner, ScriptingObjectPtr wrapper)
{
    // A finished coroutine is not waited for: the next step runs at once, inside this call, and
    // the result 1 means that the record is still alive.
    Coroutine* awaited = Coroutine::FromWrapper(wrapper);
    // A wrapper without record (made by a script itself) has nothing to wait for.
    if (!awaited || awaited->m_DoneRunning)
        return Coroutine::ContinueCoroutine(&owner, coroutine) == 1;
    // A record has room for one waiter. A second one is logged and gets neither a reference nor a
    // continuation from this yield.
    if (awaited->m_ContinueWhenFinished)
    {
        LogCoroutineText(core::string("Another coroutine is already waiting for this coroutine!\n"
                                      "Currently only one coroutine can wait for another coroutine!"),
                         kLogModeLog, owner.GetInstanceID(), __LINE__);
        return true;
    }
    ++coroutine->m_RefCount;
    awaited->m_ContinueWhenFinished = coroutine;
    coroutine->m_WaitingFor = awaited;
    return true;
}

void YieldAsyncOperation(Coroutine* coroutine, KavexBehaviour& owner, ScriptingObjectPtr wrapper)
{
    // Taken up front because each way out hands it on: to a scheduled call, or to the operation's
    // callback with Release as its clean-up.
    ++coroutine->m_RefCount;
    AsyncOperation* operation = ReadFirstInstanceField<AsyncOperation*>(wrapper);
    if (!operation || operation->IsDone())
    {
        Coroutine::Schedule(coroutine, kNextFrameMode, 0.0f);
        return;
    }
    // The operation has a single callback slot, and overwriting it would lose the first waiter.
    // The second one just waits a frame.
    if (operation->HasCompletionCallback())
    {
        LogCoroutineText(core::string("This asynchronous operation is already being yielded from another coroutine. "
                                      "An asynchronous operation can only be yielded once."),
                         kLogModeError, owner.GetInstanceID(), __LINE__);
        Coroutine::Schedule(coroutine, kNextFrameMode, 0.0f);
        return;
    }
    SetCompletionCallback(*operation, &ContinueAfterAsyncOperation, &owner, coroutine, &Coroutine::Release);
    // Retained before the old one is released: if both are the same operation, releasing first
    // could free it.
    operation->Retain();
    if (coroutine->m_AsyncOperation)
        coroutine->m_AsyncOperation->Release();
    coroutine->m_AsyncOperation = operation;
}
} // namespace

bool Coroutine::ProcessYield(Coroutine* coroutine, ScriptingObjectPtr value)
{
    KavexBehaviour* owner = coroutine->m_Behaviour;
    // Stopped during its own step: nothing is scheduled. The record is alive all the same, because
    // the running step holds a reference.
    if (!owner)
        return true;
    if (!value)
    {
        ++coroutine->m_RefCount;
        Schedule(coroutine, kNextFrameMode, 0.0f);
        return true;
    }
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingClassPtr klass = Scripting::GetObjectClass(value);
    if (core && IsOf(klass, core->WaitForSeconds))
    {
        // As in the other branches, the reference is counted before Schedule, which may release it
        // at once.
        ++coroutine->m_RefCount;
        const float seconds = ReadFirstInstanceField<float>(value);
        // NaN is only reported; the call is still scheduled with it. An ordinary value such as 2.5
        // becomes the delay of a frame-pass call.
        if (std::isnan(seconds))
            LogCoroutineText(core::string("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."),
                             kLogModeError, owner->GetInstanceID(), __LINE__);
        Schedule(coroutine, kNextFrameMode, seconds);
        return true;
    }
    if (core && IsOf(klass, core->WaitForFixedUpdate))
    {
        ++coroutine->m_RefCount;
        Schedule(coroutine, kFixedStepMode, 0.0f);
        return true;
    }
    if (core && IsOf(klass, core->WaitForEndOfFrame))
    {
        ++coroutine->m_RefCount;
        Schedule(coroutine, kEndOfFrameMode, kEndOfFrameDelay);
        return true;
    }
    // Tested before the coroutine and operation classes, so an object that is also an enumerator
    // is run as a nested one.
    if (common && IsOf(klass, common->iEnumerator))
        return YieldNestedEnumerator(coroutine, *owner, value);
    if (core && IsOf(klass, core->Coroutine))
        return YieldCoroutine(coroutine, *owner, value);
    if (core && IsOf(klass, core->AsyncOperation))
    {
        YieldAsyncOperation(coroutine, *owner, value);
        return true;
    }
    // Any other object, such as a boxed number, waits one frame just as null does.
    ++coroutine->m_RefCount;
    Schedule(coroutine, kNextFrameMode, 0.0f);
    return true;
}

void Coroutine::Schedule(Coroutine* coroutine, int32_t mode, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager)
    {
        // Nothing could ever resume it: the reference goes at once.
        Release(coroutine);
        return;
    }
    // The call is tied to the owner's id rather than its address, which is also what the stops
    // cancel by.
    const int32_t ownerID = coroutine->m_Behaviour ? coroutine->m_Behaviour->GetInstanceID() : 0;
    manager->CallDelayed(&ContinueCoroutine, ownerID, coroutine, &Release, mode, delay, 0.0f);
}
