// A script component's coroutines from its side: starting by name or from an
// enumerator, and stopping by name, enumerator, record or all at once. Every
// stop cancels the pending continuations first (their clean-ups run), then
// detaches the record, so a waiting outer coroutine is never resumed.
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/Coroutine.h"
#include "Runtime/Kavex/CoroutineSupport.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The record itself, or a nested enumerator whose end continues it.
bool IsRecordOrNestedChild(const Coroutine& record, const Coroutine* target)
{
    // A yielded enumerator gets a record of its own, and the pending call then carries that child.
    // Outer yields inner: stopping outer has to match inner's call, which it does through inner's
    // m_ContinueWhenFinished. This looks one level up only; Coroutine::Stop walks deeper chains
    // itself.
    return &record == target || (record.m_IsNestedEnumerator && record.m_ContinueWhenFinished == target);
}

// The first argument is the record that Schedule passed along with the call, the second the target
// that CancelContinuations was given.
bool MatchesRecord(void* userData, void* cancelData)
{
    return IsRecordOrNestedChild(*static_cast<const Coroutine*>(userData), static_cast<const Coroutine*>(cancelData));
}

bool HasMethodNamed(const Coroutine& record, const char* name)
{
    // A record started from an enumerator object has no method, so no name matches it.
    return record.m_Method && strcmp(Scripting::GetMethodName(record.m_Method), name) == 0;
}

bool MatchesMethodName(void* userData, void* cancelData)
{
    return HasMethodNamed(*static_cast<const Coroutine*>(userData), static_cast<const char*>(cancelData));
}

bool RunsEnumerator(const Coroutine& record, ScriptingObjectPtr enumerator)
{
    // Compares object identity: two enumerators made by the same method are different coroutines.
    return record.GetEnumerator() == enumerator;
}

bool MatchesEnumerator(void* userData, void* cancelData)
{
    const Coroutine& record = *static_cast<const Coroutine*>(userData);
    ScriptingObjectPtr enumerator = static_cast<ScriptingObjectPtr>(cancelData);
    if (RunsEnumerator(record, enumerator))
        return true;
    // The pending call may belong to a nested child while the script names the parent's
    // enumerator, so the parent is tested as well.
    return record.m_IsNestedEnumerator && record.m_ContinueWhenFinished &&
           RunsEnumerator(*record.m_ContinueWhenFinished, enumerator);
}

// Naming ContinueCoroutine limits the cancelling to coroutine steps; the owner's queued Start call
// goes through another function and stays.
void CancelContinuations(int32_t ownerID, DelayedCallManager::ShouldCancelCall match, void* data)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(ownerID, &Coroutine::ContinueCoroutine, match, data);
}

// Only the game object counts, not the component's enabled flag. A behaviour without a game object
// is treated as inactive.
bool IsOwnerGameObjectActive(const KavexBehaviour& behaviour)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject && gameObject->IsActive();
}
} // namespace

void Coroutine::CancelPendingContinuations(int32_t ownerInstanceID, Coroutine* coroutine)
{
    CancelContinuations(ownerInstanceID, &MatchesRecord, coroutine);
}

void Coroutine::Stop(Coroutine* coroutine)
{
    // Read before the field is cleared, because the final cancel needs the owner's id.
    KavexBehaviour* owner = coroutine->m_Behaviour;
    // StopAllCoroutines relies on this unlinking: its loop ends only because each stop takes the
    // head's first record out.
    coroutine->RemoveFromList();
    // A record stopped during its own step is caught by this null: ProcessYield then schedules
    // nothing more.
    coroutine->m_Behaviour = nullptr;
    if (!coroutine->m_WaitingFor)
    {
        // The operation's clean-up still runs when it completes; the continuation does not.
        if (coroutine->m_AsyncOperation)
            SetCompletionTarget(*coroutine->m_AsyncOperation, nullptr);
        return;
    }
    // With outer waiting for A and A for B, both nested, the pending step is B's. The walk ends at
    // B, so the cancel below reaches a call that matching against outer would miss.
    Coroutine* innermost = coroutine;
    while (innermost->m_WaitingFor && innermost->m_WaitingFor->m_IsNestedEnumerator)
        innermost = innermost->m_WaitingFor;
    if (innermost != coroutine && innermost->m_AsyncOperation && !innermost->m_WaitingFor)
        SetCompletionTarget(*innermost->m_AsyncOperation, nullptr);
    // Last: the clean-ups may free this record.
    if (owner)
        CancelPendingContinuations(owner->GetInstanceID(), innermost);
}

