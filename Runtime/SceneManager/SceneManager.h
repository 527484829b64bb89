#pragma once
// The scenes of the running player: handles drawn from the object id counter,
// the list of loaded scenes and the current one. Scene loading extends it.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Transform;

// A link of a scene's list of root transforms; a list's head has no owner.
// A transform's node is unlinked while next is null.
struct SceneRootNode
{
    SceneRootNode* next = nullptr;
    SceneRootNode* previous = nullptr;
    Transform* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

class RuntimeScene
{
public:
    enum LoadState : int32_t
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };

    explicit RuntimeScene(int32_t handle);
    ~RuntimeScene();
    RuntimeScene(const RuntimeScene&) = delete;
    RuntimeScene& operator=(const RuntimeScene&) = delete;
    int32_t GetHandle() const { return m_Handle; }
    LoadState GetLoadState() const { return m_LoadState; }
    void SetLoadState(LoadState state) { m_LoadState = state; }

    // Root transforms, newest first.
    uint64_t GetRootCount() const;
    Transform* GetRootAt(uint64_t index) const;
    const SceneRootNode& GetRootList() const { return m_Roots; }

private:
    friend class RuntimeSceneManager;
    int32_t m_Handle;
    LoadState m_LoadState;
    SceneRootNode m_Roots;
};

struct SceneChangeRecord
{
    int32_t gameObjectInstanceID;
    int32_t previousSceneHandle;
    int32_t newSceneHandle;
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // A loaded scene appended to the list, with a fresh handle.
    RuntimeScene* CreateScene();
    void DestroyScene(RuntimeScene* scene);
    // Drops scenes in the unloading state.
    void RemoveUnloadedScenes();

    uint64_t GetSceneCount() const { return m_Scenes.size(); }
    RuntimeScene* GetSceneAt(uint64_t index) const { return m_Scenes[index]; }
    // The last scene of the list; it receives transforms that consistency repairs add.
    RuntimeScene* GetLastLoadedScene() const { return m_Scenes.empty() ? nullptr : m_Scenes.back(); }
    RuntimeScene* GetCurrentScene() const { return m_CurrentScene; }
    void SetCurrentScene(RuntimeScene* scene) { m_CurrentScene = scene; }

    // The scene that receives new roots: the current one, else the last loaded.
    RuntimeScene* GetActiveScene() const { return m_CurrentScene ? m_CurrentScene : GetLastLoadedScene(); }

    // Scenes being loaded, innermost last; new roots go to the top one.
    void PushLoadingScene(RuntimeScene* scene);
    void PopLoadingScene();
    RuntimeScene* GetLoadingScene() const { return m_LoadingScenes.empty() ? nullptr : m_LoadingScenes.back(); }

    // Links the transform at the front of the scene's roots, unless it is linked already.
    void AddRootToScene(RuntimeScene& scene, Transform& root, SceneRootNode& node);
    void RemoveRootFromScene(SceneRootNode& node);

    // Records that a game object moved between scenes (the player reacts later).
    void NotifyGameObjectSceneChanged(int32_t gameObjectInstanceID, const RuntimeScene* previous, const RuntimeScene* now);
    const dynamic_array<SceneChangeRecord>& GetSceneChangeRecords() const { return m_SceneChanges; }
    void ClearSceneChangeRecords() { m_SceneChanges.clear(); }

    // Destroys every scene (tests and shut-down).
    void Clear();

private:
    dynamic_array<RuntimeScene*> m_Scenes;
    RuntimeScene* m_CurrentScene;
    dynamic_array<RuntimeScene*> m_LoadingScenes;
    dynamic_array<SceneChangeRecord> m_SceneChanges;
};

RuntimeSceneManager& GetSceneManager();
void ResetSceneManagerForTests();
