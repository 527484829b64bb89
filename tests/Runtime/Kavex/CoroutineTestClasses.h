#pragma once
// Managed classes of the coroutine tests ("CoroutineTests.dll"): an enumerator
// that yields a prepared list of values, and a script with enumerator methods.
#include <functional>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace CoroutineTests
{
inline constexpr const char kImage[] = "CoroutineTests.dll";

// Yields m_Yields in order, then ends. Every MoveNext appends "<m_Name>:<index>"
// to gSteps (index = values yielded before it), then runs gStepHook when set.
// m_ThrowAt: the MoveNext with that index throws instead.
struct Steps : KavexObject
{
    KavexArrayOf<KavexObject*>* m_Yields;
    KavexObject* m_Current;
    int32_t m_Index;
    int32_t m_ThrowAt;
    int32_t m_Name;

    bool MoveNext();
    KavexObject* get_Current() { return m_Current; }
    void Reset() {}
};

// A class that does not implement the enumerator interface.
struct NotAnEnumerator : KavexObject {};

// What the script methods return and received.
struct Host : QuarnEngine::KavexBehaviour
{
    static KavexObject* s_Next;
    static KavexObject* s_Argument;
    System::Collections::IEnumerator* Routine() { return static_cast<System::Collections::IEnumerator*>(s_Next); }
    System::Collections::IEnumerator* RoutineWith(KavexObject* argument)
    {
        s_Argument = argument;
        return static_cast<System::Collections::IEnumerator*>(s_Next);
    }
    void OnDisable();
};

// The script-side AsyncOperation: the native operation in its first field.
struct ManagedAsyncOperation : KavexObject
{
    void* m_Ptr;
    void InvokeCompletionEvent() {}
};
} // namespace CoroutineTests

extern std::vector<std::string> gSteps;
extern std::function<void(CoroutineTests::Steps&, int32_t index)> gStepHook;
// Run by Host::OnDisable when set.
extern std::function<void(CoroutineTests::Host&)> gOnDisableHook;
