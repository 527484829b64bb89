#include "Runtime/Scripting/ScriptingLifecycle.h"
#include <cstdint>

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

void SetupManagedObjectHostForClone(Object&, const Object&)
{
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
