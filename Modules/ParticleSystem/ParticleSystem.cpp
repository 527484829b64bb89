/*
 * Runs one particle system component: it owns the settings, state, modules and buffers, and plays,
 * stops, culls, simulates and serializes them. Play, Stop and Cull mostly change state and move
 * the system on or off the manager's live list. SimulateUpdate prepares the modules and runs an
 * update directly, which Simulate uses to advance the system outside the frame. A stop sets
 * needRestart, and the next Play then begins a new cycle instead of resuming. Simulate, Deactivate
 * and the teardown have the manager finish running jobs before they touch the records.
 */
#include "Modules/ParticleSystem/ParticleSystem.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/ParticleSystem/ParticleColorLinear.h"
#include "Modules/ParticleSystem/ParticleEmitterTransform.h"
#include "Modules/ParticleSystem/ParticleSystemBounds.h"
#include "Modules/ParticleSystem/ParticleSystemClassHooks.h"
#include "Modules/ParticleSystem/ParticleSystemChannels.h"
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemPrewarm.h"
#include "Modules/ParticleSystem/ParticleSystemProcedural.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/ParticleSystem/ParticleVelocitySource.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Type gParticleSystemType;
// Awake mode that asks for the component part only.
constexpr int32_t kParticleAwakeComponentOnly = 16;

ParticleSystemManager* ManagerOrNull()
{
    return GetParticleSystemManagerPtr();
}

// Without a manager the clock stands at 0, so stop and cull times taken from it are 0 as well.
double ParticleNow()
{
    ParticleSystemManager* manager = ManagerOrNull();
    return manager ? manager->GetTimeSource().Now() : 0.0;
}

bool ParticleWorldPlaying()
{
    ParticleSystemManager* manager = ManagerOrNull();
    return manager ? manager->GetTimeSource().IsWorldPlaying() : IsWorldPlaying();
}

// Builds the record in memory taken under the label, so it must go through DeleteParticleRecord
// with the same label and not through a plain delete. A failed allocation gives null without
// running the constructor.
template <class T, class... Args>
T* NewParticleRecord(MemLabelId label, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T) < 8 ? 8 : alignof(T), label, 0, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

// Takes the pointer by reference and clears it, which makes a second call for the same member
// harmless.
template <class T>
void DeleteParticleRecord(T*& record, MemLabelId label)
{
    if (!record)
        return;
    record->~T();
    FreeMemory(record, label);
    record = nullptr;
}

ParticleSystem* SystemOn(Transform& transform)
{
    if (!transform.GetGameObjectPtr())
        return nullptr;
    return static_cast<ParticleSystem*>(transform.GetGameObject().QueryComponentByType(ParticleSystem::GetClassType()));
}

// Drops whole cycles from a catch-up time: 12 s of a looping 5 s system become 2 s. A system that
// does not loop keeps the full 12 s.
float FmodCycle(float value, bool looping, float length)
{
    return looping && length > 0.0f ? std::fmod(value, length) : value;
}

// The systems a walk already reached through a sub-emitter module.
struct HandledSystems
{
    dynamic_array<ParticleSystem*> systems{kMemTempAlloc};

    // The reserve only saves regrowth; a longer list still works.
    HandledSystems() { systems.reserve(32); }
    bool Contains(ParticleSystem* system) const { return std::find(systems.begin(), systems.end(), system) != systems.end(); }
    // The sub-emitters of the system join the list; each is handed to `each`.
    template <class Each>
    void AddSubEmitters(ParticleSystem& system, Each each)
    {
        // With the module off its sub-emitters do not join, and a walk treats them as systems of
        // their own.
        if (!system.GetModules().sub.GetEnabled())
            return;
        // GetSubEmitterSystems appends to the list, so the entries from the old size on are this
        // system's.
        const size_t first = systems.size();
        system.GetModules().sub.GetSubEmitterSystems(systems);
        for (size_t i = first; i < systems.size(); ++i)
            each(*systems[i]);
    }
};

// Visits a transform before its children, and goes on below transforms that have no particle
// system. The order matters to the callers: a sub-emitter is recognised as one only if its parent
// system was visited earlier in the walk.
template <class Visit>
void WalkParticleHierarchy(Transform& transform, bool withChildren, Visit& visit)
{
    if (ParticleSystem* system = SystemOn(transform))
        visit(*system);
    if (!withChildren)
        return;
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChild(i))
            WalkParticleHierarchy(*child, withChildren, visit);
    }
}
} // namespace

ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Particles(nullptr), m_ReadOnlyState(nullptr), m_State(nullptr), m_Modules(nullptr),
      m_CollisionQuality(0), m_RayBudgetInterval(0), m_RayBudgetCountdown(0), m_RayBudget(0), m_LiveIndex(-1), m_UpdatePending(0),
      m_JobFunction(nullptr), m_JobData(nullptr), m_SimulateCount(0)
{
    // Each record is created only if the one before it succeeded, so a non-null m_Particles means
    // that all four exist.
    m_State = NewParticleRecord<ParticleSystemState>(label, label);
    if (m_State)
        m_ReadOnlyState = NewParticleRecord<ParticleSystemReadOnlyState>(label, label);
    if (m_ReadOnlyState)
        m_Modules = NewParticleRecord<ParticleSystemModules>(label, label);
    if (m_Modules)
        m_Particles = NewParticleRecord<ParticleSystemParticles>(label, label);
    // The buffers carry the module pointer because both are released together later.
    if (m_Particles)
        m_Particles->moduleBlock = m_Modules;
    // A failed construction frees what it got and leaves the four pointers null, which is why the
    // teardown tests m_State and m_Modules.
    if (!m_Particles)
    {
        FreeRecords();
        return;
    }
    m_Modules->shape.m_Owner = this;
}

