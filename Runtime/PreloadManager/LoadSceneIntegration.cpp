// The scene load's main-thread integration, whole or in time slices: the
// previous scenes make way (single and first-scene loads), the scene's
// objects are registered and woken, and the scene manager completes the load.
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
#include "Runtime/Serialize/TimeSlice.h"

namespace
{
void FireSceneLoadingInProgress()
{
    GlobalCallbacks::Get().loadingInProgress.Invoke(true);
}

// DontDestroyOnLoad objects carry the don't-save hide flag through the
// unload, which spares them; only the ones that did not have it lose it again.
void MarkDontDestroyOnLoadObjects(dynamic_array<int32_t>& marked)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    GetSceneManager().CollectDontDestroyOnLoadObjects(ids);
    for (const int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (!object || (object->GetHideFlags() & Object::kHideFlagDontSave))
            continue;
        object->Object::SetHideFlags(object->GetHideFlags() | Object::kHideFlagDontSave);
        marked.push_back(id);
    }
}

void ClearDontDestroyOnLoadMarks(dynamic_array<int32_t>& marked)
{
    for (const int32_t id : marked)
    {
        if (Object* object = Object::IDToPointer(id))
            object->Object::SetHideFlags(object->GetHideFlags() & ~Object::kHideFlagDontSave);
    }
    marked.clear_dealloc();
}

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
    TimeSlice slice = TimeSlice::Unlimited();
    IntegrateMainThreadInSlice(slice);
}

bool LoadSceneOperation::ReplacesScenes() const
{
    return m_LoadMode != kLoadSceneAdditive;
}

LoadSceneOperation::IntegrationStage LoadSceneOperation::NextStage(IntegrationStage stage) const
{
    if (stage == kIntegrationStart && !ReplacesScenes())
        return kIntegrationRegistering;
    return static_cast<IntegrationStage>(stage + 1);
}

// The unload, the registration and the awakening go a game object or an item
// at a time; every other stage is one piece of work.
bool LoadSceneOperation::IntegrateMainThreadInSlice(TimeSlice& slice)
{
    for (; m_IntegrationStage != kIntegrationDone; m_IntegrationStage = NextStage(m_IntegrationStage))
    {
        switch (m_IntegrationStage)
        {
            case kIntegrationUnloading:
                // Objects the frames in between made DontDestroyOnLoad are spared as well.
                if (m_UnloadInterrupted)
                    MarkDontDestroyOnLoadObjects(m_DontDestroyMarks);
                if (!m_Unload.DestroyInSlice(slice))
                {
                    m_UnloadInterrupted = true;
                    return false;
                }
                continue;
            case kIntegrationRegistering:
                if (!m_AwakeQueue.RegisterAllInSlice(m_AwakeCursor, slice))
                    return false;
                m_AwakeCursor = AwakeFromLoadCursor();
                continue;
            case kIntegrationAwakening:
                if (!m_AwakeQueue.AwakeAllInSlice(m_AwakeCursor, slice))
                    return false;
                continue;
            default:
                break;
        }
        if (slice.IsOver())
            return false;
        RunIntegrationPiece(m_IntegrationStage);
    }
    return true;
}

void LoadSceneOperation::RunIntegrationPiece(IntegrationStage stage)
{
    switch (stage)
    {
        case kIntegrationStart:
            StartIntegration();
            break;
        case kIntegrationUnloaded:
            FinishUnload();
            break;
        case kIntegrationBeforeAwake:
            BeforeAwake();
            break;
        case kIntegrationAfterAwake:
            GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(m_Scene, m_AwakeQueue, m_LoadMode);
            break;
        case kIntegrationQueueReleased:
            // Nothing reads the queue after the awake callbacks; freeing its
            // blocks is a piece of its own.
            m_AwakeQueue.Clear();
            break;
        case kIntegrationComplete:
            FinishIntegration();
            break;
        default:
            break;
    }
}

void LoadSceneOperation::StartIntegration()
{
    GetSceneManager().PushIntegratingScene(m_Scene);
    m_TimeSliceQueue.Free();
    FireSceneLoadingInProgress();
    if (!ReplacesScenes())
        return;
    KeyboardShell_LoseFocus();
    MarkDontDestroyOnLoadObjects(m_DontDestroyMarks);
    FireSceneLoadingInProgress();
    if (IAudio* audio = GetIAudio())
        audio->PrepareVideoTexturesForSceneChange();
    m_Unload.Begin();
}

void LoadSceneOperation::FinishUnload()
{
    if (m_UnloadInterrupted)
        MarkDontDestroyOnLoadObjects(m_DontDestroyMarks);
    m_Unload.Finish();
    ClearDontDestroyOnLoadMarks(m_DontDestroyMarks);
    ResetTouchInput();
}

void LoadSceneOperation::BeforeAwake()
{
    m_Scene->ExtractLevelGameManagers(m_AwakeQueue);
    if (ReplacesScenes())
        m_Scene->InstallLevelGameManagers();
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Invoke(m_Scene, m_AwakeQueue, m_LoadMode);
}

void LoadSceneOperation::FinishIntegration()
{
    if (ReplacesScenes())
    {
        CleanupAfterSceneLoad();
        FireSceneLoadingInProgress();
        if (m_LoadMode != kLoadFirstScene)
            SendLevelWasLoaded(m_Scene->GetBuildIndex());
        GlobalCallbacks::Get().didLoadScene.Invoke();
        if (TimeManager* time = GetTimeManagerPtr())
            time->MarkLevelLoaded();
    }
    else
    {
        FireSceneLoadingInProgress();
    }
    if (m_LoadMode == kLoadFirstScene)
    {
        FireSceneLoadingInProgress();
        if (Object* physics = GetManagerPtrFromIndex(kManagerPhysicsManager))
            physics->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    FireSceneLoadingInProgress();
    GetSceneManager().CompleteSceneLoad(m_Scene, m_LoadMode);
    if (m_LoadMode == kLoadFirstScene)
        RunInitializeOnLoadMethods(GetRuntimeInitializeOnLoadManager(), kRuntimeInitializeAfterSceneLoad);
    m_AwakeQueue.Clear();
    m_TimeSliceQueue.Free();
    SetProgress(1.0f);
}
