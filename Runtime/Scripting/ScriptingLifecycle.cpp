#include "Runtime/Scripting/ScriptingLifecycle.h"
#include <cstdint>

namespace
{
uint32_t gGarbageCollectionCount = 0;
}

void CollectGarbage()
{
    ++gGarbageCollectionCount;
}

uint32_t GetGarbageCollectionCount()
{
    return gGarbageCollectionCount;
}

void CleanupManagedScriptComponent(Object&)
{
}

void ResetScriptingLifecycleForTests()
{
    gGarbageCollectionCount = 0;
}