ParticleSystem::~ParticleSystem()
{
    if (ParticleSystemManager* manager = ManagerOrNull(); manager && m_State)
    {
        // A job still reading the records finishes before they go.
        manager->SyncJobs(*this, false);
        manager->RemoveFromLive(*this);
    }
    FreeRecords();
}

// Also serves the failed constructor, so it must cope with a partly built set.
void ParticleSystem::FreeRecords()
{
    const MemLabelId label = GetMemoryLabel();
    DeleteParticleRecord(m_State, label);
    DeleteParticleRecord(m_ReadOnlyState, label);
    if (m_Particles)
    {
        // A renderer geometry job may still read the buffers and the modules:
        // the last holder frees both.
        ReleaseParticleBuffers(m_Particles);
        // Only this object's hold is given up. Deleting the modules here as well would free them
        // twice or take them from a job that still reads them.
        m_Particles = nullptr;
        m_Modules = nullptr;
        return;
    }
    // Reached only when the buffers were never created, so nobody else can hold the modules.
    DeleteParticleRecord(m_Modules, label);
}

QUARN_IMPLEMENT_CLASS(ParticleSystem, Component, 198, .isSealed = true,
                      .initializeClass = &InitializeParticleSystemClass, .cleanupClass = &CleanupParticleSystemClass)

Transform* ParticleSystem::GetTransformPtr() const
{
    if (!GetGameObjectPtr())
        return nullptr;
    return static_cast<Transform*>(GetGameObject().QueryComponentByType(Transform::GetClassType()));
}

// Undoes the links to other objects while the records still exist; the destructor later frees the
// records themselves. Jobs are waited for first, since they may be using the same modules.
void ParticleSystem::CleanupBeforeDelete()
{
    if (ParticleSystemManager* manager = ManagerOrNull(); manager && m_State)
        manager->SyncJobs(*this, false);
    // The mesh it emits from keeps no link to a system that is going.
    if (m_Modules)
    {
        m_Modules->shape.FinishEmission();
        m_Modules->shape.UnlinkFromMesh();
        m_Modules->lights.ReleaseLights();
    }
    if (m_JobFunction)
    {
        FreeMemory(m_JobFunction, GetMemoryLabel());
        m_JobFunction = nullptr;
    }
    // The base class goes last, after this class has let go of its own links.
    Component::CleanupBeforeDelete();
}

// The module part runs for each mode. Resetting the run state and playing happen only for an
// active game object, and not for mode 0 or the component-only mode.
void ParticleSystem::AwakeFromLoad(int32_t mode)
{
    Component::AwakeFromLoad(mode);
    m_Modules->shape.AwakeFromLoad(*this, *m_ReadOnlyState);
    m_Modules->force.AwakeFromLoad(*m_ReadOnlyState);
    m_Modules->noise.ResetScrollOffset();
    if (mode == kParticleAwakeComponentOnly || mode == 0 || !GetGameObjectPtr() || !GetGameObject().IsActive())
        return;
    m_State->maxSize = 0.0f;
    // Cleared so that the system can count as procedural again if its settings allow it; loading
    // sets this flag in Transfer.
    m_State->invalidateProcedural = 0;
    m_State->keep3DRotation = 0;
    m_State->keep3DSize = 0;
    if (ParticleWorldPlaying() && m_ReadOnlyState->playOnAwake)
        Play(true);
    // Covers a system that does not play on awake but still holds particles, which have to be
    // stepped until they die.
    if (ParticleSystemManager* manager = ManagerOrNull(); manager && IsAlive())
        manager->AddToLive(*this);
}

void ParticleSystem::CheckConsistency()
{
    Component::CheckConsistency();
    // Keeps the cycle length above zero before the emission check below uses it: a stored 0
    // becomes 0.05 s.
    m_ReadOnlyState->lengthInSec = std::max(m_ReadOnlyState->lengthInSec, 0.05f);
    SetSimulationSpeed(m_ReadOnlyState->simulationSpeed);
    m_ReadOnlyState->startDelay.ClampAndBuildPositive();
    m_ReadOnlyState->CheckConsistency();
    m_Modules->shape.ClampMeshMaterialIndex();
    m_Modules->emission.CheckConsistency(m_ReadOnlyState->lengthInSec);
}

