/*
 * Keeps track of scenes between their creation and the end of their load, and passes scene events
 * on to scripts. Each entry in m_Scenes or m_LoadingScenes holds one reference to its scene, while
 * m_IntegratingScenes and m_ActiveScene are plain pointers that hold none. The load operation
 * pushes its scene on the integrating stack, and CompleteSceneLoad() later marks it loaded, takes
 * it off the loading list and the stack, and activates it if no scene is active. Unloads and
 * active scene changes reach scripts through handlers in GlobalCallbacks, but a completed load
 * calls its managed method directly.
 */
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kDontDestroyOnLoadSceneName = "DontDestroyOnLoad";

// The managed scene events; nothing while scripting is down or the domain
// has no such method. A managed exception is logged by the invocation.
void InvokeSceneMethod(ScriptingMethodPtr method, int32_t firstHandle, int32_t secondValue, bool withSecond)
{
    if (!method || !GetScriptingManager())
        return;
    ScriptingInvocation invocation(method);
    // The handle is passed as a struct by address; the parameter lives in this frame and so
    // outlasts the Invoke() below.
    invocation.Arguments().AddStruct(&firstHandle);
    if (withSecond)
        invocation.Arguments().AddInt(secondValue);
    invocation.Invoke();
}

void OnSceneUnloaded(RuntimeScene* scene)
{
    InvokeSceneMethod(GetCoreScriptingClasses()->SceneManager_Internal_SceneUnloaded, scene ? scene->GetHandle() : 0, 0, false);
}

// Builds its own invocation because both arguments are structs, whereas InvokeSceneMethod() passes
// its second one as an integer. A missing scene is sent as handle 0, for example as the previous
// one when the first scene becomes active.
void OnActiveSceneChanged(RuntimeScene* previous, RuntimeScene* now)
{
    const ScriptingMethodPtr method = GetCoreScriptingClasses()->SceneManager_Internal_ActiveSceneChanged;
    if (!method || !GetScriptingManager())
        return;
    int32_t previousHandle = previous ? previous->GetHandle() : 0;
    int32_t newHandle = now ? now->GetHandle() : 0;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddStruct(&previousHandle);
    invocation.Arguments().AddStruct(&newHandle);
    invocation.Invoke();
}

// Reports the level game managers of every listed scene, those still loading included, as used, so
// that an unload of unused assets does not take them.
void MarkLevelGameManagersUsed(GenericSlowGarbageCollector& collector)
{
    RuntimeSceneManager& manager = GetSceneManager();
    for (uint64_t i = 0; i < manager.GetSceneCount(); ++i)
    {
        const RuntimeScene* scene = manager.GetSceneAt(i);
        for (int32_t slot = 0; slot < RuntimeScene::kLevelGameManagerCount; ++slot)
            collector.MarkInstanceIDAsUsed(scene->GetLevelGameManagerID(RuntimeScene::kFirstLevelGameManagerSlot + slot));
    }
}

// Gives back one reference per entry. A scene that is in both lists is released once for each,
// which matches how LoadSceneAsync() retained it.
void ReleaseAll(dynamic_array<RuntimeScene*>& scenes)
{
    for (RuntimeScene* scene : scenes)
        scene->Release();
    scenes.clear_dealloc();
}
} // namespace

// The DontDestroyOnLoad scene is a member and never enters m_Scenes. Handle lookups, scene counts
// and single-mode unloads therefore pass it by. No load ever completes it, so its state is set to
// loaded by hand.
RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray)
    , m_LoadingScenes(kMemDynamicArray)
    , m_ActiveScene(nullptr)
    , m_IntegratingScenes(kMemDynamicArray)
    , m_DontDestroyOnLoadScene(kMemSceneManager, AllocateNextLowestInstanceID(), "", "", GUID(), -1)
{
    m_DontDestroyOnLoadScene.SetName(kDontDestroyOnLoadSceneName);
    m_DontDestroyOnLoadScene.SetLoadState(RuntimeScene::kLoaded);
    RegisterCallbacks();
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    // Taken out first, so the callback table no longer leads to this manager's handlers while its
    // scenes are dropped.
    UnregisterCallbacks();
    ReleaseAll(m_Scenes);
    ReleaseAll(m_LoadingScenes);
    m_IntegratingScenes.clear_dealloc();
    m_ActiveScene = nullptr;
}

