/*
 * Owns the single set of engine-wide callback lists and gives access to it by name, through Get,
 * or by number, through GetList. Numbered access treats the struct as an array of equally sized
 * lists, so the order of its members is a contract. The compile-time checks hold each named list
 * to its index, and GetList and ResetForTests depend on them.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include <cstddef>

namespace
{
// Constant-initialized, so the lists are ready before any dynamic initializer runs and a static
// constructor in another source file can already register.
constinit GlobalCallbacks gGlobalCallbacks;

// Every list has the layout of its base, so the table is an array of lists
// and a list's index is its offset in list sizes: other code may rely on it.
constexpr size_t kListSize = sizeof(CallbackArrayBase);
// The numbered table, then the lists outside it.
static_assert(sizeof(GlobalCallbacks) == (GlobalCallbacks::kListCount + 4) * kListSize);
// Compares a member's byte offset with its index times the list size and names the member on
// failure. It catches two swapped lists, which the total size alone would not show.
#define CHECK_LIST_INDEX(name, index) static_assert(offsetof(GlobalCallbacks, name) == (index) * kListSize, #name)
CHECK_LIST_INDEX(didLoadScene, 0);
CHECK_LIST_INDEX(didResetTime, 1);
CHECK_LIST_INDEX(unfired2, 2);
CHECK_LIST_INDEX(sceneUnloaded, 3);
CHECK_LIST_INDEX(scriptingReset, 4);
CHECK_LIST_INDEX(didUnloadScenesForSingleLoad, 5);
CHECK_LIST_INDEX(preloadThreadPass, 6);
CHECK_LIST_INDEX(sceneLoadedBeforeAwake, 7);
CHECK_LIST_INDEX(spare8, 8);
CHECK_LIST_INDEX(sceneLoadedAfterAwake, 9);
CHECK_LIST_INDEX(gameObjectChangedScene, 10);
CHECK_LIST_INDEX(gameObjectSceneMaskChanged, 11);
CHECK_LIST_INDEX(splashScreenStateChanged, 12);
CHECK_LIST_INDEX(collectUsedObjectsForUnload, 13);
CHECK_LIST_INDEX(scriptMethodsPopulated, 14);
CHECK_LIST_INDEX(postLoadScene, 15);
CHECK_LIST_INDEX(unfired16, 16);
CHECK_LIST_INDEX(scriptAssembliesLoaded, 17);
CHECK_LIST_INDEX(initializedEngineNoGraphics, 18);
CHECK_LIST_INDEX(initializedGfxDevice, 19);
CHECK_LIST_INDEX(initializedEngineGraphics, 20);
CHECK_LIST_INDEX(initializedPlayerGraphics, 21);
CHECK_LIST_INDEX(gfxCapsInitialized, 22);
CHECK_LIST_INDEX(spare23, 23);
CHECK_LIST_INDEX(beforeCleanupAllObjects, 24);
CHECK_LIST_INDEX(beforeDestroyManagers, 25);
CHECK_LIST_INDEX(afterCleanupAllObjects, 26);
CHECK_LIST_INDEX(beforeDomainUnload, 27);
CHECK_LIST_INDEX(clearSerializationCaches, 28);
CHECK_LIST_INDEX(unfired29, 29);
CHECK_LIST_INDEX(scriptingManagerReady, 30);
CHECK_LIST_INDEX(unfired31, 31);
CHECK_LIST_INDEX(spare32, 32);
CHECK_LIST_INDEX(unfired33, 33);
CHECK_LIST_INDEX(audioConfigurationChanged, 34);
CHECK_LIST_INDEX(analyticsSessionStateChanged, 35);
CHECK_LIST_INDEX(playerPauseChanged, 36);
CHECK_LIST_INDEX(unfired37, 37);
CHECK_LIST_INDEX(lowMemory, 38);
CHECK_LIST_INDEX(playerCleanup, 39);
CHECK_LIST_INDEX(unfired40, 40);
CHECK_LIST_INDEX(unfired41, 41);
CHECK_LIST_INDEX(unfired42, 42);
CHECK_LIST_INDEX(beforeEngineCleanup, 43);
CHECK_LIST_INDEX(exitPlayMode, 44);
CHECK_LIST_INDEX(beforeLoadFirstScene, 45);
CHECK_LIST_INDEX(cameraPreRender, 46);
CHECK_LIST_INDEX(cameraPreCull, 47);
CHECK_LIST_INDEX(shadowMapPrepare, 48);
CHECK_LIST_INDEX(prepareRenderNodes, 49);
// Indices 50 to 64 have no check by name, but this offset still fixes the room they take: a list
// added or dropped among them moves logEntryWritten and stops the build.
CHECK_LIST_INDEX(logEntryWritten, 65);
CHECK_LIST_INDEX(activeSceneChanged, 66);
CHECK_LIST_INDEX(scenesMerged, 67);
CHECK_LIST_INDEX(cullingPass, 68);
CHECK_LIST_INDEX(lightProbesChanged, 69);
CHECK_LIST_INDEX(loadingInProgress, 70);
CHECK_LIST_INDEX(unfired71, 71);
CHECK_LIST_INDEX(gfxDeviceEvent, 72);
#undef CHECK_LIST_INDEX
} // namespace

GlobalCallbacks& GlobalCallbacks::Get()
{
    return gGlobalCallbacks;
}

CallbackArrayBase* GlobalCallbacks::GetList(uint32_t index)
{
    // The lists placed after the numbered table cannot be reached by index; they give null like
    // any other number out of range.
    if (index >= kListCount)
        return nullptr;
    // Steps in bytes from the start of the struct: index 3 lands three list sizes in, on
    // sceneUnloaded.
    return reinterpret_cast<CallbackArrayBase*>(reinterpret_cast<char*>(this) + index * kListSize);
}

void GlobalCallbacks::ResetForTests()
{
    // Covers the numbered table only, so listeners in the lists after it stay registered. The
    // index is below kListCount throughout, hence no null test on GetList.
    for (uint32_t i = 0; i < kListCount; ++i)
        gGlobalCallbacks.GetList(i)->Clear();
}
