// The scene load's main-thread step: the previous scenes make way (single
// and first-scene loads), the scene's objects are registered and woken, and
// the scene manager completes the load.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineCleanup.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/SceneUnload.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"

namespace
{
void FireSceneLoadingInProgress()
{
    GlobalCallbacks::Get().loadingInProgress.Invoke(true);
}

// DontDestroyOnLoad objects carry the don't-save hide flag through the
// unload, which spares them; only the ones that did not have it lose it again.
class DontDestroyOnLoadMarks
{
public:
    DontDestroyOnLoadMarks() : m_Marked(kMemTempAlloc) {}
    void Set()
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        GetSceneManager().CollectDontDestroyOnLoadObjects(ids);
        for (const int32_t id : ids)
        {
            Object* object = Object::IDToPointer(id);
            if (!object || (object->GetHideFlags() & Object::kHideFlagDontSave))
                continue;
            object->Object::SetHideFlags(object->GetHideFlags() | Object::kHideFlagDontSave);
            m_Marked.push_back(id);
        }
    }
    void Clear()
    {
        for (const int32_t id : m_Marked)
        {
            if (Object* object = Object::IDToPointer(id))
                object->Object::SetHideFlags(object->GetHideFlags() & ~Object::kHideFlagDontSave);
        }
        m_Marked.clear_dealloc();
    }

private:
    dynamic_array<int32_t> m_Marked;
};

void SendLevelWasLoaded(int32_t buildIndex)
{
    MessageData data;
    data.type = GetMessageParameterType(kMessageParameterInt);
    data.value = static_cast<uint64_t>(static_cast<uint32_t>(buildIndex));
    SendMessageToActiveGameObjects(kOnLevelWasLoaded, data);
}
} // namespace

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.PushIntegratingScene(m_Scene);
    m_TimeSliceQueue.Free();
    FireSceneLoadingInProgress();
    switch (m_LoadMode)
    {
        case kLoadSceneAdditive:
            IntegrateAdditive();
            break;
        case kLoadFirstScene:
            IntegrateFirstScene();
            break;
        default:
            IntegrateSingle();
            break;
    }
    FireSceneLoadingInProgress();
    scenes.CompleteSceneLoad(m_Scene, m_LoadMode);
    if (m_LoadMode == kLoadFirstScene)
        RunInitializeOnLoadMethods(GetRuntimeInitializeOnLoadManager(), kRuntimeInitializeAfterSceneLoad);
    m_AwakeQueue.Clear();
    m_TimeSliceQueue.Free();
    SetProgress(1.0f);
}

void LoadSceneOperation::IntegrateSingle()
{
    KeyboardShell_LoseFocus();
    DontDestroyOnLoadMarks marks;
    marks.Set();
    FireSceneLoadingInProgress();
    if (IAudio* audio = GetIAudio())
        audio->PrepareVideoTexturesForSceneChange();
    UnloadGameScene();
    marks.Clear();
    IntegrateSceneObjects();
    FireSceneLoadingInProgress();
    if (m_LoadMode != kLoadFirstScene)
        SendLevelWasLoaded(m_Scene->GetBuildIndex());
    GlobalCallbacks::Get().didLoadScene.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->MarkLevelLoaded();
}

void LoadSceneOperation::IntegrateAdditive()
{
    m_AwakeQueue.RegisterAll();
    ExtractAndAwake();
    FireSceneLoadingInProgress();
}

void LoadSceneOperation::IntegrateFirstScene()
{
    IntegrateSingle();
    FireSceneLoadingInProgress();
    if (Object* physics = GetManagerPtrFromIndex(kManagerPhysicsManager))
        physics->AwakeFromLoad(kAwakeFromLoadDefault);
}

void LoadSceneOperation::IntegrateSceneObjects()
{
    ResetTouchInput();
    m_AwakeQueue.RegisterAll();
    ExtractAndAwake();
    CleanupAfterSceneLoad();
}

void LoadSceneOperation::ExtractAndAwake()
{
    m_Scene->ExtractLevelGameManagers(m_AwakeQueue);
    if (m_LoadMode != kLoadSceneAdditive)
        m_Scene->InstallLevelGameManagers();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedBeforeAwake.Invoke(m_Scene, m_AwakeQueue, m_LoadMode);
    m_AwakeQueue.AwakeAll();
    callbacks.sceneLoadedAfterAwake.Invoke(m_Scene, m_AwakeQueue, m_LoadMode);
}