// A system without a renderer gets one. If adding it fails, the error is logged against this
// object and the reset goes on.
void ParticleSystem::AfterReset()
{
    Component::AfterReset();
    if (GetGameObjectPtr() && !ParticleRendererOf(*this))
    {
        core::string error;
        if (!AddComponent(GetGameObject(), ParticleSystemRenderer::GetClassType(), nullptr, &error))
        {
            LogEntry entry = MakeLogEntry(error.c_str(), kLogModeError, "Modules/ParticleSystem/ParticleSystem", __LINE__);
            entry.instanceID = GetInstanceID();
            SubmitLogEntry(entry);
        }
    }
    m_ReadOnlyState->Reset();
    // Drawn after the settings are reset, so the reset cannot overwrite the new seed. Without a
    // manager the seed from the reset stays.
    if (ParticleSystemManager* manager = ManagerOrNull())
        m_ReadOnlyState->randomSeed = manager->NextRandomSeed();
    m_Modules->Reset();
}

void ParticleSystem::Deactivate(int32_t mode)
{
    Component::Deactivate(mode);
    ParticleSystemManager* manager = ManagerOrNull();
    if (manager)
        manager->SyncJobs(*this, true);
    m_State->needRestart = 1;
    // Must be set before StopAndClear, which drops the play state to 0 only when emission has
    // stopped.
    m_State->stopEmitting = 1;
    m_State->stopTime = ParticleNow();
    StopAndClear();
    if (manager)
        manager->RemoveFromLive(*this);
    SetParticleTransformInterest(*this, false);
}

// A stopped system stays alive until its last particle is gone.
bool ParticleSystem::IsAlive() const
{
    return m_Particles->count > 0 || IsPlaying();
}

// Takes one of three ways. A sub-emitter is only marked as playing, a system with needRestart set
// begins a new cycle with fresh seeds, and the others resume with their particles and cycle time
// as they are. An inactive game object is not played at all.
void ParticleSystem::Play(bool allowPrewarm)
{
    if (!GetGameObjectPtr() || !GetGameObject().IsActive())
        return;
    ParticleSystemState& state = *m_State;
    ParticleSystemManager* manager = ManagerOrNull();
    m_Particles->Reserve(EstimateParticleCapacity(*m_Modules, *m_ReadOnlyState));
    // No start delay or prewarm here: a sub-emitter's particles come from its parent's triggers.
    // It joins the live list so that those particles are stepped, and a second play while it is
    // running does nothing.
    if (state.isSubEmitter)
    {
        if (state.playState == 1)
            return;
        state.playState = 1;
        state.needRestart = 1;
        state.refreshTransform = 1;
        if (manager)
            manager->AddToLive(*this);
        return;
    }
    if (state.needRestart)
    {
        state.playState = 1;
        state.t = 0.0f;
        state.numLoops = 0;
        // Worked out anew at each restart, because settings and modules may have changed since the
        // last one.
        state.supportsProcedural = SupportsProcedural(*m_ReadOnlyState, *m_Modules) ? 1 : 0;
        state.invalidateProcedural = 0;
        state.keep3DRotation = 0;
        state.keep3DSize = 0;
        state.accumulatedDt = 0.0f;
        // A system with a fixed seed keeps it and so repeats the same run. Simulate switches the
        // automatic seed off around its own call to keep the seeds it has just drawn.
        if (m_ReadOnlyState->autoRandomSeed && manager)
            m_ReadOnlyState->randomSeed = manager->NextRandomSeed();
        SeedParticleRandom(state.emissionState.random, m_ReadOnlyState->randomSeed);
        // The modules are reseeded after the seed is settled; doing it earlier would leave them on
        // the old one.
        m_Modules->initial.ResetSeed(*m_ReadOnlyState);
        m_Modules->collision.ResetSeed(*m_ReadOnlyState);
        m_Modules->shape.Reseed(m_ReadOnlyState->randomSeed);
        m_Modules->force.ResetSeed(*m_ReadOnlyState);
        m_Modules->lights.Seed(m_ReadOnlyState->randomSeed);
        m_Modules->noise.ResetScrollOffset();
        // Has to come before the prewarm, which already emits from this transform.
        UpdateParticleEmitterTransform(*this);
        // A prewarm fills a looping cycle; without a loop there is nothing to fill and the delay applies.
        const bool prewarms = m_ReadOnlyState->prewarm && m_ReadOnlyState->looping;
        // Simulate calls Play again with allowPrewarm false, which ends the recursion there. It
        // also leaves the system paused and off the live list; the code below sets it playing and
        // puts it back.
        if (prewarms && allowPrewarm)
            Simulate(0.0f, true, true); // the last window of lifetimes before the cycle starts
        else if (!prewarms)
            EvaluateStartDelay();
    }
    if (GetGameObject().IsActive())
    {
        state.playState = 1;
        state.stopEmitting = 0;
        state.resetEmitterPosition = 1;
        SetParticleTransformInterest(*this, true);
        if (ParticleSystemRenderer* renderer = ParticleRendererOf(*this))
            renderer->SetVisible(true, this);
    }
    // A system out of sight stays culled. Calling Cull again renews the cull time, so the unseen
    // time is counted from this play on, and the return keeps the system off the live list.
    if (state.culled)
    {
        if (ParticleSystemRenderer* renderer = ParticleRendererOf(*this))
            renderer->SetVisible(true, this);
        Cull();
        return;
    }
    if (manager)
        manager->AddToLive(*this);
}

