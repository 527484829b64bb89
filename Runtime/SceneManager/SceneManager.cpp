#include "Runtime/SceneManager/SceneManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kSourceFile = "Runtime/SceneManager/SceneManager";
}

void SceneRootNode::Unlink()
{
    if (!next)
        return;
    next->previous = previous;
    previous->next = next;
    next = nullptr;
    previous = nullptr;
}

RuntimeScene::RuntimeScene(int32_t handle) : m_Handle(handle), m_LoadState(kLoaded)
{
    m_Roots.next = &m_Roots;
    m_Roots.previous = &m_Roots;
}

RuntimeScene::~RuntimeScene()
{
    // Roots that outlive the scene are left unlinked, never pointing at freed memory.
    while (m_Roots.next != &m_Roots)
        m_Roots.next->Unlink();
}

uint64_t RuntimeScene::GetRootCount() const
{
    uint64_t count = 0;
    for (const SceneRootNode* node = m_Roots.next; node != &m_Roots; node = node->next)
        ++count;
    return count;
}

Transform* RuntimeScene::GetRootAt(uint64_t index) const
{
    uint64_t i = 0;
    for (const SceneRootNode* node = m_Roots.next; node != &m_Roots; node = node->next, ++i)
    {
        if (i == index)
            return node->owner;
    }
    return nullptr;
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemSceneManager), m_CurrentScene(nullptr), m_LoadingScenes(kMemSceneManager), m_SceneChanges(kMemSceneManager)
{
}

void RuntimeSceneManager::PushLoadingScene(RuntimeScene* scene)
{
    m_LoadingScenes.push_back(scene);
}

void RuntimeSceneManager::PopLoadingScene()
{
    if (!m_LoadingScenes.empty())
        m_LoadingScenes.resize(m_LoadingScenes.size() - 1);
}

void RuntimeSceneManager::AddRootToScene(RuntimeScene& scene, Transform& root, SceneRootNode& node)
{
    if (node.IsLinked())
        return;
    node.owner = &root;
    node.next = scene.m_Roots.next;
    node.previous = &scene.m_Roots;
    scene.m_Roots.next->previous = &node;
    scene.m_Roots.next = &node;
}

void RuntimeSceneManager::RemoveRootFromScene(SceneRootNode& node)
{
    node.Unlink();
}

void RuntimeSceneManager::NotifyGameObjectSceneChanged(int32_t gameObjectInstanceID, const RuntimeScene* previous, const RuntimeScene* now)
{
    m_SceneChanges.push_back(SceneChangeRecord{gameObjectInstanceID, previous ? previous->GetHandle() : -1, now ? now->GetHandle() : -1});
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    Clear();
}

RuntimeScene* RuntimeSceneManager::CreateScene()
{
    void* memory = AllocateMemory(sizeof(RuntimeScene), alignof(RuntimeScene), kMemSceneManager, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    RuntimeScene* scene = new (memory) RuntimeScene(AllocateNextLowestInstanceID());
    m_Scenes.push_back(scene);
    return scene;
}

void RuntimeSceneManager::DestroyScene(RuntimeScene* scene)
{
    if (!scene)
        return;
    for (RuntimeScene** it = m_Scenes.begin(); it != m_Scenes.end(); ++it)
    {
        if (*it == scene)
        {
            m_Scenes.erase(it);
            break;
        }
    }
    if (m_CurrentScene == scene)
        m_CurrentScene = nullptr;
    for (uint64_t i = m_LoadingScenes.size(); i > 0; --i)
    {
        if (m_LoadingScenes[i - 1] == scene)
            m_LoadingScenes.erase(m_LoadingScenes.begin() + (i - 1));
    }
    scene->~RuntimeScene();
    FreeMemory(scene, kMemSceneManager);
}

void RuntimeSceneManager::RemoveUnloadedScenes()
{
    for (uint64_t i = m_Scenes.size(); i > 0; --i)
    {
        if (m_Scenes[i - 1]->GetLoadState() == RuntimeScene::kUnloading)
            DestroyScene(m_Scenes[i - 1]);
    }
}

void RuntimeSceneManager::Clear()
{
    while (!m_Scenes.empty())
        DestroyScene(m_Scenes.back());
    m_Scenes.clear_dealloc();
    m_CurrentScene = nullptr;
    m_LoadingScenes.clear_dealloc();
    m_SceneChanges.clear_dealloc();
}

namespace
{
RuntimeStatic<RuntimeSceneManager> gSceneManager(kMemSceneManager, "SceneManager", "RuntimeSceneManager", RuntimeStaticCreation::kOnFirstUse);
}

RuntimeSceneManager& GetSceneManager()
{
    return *gSceneManager.Get();
}

void ResetSceneManagerForTests()
{
    GetSceneManager().Clear();
}
