/*
 * Tears the engine down in dependency order and does the tidying after a scene load. CleanupEngine
 * finishes graphics work, destroys the objects through CleanupAllObjects, and only then releases
 * class state, modules and render caches. Object destruction goes in widening passes: scene roots,
 * then visible objects, hidden ones, managers and whatever is left. The passes share one pattern:
 * gather instance IDs, then look each one up again just before use.
 */
#include "Runtime/Misc/EngineCleanup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include <algorithm>
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ExecutionOrderManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RenderStateServices.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Graphics/TextRenderingModule.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/EngineInitialize.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptComponentQueries.h"
#include "Runtime/Scripting/ScriptingLifecycle.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/GrabPasses.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int32_t kManagerAwakenedAfterLoad = 9;

// IDs are gathered instead of pointers because destroying one object can take others with it; a
// lookup then gives null where a stored pointer would dangle.
void CollectLiveIDs(const Type* type, dynamic_array<int32_t>& ids)
{
    ids.clear();
    Object::FindAllDerivedObjectIDs(type, ids, true);
}

// An object without a transform counts as a root, so pass 1 destroys it when visible. Pass 2
// insists on a transform and leaves a hidden one without it to DestroyLiveObjects.
bool IsSceneRoot(const GameObject& gameObject)
{
    const Transform* transform = gameObject.GetTransformPtr();
    return !transform || !transform->GetParent();
}

// Pass 1 spares hidden (hide flag 4) roots; pass 2 takes every remaining one
// that has a transform.
void DestroySceneRoots(bool spareHidden)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectLiveIDs(GameObject::GetClassType(), ids);
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        // Null means an earlier destruction in this loop already took the object. Persistent
        // objects are left for the later passes, which do not test for persistence.
        if (!object || object->IsPersistent())
            continue;
        GameObject& gameObject = static_cast<GameObject&>(*object);
        if (spareHidden)
        {
            if (gameObject.TestHideFlag4() || !IsSceneRoot(gameObject))
                continue;
        }
        else if (!gameObject.GetTransformPtr() || gameObject.GetTransformPtr()->GetParent())
            continue;
        DestroyObjectChecked(&gameObject, false);
    }
}

// Script components that are not running get their managed side cleaned up,
// in script execution order.
void CleanupInactiveScriptComponents()
{
    const Type* scriptType = GetScriptComponentQueries().GetScriptComponentType();
    if (!scriptType)
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectLiveIDs(scriptType, ids);
    // The stable sort keeps components of equal order in the sequence they were collected; without
    // an order manager that sequence is used as it is.
    if (const ExecutionOrderManager* orders = GetExecutionOrderManager())
        std::stable_sort(ids.begin(), ids.end(), [orders](int32_t a, int32_t b) { return orders->CompareExecutionOrder(a, b); });
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (!object)
            continue;
        // An enabled behaviour on an active game object is skipped. A disabled one, one with no
        // game object or one on an inactive object is cleaned up, and so is a script object that
        // is not a Behaviour.
        if (object->Is<Behaviour>())
        {
            const Behaviour& behaviour = static_cast<const Behaviour&>(*object);
            const GameObject* gameObject = behaviour.GetGameObjectPtr();
            if (behaviour.GetEnabled() && gameObject && gameObject->IsActive())
                continue;
        }
        CleanupManagedScriptComponent(*object);
    }
}

// Game managers leave their table slots when destroyed; any other object in a
// slot would leave it dangling for the manager loop.
void ForgetManagerSlotsOf(const Object& object)
{
    // The loop does not stop at the first match, so an object held in several slots leaves all of
    // them.
    for (int32_t index = 0; index < kManagerCount; ++index)
    {
        if (GetManagerPtrFromIndex(index) == &object)
            SetManagerAtIndex(index, nullptr);
    }
}

// Each value spares less than the one before: managers and hidden objects, then managers only,
// then nothing.
enum class DestroyFilter
{
    kVisibleNonManagers,
    kNonManagers,
    kEverything,
};

// The caller holds the object-creation lock.
void DestroyLiveObjects(DestroyFilter filter)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectLiveIDs(Object::GetClassType(), ids);
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (!object)
            continue;
        if (filter != DestroyFilter::kEverything && object->Is<GameManager>())
            continue;
        if (filter == DestroyFilter::kVisibleNonManagers && object->TestHideFlag4())
            continue;
        // This must come before the destruction, because DestroyManagers later dereferences
        // whatever the slots still hold.
        if (!object->Is<GameManager>())
            ForgetManagerSlotsOf(*object);
        DestroySingleObjectNoLock(object);
    }
}

// Slot 0 (the player settings) stays for the final pass.
void DestroyManagers()
{
    // Runs from the highest slot down to 1, so managers in low slots outlive those above them.
    for (int32_t index = kManagerCount - 1; index >= 1; --index)
    {
        Object* manager = GetManagerPtrFromIndex(index);
        if (!manager)
            continue;
        // Done while the manager is still alive, as its instance ID is needed. This call is why
        // CleanupAllObjects takes the persistent manager's mutexes before starting.
        GetPersistentManager().MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        DestroySingleObjectNoLock(manager);
        // Cleared after the destruction, so no later pass finds a pointer to the destroyed manager
        // here.
        SetManagerAtIndex(index, nullptr);
    }
}

