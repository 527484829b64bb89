#pragma once
// The scenes of the running player: every scene known (loading, loaded,
// unloading) in the order created, the ones whose load has not completed, the
// active scene, the stack of scenes whose objects are being integrated, and
// the hidden "DontDestroyOnLoad" scene that keeps objects across single-mode
// loads. It resolves scene names and build indices to their files, hands
// loads to the preload manager and completes them when they integrate, moves
// roots between scenes and tells scripts of loads, unloads and changes of the
// active scene. Main thread only; the loading thread reads only scene fields
// set before its operation was queued.
#include <cstdint>
#include "Runtime/BaseClasses/RuntimeScene.h"

class GameObject;
class LoadSceneOperation;

// Load modes of a scene load.
enum SceneLoadMode : int32_t
{
    kLoadSceneSingle = 0,
    kLoadSceneAdditive = 1,
    kLoadFirstScene = 2,
};

// The native load request.
struct SceneLoadRequest
{
    int32_t loadMode = kLoadSceneSingle;
    // Bit 0: an own 2D physics scene, bit 1: an own 3D physics scene.
    uint32_t physicsFlags = 0;
    bool mustCompleteNextFrame = false;
};

// What a name or build index loads; build index -1 and empty texts at first.
struct SceneLoadInfo
{
    core::string path{kMemString};
    core::string levelFile{kMemString};
    core::string sharedAssetsFile{kMemString};
    int32_t buildIndex = -1;
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    // Unregisters its callbacks, drops every scene.
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual RuntimeScene* GetSceneByHandle(int32_t handle);
    // Moves the source's roots to the end of the destination's, then unloads the source.
    virtual void MergeScenes(RuntimeScene* source, RuntimeScene* destination);

    // Loading (the operations are the preload manager's).
    LoadSceneOperation* LoadSceneAsync(const char* path, const char* levelFile, const char* sharedAssetsFile, const GUID& guid,
                                       int32_t buildIndex, const SceneLoadRequest& request, RuntimeScene** outScene);
    // Waits for every queued operation; the scene is loaded on return, or
    // null when its load could not be performed (the scene is gone then).
    RuntimeScene* LoadScene(const char* path, const char* levelFile, const char* sharedAssetsFile, const GUID& guid, int32_t buildIndex,
                            const SceneLoadRequest& request);
    // A new empty loaded scene at the end of the list.
    RuntimeScene* CreateScene(uint32_t physicsFlags = 0);
    RuntimeScene* CreateAndActivateEmptyScene();

    uint64_t GetSceneCount() const { return m_Scenes.size(); }
    RuntimeScene* GetSceneAt(uint64_t index) const { return m_Scenes[index]; }
    // Appends every scene that is not kNotLoaded.
    void GetLoadedScenes(dynamic_array<RuntimeScene*>& out) const;
    uint64_t GetLoadingSceneCount() const { return m_LoadingScenes.size(); }
    // The last scene of the list; it receives transforms that consistency repairs add.
    RuntimeScene* GetLastLoadedScene() const { return m_Scenes.empty() ? nullptr : m_Scenes.back(); }
    RuntimeScene* GetActiveScene() const { return m_ActiveScene; }
    // The active scene, else the scene being integrated, else null.
    RuntimeScene* GetActiveSceneOrLoading() const;
    RuntimeScene* GetIntegratingScene() const { return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back(); }
    RuntimeScene& GetDontDestroyOnLoadScene() { return m_DontDestroyOnLoadScene; }

    // Only a loaded scene that is not active already.
    bool SetActiveScene(RuntimeScene* scene);
    bool CanUnloadScene(RuntimeScene* scene);
    // Flag bit 0: the scene's loaded objects are destroyed too.
    bool UnloadScene(RuntimeScene* scene, uint32_t flags);
    void UnloadSceneInternal(RuntimeScene* scene, uint32_t flags);
    bool RemoveScene(RuntimeScene* scene);
    // At player quit: every scene still loading.
    void UnloadAllLoadingScenes();

    // The load operation's side.
    void PushIntegratingScene(RuntimeScene* scene);
    void PopIntegratingScene();
    void CompleteSceneLoad(RuntimeScene* scene, int32_t loadMode);
    void CompleteSingleModeUnload();
    // The instance ids of every object under the DontDestroyOnLoad scene's roots.
    void CollectDontDestroyOnLoadObjects(dynamic_array<int32_t>& out);

    // A root game object moved from previous to now (either may be null).
    void NotifyGameObjectSceneChanged(GameObject& gameObject, RuntimeScene* previous, RuntimeScene* now);
    // A component stands for its game object; only roots move.
    bool DontDestroyOnLoad(Object* object);

    // Registers the scene and unused-asset handlers unless they are registered
    // (tests that empty the callback table call it again).
    void RegisterCallbacks();
    void UnregisterCallbacks();
    // Drops every scene and empties the DontDestroyOnLoad scene (tests).
    void Clear();

private:
    void RemoveFromLoadingScenes(RuntimeScene* scene);

    dynamic_array<RuntimeScene*> m_Scenes;
    dynamic_array<RuntimeScene*> m_LoadingScenes;
    RuntimeScene* m_ActiveScene;
    dynamic_array<RuntimeScene*> m_IntegratingScenes;
    RuntimeScene m_DontDestroyOnLoadScene;
};

RuntimeSceneManager& GetSceneManager();
void ResetSceneManagerForTests();

// Name (build index -1) or build index (empty name) to the files it loads; false
// when neither names a scene of the build.
bool GetSceneLoadInfo(const char* name, int32_t buildIndex, SceneLoadInfo& out);
// The managed load: false from GetSceneLoadInfo logs one error and gives null.
// additive: the managed additive mode; physicsFlags: the managed local physics mode.
LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const char* name, int32_t buildIndex, bool additive, uint32_t physicsFlags,
                                                bool mustCompleteNextFrame);
// All objects of a game object's hierarchy (itself, its components, its children's).
void CollectHierarchyInstanceIDs(GameObject& gameObject, dynamic_array<int32_t>& out);