// Normally the living particles play out and the play state stays 1 until they are gone. The
// system is cleared at once if that is asked for, or if neither particles nor recorded emission
// batches are left to wait for.
void ParticleSystem::Stop(int32_t behavior)
{
    m_State->needRestart = 1;
    m_State->stopEmitting = 1;
    m_State->stopTime = ParticleNow();
    if (behavior == kParticleStopEmittingAndClear || (m_Particles->count == 0 && m_State->emissionBatches.empty()))
        StopAndClear();
}

// Removes the particles and hands the lights back. Whether the system also ends depends on
// stopEmitting: if it still emits, it stays in its play state and fills up again.
void ParticleSystem::StopAndClear()
{
    ClearParticles(*m_Particles, *m_State);
    m_Modules->lights.RecycleLights();
    m_State->supportsProcedural = SupportsProcedural(*m_ReadOnlyState, *m_Modules) ? 1 : 0;
    if (m_State->stopEmitting)
        m_State->playState = 0;
}

void ParticleSystem::PlayWithChildren(bool withChildren)
{
    Transform* transform = GetTransformPtr();
    if (!transform)
    {
        Play(true);
        return;
    }
    HandledSystems handled;
    auto visit = [&handled](ParticleSystem& system) {
        // An inactive system is passed over before its sub-emitters join the list, so it does not
        // keep them from being played on their own.
        if (!system.GetGameObject().IsActive())
            return;
        // Looked up before the system's own sub-emitters are added, or a system that lists itself
        // would take itself for handled and never play.
        const bool alreadyHandled = handled.Contains(&system);
        handled.AddSubEmitters(system, [](ParticleSystem&) {});
        if (!alreadyHandled)
        {
            system.Play(true);
            return;
        }
        // A sub-emitter of a system played in this walk: its parent plays it.
        system.GetState().refreshTransform = 1;
        SetParticleTransformInterest(system, true);
    };
    WalkParticleHierarchy(*transform, withChildren, visit);
}

// Unlike playing, this does not skip inactive systems. A sub-emitter met after its parent is not
// stopped a second time.
void ParticleSystem::StopWithChildren(bool withChildren, int32_t behavior)
{
    Transform* transform = GetTransformPtr();
    if (!transform)
    {
        Stop(behavior);
        return;
    }
    HandledSystems handled;
    auto visit = [&handled, behavior](ParticleSystem& system) {
        const bool alreadyHandled = handled.Contains(&system);
        // Clearing reaches the sub-emitters directly, even those outside this hierarchy. A plain
        // stop leaves them alone, and their particles play out.
        handled.AddSubEmitters(system, [behavior](ParticleSystem& sub) {
            if (behavior == kParticleStopEmittingAndClear)
                sub.Stop(kParticleStopEmittingAndClear);
        });
        if (!alreadyHandled)
            system.Stop(behavior);
    };
    WalkParticleHierarchy(*transform, withChildren, visit);
}

// Does on the calling thread what a frame does for a system in a job: gathers what the modules
// need from the scene, then runs one whole update. The preparation must come before
// UpdateParticleSystem, and jobs on this system must have finished.
void ParticleSystem::SimulateUpdate(uint32_t flags, float time)
{
    ParticleSystemState& state = *m_State;
    // Time passes only while the play state is 1. Otherwise the update runs with 0 s, so callers
    // set the state first.
    ParticleSystemUpdateData data(*this, *m_ReadOnlyState, state, flags, state.playState == 1 ? time : 0.0f);
    ParticleSystemRenderer* renderer = ParticleRendererOf(*this);
    if (renderer)
    {
        data.renderMode = renderer->GetRenderMode();
        // As for a frame's update job: the sheet's sprites resolve here, on the main thread.
        m_Modules->uv.BuildSpriteFrames(renderer->GetDrawData());
    }
    // Goes before the shape preparation, which takes worldToLocal from the state.
    UpdateParticleEmitterTransform(*this);
    UpdateParticleRigidbodyVelocitySource(*this, ParticleWorldPlaying());
    // The same preparation as a frame's update job: births and deaths emit into the sub-emitters.
    if (m_Modules->sub.GetEnabled())
        m_Modules->sub.GatherSubEmitters(data);
    if (m_Modules->shape.GetEnabled())
        m_Modules->shape.PrepareEmission(*this, state.worldToLocal);
    if (m_Modules->externalForces.GetEnabled())
        m_Modules->externalForces.GatherForces(data);
    if (m_Modules->lights.GetEnabled())
        m_Modules->lights.UpdateTemplateLight();
    if (m_Modules->collision.GetEnabled())
        m_Modules->collision.PrepareWorldQuery(*this, data);
    if (m_Modules->trigger.GetEnabled())
        m_Modules->trigger.PrepareColliders(data);
    ParticleSystemManager* manager = ManagerOrNull();
    // Stands in when there is no manager; it is built once and shared by all systems.
    static const ParticleSystemTimeSource sDefaultTime;
    UpdateParticleSystem(data, 0, manager ? manager->GetTimeSource() : sDefaultTime);
    state.previousEmitterPosition = state.emitterToSimulation.GetPosition();
    // Paused off the live list, the system is still drawn where it stopped.
    if (renderer)
        renderer->RefreshSystemBounds();
}