// The constructor and Clear() both come here. The checks keep a handler from being entered twice,
// which could tell scripts of the same unload two times.
void RuntimeSceneManager::RegisterCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.sceneUnloaded.IsRegistered(&OnSceneUnloaded))
        callbacks.sceneUnloaded.Register(&OnSceneUnloaded);
    if (!callbacks.activeSceneChanged.IsRegistered(&OnActiveSceneChanged))
        callbacks.activeSceneChanged.Register(&OnActiveSceneChanged);
    if (!callbacks.collectUsedObjectsForUnload.IsRegistered(&MarkLevelGameManagersUsed))
        callbacks.collectUsedObjectsForUnload.Register(&MarkLevelGameManagersUsed);
}

void RuntimeSceneManager::UnregisterCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.collectUsedObjectsForUnload.Unregister(&MarkLevelGameManagersUsed);
    callbacks.activeSceneChanged.Unregister(&OnActiveSceneChanged);
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloaded);
}

// Finds scenes in any load state, so a caller that needs a finished one must check the state
// itself. An unknown handle gives null.
RuntimeScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    return nullptr;
}

// No file is read and no operation queued, so the scene is complete on return. It belongs to the
// scene list; the pointer returned is borrowed.
RuntimeScene* RuntimeSceneManager::CreateScene(uint32_t physicsFlags)
{
    RuntimeScene* scene = RuntimeScene::Create(kMemSceneManager, "", "", GUID(), -1);
    if (!scene)
        return nullptr;
    m_Scenes.push_back(scene);
    scene->CreateLocalPhysicsScenes(physicsFlags);
    // There are no loaded objects to hand over, hence the empty queue. The step still runs before
    // the scene counts as loaded, because SetActiveScene() will install its level game managers.
    AwakeFromLoadQueue none(kMemTempAlloc);
    scene->ExtractLevelGameManagers(none);
    scene->SetLoadState(RuntimeScene::kLoaded);
    return scene;
}

RuntimeScene* RuntimeSceneManager::CreateAndActivateEmptyScene()
{
    RuntimeScene* scene = CreateScene(0);
    if (scene)
        SetActiveScene(scene);
    return scene;
}

// Loading and unloading scenes are included, so this is wider than a test for kLoaded. Entries
// already in out stay.
void RuntimeSceneManager::GetLoadedScenes(dynamic_array<RuntimeScene*>& out) const
{
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->GetLoadState() != RuntimeScene::kNotLoaded)
            out.push_back(scene);
    }
}

// During a single-mode load the active scene has been cleared and the new one is not active yet;
// the integrating scene fills that gap.
RuntimeScene* RuntimeSceneManager::GetActiveSceneOrLoading() const
{
    return m_ActiveScene ? m_ActiveScene : GetIntegratingScene();
}

// False also means that the scene was active already, so it does not prove that another scene is
// active.
bool RuntimeSceneManager::SetActiveScene(RuntimeScene* scene)
{
    if (!scene || scene->GetLoadState() != RuntimeScene::kLoaded || scene == m_ActiveScene)
        return false;
    RuntimeScene* previous = m_ActiveScene;
    // Switched before the callback, so that handlers asking for the active scene get the new one;
    // the old one reaches them only as an argument.
    m_ActiveScene = scene;
    scene->InstallLevelGameManagers();
    GlobalCallbacks::Get().activeSceneChanged.Invoke(previous, scene);
    return true;
}

