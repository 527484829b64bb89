#include "Runtime/Misc/SceneUnload.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PendingGraphicsJobs.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/TimeSlice.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr double kNanosecondsPerMillisecond = 1000000.0;

void DestroyIfAllowed(GameObject& gameObject)
{
    if (CanDestroyObject(&gameObject, false))
        DestroyObjectUnchecked(&gameObject, 0);
}

GameObject* LookUpGameObject(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object && object->Is<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}

bool IsRoot(const GameObject& gameObject)
{
    const Transform* transform = gameObject.GetTransformPtr();
    return !transform || !transform->GetParent();
}
} // namespace

namespace
{
// The game objects to unload now that were not listed (made while frames ran
// between the slices): roots first, then the rest.
void DestroyGameObjectsMadeMeanwhile(dynamic_array<int32_t>& listed)
{
    std::sort(listed.begin(), listed.end());
    dynamic_array<int32_t> now(kMemTempAlloc);
    GetGameObjectsToUnload(now);
    dynamic_array<int32_t> made(kMemTempAlloc);
    for (const int32_t id : now)
    {
        if (!std::binary_search(listed.begin(), listed.end(), id))
            made.push_back(id);
    }
    for (const int32_t id : made)
    {
        GameObject* gameObject = LookUpGameObject(id);
        if (gameObject && IsRoot(*gameObject))
            DestroyIfAllowed(*gameObject);
    }
    for (const int32_t id : made)
    {
        if (GameObject* gameObject = LookUpGameObject(id))
            DestroyIfAllowed(*gameObject);
    }
}
} // namespace

void GetGameObjectsToUnload(dynamic_array<int32_t>& ids)
{
    dynamic_array<int32_t> all(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(GameObject::GetClassType(), all);
    for (const int32_t id : all)
    {
        const Object* object = Object::IDToPointer(id);
        if (object && !object->IsPersistent() && !object->TestHideFlag4())
            ids.push_back(id);
    }
}

void UnloadGameScene()
{
    GameSceneUnload unload;
    unload.Begin();
    TimeSlice slice = TimeSlice::Unlimited();
    unload.DestroyInSlice(slice);
    unload.Finish();
}

GameSceneUnload::GameSceneUnload(MemLabelId label) : m_IDs(label), m_Start(0), m_Next(0), m_RootPass(true), m_Resumed(false), m_Interrupted(false) {}

void GameSceneUnload::Begin()
{
    FinishPendingGraphicsJobs();
    m_Start = GetTimeTicks();

    RuntimeSceneManager& scenes = GetSceneManager();
    for (uint64_t i = 0; i < scenes.GetSceneCount(); ++i)
    {
        RuntimeScene* scene = scenes.GetSceneAt(i);
        if (scene->GetLoadState() == RuntimeScene::kLoaded)
            scene->SetLoadState(RuntimeScene::kUnloading);
    }
    GetGameObjectsToUnload(m_IDs);
}

bool GameSceneUnload::DestroyInSlice(TimeSlice& slice)
{
    m_Resumed = m_Resumed || m_Interrupted;
    // Roots first, so that whole trees go in one batch; then whatever is left.
    for (; m_RootPass || m_Next < m_IDs.size(); ++m_Next)
    {
        if (m_Next == m_IDs.size())
        {
            m_RootPass = false;
            m_Next = 0;
            if (m_IDs.empty())
                break;
        }
        GameObject* gameObject = LookUpGameObject(m_IDs[m_Next]);
        if (!gameObject || (m_RootPass && !IsRoot(*gameObject)))
            continue;
        if (m_Resumed && (gameObject->IsPersistent() || gameObject->TestHideFlag4()))
            continue;
        if (slice.IsOver())
        {
            m_Interrupted = true;
            return false;
        }
        DestroyIfAllowed(*gameObject);
    }
    return true;
}

void GameSceneUnload::Finish()
{
    if (m_Resumed)
        DestroyGameObjectsMadeMeanwhile(m_IDs);
    m_IDs.clear_dealloc();

    GetSceneManager().CompleteSingleModeUnload();
    GlobalCallbacks::Get().didUnloadScenesForSingleLoad.Invoke();

    const double elapsedNanoseconds = static_cast<double>(GetTimeTicks() - m_Start) * GetTicksToNanosecondsRatio();
    ConsolePrintf("UnloadTime: %f ms\n", elapsedNanoseconds / kNanosecondsPerMillisecond);
}