// Advances the system by t seconds and leaves it paused. Without a restart the update continues
// from the present particles. With one, the system is reseeded and cleared, played without
// prewarm, and brought to its starting point through the prewarm window.
void ParticleSystem::Simulate(float t, bool restart, bool fixedTimeStep, bool explicitTime)
{
    // A time that is not a finite number would poison the cycle time.
    if (!std::isfinite(t))
        return;
    ParticleSystemManager* manager = ManagerOrNull();
    // The records are changed directly from here on, so a job still stepping them has to end
    // first.
    if (manager)
        manager->SyncJobs(*this, true);
    ++m_SimulateCount;
    ParticleSystemState& state = *m_State;
    // An explicit time is simulated whole, without the coarse catch-up steps.
    const uint32_t flags = (fixedTimeStep ? kParticleUpdateFixedStep : 0u) | (explicitTime ? kParticleUpdateNoBacklogCaps : 0u);
    // Negative times count as 0; NaN and infinity have already been turned away.
    t = std::max(t, 0.0f);
    if (!restart)
    {
        // A paused or stopped system would otherwise be updated with 0 s.
        state.playState = 1;
        SimulateUpdate(flags, t);
    }
    else
    {
        // Reseeds the sub-emitters too, which the reseeding in Play does not do.
        ResetRandomSeeds();
        // These lines leave the system as a stop with clearing would, so that Play takes its
        // restart branch.
        state.needRestart = 1;
        state.stopEmitting = 1;
        state.stopTime = ParticleNow();
        StopAndClear();
        // The seeds were drawn just above: the play's restart reseeds from them instead of drawing again.
        const bool autoRandomSeed = m_ReadOnlyState->autoRandomSeed;
        m_ReadOnlyState->autoRandomSeed = false;
        Play(false);
        // The user's setting comes back right after the play; only the nested call was to see it
        // switched off.
        m_ReadOnlyState->autoRandomSeed = autoRandomSeed;
        // With an explicit time the restart prewarms as a play does; the time follows in an update of its own.
        float dt = explicitTime ? 0.0f : t;
        // The start delay uses up simulated time first. With 2 s of delay, a time of 3 s leaves no
        // delay and 1 s to simulate; a time of 0.5 s leaves 1.5 s of delay and nothing to
        // simulate.
        if (state.t == 0.0f && state.startDelayLeft > 0.0f)
        {
            const float delay = state.startDelayLeft;
            state.startDelayLeft = std::max(delay - dt, 0.0f);
            dt = std::max(dt - delay, 0.0f);
        }
        const float step = manager ? manager->GetTimeSource().FixedDeltaTime() : 0.02f;
        float window = 0.0f;
        // When there is no window to simulate, the system ends up stopped and cleared instead of
        // paused, and needRestart stays set for the next play.
        if (!ParticlePrewarmWindow(*this, dt, step, window))
        {
            state.needRestart = 1;
            state.stopEmitting = 1;
            state.stopTime = ParticleNow();
            StopAndClear();
            RefreshSubEmitterBounds();
            return;
        }
        // A procedural system records the window's emission and builds its particles at the end.
        const bool procedural = state.supportsProcedural && !state.invalidateProcedural && !m_JobData;
        // The window is stepped at the fixed rate whatever the caller passed; the caller's own
        // flags apply only to the explicit time that follows.
        SimulateUpdate(kParticleUpdateFixedStep | (procedural ? uint32_t(kParticleUpdateProcedural) : 0u), window);
        if (explicitTime)
            SimulateUpdate(flags, t);
    }
    // State 2 is paused: IsPlaying reports false, but particles and cycle time stay. Clearing
    // needRestart lets the next Play resume from here instead of starting over.
    state.playState = 2;
    state.needRestart = 0;
    if (manager)
        manager->RemoveFromLive(*this);
    RefreshSubEmitterBounds();
}

// The update may have emitted into the sub-emitters without stepping them as systems of their own,
// so their bounds are brought up to date here.
void ParticleSystem::RefreshSubEmitterBounds()
{
    if (!m_Modules->sub.GetEnabled())
        return;
    dynamic_array<ParticleSystem*> subs(kMemTempAlloc);
    m_Modules->sub.GetSubEmitterSystems(subs);
    for (ParticleSystem* sub : subs)
    {
        // A system can be listed as its own sub-emitter; SimulateUpdate has already refreshed its
        // bounds.
        if (!sub || sub == this)
            continue;
        UpdateParticleSystemBounds(*sub);
        if (ParticleSystemRenderer* renderer = ParticleRendererOf(*sub))
            renderer->RefreshSystemBounds();
    }
}

// Reaches one level down: each sub-emitter reseeds only itself, so systems that refer to each
// other cannot recurse without end. This happens even while the sub-emitter module is off.
void ParticleSystem::ResetRandomSeeds()
{
    ResetOwnRandomSeeds();
    dynamic_array<ParticleSystem*> subs(kMemTempAlloc);
    m_Modules->sub.GetSubEmitterSystems(subs);
    for (ParticleSystem* sub : subs)
        if (sub && sub != this)
            sub->ResetOwnRandomSeeds();
}