ScriptingObjectPtr KavexBehaviour::StartCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (!IsOwnerGameObjectActive(*this))
    {
        LogCoroutineText(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
                         kLogModeError, GetInstanceID(), __LINE__);
        return nullptr;
    }
    // Stays null when the start fails and also when the enumerator ends in its first step, so the
    // script gets a null wrapper in both cases.
    Coroutine* coroutine = nullptr;
    Coroutine::CreateAndStart(*this, enumerator, nullptr, &coroutine);
    return Coroutine::CreateManagedWrapper(coroutine);
}

ScriptingObjectPtr KavexBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    if (!IsOwnerGameObjectActive(*this))
    {
        LogCoroutineText(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                                GetName()),
                         kLogModeError, GetInstanceID(), __LINE__);
        return nullptr;
    }
    ScriptingObjectPtr instance = GetInstance();
    // Without a managed instance there is no class to search, which ends in the same error as an
    // unknown name.
    ScriptingMethodPtr method =
        instance ? Scripting::FindMethodInHierarchy(Scripting::GetObjectClass(instance), name, kScriptingSearchInstanceOnly)
                 : nullptr;
    if (!method)
    {
        LogCoroutineText(Format("Coroutine '%s' couldn't be started!", name), kLogModeError, GetInstanceID(), __LINE__);
        return nullptr;
    }
    return Coroutine::CreateManagedWrapper(CallMethodOrCoroutine(method, argument));
}

void KavexBehaviour::StopCoroutineByName(const char* name)
{
    // The clean-ups run in here and may drop last references, so the list is walked only
    // afterwards, from its head. The cast only gets the name through the void pointer; the matcher
    // reads it as const again.
    CancelContinuations(GetInstanceID(), &MatchesMethodName, const_cast<char*>(name));
    for (CoroutineListNode* node = m_Coroutines.First(); node; node = m_Coroutines.Next(node))
    {
        Coroutine* coroutine = static_cast<Coroutine*>(node);
        if (HasMethodNamed(*coroutine, name))
        {
            // Stop unlinks the record and may free it, so its links can't be followed any further
            // and the walk ends here.
            Coroutine::Stop(coroutine);
            return;
        }
    }
}

void KavexBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    // A null would compare equal to a record whose handle resolves to nothing.
    if (!enumerator)
        return;
    CancelContinuations(GetInstanceID(), &MatchesEnumerator, enumerator);
    for (CoroutineListNode* node = m_Coroutines.First(); node; node = m_Coroutines.Next(node))
    {
        Coroutine* coroutine = static_cast<Coroutine*>(node);
        if (RunsEnumerator(*coroutine, enumerator))
        {
            Coroutine::Stop(coroutine);
            return;
        }
    }
}

void KavexBehaviour::StopCoroutineRecord(Coroutine* coroutine)
{
    // FromWrapper gives null for a null wrapper or one without a record; there is nothing to stop
    // then.
    if (!coroutine)
        return;
    Coroutine::CancelPendingContinuations(GetInstanceID(), coroutine);
    Coroutine::Stop(coroutine);
}

void KavexBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmpty())
        return;
    CancelContinuations(GetInstanceID(), nullptr, nullptr);
    // Takes the first record anew each time, since a stop can also release other records and a
    // remembered next node could be gone.
    while (CoroutineListNode* first = m_Coroutines.First())
        Coroutine::Stop(static_cast<Coroutine*>(first));
}
