#include "Runtime/Misc/GlobalCallbacks.h"

namespace
{
constinit GlobalCallbacks gGlobalCallbacks;
}

GlobalCallbacks& GlobalCallbacks::Get()
{
    return gGlobalCallbacks;
}

void GlobalCallbacks::ResetForTests()
{
    gGlobalCallbacks.logHandlers.Clear();
    gGlobalCallbacks.beforeDomainUnload.Clear();
    gGlobalCallbacks.afterSceneLoaded.Clear();
    gGlobalCallbacks.afterGraphicsManagersLoaded.Clear();
    gGlobalCallbacks.beforeFirstSceneLoad.Clear();
    gGlobalCallbacks.clearSerializationCaches.Clear();
}
