#include "Runtime/Misc/SceneUnload.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PendingGraphicsJobs.h"
#include "Runtime/SceneManager/SceneManager.h"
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
    FinishPendingGraphicsJobs();
    const uint64_t start = GetTimeTicks();

    RuntimeSceneManager& scenes = GetSceneManager();
    for (uint64_t i = 0; i < scenes.GetSceneCount(); ++i)
    {
        RuntimeScene* scene = scenes.GetSceneAt(i);
        if (scene->GetLoadState() == RuntimeScene::kLoaded)
            scene->SetLoadState(RuntimeScene::kUnloading);
    }

    dynamic_array<int32_t> ids(kMemTempAlloc);
    GetGameObjectsToUnload(ids);
    // Roots first, so that whole trees go in one batch; then whatever is left.
    for (const int32_t id : ids)
    {
        GameObject* gameObject = LookUpGameObject(id);
        if (gameObject && IsRoot(*gameObject))
            DestroyIfAllowed(*gameObject);
    }
    for (const int32_t id : ids)
    {
        if (GameObject* gameObject = LookUpGameObject(id))
            DestroyIfAllowed(*gameObject);
    }

    scenes.CompleteSingleModeUnload();
    GlobalCallbacks::Get().didUnloadScenesForSingleLoad.Invoke();

    const double elapsedNanoseconds = static_cast<double>(GetTimeTicks() - start) * GetTicksToNanosecondsRatio();
    ConsolePrintf("UnloadTime: %f ms\n", elapsedNanoseconds / kNanosecondsPerMillisecond);
}
