#pragma once
// A coroutine: a managed enumerator that a script component runs one MoveNext
// at a time. Its Current decides when the next step runs: the next frame,
// after some seconds, at the next fixed step, at the end of the frame, or when
// a nested enumerator, another coroutine or an asynchronous operation has
// finished. The native record is counted: the starter holds it during the
// first step, every pending continuation holds it, and so does every running
// step. Scripts see it through QuarnEngine.Coroutine, whose first field is
// the record's address; once a script has that wrapper, the wrapper's
// finaliser frees the record, otherwise its last release does.
#include <cstdint>
#include "Runtime/Kavex/CoroutineList.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class AsyncOperation;
class KavexBehaviour;
class Object;

struct Coroutine : CoroutineListNode
{
    ScriptingGCHandle m_EnumeratorHandle;
    // Handle -1 while no script holds a wrapper.
    ScriptingGCHandle m_WrapperHandle;
    // The script method whose result started it; null when started from an enumerator.
    ScriptingMethodPtr m_Method = nullptr;
    ScriptingMethodPtr m_MoveNext = nullptr;
    ScriptingMethodPtr m_Current = nullptr;
    // Null once stopped.
    KavexBehaviour* m_Behaviour = nullptr;
    int32_t m_RefCount = 0;
    bool m_DoneRunning = false;
    bool m_IsNestedEnumerator = false;
    // The clean-up at the last reference has run (it runs once).
    bool m_IsCleanedUp = false;
    // Holds one reference to the waiter.
    Coroutine* m_ContinueWhenFinished = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    // Counted.
    AsyncOperation* m_AsyncOperation = nullptr;

    // Starts a coroutine on the enumerator and runs its first step. False when
    // it could not start or its first step threw; *out is null unless the
    // coroutine is still pending afterwards.
    static bool CreateAndStart(KavexBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method,
                               Coroutine** out);
    // A new QuarnEngine.Coroutine (not constructed) whose first field is the
    // record, held by the record; the existing one when there is one. Null for null.
    static ScriptingObjectPtr CreateManagedWrapper(Coroutine* coroutine);
    // One step; whether the record is still alive afterwards.
    static bool Run(Coroutine* coroutine, bool* exceptionThrown = nullptr);
    // The delayed-call continuation: steps the record when the object is its
    // owner, else logs "Coroutine continue failure". 1 lets the clean-up run.
    static int ContinueCoroutine(Object* object, void* userData);
    // The clean-up of every continuation: one reference less.
    static void Release(void* userData);
    // Detaches the record from its owner; see CoroutineStop.cpp.
    static void Stop(Coroutine* coroutine);
    // The wrapper's finaliser.
    static void ReleaseCoroutine(Coroutine* coroutine);

    // The record behind a QuarnEngine.Coroutine; null for null or an empty field.
    static Coroutine* FromWrapper(ScriptingObjectPtr wrapper);
    ScriptingObjectPtr GetEnumerator() const { return m_EnumeratorHandle.Resolve(); }

    // The step after Current was read: schedules the continuation. Whether
    // the record is still alive.
    static bool ProcessYield(Coroutine* coroutine, ScriptingObjectPtr value);
    // A continuation through the delayed-call manager, holding the reference taken before.
    static void Schedule(Coroutine* coroutine, int32_t mode, float delay);
    // Cancels the owner's pending continuations of the record and of a nested
    // enumerator continuing it (their clean-ups run).
    static void CancelPendingContinuations(int32_t ownerInstanceID, Coroutine* coroutine);
};

// Starts a coroutine on the enumerator that the method returned (method null
// for an enumerator object); the record while it is pending, else null.
Coroutine* StartKavexCoroutine(KavexBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method);

// The records alive now (tests: every record is freed exactly once).
int32_t GetLiveCoroutineCount();