void RuntimeSceneManager::PushIntegratingScene(RuntimeScene* scene)
{
    m_IntegratingScenes.push_back(scene);
}

void RuntimeSceneManager::PopIntegratingScene()
{
    if (!m_IntegratingScenes.empty())
        m_IntegratingScenes.resize(m_IntegratingScenes.size() - 1);
}

// The reference is released only if the scene was found, so a second call for the same scene does
// nothing. The release comes after the erase because it may destroy the scene.
void RuntimeSceneManager::RemoveFromLoadingScenes(RuntimeScene* scene)
{
    for (uint64_t i = 0; i < m_LoadingScenes.size(); ++i)
    {
        if (m_LoadingScenes[i] == scene)
        {
            m_LoadingScenes.erase(m_LoadingScenes.begin() + i);
            scene->Release();
            return;
        }
    }
}

void RuntimeSceneManager::CompleteSceneLoad(RuntimeScene* scene, int32_t loadMode)
{
    // Must come before SetActiveScene() below, which refuses a scene that is not yet kLoaded.
    if (RuntimeScene* integrating = GetIntegratingScene())
        integrating->SetLoadState(RuntimeScene::kLoaded);
    // Kept alive over the call: the loading list may hold the last reference.
    scene->Retain();
    RemoveFromLoadingScenes(scene);
    PopIntegratingScene();
    // After a single-mode load nothing is active, so the new scene takes over and scripts hear of
    // the active scene change before the load event. An additive load normally finds an active
    // scene and leaves it in place.
    if (!m_ActiveScene)
        SetActiveScene(scene);
    // What a run played can be read from its output: one line a scene.
    ConsoleLogPrintf("Scene %s loaded\n", scene->GetName().c_str());
    InvokeSceneMethod(GetCoreScriptingClasses()->SceneManager_Internal_SceneLoaded, scene->GetHandle(), loadMode, true);
    scene->Release();
}

// Called once the root is already in its new scene. An active object is switched off and on only
// if it left all scenes or if its 2D or 3D physics scene differs; between two scenes that share
// both, it just gets the callback.
void RuntimeSceneManager::NotifyGameObjectSceneChanged(GameObject& gameObject, RuntimeScene* previous, RuntimeScene* now)
{
    if (previous == now)
        return;
    GlobalCallbacks::Get().gameObjectChangedScene.Invoke(gameObject, previous);
    // An inactive object is left as it is: activating it here would change its state.
    if (!gameObject.IsActive())
        return;
    // Its physics objects move to the other physics scenes by being made again.
    const bool otherPhysics = previous && now &&
        (previous->GetPhysicsSceneHandle() != now->GetPhysicsSceneHandle() ||
         previous->GetPhysicsScene2DHandle() != now->GetPhysicsScene2DHandle());
    if (now && !otherPhysics)
        return;
    gameObject.Deactivate(0);
    gameObject.Activate();
}

// Returns the manager to the state its constructor leaves. Scenes are released without unload
// callbacks, so scripts hear nothing.
void RuntimeSceneManager::Clear()
{
    ReleaseAll(m_Scenes);
    ReleaseAll(m_LoadingScenes);
    m_IntegratingScenes.clear_dealloc();
    m_ActiveScene = nullptr;
    // This scene cannot be released like the others since it is a member, so its roots and object
    // list are emptied instead.
    m_DontDestroyOnLoadScene.DetachAllRoots();
    m_DontDestroyOnLoadScene.GetLoadedObjects().clear_dealloc();
    RegisterCallbacks();
}

namespace
{
RuntimeStatic<RuntimeSceneManager> gSceneManager(kMemSceneManager, "SceneManager", "RuntimeSceneManager");
}

RuntimeSceneManager& GetSceneManager()
{
    return *gSceneManager.Get();
}

void ResetSceneManagerForTests()
{
    GetSceneManager().Clear();
}
