#pragma once
// The engine-wide table of callback lists: one CallbackArray (at most 128
// listeners) per fixed moment of the engine's life, at a fixed index. Modules
// register on the moments they care about; the code that reaches a moment
// fires its list. The table is constant-initialised at program load, so
// listeners may register at any time, and it is never destroyed.
//
// Lists named unfiredN, scriptingReset, beforeDomainUnload and exitPlayMode take
// registrations that nothing fires yet; spareN lists and the renderer types
// of prepareRenderNodes other than 5, 6 and 7 are neither registered nor
// fired. They keep the indices of the others fixed.
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"

struct LogEntry;
enum class LogType : int32_t;
class AwakeFromLoadQueue;
class BaseRenderer;
class Camera;
class GameObject;
class GenericSlowGarbageCollector;
class KavexScriptCache;
class RuntimeScene;
struct CullingOutput;
struct ParticleLightCullingData;
struct RendererCallbackContext;
struct RendererCullingList;
struct SceneCullingParameters;
struct ShadowCasterData;
struct ShadowMapJobHeader;
struct VisibleLights;

struct GlobalCallbacks
{
    static constexpr uint32_t kListCount = 73;
    static constexpr uint32_t kRendererTypeCount = 16;

    // A single-mode scene load has integrated its objects.
    CallbackArray<> didLoadScene; // 0
    // The time manager has reset its clocks.
    CallbackArray<> didResetTime; // 1
    CallbackArray<> unfired2; // 2
    // A scene is being unloaded: (scene).
    CallbackArray<RuntimeScene*> sceneUnloaded; // 3
    // The engine drops its caches of managed-type data (nothing fires it here).
    CallbackArray<> scriptingReset; // 4
    // The single-mode unload has destroyed the previous scenes' objects and dropped the scenes.
    CallbackArray<> didUnloadScenesForSingleLoad; // 5
    // Each pass of the preload thread.
    CallbackArray<> preloadThreadPass; // 6
    // A scene's objects are read and not yet awake: (scene, the queue of
    // loaded objects, load mode).
    CallbackArray<RuntimeScene*, AwakeFromLoadQueue&, int32_t> sceneLoadedBeforeAwake; // 7
    CallbackArray<> spare8; // 8
    // The same, after the objects' awake pass.
    CallbackArray<RuntimeScene*, AwakeFromLoadQueue&, int32_t> sceneLoadedAfterAwake; // 9
    // A root game object moved between scenes: (game object, previous scene).
    CallbackArray<GameObject&, RuntimeScene*> gameObjectChangedScene; // 10
    // The same move between scenes of different masks: (game object).
    CallbackArray<GameObject&> gameObjectSceneMaskChanged; // 11
    // The splash screen's state changed: (new state).
    CallbackArray<int32_t> splashScreenStateChanged; // 12
    // Unused-asset collection: modules mark what they hold through the collector.
    CallbackArray<GenericSlowGarbageCollector&> collectUsedObjectsForUnload; // 13
    // A script class's message-method cache has been filled: (cache).
    CallbackArray<KavexScriptCache*> scriptMethodsPopulated; // 14
    // The tidy-up after a scene's objects are awake.
    CallbackArray<> postLoadScene; // 15
    CallbackArray<> unfired16; // 16
    // The scripting manager has opened the script assemblies.
    CallbackArray<> scriptAssembliesLoaded; // 17
    // The engine has started without graphics.
    CallbackArray<> initializedEngineNoGraphics; // 18
    // Graphics start-up is about to create the device.
    CallbackArray<> initializedGfxDevice; // 19
    // The graphics start has finished.
    CallbackArray<> initializedEngineGraphics; // 20
    // "globalgamemanagers.assets" is loaded and the device state is set.
    CallbackArray<> initializedPlayerGraphics; // 21
    // The device's capabilities are known.
    CallbackArray<> gfxCapsInitialized; // 22
    CallbackArray<> spare23; // 23
    // Object clean-up at shutdown: before the first destruction, once the
    // scene objects are gone, and once every object is gone.
    CallbackArray<> beforeCleanupAllObjects; // 24
    CallbackArray<> beforeDestroyManagers; // 25
    CallbackArray<> afterCleanupAllObjects; // 26
    // Before the scripting domain unloads.
    CallbackArray<> beforeDomainUnload; // 27
    // The caches of serialization layouts (built type trees, script
    // serialization traits) drop everything they hold; fired at player clean-up.
    CallbackArray<> clearSerializationCaches; // 28
    CallbackArray<> unfired29; // 29
    // The scripting domain is set up (the scripting manager's AwakeFromLoad).
    CallbackArray<> scriptingManagerReady; // 30
    CallbackArray<> unfired31; // 31
    CallbackArray<> spare32; // 32
    CallbackArray<> unfired33; // 33
    // The audio output configuration changed.
    CallbackArray<> audioConfigurationChanged; // 34
    // The analytics session changed state: (state, session id, elapsed
    // milliseconds, session count, reason).
    CallbackArray<int32_t, uint64_t, uint64_t, uint64_t, int32_t> analyticsSessionStateChanged; // 35
    // The player paused or resumed: (paused).
    CallbackArray<bool> playerPauseChanged; // 36
    CallbackArray<> unfired37; // 37
    // The system asked to free memory.
    CallbackArray<> lowMemory; // 38
    // The player accepted the quit and is cleaning up.
    CallbackArray<> playerCleanup; // 39
    CallbackArray<> unfired40; // 40
    CallbackArray<> unfired41; // 41
    CallbackArray<> unfired42; // 42
    // The engine's clean-up begins: fired before anything else is torn down.
    CallbackArray<> beforeEngineCleanup; // 43
    CallbackArray<> exitPlayMode; // 44
    // The player is about to load its first scene.
    CallbackArray<> beforeLoadFirstScene; // 45
    // A camera is about to draw / to cull: (camera).
    CallbackArray<Camera&> cameraPreRender; // 46
    CallbackArray<Camera&> cameraPreCull; // 47
    // A shadow map is being prepared: (the shadow job's header and casters).
    CallbackArray<ShadowMapJobHeader&, ShadowCasterData&> shadowMapPrepare; // 48
    // Before a view renders, per renderer type with nodes to draw: (the
    // renderers of that type, their count, the preparation context).
    CallbackArray<BaseRenderer**, int32_t, const RendererCallbackContext&> prepareRenderNodes[kRendererTypeCount]; // 49-64
    // Every written log entry: (entry, log type, is-main-thread).
    CallbackArray<const LogEntry&, LogType, bool> logEntryWritten; // 65
    // The active scene changed: (previous scene, new scene).
    CallbackArray<RuntimeScene*, RuntimeScene*> activeSceneChanged; // 66
    // One scene was merged into another: (source, destination).
    CallbackArray<RuntimeScene*, RuntimeScene*> scenesMerged; // 67
    // Renderer culling: (culling parameters, output, pass 0 or 2).
    CallbackArray<SceneCullingParameters&, CullingOutput&, int32_t> cullingPass; // 68
    // The light probes changed.
    CallbackArray<> lightProbesChanged; // 69
    // Loading started or stopped: (loading).
    CallbackArray<bool> loadingInProgress; // 70
    CallbackArray<> unfired71; // 71
    // Native plug-ins' graphics-device event callbacks: (device event type).
    CallbackArray<int32_t> gfxDeviceEvent; // 72