// A fixed seed stays as it is, so the generator and modules return to the same starting point.
// With automatic seeds each call draws a new one.
void ParticleSystem::ResetOwnRandomSeeds()
{
    ParticleSystemManager* manager = ManagerOrNull();
    if (m_ReadOnlyState->autoRandomSeed && manager)
        m_ReadOnlyState->randomSeed = manager->NextRandomSeed();
    // The emission timing starts over as well, or the repeated run would carry on with fractions
    // left from the last one.
    m_State->emissionState.timing = EmissionTiming();
    SeedParticleRandom(m_State->emissionState.random, m_ReadOnlyState->randomSeed);
    m_Modules->initial.ResetSeed(*m_ReadOnlyState);
    m_Modules->collision.ResetSeed(*m_ReadOnlyState);
    m_Modules->shape.Reseed(m_ReadOnlyState->randomSeed);
    m_Modules->force.ResetSeed(*m_ReadOnlyState);
    m_Modules->lights.Seed(m_ReadOnlyState->randomSeed);
    m_Modules->noise.ResetScrollOffset();
}

// A culled system is not stepped and cannot notice its own end, so the elapsed time decides
// whether it would still be running.
bool ParticleSystem::IsPlaying() const
{
    if (m_State->culled && !CullStillRelevant(ParticleNow()))
        return false;
    return m_State->playState == 1;
}

// Tells whether a culled system would still have something to show. Without looping, length 5,
// lifetime 2 and t at 1 when culled, it would be finished once more than 6 s have passed, since 6
// + 1 reaches 5 + 2.
bool ParticleSystem::CullStillRelevant(double now) const
{
    const float lifetime = m_Modules->initial.startLifetime.GetScalar();
    if (!m_ReadOnlyState->looping && now - m_State->cullTime + m_State->t > double(m_ReadOnlyState->lengthInSec) + lifetime)
        return false;
    // After a stop, looping or not, the last particle can live for one more start lifetime.
    if (m_State->stopEmitting && now - m_State->stopTime > double(lifetime))
        return false;
    return true;
}

void ParticleSystem::SetTransformChangeInterest(bool interested)
{
    SetParticleTransformInterest(*this, interested);
}

void ParticleSystem::ComputeRenderColors(ColorRGBA* out, bool linear) const
{
    ComputeRenderColors(*m_Modules, *m_Particles, out, linear, 0);
}

// Writes one packed four-byte colour per particle, so out must have room for that many. With no
// particles it stays untouched.
void ParticleSystem::ComputeRenderColors(const ParticleSystemModules& modules, const ParticleSystemParticles& p, ColorRGBA* out, bool linear,
                                         int32_t)
{
    if (p.count <= 0)
        return;
    const size_t count = static_cast<size_t>(p.count);
    uint32_t* colors = reinterpret_cast<uint32_t*>(out);
    std::memcpy(colors, p.color.data(), sizeof(uint32_t) * count);
    // The tint goes on the copy: the stored colours are the particles' own.
    if (modules.color.GetEnabled())
        modules.color.ApplyToColors(p, colors);
    if (modules.colorBySpeed.GetEnabled())
        modules.colorBySpeed.Update(p, colors);
    // Comes last, because the colour modules work on colours in the form they are stored in.
    if (linear)
        ConvertParticleColorsToLinear(colors, count);
}

void ParticleSystem::EnsureAxisOfRotation()
{
    if (!m_Particles->usesAxisOfRotation)
        m_Particles->SetUsesAxisOfRotation();
}

bool ParticleSystem::ShapeUsesOtherTransform() const
{
    const ShapeModule& shape = m_Modules->shape;
    return shape.GetEnabled() && (shape.type == kShapeMeshRenderer || shape.type == kShapeSkinnedMeshRenderer || shape.type == kShapeSpriteRenderer);
}

// The index is not checked and must name a living particle.
ParticleStateSnapshot ParticleSystem::GatherParticleState(int32_t index) const
{
    const ParticleSystemParticles& p = *m_Particles;
    ParticleStateSnapshot state{};
    for (int a = 0; a < 3; ++a)
        state.position[a] = p.position[a][index];
    state.color = p.color[index];
    state.agePercent = p.agePercent[index];
    state.invStartLifetime = p.invStartLifetime[index];
    state.randomSeed = p.randomSeed[index];
    return state;
}

// Automatic is resolved here and is never returned. It pauses only a looping system that can still
// be treated as procedural and has no script job; the others keep simulating while unseen.
int32_t ParticleSystem::GetEffectiveCullingMode() const
{
    if (m_ReadOnlyState->cullingMode != kParticleCullingAutomatic)
        return m_ReadOnlyState->cullingMode;
    if (!m_ReadOnlyState->looping || !m_State->supportsProcedural || m_State->invalidateProcedural || m_JobData)
        return kParticleCullingAlwaysSimulate;
    return kParticleCullingPause;
}

// Freezes the system by taking it off the live list and notes the time, from which Uncull works
// out what was missed. Outside a playing world nothing is culled.
void ParticleSystem::Cull()
{
    if (!ParticleWorldPlaying())
        return;
    m_State->culled = 1;
    m_State->cullTime = ParticleNow();
    if (ParticleSystemManager* manager = ManagerOrNull())
        manager->RemoveFromLive(*this);
}

void ParticleSystem::TryCullInvisible()
{
    if (m_State->culled || GetEffectiveCullingMode() == kParticleCullingAlwaysSimulate)
        return;
    // A renderer out of the renderer scene (disabled, or its system finished
    // and not drawn since) is seen by no camera either.
    if (ParticleRendererOf(*this))
        Cull();
}

