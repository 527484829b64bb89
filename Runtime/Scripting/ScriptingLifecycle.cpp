/*
 * Counts collection requests, passes the clean-up of script components to a replaceable function
 * and ties a clone's managed reference to the original's script. The count and the function
 * pointer are file-level state shared by these functions; ResetScriptingLifecycleForTests puts
 * them back to zero and null.
 */
#include "Runtime/Scripting/ScriptingLifecycle.h"
#include <cstdint>
#include "Runtime/Scripting/SerializableManagedRef.h"

namespace
{
uint32_t gGarbageCollectionCount = 0;
ManagedScriptCleanupFunction gManagedScriptCleanup = nullptr;
}

void CollectGarbage()
{
    ++gGarbageCollectionCount;
}

uint32_t GetGarbageCollectionCount()
{
    return gGarbageCollectionCount;
}

void CleanupManagedScriptComponent(Object& scriptComponent)
{
    if (gManagedScriptCleanup)
        gManagedScriptCleanup(scriptComponent);
}

void SetupManagedObjectHostForClone(Object& clone, const Object& original)
{
    // The clone's instance comes from the original's script (or class); its
    // field values are copied by the clone's remapped transfer afterwards.
    IManagedObjectHost* cloneHost = IManagedObjectHost::GetManagedObjectHost(clone);
    IManagedObjectHost* originalHost = IManagedObjectHost::GetManagedObjectHost(const_cast<Object&>(original));
    SerializableManagedRef* cloneReference = cloneHost ? cloneHost->GetManagedReference() : nullptr;
    SerializableManagedRef* originalReference = originalHost ? originalHost->GetManagedReference() : nullptr;
    // Either object may have no host, or a host without a reference; the clone is then left as it
    // is.
    if (cloneReference && originalReference)
        cloneReference->CopyScriptFrom(clone, *originalReference);
}

void SetManagedScriptCleanupFunction(ManagedScriptCleanupFunction function)
{
    gManagedScriptCleanup = function;
}

void ResetScriptingLifecycleForTests()
{
    gGarbageCollectionCount = 0;
    gManagedScriptCleanup = nullptr;
}