    // Outside the numbered table (GetList and ResetForTests do not reach it):
    // after each renderer culling pass, camera or shadow casters: (the pass's
    // visible index lists, its renderer lists). The renderer scene listens.
    CallbackArray<const CullingOutput&, const RendererCullingList*> afterRendererCulling;
    // Cached text meshes must go (what they were laid out with changed); the
    // text rendering module's flush listens, once.
    CallbackArray<> flushTextMeshes;
    // A camera is drawn outside the camera loop (a script's render or a
    // render to a cubemap), after the canvases updated: (camera). The canvas
    // manager hands it the canvases it shows.
    CallbackArray<Camera&> standaloneCameraRender;
    // A camera's light culling gathers the lights of its visible renderers,
    // on the main thread, once for spot lights (type 0), then for point
    // lights (type 2): (the culling's camera, view and visible particle
    // system renderers, the list to append to, the running count, the light
    // type). Particle systems with lights take part.
    CallbackArray<const ParticleLightCullingData&, VisibleLights&, int32_t&, int32_t> gatherVisibleRendererLights;

    static GlobalCallbacks& Get();
    // The list at an index, for code that walks the table; null past the end.
    CallbackArrayBase* GetList(uint32_t index);
    // Drops every listener of every list (tests).
    static void ResetForTests();
};