// Acts on materials that can still be looked up after the last destruction pass, and releases
// their shader data without destroying them. When no type is named Material there is nothing to
// do.
void ReleaseMaterials()
{
    const Type* materialType = FindTypeByNameGlobal("Material");
    if (!materialType)
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectLiveIDs(materialType, ids);
    for (int32_t id : ids)
    {
        if (Object* material = Object::IDToPointer(id))
            ReleaseMaterialShaderData(*material);
    }
}
} // namespace

void CleanupAllObjects()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeCleanupAllObjects.Invoke();

    // Visible roots go first, so hidden ones are still there while the visible ones are being
    // destroyed.
    DestroySceneRoots(true);
    DestroySceneRoots(false);
    CleanupInactiveScriptComponents();

    // Destroying the managers makes them unpersistent under the persistent
    // manager's mutexes: those come first, as on the loading thread.
    PersistentManager& persistent = GetPersistentManager();
    persistent.Lock(kStreamMutexHeld | kLoadingMutexHeld);
    LockObjectCreation();
    if (HasTextRenderingModule())
        CleanupTextRenderingModule();
    DestroyLiveObjects(DestroyFilter::kVisibleNonManagers);

    // Collected once the visible objects are gone, so render buffers they gave up can go too.
    // Hidden objects and managers still exist here and when beforeDestroyManagers runs.
    if (RenderBufferManager* renderBuffers = RenderBufferManager::Get())
        renderBuffers->GarbageCollect(0);
    NotifyRenderBuffersReleased();
    callbacks.beforeDestroyManagers.Invoke();

    // Hidden non-managers go while the managers are still in place. The final pass after
    // DestroyManagers has no filter, so it takes the manager in slot 0 and any object that is
    // still alive.
    DestroyLiveObjects(DestroyFilter::kNonManagers);
    DestroyManagers();
    DestroyLiveObjects(DestroyFilter::kEverything);
    ReleaseMaterials();
    // The locks are released in the reverse order of taking them, and before the last callback, so
    // its handlers run without them.
    UnlockObjectCreation();
    persistent.Unlock(kStreamMutexHeld | kLoadingMutexHeld);
    callbacks.afterCleanupAllObjects.Invoke();
}

bool CleanupEngineGraphics()
{
    // The started flag makes a repeated call, or one before graphics started, succeed without
    // doing anything. It is cleared only after all the steps below have run.
    if (!IsEngineGraphicsStarted())
        return true;
    CustomRenderTextureManager::Destroy();
    AsyncReadbackManager::Destroy();
    DestroySkinnedMeshRendererManager();
    ClearBlitMaterials();
    ForgetStaticVertexFormats();
    CleanupShaderDefaults();
    GetBuiltinResourceManager().DestroyAllResources();
    GrabPasses::Reset();
    DestroyShaderPassContext();
    ReleaseSkyboxBuffers();
    // The device may not exist even though engine graphics was started, so its shared resources
    // are released only when it does.
    if (IsGfxDeviceCreated())
        GetGfxDevice().ReleaseSharedResources();
    ClearEngineGraphicsStarted();
    return true;
}

void CleanupEngine()
{
    GlobalCallbacks::Get().beforeEngineCleanup.Invoke();
    // Pending jobs and rendering are finished before any object is destroyed, since they may still
    // be using object data.
    if (IsGfxDeviceCreated())
    {
        GetRealGfxDevice().SyncPendingJobs();
        GetGfxDevice().FinishRendering();
    }
    CleanupAllObjects();
    // The last destructors finish before class state and type tables go;
    // later destruction runs on this thread.
    ShutdownBatchDeleteObjects();
    ClearConversionsAtShutdown();
    CleanupPersistentManager();

    ReleaseNativeClassAttributes();
    ManagedAttributeManager::Cleanup();
    DestroyPerClassLoadOrderTable();
    GetMessageHandler().Cleanup();
    TypeManager::Get()->CallCleanupClasses();

    ModuleRegistry& modules = GetModuleRegistry();
    InitializeModules(modules);
    modules.cleanup.Invoke();

    ReleaseRenderStateCaches();
    ReleaseVertexFormatCache();
    // The manager's class state goes only now because CleanupAllObjects still uses the render
    // buffer manager for its collection.
    RenderBufferManager::CleanupClass();
    DestroyIntermediateRendererManager();
    CleanupEngineGraphics();
    DestroyScreenManager();
    CleanupBehaviourManagers();
    // The job system stops later, after the scripting runtime (PlayerCleanup).
}

// Runs the post-load callbacks first, so render buffers and managed objects they let go of can be
// collected in the same call. Renderers are refreshed and delayed calls run only after that
// collection.
void CleanupAfterSceneLoad()
{
    GlobalCallbacks::Get().postLoadScene.Invoke();
    if (RenderBufferManager* renderBuffers = RenderBufferManager::Get())
        renderBuffers->GarbageCollect(0);
    if (IsGfxDeviceCreated())
        GetGfxDevice().InvalidateState();
    ClearLoggedOnceMessages();
    CollectGarbage();
    RefreshRenderersAfterSceneLoad();
    // An empty slot is skipped; otherwise the manager is awakened before the delayed calls run, so
    // they find it already awake.
    if (Object* manager = GetManagerPtrFromIndex(kManagerAwakenedAfterLoad))
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
    RunDelayedCallPass(kDelayedAfterLoad);
    // Quality settings are applied last, after the delayed calls, and skipped when the manager
    // does not exist.
    if (QualitySettings* quality = GetQualitySettings())
        quality->ApplySettings(-1, false);
}
