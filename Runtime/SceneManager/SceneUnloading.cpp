// Unloading, merging and the DontDestroyOnLoad scene.
#include <algorithm>
#include <cstdio>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/SceneManager/SceneUnloading";

void LogWarning(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeWarningWithFileLine, kSourceFile, line));
}

// Compares addresses only and reads nothing from the scene, so CanUnloadScene() can reject an
// unlisted pointer before it uses it.
bool Contains(const dynamic_array<RuntimeScene*>& scenes, const RuntimeScene* scene)
{
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

// Appends ids parent first and children in their order. For a root A with children B and C, C is
// pushed before B, so the result is A, B with all below it, then C.
void CollectTransformTree(Transform& transform, dynamic_array<int32_t>& out)
{
    // An explicit stack: deep hierarchies must not exhaust the thread's own.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.push_back(&transform);
    while (!pending.empty())
    {
        Transform* current = pending.back();
        pending.resize(pending.size() - 1);
        GameObject* gameObject = current->GetGameObjectPtr();
        // The game object's components are listed with it; a transform without a game object adds
        // only its own id.
        if (gameObject)
        {
            out.push_back(gameObject->GetInstanceID());
            for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
                out.push_back(gameObject->GetComponentAtIndex(i).GetInstanceID());
        }
        else
            out.push_back(current->GetInstanceID());
        // Counts down so that the first child ends on top of the stack and is taken next.
        for (int32_t i = current->GetChildrenCount(); i > 0; --i)
        {
            if (Transform* child = current->GetChild(i - 1))
                pending.push_back(child);
        }
    }
}
} // namespace

// Appends to out without clearing it. Without a transform there are no children to reach, so only
// the object and its components are added.
void CollectHierarchyInstanceIDs(GameObject& gameObject, dynamic_array<int32_t>& out)
{
    if (Transform* transform = gameObject.GetTransformPtr())
    {
        CollectTransformTree(*transform, out);
        return;
    }
    out.push_back(gameObject.GetInstanceID());
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        out.push_back(gameObject.GetComponentAtIndex(i).GetInstanceID());
}

// Logs only when the scene is the last loaded one; null, unlisted, loading and unloading scenes
// are refused silently. The DontDestroyOnLoad scene is not in the list and so is refused as well.
bool RuntimeSceneManager::CanUnloadScene(RuntimeScene* scene)
{
    if (!scene || !Contains(m_Scenes, scene))
        return false;
    switch (scene->GetLoadState())
    {
        case RuntimeScene::kNotLoaded:
            return true;
        case RuntimeScene::kLoading:
        case RuntimeScene::kUnloading:
            return false;
        case RuntimeScene::kLoaded:
            break;
    }
    // Another scene must be fully loaded to count. With one scene loaded and a second still
    // loading, the loaded one has to stay.
    for (const RuntimeScene* other : m_Scenes)
    {
        if (other != scene && other->GetLoadState() == RuntimeScene::kLoaded)
            return true;
    }
    char message[1024];
    snprintf(message, sizeof(message),
             "Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
             "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
             scene->GetPath().c_str(), static_cast<int>(scene->GetBuildIndex()));
    LogWarning(message, __LINE__);
    return false;
}

// On true the list's reference is gone, so a caller without its own must not use the scene any
// more.
bool RuntimeSceneManager::UnloadScene(RuntimeScene* scene, uint32_t flags)
{
    if (!CanUnloadScene(scene))
        return false;
    // Set before anything is destroyed, so a nested unload of the same scene from a callback is
    // refused by CanUnloadScene().
    scene->SetLoadState(RuntimeScene::kUnloading);
    UnloadSceneInternal(scene, flags);
    RemoveScene(scene);
    return true;
}

// Empties the scene but leaves it in the lists; callers remove it afterwards. It does not check
// the state, which lets UnloadAllLoadingScenes() use it on scenes that CanUnloadScene() would
// refuse.
void RuntimeSceneManager::UnloadSceneInternal(RuntimeScene* scene, uint32_t flags)
{
    // The lists may hold the last reference; the record stays until the end.
    scene->Retain();
    // The active role passes on before the objects go, so that code run by their destruction finds
    // a remaining scene active. If no other is loaded, RemoveScene() clears the pointer later.
    if (scene == m_ActiveScene)
    {
        for (RuntimeScene* other : m_Scenes)
        {
            if (other != scene && other->GetLoadState() == RuntimeScene::kLoaded)
            {
                SetActiveScene(other);
                break;
            }
        }
    }
    // Each destroy unlinks its root; a refused one is taken out by hand so the walk ends.
    while (Transform* root = scene->GetFirstRoot())
    {
        GameObject* gameObject = root->GetGameObjectPtr();
        // Taken before the destroy, since root may be dangling after it. The lookup by id below
        // shows whether the transform still exists before it is read.
        const int32_t rootID = root->GetInstanceID();
        DestroyObjectChecked(gameObject ? static_cast<Object*>(gameObject) : root, false);
        if (Object::IDToPointer(rootID) == root && root->IsSceneRoot() && scene->GetFirstRoot() == root)
            root->LeaveSceneForDestroy();
    }
    if (flags & 1)
    {
        // A copy, because destroying an object may change the scene's own list. Ids are used
        // because one destroy may take others along; those no longer resolve and are skipped.
        const dynamic_array<int32_t> loaded(scene->GetLoadedObjects());
        for (const int32_t id : loaded)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object, false);
        }
    }
    // Handlers run after the objects are gone but while the scene still has its handle and level
    // game managers.
    GlobalCallbacks::Get().sceneUnloaded.Invoke(scene);
    scene->DestroyLevelGameManagers();
    scene->SetLoadState(RuntimeScene::kNotLoaded);
    scene->Release();
}

