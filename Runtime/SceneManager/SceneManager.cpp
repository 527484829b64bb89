#include "Runtime/SceneManager/SceneManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kSourceFile = "Runtime/SceneManager/SceneManager";
}

RuntimeSceneManager::RuntimeSceneManager() : m_Scenes(kMemSceneManager), m_CurrentScene(nullptr)
{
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
