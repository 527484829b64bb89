/*
 * Holds the one table of callback lists and hands it out by reference, so listeners and callers
 * share it; tests can empty it.
 */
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
    // The lists are cleared by name, so a list added to the struct needs its own line here or its
    // listeners carry over into the next test.
    gGlobalCallbacks.afterGraphicsStarted.Clear();
    gGlobalCallbacks.beforeObjectCleanup.Clear();
    gGlobalCallbacks.afterSceneObjectsDestroyed.Clear();
    gGlobalCallbacks.afterAllObjectsDestroyed.Clear();
    gGlobalCallbacks.afterSceneLoadCleanup.Clear();
    gGlobalCallbacks.logHandlers.Clear();
    gGlobalCallbacks.didLoadScriptingDomain.Clear();
    gGlobalCallbacks.beforeDomainUnload.Clear();
    gGlobalCallbacks.afterSceneLoaded.Clear();
    gGlobalCallbacks.afterSceneUnload.Clear();
    gGlobalCallbacks.afterGraphicsManagersLoaded.Clear();
    gGlobalCallbacks.beforeFirstSceneLoad.Clear();
    gGlobalCallbacks.clearSerializationCaches.Clear();
    gGlobalCallbacks.gfxDeviceEvents.Clear();
}
