/*
 * Queues script calls by method name on the DelayedCallManager and cancels or finds them again. A
 * queued call carries the behaviour's instance id and its own copy of the name; when it comes due,
 * InvokeNamedMethod looks the method up in the class of the live managed instance and runs it. The
 * address of InvokeNamedMethod also identifies these calls, so cancelling and querying pass it
 * with the id, plus SameName when a single name is wanted. Without a manager, requests do nothing
 * and queries answer false.
 */
#include "Runtime/Scripting/ScriptingInvokeDelayed.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/CStringCopy.h"

namespace
{
const char kSourceFile[] = "Runtime/Scripting/Scripting";
// The fixed-rate and frame-rate passes.
constexpr int32_t kInvokeMode = kDelayedFixedPass | kDelayedFramePass;
constexpr MemLabelId kNameLabel = kMemScriptManager;

char* CopyName(const char* name)
{
    return DuplicateCString(name, kNameLabel, kSourceFile, __LINE__);
}

void FreeNameMemory(void* name)
{
    // The label has to be the one CopyName allocated with.
    if (name)
        FreeMemory(name, kNameLabel);
}

bool SameName(void* userData, void* cancelData)
{
    const char* stored = static_cast<const char*>(userData);
    const char* wanted = static_cast<const char*>(cancelData);
    // A null name equals only another null name; strcmp must not be given either.
    if (!stored || !wanted)
        return stored == wanted;
    return strcmp(stored, wanted) == 0;
}

int InvokeNamedMethod(Object* target, void* userData)
{
    const char* name = static_cast<const char*>(userData);
    // A one-shot record lets its name go once the call has been made.
    constexpr int kFreeName = 1;
    // The exact type is compared, so an object of a derived type is turned away too; the cast
    // below relies on this check.
    if (!target || !name || target->GetType() != KavexBehaviour::GetClassType())
        return kFreeName;
    KavexBehaviour& behaviour = *static_cast<KavexBehaviour*>(target);
    if (!behaviour.IsInstanceAlive())
        return kFreeName;
    // The lookup happens at each firing, not when the call is queued, so a name without a matching
    // method goes unnoticed until here and then does nothing.
    ScriptingMethodPtr method = Scripting::FindMethodInHierarchy(Scripting::GetObjectClass(behaviour.GetInstance()), name,
                                                                 kScriptingSearchInstanceOnly | kScriptingSearchNoArguments);
    if (method)
        behaviour.CallMethodOrCoroutine(method, nullptr);
    return kFreeName;
}
} // namespace

void Scripting::InvokeDelayed(KavexBehaviour& behaviour, const char* methodName, float delay, float repeatRate)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager)
        return;
    // The name copy is handed over together with FreeNameMemory, the function that releases it.
    manager->CallDelayed(&InvokeNamedMethod, behaviour.GetInstanceID(), CopyName(methodName), &FreeNameMemory, kInvokeMode, delay,
                         repeatRate);
}

void Scripting::CancelInvoke(KavexBehaviour& behaviour, const char* methodName)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeNamedMethod, &SameName, const_cast<char*>(methodName));
}

void Scripting::CancelInvokeAll(KavexBehaviour& behaviour)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeNamedMethod, nullptr, nullptr);
}

bool Scripting::IsInvoking(KavexBehaviour& behaviour, const char* methodName)
{
    const DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager && manager->HasDelayedCall(behaviour.GetInstanceID(), &InvokeNamedMethod, &SameName, const_cast<char*>(methodName));
}

bool Scripting::IsInvokingAll(KavexBehaviour& behaviour)
{
    const DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager && manager->HasDelayedCall(behaviour.GetInstanceID(), &InvokeNamedMethod, nullptr, nullptr);
}
