#pragma once
// One scene of the running player: its identity (handle, path, name, build
// index), its loading state, the root transforms in order, the four level
// game managers it owns, its own physics scenes and the objects its load put
// into it. Shared by the scene manager's lists and the load operation through
// an atomic reference count; main thread, except that the loading thread fills
// the loaded-object list of a scene that is still loading.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeFromLoadQueue;
class Object;
class RuntimeScene;
class Transform;

// A link of a scene's list of root transforms; a list's head has no owner.
// A transform's node is unlinked while next is null.
struct SceneRootNode
{
    SceneRootNode* next = nullptr;
    SceneRootNode* previous = nullptr;
    Transform* owner = nullptr;
    RuntimeScene* scene = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

// Bits of SceneLoadRequest::physicsFlags and of CreateLocalPhysicsScenes.
enum LocalPhysicsMode : uint32_t
{
    kLocalPhysics2D = 1u << 0,
    kLocalPhysics3D = 1u << 1,
};

class RuntimeScene : public ThreadSharedObject
{
public:
    enum LoadState : int32_t
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };

    static constexpr int32_t kFirstLevelGameManagerSlot = 20;
    static constexpr int32_t kLevelGameManagerCount = 4;
    static constexpr uint64_t kDefaultSceneMask = 1ull << 63;

    // A record with one reference and a fresh handle; the path also names it.
    static RuntimeScene* Create(MemLabelId label, const char* path, const char* sharedAssetsPath, const GUID& guid, int32_t buildIndex);
    RuntimeScene(MemLabelId label, int32_t handle, const char* path, const char* sharedAssetsPath, const GUID& guid, int32_t buildIndex);
    // Leaves its roots unlinked and releases its own physics scenes.
    ~RuntimeScene() override;

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    // Also sets the name: the last path component without its extension.
    void SetPath(const char* path);
    void SetName(const char* name) { m_Name = name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const GUID& GetGUID() const { return m_Guid; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    LoadState GetLoadState() const { return m_LoadingState; }
    void SetLoadState(LoadState state) { m_LoadingState = state; }
    uint64_t GetSceneMask() const { return m_SceneMask; }
    int32_t GetPhysicsSceneHandle() const { return m_PhysicsSceneHandle; }
    int32_t GetPhysicsScene2DHandle() const { return m_PhysicsScene2DHandle; }
    dynamic_array<int32_t>& GetLoadedObjects() { return m_LoadedObjects; }
    const dynamic_array<int32_t>& GetLoadedObjects() const { return m_LoadedObjects; }

    // Root transforms, in the order they joined.
    uint64_t GetRootCount() const;
    Transform* GetRootAt(uint64_t index) const;
    Transform* GetFirstRoot() const { return m_Roots.next != &m_Roots ? m_Roots.next->owner : nullptr; }
    const SceneRootNode& GetRootList() const { return m_Roots; }
    // Appends the transform at the end, unless its node is linked already.
    void AddRoot(Transform& root, SceneRootNode& node);
    // Unlinks the node when linked and clears its scene.
    static void RemoveRoot(SceneRootNode& node);
    void DetachAllRoots();
    // Moves every root of the source to the end of this list, in order, and
    // makes this their scene.
    void SpliceRootsFrom(RuntimeScene& source);

    // Level game managers of slots 20-23; null (0) when the slot has none alive.
    Object* GetLevelGameManager(int32_t slot) const;
    int32_t GetLevelGameManagerID(int32_t slot) const;
    // Takes the managers of the load's first bucket, one per slot (a second one
    // of a slot is an error and the first stays), and produces the missing ones.
    void ExtractLevelGameManagers(AwakeFromLoadQueue& queue);
    // Puts each living manager into its slot of the manager table.
    void InstallLevelGameManagers();
    void DestroyLevelGameManagers();

    // Bit 0: an own 2D physics scene, bit 1: an own 3D physics scene.
    void CreateLocalPhysicsScenes(uint32_t physicsFlags);
    // Destroys the own physics scenes; both handles become -1.
    void ReleaseLocalPhysicsScenes();

private:
    int32_t m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    GUID m_Guid;
    int32_t m_BuildIndex;
    LoadState m_LoadingState;
    int32_t m_LevelGameManagers[kLevelGameManagerCount];
    SceneRootNode m_Roots;
    uint64_t m_SceneMask;
    int32_t m_PhysicsSceneHandle;
    int32_t m_PhysicsScene2DHandle;
    dynamic_array<int32_t> m_LoadedObjects;
};