// Only takes the scene off the list and does not touch its objects; a failed load uses it for that
// reason too. False means it was not listed, and then no reference is released.
bool RuntimeSceneManager::RemoveScene(RuntimeScene* scene)
{
    for (uint64_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (m_Scenes[i] != scene)
            continue;
        m_Scenes.erase(m_Scenes.begin() + i);
        // The active pointer holds no reference, so it must be cleared before the release below
        // can destroy the scene.
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
        scene->Release();
        return true;
    }
    return false;
}

void RuntimeSceneManager::UnloadAllLoadingScenes()
{
    // The references move to this local copy. With the member list emptied first,
    // RemoveFromLoadingScenes() called from a callback finds nothing and cannot release a scene a
    // second time.
    dynamic_array<RuntimeScene*> loading(m_LoadingScenes);
    m_LoadingScenes.clear();
    for (RuntimeScene* scene : loading)
    {
        // The loading list's reference goes last: the scene list may hold none.
        UnloadSceneInternal(scene, 0);
        RemoveScene(scene);
        scene->Release();
    }
    m_LoadingScenes.clear_dealloc();
}

// Drops the scenes that a single-mode load replaces and keeps those still loading. With A loaded,
// B loading and C not loaded, A is announced as unloaded, A and C are released, and B alone
// remains.
void RuntimeSceneManager::CompleteSingleModeUnload()
{
    // A pass of its own, so that handlers are told of each scene while all of them still exist;
    // releasing starts only after the last callback.
    for (RuntimeScene* scene : m_Scenes)
    {
        const RuntimeScene::LoadState state = scene->GetLoadState();
        if (state != RuntimeScene::kLoaded && state != RuntimeScene::kUnloading)
            continue;
        scene->SetLoadState(RuntimeScene::kUnloading);
        GlobalCallbacks::Get().sceneUnloaded.Invoke(scene);
    }
    dynamic_array<RuntimeScene*> kept(kMemDynamicArray);
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->GetLoadState() == RuntimeScene::kUnloading)
        {
            scene->DestroyLevelGameManagers();
            // Roots are unlinked here, not destroyed, so none still points into a scene that the
            // release may free.
            scene->DetachAllRoots();
            scene->Release();
        }
        else if (scene->GetLoadState() == RuntimeScene::kLoading)
            kept.push_back(scene);
        else
            scene->Release();
    }
    // Kept scenes move over with the reference they had. The old array, with its released
    // pointers, goes away with the local.
    m_Scenes.swap(kept);
    // Cleared without a callback. CompleteSceneLoad() then activates the new scene, and the change
    // event carries 0 as the previous handle.
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::MergeScenes(RuntimeScene* source, RuntimeScene* destination)
{
    if (!source || !destination || source->GetHandle() == destination->GetHandle())
        return;
    // Each root learns of its new scene in order; by id, since what a
    // re-activation runs may destroy the roots after it.
    dynamic_array<int32_t> gameObjects(kMemTempAlloc);
    // The root list is a ring closed by its head node, so the walk ends on returning to it. It has
    // to run before the splice, which takes the roots out of the source.
    for (const SceneRootNode* node = source->GetRootList().next; node != &source->GetRootList(); node = node->next)
    {
        if (GameObject* gameObject = node->owner->GetGameObjectPtr())
            gameObjects.push_back(gameObject->GetInstanceID());
    }
    destination->SpliceRootsFrom(*source);
    for (const int32_t id : gameObjects)
    {
        Object* object = Object::IDToPointer(id);
        // An id whose object was destroyed in the meantime gives null and is passed over.
        if (object && object->Is<GameObject>())
            NotifyGameObjectSceneChanged(*static_cast<GameObject*>(object), source, destination);
    }
    // Sent before the unload, while the source is still a listed scene that handlers can look at.
    GlobalCallbacks::Get().scenesMerged.Invoke(source, destination);
    UnloadScene(source, 0);
}

// Null or an object without a game object gives false silently; a child object gives false with a
// warning. An object that is already in the scene gives true with no second notification.
bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = nullptr;
    if (object && object->Is<GameObject>())
        gameObject = static_cast<GameObject*>(object);
    else if (object && object->Is<Component>())
        gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
    if (!gameObject)
        return false;
    Transform* transform = gameObject->GetTransformPtr();
    if (!transform || transform->GetParent())
    {
        LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.", __LINE__);
        return false;
    }
    RuntimeScene* previous = transform->GetScene();
    if (previous == &m_DontDestroyOnLoadScene)
        return true;
    SceneRootNode& node = transform->GetSceneRootNode();
    // The node is part of the transform and links it into one root list at a time, so it has to
    // leave the old list before it joins the new one.
    RuntimeScene::RemoveRoot(node);
    m_DontDestroyOnLoadScene.AddRoot(*transform, node);
    // The old scene is passed along because the transform has already moved and can no longer tell
    // it.
    NotifyGameObjectSceneChanged(*gameObject, previous, &m_DontDestroyOnLoadScene);
    return true;
}

// Replaces the contents of out, unlike CollectHierarchyInstanceIDs(), which appends. With no roots
// the head node points to itself and the result is empty.
void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(dynamic_array<int32_t>& out)
{
    out.clear();
    const SceneRootNode& roots = m_DontDestroyOnLoadScene.GetRootList();
    for (const SceneRootNode* node = roots.next; node != &roots; node = node->next)
        CollectTransformTree(*node->owner, out);
}
