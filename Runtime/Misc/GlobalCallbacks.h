#pragma once
// The engine-wide table of callback lists. Each list is a CallbackArray of at
// most 128 listeners; the table exists from program load (constant-initialised),
// so listeners may register at any time.
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"

struct LogEntry;
enum class LogType : int32_t;
class RuntimeScene;
class AwakeFromLoadQueue;

struct GlobalCallbacks
{
    // The graphics start has finished.
    CallbackArray<> afterGraphicsStarted;
    // Object clean-up at shutdown: before the first destruction, once the scene
    // objects are gone, and once every object is gone.
    CallbackArray<> beforeObjectCleanup;
    CallbackArray<> afterSceneObjectsDestroyed;
    CallbackArray<> afterAllObjectsDestroyed;
    // The tidy-up after a scene loaded in single mode.
    CallbackArray<> afterSceneLoadCleanup;
    // Called for every written log entry: (entry, log type, is-main-thread).
    CallbackArray<const LogEntry&, LogType, bool> logHandlers;
    // The scripting domain is set up (the scripting manager's AwakeFromLoad).
    CallbackArray<> didLoadScriptingDomain;
    // Fired before the scripting domain unloads.
    CallbackArray<> beforeDomainUnload;
    // A scene's objects are read and not yet awake: (scene, the queue of loaded
    // objects, load mode).
    CallbackArray<RuntimeScene*, AwakeFromLoadQueue&, int32_t> afterSceneLoaded;
    // UnloadGameScene has destroyed the previous scenes' objects and dropped the scenes.
    CallbackArray<> afterSceneUnload;
    // "globalgamemanagers.assets" is loaded and the device state is set.
    CallbackArray<> afterGraphicsManagersLoaded;
    // The player is about to load its first scene.
    CallbackArray<> beforeFirstSceneLoad;
    // The caches of serialization layouts (built type trees, script
    // serialization traits) drop everything they hold.
    CallbackArray<> clearSerializationCaches;
    // Native plug-ins' graphics-device event callbacks: (device event type).
    CallbackArray<int32_t> gfxDeviceEvents;

    static GlobalCallbacks& Get();
    // Drops every listener of every list (tests).
    static void ResetForTests();
};