void ParticleSystem::Uncull()
{
    ParticleSystemState& state = *m_State;
    if (!state.culled)
        return;
    // Cleared before IsPlaying is asked, so that the answer comes from the play state alone and
    // the check of elapsed time is left to the branch below.
    state.culled = 0;
    if (!IsPlaying())
        return;
    const double now = ParticleNow();
    if (!CullStillRelevant(now))
    {
        // The system would have ended unseen, so it is stopped and cleared instead of showing
        // leftover particles.
        state.needRestart = 1;
        state.stopEmitting = 1;
        state.stopTime = now;
        StopAndClear();
        return;
    }
    const double cullTime = state.cullTime;
    const double stopTime = state.stopTime;
    // Play switches emission back on, so the stop is remembered here and put back at the end.
    const uint8_t stopEmitting = state.stopEmitting;
    const bool looping = m_ReadOnlyState->looping;
    const float length = m_ReadOnlyState->lengthInSec;
    if (GetEffectiveCullingMode() == kParticleCullingPauseAndCatchup)
    {
        const float elapsed = static_cast<float>(now - cullTime);
        // The stop fell into the unseen time, so the catch-up has two parts. Culled at 10 s,
        // stopped at 13 s and seen again at 18 s, a system without looping simulates 3 s with
        // emission and 5 s without.
        if (stopTime > cullTime)
        {
            state.stopEmitting = 0;
            const float emitting = FmodCycle(static_cast<float>(stopTime - cullTime), looping, length);
            Simulate(emitting, false, true);
            state.stopEmitting = 1;
            Simulate(FmodCycle(elapsed - emitting, looping, length), false, true);
        }
        else if (elapsed > 0.0f)
        {
            Simulate(FmodCycle(elapsed, looping, length), false, true);
        }
    }
    const uint8_t needRestart = state.needRestart;
    // With needRestart set, Play would begin a new cycle and throw the particles away. It is 0
    // only for this call, so that the system resumes and the pending restart still applies to a
    // later play.
    state.needRestart = 0;
    Play(true);
    state.needRestart = needRestart;
    state.stopEmitting = stopEmitting;
    state.stopTime = stopTime;
}

// Between two constants the delay is drawn: 1 and 3 with a draw of 0.25 give 1.5 s. The draw comes
// from the system's seed, so a fixed seed gives the same delay each time. In the other states the
// scalar is taken as it is.
void ParticleSystem::EvaluateStartDelay()
{
    MinMaxCurve& delay = m_ReadOnlyState->startDelay;
    const float r = RandomFromSeed(m_ReadOnlyState->randomSeed);
    if (delay.GetState() == kMinMaxCurveTwoScalars)
        m_State->startDelayLeft = delay.GetMinScalar() + r * (delay.GetScalar() - delay.GetMinScalar());
    else
        m_State->startDelayLeft = delay.GetScalar();
}

float ParticleSystem::GetStartDelayMultiplier() const
{
    return m_ReadOnlyState->startDelay.GetScalar();
}

// The value is limited by RefreshStartDelay, so -1 ends up as 0.
void ParticleSystem::SetStartDelayMultiplier(float multiplier)
{
    m_ReadOnlyState->startDelay.SetScalar(multiplier);
    m_ReadOnlyState->startDelay.Rebuild();
    RefreshStartDelay();
    // The particles no longer follow from the settings alone.
    m_State->invalidateProcedural = 1;
}

// Hands out the curve itself, not a copy. After changing it the caller has to call
// RefreshStartDelay, or the limits and the remaining delay do not follow.
MinMaxCurve& ParticleSystem::GetStartDelayCurve()
{
    return m_ReadOnlyState->startDelay;
}

// Sets the remaining delay to its full new value, even if part of the old one has already run off.
void ParticleSystem::RefreshStartDelay()
{
    MinMaxCurve& delay = m_ReadOnlyState->startDelay;
    // A delay below 0 or not a number is none.
    auto atLeastZero = [](float value) { return value > 0.0f ? value : 0.0f; };
    delay.SetScalar(atLeastZero(delay.GetScalar()));
    delay.SetMinScalar(atLeastZero(delay.GetMinScalar()));
    delay.Rebuild();
    EvaluateStartDelay();
}

float ParticleSystem::GetSimulationSpeed() const
{
    return m_ReadOnlyState->simulationSpeed;
}

void ParticleSystem::SetSimulationSpeed(float speed)
{
    // NaN is tested apart because clamp would let it through. A speed of 250 becomes 100, one
    // below 0 becomes 0.
    m_ReadOnlyState->simulationSpeed = std::isnan(speed) ? 0.0f : std::clamp(speed, 0.0f, 100.0f);
}

bool ParticleSystem::GetLooping() const
{
    return m_ReadOnlyState->looping;
}

void ParticleSystem::SetLooping(bool looping)
{
    m_ReadOnlyState->looping = looping;
}

float ParticleSystem::GetDuration() const
{
    return m_ReadOnlyState->lengthInSec;
}

