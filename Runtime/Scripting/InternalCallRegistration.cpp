/*
 * Passes each registered name and function pair to a list of listener functions, then on to
 * Scripting::AddInternalCall. The list sits behind one global pointer and is built by a start-up
 * entry or by the first listener added, whichever comes first; with no list, registration goes
 * straight to the runtime's table. A matching clean-up entry destroys the list.
 */
#include "Runtime/Scripting/InternalCallRegistration.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kInternalCallRegistrationFile[] = "Runtime/Scripting/InternalCallRegistration";

using ListenerList = dynamic_array<InternalCallRegistrationListener>;
// Null from constant initialization, so no later initializer can overwrite a list that was already
// built.
constinit ListenerList* gInternalCallListeners = nullptr;

ListenerList* Listeners()
{
    if (gInternalCallListeners)
        return gInternalCallListeners;
    void* memory = AllocateMemory(sizeof(ListenerList), alignof(ListenerList), kMemScriptingNativeRuntime, 0, kInternalCallRegistrationFile,
                                  __LINE__);
    // After a failed allocation the pointer stays null, and the next call tries again.
    if (memory)
        gInternalCallListeners = new (memory) ListenerList(kMemScriptingNativeRuntime);
    return gInternalCallListeners;
}

void CreateListeners(void*)
{
    Listeners();
}

void DestroyListeners(void*)
{
    if (!gInternalCallListeners)
        return;
    gInternalCallListeners->~ListenerList();
    FreeMemory(gInternalCallListeners, kMemScriptingNativeRuntime);
    // Back to null, so a later add builds a new list instead of using freed memory.
    gInternalCallListeners = nullptr;
}
} // namespace

void AddInternalCallRegistrationListener(InternalCallRegistrationListener listener)
{
    if (!listener)
        return;
    if (ListenerList* listeners = Listeners())
        listeners->push_back(listener);
}

void RegisterInternalCall(const char* name, const void* function)
{
    if (gInternalCallListeners)
    {
        // By index: a listener may add another listener, which then sees this call too.
        for (size_t i = 0; i < gInternalCallListeners->size(); ++i)
            (*gInternalCallListeners)[i](name, function);
    }
    Scripting::AddInternalCall(name, function);
}

void ResetInternalCallRegistrationListeners()
{
    if (gInternalCallListeners)
        gInternalCallListeners->clear();
}

// Created before the services of the start-up pass (order 0) can add listeners.
static StaticInitCleanupEntry gInternalCallListenersStaticInit(&CreateListeners, &DestroyListeners, -1000);
