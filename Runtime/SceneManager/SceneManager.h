#pragma once
// The scenes of the running player: handles drawn from the object id counter,
// the list of loaded scenes and the current one. Scene loading extends it.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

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

    explicit RuntimeScene(int32_t handle) : m_Handle(handle), m_LoadState(kLoaded) {}
    int32_t GetHandle() const { return m_Handle; }
    LoadState GetLoadState() const { return m_LoadState; }
    void SetLoadState(LoadState state) { m_LoadState = state; }

private:
    int32_t m_Handle;
    LoadState m_LoadState;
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

    // Destroys every scene (tests and shut-down).
    void Clear();

private:
    dynamic_array<RuntimeScene*> m_Scenes;
    RuntimeScene* m_CurrentScene;
};

RuntimeSceneManager& GetSceneManager();
void ResetSceneManagerForTests();