// Writes to each system found in the hierarchy, inactive ones and sub-emitters included. Without a
// transform only this system is changed.
void ParticleSystem::SetPlayOnAwakeRecursively(bool playOnAwake)
{
    Transform* transform = GetTransformPtr();
    if (!transform)
    {
        m_ReadOnlyState->playOnAwake = playOnAwake;
        return;
    }
    auto write = [playOnAwake](ParticleSystem& system) { system.m_ReadOnlyState->playOnAwake = playOnAwake; };
    WalkParticleHierarchy(*transform, true, write);
}

// With the module off the whole texture counts as one tile, so both counts are 1 and never 0.
void ParticleSystem::GetTextureSheetTiles(int32_t& tilesX, int32_t& tilesY) const
{
    const UVModule& uv = m_Modules->uv;
    tilesX = uv.GetEnabled() ? uv.tilesX : 1;
    tilesY = uv.GetEnabled() ? uv.tilesY : 1;
}

int32_t ParticleSystem::GetParticleCount() const
{
    return m_Particles->count;
}

// Reads and writes the settings and modules by one path, so both directions agree on names and
// order. What follows the module list runs only on reading and brings the run state into line with
// the new settings.
template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    bool storedAtMostVersion1 = false;
    bool storedAtMostVersion5 = false;
    // Only a tolerant read looks at the stored version; the other transfers leave both flags false
    // and skip the conversions below.
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        storedAtMostVersion1 = transfer.IsVersionAtMost(1);
        storedAtMostVersion5 = transfer.IsVersionAtMost(5);
    }
    // Kept from before the read, since the transfer overwrites them and the code below has to know
    // what changed.
    const int32_t scalingModeBefore = m_ReadOnlyState->scalingMode;
    const int32_t simulationSpaceBefore = m_ReadOnlyState->moveWithTransform;
    const int32_t cullingModeBefore = m_ReadOnlyState->cullingMode;

    Component::Transfer(transfer);
    m_ReadOnlyState->Transfer(transfer);
    ParticleSystemModules& modules = *m_Modules;
    // The quoted names identify the modules in stored data; renaming one would cut it off from
    // data already saved.
    transfer.Transfer(modules.initial, "InitialModule");
    transfer.Transfer(modules.shape, "ShapeModule");
    transfer.Transfer(modules.emission, "EmissionModule");
    transfer.Transfer(modules.size, "SizeModule");
    transfer.Transfer(modules.rotation, "RotationModule");
    transfer.Transfer(modules.color, "ColorModule");
    transfer.Transfer(modules.uv, "UVModule");
    transfer.Transfer(modules.velocity, "VelocityModule");
    transfer.Transfer(modules.inheritVelocity, "InheritVelocityModule");
    transfer.Transfer(modules.force, "ForceModule");
    transfer.Transfer(modules.externalForces, "ExternalForcesModule");
    transfer.Transfer(modules.clampVelocity, "ClampVelocityModule");
    transfer.Transfer(modules.noise, "NoiseModule");
    transfer.Transfer(modules.sizeBySpeed, "SizeBySpeedModule");
    transfer.Transfer(modules.rotationBySpeed, "RotationBySpeedModule");
    transfer.Transfer(modules.colorBySpeed, "ColorBySpeedModule");
    transfer.Transfer(modules.collision, "CollisionModule");
    transfer.Transfer(modules.trigger, "TriggerModule");
    transfer.Transfer(modules.sub, "SubModule");
    transfer.Transfer(modules.lights, "LightsModule");
    transfer.Transfer(modules.trails, "TrailModule");
    transfer.Transfer(modules.customData, "CustomDataModule");

    if constexpr (TransferFunction::IsReading())
    {
        ParticleSystemState& state = *m_State;
        state.supportsProcedural = SupportsProcedural(*m_ReadOnlyState, modules) ? 1 : 0;
        // Particles already alive were made under the old settings and cannot be rebuilt from the
        // new ones. The next restart clears the flag.
        state.invalidateProcedural = 1;
        if (m_ReadOnlyState->scalingMode != scalingModeBefore || m_ReadOnlyState->moveWithTransform != simulationSpaceBefore)
            state.refreshTransform = 1;
        const float legacyInheritVelocity = modules.initial.legacyInheritVelocity;
        // Data of version 1 or lower holds the inherited velocity in the initial module; a value
        // above 0 is moved to the module of its own, which is switched on for it.
        if (storedAtMostVersion1 && legacyInheritVelocity > 0.0f)
        {
            modules.inheritVelocity.SetEnabled(true);
            modules.inheritVelocity.m_Curve.Reset(kMinMaxCurveScalar, legacyInheritVelocity);
            // Held to the range the module's own field keeps.
            modules.inheritVelocity.m_Curve.ClampAndBuildReal();
        }
        // Data of version 5 or lower gets its culling mode from what the system can do, which is
        // why supportsProcedural has to be worked out before this.
        if (storedAtMostVersion5)
            m_ReadOnlyState->cullingMode = state.supportsProcedural ? kParticleCullingPauseAndCatchup : kParticleCullingAlwaysSimulate;
        // Tested after the conversion above, which can also choose this mode. A culled system
        // would otherwise stay off the live list although it is now meant to run unseen.
        if (cullingModeBefore != kParticleCullingAlwaysSimulate && m_ReadOnlyState->cullingMode == kParticleCullingAlwaysSimulate)
            Uncull();
    }
}

IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)
