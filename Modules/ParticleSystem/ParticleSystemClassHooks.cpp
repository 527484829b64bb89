/*
 * Ties the particle system class to the engine: start-up creates the manager and registers
 * callbacks, and the player loop then drives the manager's begin and end of update through them.
 * Mesh messages reach the shape module, and hierarchy changes pass play-on-awake down. Two
 * file-wide handles hold the transform interests; SetParticleTransformInterest needs both, so it
 * does nothing before InitializeParticleSystemClass or after CleanupParticleSystemClass. Clean-up
 * resets the handles to -1.
 */
#include "Modules/ParticleSystem/ParticleSystemClassHooks.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
// Any value from 0 up counts as registered, so the tests compare with 0 and not with the handle's
// truth.
int32_t gParticleSystemTRSInterest = -1;
int32_t gParticleSystemHierarchyInterest = -1;
constexpr uint32_t kParticleTRSInterestMask = 7;
constexpr uint32_t kParticleHierarchyInterestMask = 2;

ParticleSystem* ParticleSystemOfTransform(Transform* transform)
{
    // Null for a transform without a game object, so the hierarchy callback can pass over it.
    if (!transform || !transform->GetGameObjectPtr())
        return nullptr;
    return static_cast<ParticleSystem*>(transform->GetGameObject().QueryComponentByType(ParticleSystem::GetClassType()));
}

// A changed hierarchy hands each system's play-on-awake down to the systems below it.
void ParticleHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        // Passes the system's own current value back in: nothing changes for the system itself,
        // the call is there for the systems below it.
        if (ParticleSystem* system = ParticleSystemOfTransform(transform))
            system->SetPlayOnAwakeRecursively(system->GetReadOnlyState().playOnAwake);
    }
}

// The mesh the shape emits from goes away or changes.
void ParticleMeshDeleted(Object* receiver, int32_t, MessageData&)
{
    // The cast holds because both mesh callbacks are registered for the ParticleSystem type alone.
    static_cast<ParticleSystem*>(receiver)->GetModules().shape.ForgetMesh();
}

void ParticleMeshChanged(Object* receiver, int32_t, MessageData&)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(receiver);
    // A job may be sampling the old cache.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(system, false);
    system.GetModules().shape.BuildEmissionCache();
}

void ParticleUpdateAfterSceneLoad()
{
    // Begin and end follow each other directly, so a full update is done inside the callback
    // instead of being spread over two player-loop stages.
    ParticleSystemBeginUpdateAll();
    ParticleSystemEndUpdateAll();
}
} // namespace

int32_t GetParticleSystemTRSInterest()
{
    return gParticleSystemTRSInterest;
}

int32_t GetParticleSystemHierarchyInterest()
{
    return gParticleSystemHierarchyInterest;
}

void ParticleSystemBeginUpdateAll()
{
    // Without a manager, as after clean-up, the player-loop entry does nothing.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->BeginUpdateAll();
}

void ParticleSystemEndUpdateAll()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->EndUpdateAll();
}

void InitializeParticleSystemClass()
{
    // Lets data saved with the field name "speed" load into simulationSpeed.
    RegisterAllowNameConversion("ParticleSystem", "speed", "simulationSpeed");
    CreateForceFieldList();
    CreateParticleSystemManager();
    RegisterParticleSystemAnimationBinding();
    // If a dispatcher is missing its handle stays -1, and SetParticleTransformInterest then leaves
    // both interests alone.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        gParticleSystemTRSInterest = dispatch->RegisterSystem("gParticleSystemTRSInterest", kParticleTRSInterestMask);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        gParticleSystemHierarchyInterest =
            dispatch->RegisterSystem("gParticleSystemHierarchyInterest", kParticleHierarchyInterestMask, &ParticleHierarchyChanged);
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(ParticleSystem::GetClassType(), kOnDidModifyMeshDelete, &ParticleMeshDeleted, nullptr);
    handler.RegisterMessageCallback(ParticleSystem::GetClassType(), kOnDidModifyMesh, &ParticleMeshChanged, nullptr);
    RegisterPlayerLoopSystem("PreLateUpdate/ParticleSystemBeginUpdateAll", &ParticleSystemBeginUpdateAll);
    RegisterPlayerLoopSystem("PostLateUpdate/ParticleSystemEndUpdateAll", &ParticleSystemEndUpdateAll);
    CallbackArray<>& afterSceneLoad = GlobalCallbacks::Get().didLoadScene;
    // Guards against a second registration, which would run the update twice after each scene
    // load.
    if (!afterSceneLoad.IsRegistered(&ParticleUpdateAfterSceneLoad))
        afterSceneLoad.Register(&ParticleUpdateAfterSceneLoad);
}

void CleanupParticleSystemClass()
{
    DestroyParticleSystemManager();
    DestroyParticleSystemAnimationBinding();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch && gParticleSystemTRSInterest >= 0)
        dispatch->UnregisterSystem(gParticleSystemTRSInterest);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr(); dispatch && gParticleSystemHierarchyInterest >= 0)
        dispatch->UnregisterSystem(gParticleSystemHierarchyInterest);
    // Back to -1 so that a repeated clean-up does not unregister a stale handle and later interest
    // changes return early.
    gParticleSystemTRSInterest = -1;
    gParticleSystemHierarchyInterest = -1;
    GlobalCallbacks::Get().didLoadScene.Unregister(&ParticleUpdateAfterSceneLoad);
    // Taken down after the manager, the reverse of the order at start-up.
    DestroyForceFieldList();
}

void SetParticleTransformInterest(ParticleSystem& system, bool on)
{
    Transform* transform = system.GetTransformPtr();
    TransformChangeDispatch* changes = GetTransformChangeDispatchPtr();
    TransformHierarchyChangeDispatch* hierarchies = GetTransformHierarchyChangeDispatchPtr();
    // All or nothing: with only one interest set, the two would drift apart, and the check below
    // looks at just one of them.
    if (!transform || !changes || !hierarchies || gParticleSystemTRSInterest < 0 || gParticleSystemHierarchyInterest < 0)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (!access.hierarchy)
        return;
    // The hierarchy interest stands for both, since they are only switched together here. Asking
    // for the state already in place costs no further calls.
    if (hierarchies->IsSystemInterested(*access.hierarchy, access.index, gParticleSystemHierarchyInterest) == on)
        return;
    changes->SetSystemInterested(*access.hierarchy, access.index, gParticleSystemTRSInterest, on);
    hierarchies->SetSystemInterested(*access.hierarchy, access.index, gParticleSystemHierarchyInterest, on);
}

ParticleSystemRenderer* ParticleRendererOf(const ParticleSystem& system)
{
    // A system not attached to a game object has no renderer to look up, so callers must be ready
    // for null.
    if (!system.GetGameObjectPtr())
        return nullptr;
    return static_cast<ParticleSystemRenderer*>(system.GetGameObject().QueryComponentByType(ParticleSystemRenderer::GetClassType()));
}

