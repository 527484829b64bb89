/*
 * Runs the per-frame update of the live particle systems. BeginUpdateAll refreshes emitter
 * matrices, then UpdateAll finishes last frame's work, separates roots from sub-emitters and
 * schedules one job per system, with a child's job depending on its parent's fence. The
 * main-thread half of an update runs later, in SyncJobs, when a system still marked pending is
 * waited for. EndUpdateAll syncs the systems and retires those that have stopped and run empty.
 * Systems, driver and manager share the live list, each system's pending flag and fence, and a
 * list of held fences that must be completed before new updates start.
 */
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include <algorithm>
#include <new>
#include <optional>
#include "Modules/ParticleSystem/ParticleEmitterTransform.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemClassHooks.h"
#include "Modules/ParticleSystem/ParticleSystemCollisions.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/ParticleSystem/ParticleVelocitySource.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/DestroyObjectDelayed.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kParticleManagerSource[] = "Modules/ParticleSystem/ParticleSystemManager";
ParticleSystemManager* gParticleSystemManager = nullptr;
ParticleSystemTimeSource gParticleDefaultTimeSource;
// The run's fixed seed, kept for a manager made after it was given.
bool gHasRunSeed = false;
Rand gRunSeed{0, 1, 0x6C078966u, 0x714ACB3Fu};

// Update jobs on the main job queue through one batch per frame; without a
// queue (tools, some tests) a job runs when it is scheduled.
class JobQueueParticleScheduler final : public ParticleJobScheduler
{
public:
    // Drops last frame's batch and opens a new one if there is a queue. It must run before the
    // frame's first Schedule, which falls back to running the job inline when no batch is open.
    void BeginFrame() override
    {
        m_Batch.reset();
        if (GetJobQueue())
            m_Batch.emplace(0, JobBatch::kUnlimited);
    }
    void Schedule(JobFence& out, JobFunc function, void* data, const JobFence* dependsOn) override
    {
        if (!m_Batch || !GetJobQueue())
        {
            // The fence is emptied first, so a later Complete finds no group and does not wait.
            // The dependency can be ignored here: a parent is scheduled before its children, so
            // its inline run is already over.
            out = JobFence();
            function(data);
            return;
        }
        m_Batch->ScheduleJob(out, function, data, dependsOn);
    }
    void Release() override
    {
        if (m_Batch)
            m_Batch->KickJobs();
    }
    void Complete(JobFence& fence) override
    {
        if (fence.NamesGroup() && GetJobQueue())
            SyncFence(fence);
        // Clearing the fence makes a second Complete on it return without waiting.
        fence = JobFence();
    }

private:
    std::optional<JobBatch> m_Batch;
};
JobQueueParticleScheduler gParticleDefaultScheduler;

// A copy of one system's update fence that a renderer geometry job depends on.
struct ParticleFenceHolder
{
    // Must stay the first member: CompleteHeldFences casts the node's address straight back to the
    // holder.
    AtomicNode node;
    JobFence fence;
    // A render job group of the job system, not an update of the scheduler's.
    bool render = false;
};

// One entry of the schedule of one root and its sub-emitters.
struct ParticleScheduleRecord
{
    ParticleSystem* system;
    // Owned by the record until it is scheduled, then destroyed by UpdateJob. Null marks an entry
    // dropped in favour of a deeper one, which ScheduleUpdate passes over.
    ParticleSystemUpdateData* data;
    // Points at the parent's own fence field, which is filled when the parent is scheduled.
    // Parents stand before their children in the list, so it is set by the time the child needs
    // it. Null for a root.
    JobFence* dependsOn;
    int32_t depth;
    ParticleSubEmitterJobEntry* parentEntry;
};

// The line stored in the entry is the one inside this helper, the same for every caller, so the
// message and instance ID are what tell errors apart.
void LogParticleError(const char* message, int32_t instanceID)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kParticleManagerSource, __LINE__);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// A system that is not in play state 1 still gets an update, but with a step of 0.
float SystemDeltaTime(const ParticleSystem& system, float dt, float unscaledDt)
{
    if (system.GetState().playState != 1)
        return 0.0f;
    return system.GetReadOnlyState().useUnscaledTime ? unscaledDt : dt;
}

// Counterpart of the placement new in PrepareUpdate: the destructor is called by hand and the
// memory goes back under the same label.
void DestroyUpdateData(ParticleSystemUpdateData* data)
{
    data->~ParticleSystemUpdateData();
    FreeMemory(data, kMemTempJobAlloc);
}

// The physics modules' own automatic transform syncs.
void AutoSyncPhysics2D()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->AutoSyncTransforms();
}

void AutoSyncPhysics3D()
{
    if (IPhysics* physics = GetIPhysics(); physics && physics->GetAutoSyncTransforms())
        physics->SyncTransforms();
}

// True for systems whose jobs query the physics worlds: those with triggers, or with collision of
// the world type. ScheduleUpdate syncs physics for them and UpdateAll waits for them before it
// returns.
bool ReadsPhysics(const ParticleSystem& system)
{
    const ParticleSystemModules& modules = system.GetModules();
    return modules.trigger.GetEnabled() || (modules.collision.GetEnabled() && modules.collision.type == kParticleCollisionWorld);
}

} // namespace

// The job side and the scheduling steps, with access to the system's job fields.
struct ParticleSystemDriver
{
    // The system's sub-emitters are updated by it this frame, not as roots;
    // one not in the live list passes the mark on to its own (once a frame:
    // visited holds those already passed through).
    static void MarkSubEmitters(ParticleSystem& system, dynamic_array<ParticleSystem*>& visited)
    {
        if (!system.GetModules().sub.GetEnabled())
            return;
        dynamic_array<ParticleSystem*> subs(kMemTempAlloc);
        system.GetModules().sub.GetSubEmitterSystems(subs);
        for (ParticleSystem* sub : subs)
        {
            ParticleSystemState& state = sub->GetState();
            // With this set, EndUpdateAll takes the sub-emitter off the live list as soon as it
            // has no particles left.
            state.stopEmitting = 1;
            state.invalidateProcedural = 1;
            state.isSubEmitter = 1;
            // A live sub-emitter gets its own call from UpdateAll's loop, so only one outside the
            // list is followed from here. The visited check also ends the recursion when such
            // systems refer to each other.
            if (sub->m_LiveIndex >= 0 || std::find(visited.begin(), visited.end(), sub) != visited.end())
                continue;
            visited.push_back(sub);
            MarkSubEmitters(*sub, visited);
        }
    }

    // Takes ownership of the update data and frees it at the end, so nothing may touch that data
    // once the job is scheduled. It reads the manager and its time source from the job, so both
    // must stay in place until the update fence is completed.
    static void UpdateJob(void* userData)
    {
        ParticleSystemUpdateData* data = static_cast<ParticleSystemUpdateData*>(userData);
        // The budget is clamped before the cast to unsigned: -3 becomes 0 rather than a huge ray
        // count.
        UpdateParticleSystem(*data, static_cast<uint64_t>(std::max(data->system->m_RayBudget, 0)), GetParticleSystemManager().GetTimeSource());
        DestroyUpdateData(data);
    }

    // Gathers on the main thread what the job will need from other objects, such as the renderer,
    // sub-emitters, forces and colliders. The caller owns the result until it is handed to
    // UpdateJob or DestroyUpdateData.
    static ParticleSystemUpdateData* PrepareUpdate(ParticleSystem& system, uint32_t flags, float dt)
    {
        void* memory = AllocateMemory(sizeof(ParticleSystemUpdateData), alignof(ParticleSystemUpdateData), kMemTempJobAlloc, 0,
                                      __FILE__, __LINE__);
        auto* data = new (memory) ParticleSystemUpdateData(system, *system.m_ReadOnlyState, *system.m_State, flags, dt);
        UpdateParticleRigidbodyVelocitySource(system, GetParticleSystemManager().GetTimeSource().IsWorldPlaying());
        if (ParticleSystemRenderer* renderer = ParticleRendererOf(system))
        {
            data->renderMode = renderer->GetRenderMode();
            // Resolving the sheet's sprites may load them: here, on the main thread.
            system.GetModules().uv.BuildSpriteFrames(renderer->GetDrawData());
        }
        if (system.GetModules().sub.GetEnabled())
            system.GetModules().sub.GatherSubEmitters(*data);
        if (system.GetModules().externalForces.GetEnabled())
            system.GetModules().externalForces.GatherForces(*data);
        if (system.GetModules().lights.GetEnabled())
            system.GetModules().lights.UpdateTemplateLight();
        if (system.GetModules().collision.GetEnabled())
            system.GetModules().collision.PrepareWorldQuery(system, *data);
        if (system.GetModules().trigger.GetEnabled())
            system.GetModules().trigger.PrepareColliders(*data);
        if (system.GetModules().shape.GetEnabled())
            system.GetModules().shape.PrepareEmission(system, system.GetState().worldToLocal);
        return data;
    }

    // path: the systems from the root down to parent. A system that spawns
    // into one of the systems spawning into it would schedule itself without
    // end, so an entry naming a system on the path is skipped.
    static void GatherSubEmitterRecords(ParticleSystemUpdateData& parent, dynamic_array<ParticleScheduleRecord>& records, int32_t depth,
                                        float dt, float unscaledDt, dynamic_array<ParticleSystem*>& path)
    {
        const int32_t childDepth = depth + 1;
        // Depth first, so each child is appended after its parent. The parent's data must stay
        // alive while the records do, since they keep pointers to its entries.
        for (ParticleSubEmitterJobEntry& entry : parent.subEmitters)
        {
            if (!entry.system || std::find(path.begin(), path.end(), entry.system) != path.end())
                continue;
            bool skip = false;
            for (ParticleScheduleRecord& record : records)
            {
                if (record.system != entry.system)
                    continue;
                // One system may be reached by several routes but runs once per root. If A spawns
                // into B and C and both spawn into D, D is found at depth 2 through B, and the
                // second find at depth 2 through C is skipped. A find at depth 3 would replace the
                // first.
                if (record.depth >= childDepth)
                {
                    skip = true;
                    break;
                }
                // A deeper occurrence wins: the shallower one is dropped and skipped later.
                if (record.data)
                    DestroyUpdateData(record.data);
                record.data = nullptr;
                if (record.parentEntry)
                    record.parentEntry->data = nullptr;
            }
            if (skip)
                continue;
            // The child takes the parent's flags but its own step, from its own play state and
            // time setting. A child not yet playing gets 0 here, because PlayAsSubEmitter runs
            // only after the gathering.
            ParticleSystemUpdateData* data = PrepareUpdate(*entry.system, parent.flags, SystemDeltaTime(*entry.system, dt, unscaledDt));
            records.push_back(ParticleScheduleRecord{entry.system, data, &parent.system->m_UpdateFence, childDepth, &entry});
            entry.data = data;
            path.push_back(entry.system);
            GatherSubEmitterRecords(*data, records, childDepth, dt, unscaledDt, path);
            // Popping keeps the path to direct ancestors. Without it, a system shared by two
            // siblings would be mistaken for a cycle.
            path.pop_back();
        }
    }

    // Runs for each sub-emitter on every frame it is scheduled, so the stop time keeps moving
    // forward while a parent still drives it. A system already on the live list keeps its place
    // there.
    static void PlayAsSubEmitter(ParticleSystemManager& manager, ParticleSystem& system, double now)
    {
        ParticleSystemState& state = system.GetState();
        state.playState = 1;
        state.stopEmitting = 1;
        state.resetEmitterPosition = 1;
        SetParticleTransformInterest(system, true);
        manager.AddToLive(system);
        state.stopEmitting = 1;
        state.stopTime = now;
    }

    // Expects records to hold just the root's entry on arrival and adds the sub-emitters itself.
    // The wait list and the batch count are carried from root to root by the caller.
    static void ScheduleUpdate(ParticleSystemManager& manager, dynamic_array<ParticleScheduleRecord>& records,
                               dynamic_array<JobFence*>& waitList, int32_t& scheduledInBatch, double now, float dt, float unscaledDt)
    {
        dynamic_array<ParticleSystem*> path(kMemTempAlloc);
        path.push_back(records[0].system);
        GatherSubEmitterRecords(*records[0].data, records, 0, dt, unscaledDt, path);
        ParticleJobScheduler& scheduler = manager.GetScheduler();
        for (size_t i = 0; i < records.size(); ++i)
        {
            ParticleScheduleRecord& record = records[i];
            if (!record.data)
                continue;
            ParticleSystem& system = *record.system;
            if (i > 0)
                PlayAsSubEmitter(manager, system, now);
            // A sub-emitter may already have a job this frame, for example when an earlier root
            // spawns into it too. That job is reported and waited for, so it is not still running
            // when this system's job is scheduled.
            for (ParticleSubEmitterJobEntry& entry : record.data->subEmitters)
            {
                if (!entry.system || !entry.system->m_UpdatePending)
                    continue;
                LogParticleError("Sub-emitters must be children of the system that spawns them", system.GetInstanceID());
                entry.system->m_UpdatePending = 0;
                scheduler.Complete(entry.system->m_UpdateFence);
            }
            if (ReadsPhysics(system))
            {
                // An empty list means this is the first physics reader of the whole UpdateAll, so
                // the transform sync happens once per update however many systems query, and
                // before any of their jobs is scheduled.
                if (waitList.empty())
                {
                    if (manager.GetPhysicsSync().autoSync2D)
                        manager.GetPhysicsSync().autoSync2D();
                    if (manager.GetPhysicsSync().autoSync3D)
                        manager.GetPhysicsSync().autoSync3D();
                    // The worlds hold still until these jobs are done.
                    if (IPhysics2D* physics2D = GetIPhysics2D())
                        physics2D->SetParticleQueriesPending(true);
                }
                // The address is stored, not the fence, which is only filled by Schedule below.
                // UpdateAll reads it after all roots are scheduled.
                waitList.push_back(&system.m_UpdateFence);
            }
            // Stays set even if the scheduler ran the job inline, since it also tells SyncJobs
            // that the main-thread half is still owed.
            system.m_UpdatePending = 1;
            scheduler.Schedule(system.m_UpdateFence, &UpdateJob, record.data, record.dependsOn);
            // Full batches start while later systems are still being prepared. The count runs
            // across roots, and UpdateAll's closing Release starts the remainder.
            if (++scheduledInBatch >= ParticleSystemManager::kJobBatchSize)
            {
                scheduler.Release();
                scheduledInBatch = 0;
            }
        }
    }

    // Called from SyncJobs once the job is complete, because it reads the job's results and sends
    // messages, which belong to the main thread.
    static void MainThreadEndUpdate(ParticleSystemManager& manager, ParticleSystem& system)
    {
        SendCollisionAndTriggerMessages(system);
        ParticleSystemState& state = system.GetState();
        if (ParticleSystemRenderer* renderer = ParticleRendererOf(system))
        {
            if (!state.culled && (!renderer->IsVisibleInScene() || !renderer->IsInRendererScene()))
                system.TryCullInvisible();
            renderer->SetVisible(true, &system);
            renderer->RefreshSystemBounds();
        }
        if (system.GetModules().lights.GetEnabled())
            RegisterParticleLightsGathering();
        // Transform changes are no longer tracked for a stopped system, or for a culled one whose
        // culled state no longer matters at the current time.
        if (state.playState == 0 || (state.culled && !system.CullStillRelevant(manager.GetTimeSource().Now())))
            SetParticleTransformInterest(system, false);
        state.previousEmitterPosition = state.emitterToSimulation.GetPosition();
    }

    // The caller filters out the "none" action, which would otherwise land in the default branch
    // and log an error. Scripts may run or the object may be destroyed here, so the system should
    // not be used afterwards.
    static void ApplyStopAction(ParticleSystem& system)
    {
        GameObject& gameObject = system.GetGameObject();
        switch (system.GetReadOnlyState().stopAction)
        {
        case kParticleStopActionDisable:
            gameObject.SetSelfActive(false);
            break;
        case kParticleStopActionDestroy:
            // Due at once: the destruction does not wait for the end of the frame.
            DestroyObjectDelayed(&gameObject, -100.0f);
            break;
        case kParticleStopActionCallback:
        {
            MessageData none;
            gameObject.SendMessageAny(kOnParticleSystemStopped, none);
            break;
        }
        default:
            LogParticleError("Unexpected ParticleSystemStopAction", system.GetInstanceID());
            break;
        }
    }
};

double ParticleSystemTimeSource::Now() const
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetActiveTime() : 0.0;
}

float ParticleSystemTimeSource::DeltaTime() const
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetDeltaTime() : 0.0f;
}

float ParticleSystemTimeSource::UnscaledDeltaTime() const
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetUnscaledDeltaTime() : 0.0f;
}

bool ParticleSystemTimeSource::IsWorldPlaying() const
{
    // The leading scope operator picks the global function; without it the method would call
    // itself endlessly.
    return ::IsWorldPlaying();
}

float ParticleSystemTimeSource::FixedDeltaTime() const
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step is 0.02, or 50 steps a second, while the clock and frame
    // deltas above fall back to 0.
    return time ? time->GetFixedDeltaTime() : 0.02f;
}

float ParticleSystemTimeSource::MaximumParticleDeltaTime() const
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetMaximumParticleDeltaTime() : TimeManager::kDefaultMaximumParticleTimestep;
}

ParticleSystemManager::ParticleSystemManager()
    : m_LiveSystems(kMemManager), m_GeometryFence(0), m_SeedRandom{0, 1, 0x6C078966u, 0x714ACB3Fu},
      m_TimeSource(&gParticleDefaultTimeSource), m_Scheduler(&gParticleDefaultScheduler)
{
    m_PhysicsSync.autoSync2D = &AutoSyncPhysics2D;
    m_PhysicsSync.autoSync3D = &AutoSyncPhysics3D;
    m_LiveSystems.reserve(32);
    // The destructor must unregister this same function, or the callback table would keep the
    // entry after the manager is gone.
    GlobalCallbacks::Get().prepareRenderNodes[kRendererParticleSystem].Register(&PrepareParticleRenderers);
    if (gHasRunSeed)
        m_SeedRandom = gRunSeed;
}

ParticleSystemManager::~ParticleSystemManager()
{
    DrainFenceHolders();
    GlobalCallbacks::Get().prepareRenderNodes[kRendererParticleSystem].Unregister(&PrepareParticleRenderers);
    UnregisterParticleLightsGathering();
    // The systems can outlive the manager. An index of -1 makes a later RemoveFromLive return
    // early.
    for (ParticleSystem* system : m_LiveSystems)
        system->m_LiveIndex = -1;
}

// Keeps the rule that a system's index names its own slot in the list, with -1 meaning absent.
// This makes both the duplicate check and the removal constant time.
void ParticleSystemManager::AddToLive(ParticleSystem& system)
{
    if (system.m_LiveIndex >= 0)
        return;
    system.m_LiveIndex = static_cast<int32_t>(m_LiveSystems.size());
    m_LiveSystems.push_back(&system);
}

void ParticleSystemManager::RemoveFromLive(ParticleSystem& system)
{
    const int32_t index = system.m_LiveIndex;
    if (index < 0)
        return;
    // The last system fills the gap, so order is not kept: removing B from A, B, C, D gives A, D,
    // C, and D's index becomes 1. The removed system's index is cleared last because it may itself
    // be the last one, whose index was just rewritten.
    ParticleSystem* last = m_LiveSystems.back();
    m_LiveSystems[index] = last;
    last->m_LiveIndex = index;
    m_LiveSystems.pop_back();
    system.m_LiveIndex = -1;
}

// The holder keeps its own copy of the fence and is freed by the next CompleteHeldFences, whether
// or not that call waits.
void ParticleSystemManager::PushFenceHolder(const JobFence& fence)
{
    void* memory = AllocateMemory(sizeof(ParticleFenceHolder), alignof(ParticleFenceHolder), kMemTempJobAlloc, 0, __FILE__, __LINE__);
    auto* holder = new (memory) ParticleFenceHolder{};
    holder->fence = fence;
    m_FenceHolders.Push(&holder->node);
}

void ParticleSystemManager::AddRenderFence(const JobFence& fence)
{
    if (!fence.NamesGroup())
        return;
    void* memory = AllocateMemory(sizeof(ParticleFenceHolder), alignof(ParticleFenceHolder), kMemTempJobAlloc, 0, __FILE__, __LINE__);
    auto* holder = new (memory) ParticleFenceHolder{};
    holder->fence = fence;
    // Marks the fence as the job system's own, so it is waited for with SyncFence and not through
    // a scheduler that did not issue it.
    holder->render = true;
    m_FenceHolders.Push(&holder->node);
}

int32_t ParticleSystemManager::CompleteHeldFences(bool wait)
{
    int32_t count = 0;
    // The whole list is taken in one step, so a holder pushed during the walk is left for the next
    // call.
    for (AtomicNode* node = m_FenceHolders.PopAll(); node; ++count)
    {
        // Read before the holder is freed, since the node lives inside it.
        AtomicNode* next = node->Next();
        auto* holder = reinterpret_cast<ParticleFenceHolder*>(node);
        if (wait && holder->render)
            SyncFence(holder->fence);
        else if (wait)
            m_Scheduler->Complete(holder->fence);
        holder->~ParticleFenceHolder();
        FreeMemory(holder, kMemTempJobAlloc);
        node = next;
    }
    return count;
}

// Frees the holders without waiting for their fences and returns how many there were.
int32_t ParticleSystemManager::DrainFenceHolders()
{
    return CompleteHeldFences(false);
}

// Null restores the default. The manager does not own the source, so it must outlive its use here,
// including by jobs that are still running.
void ParticleSystemManager::SetTimeSource(ParticleSystemTimeSource* source)
{
    m_TimeSource = source ? source : &gParticleDefaultTimeSource;
}

// Fences are completed by whichever scheduler is current, so switch only when no update is pending
// and no fence is held.
void ParticleSystemManager::SetScheduler(ParticleJobScheduler* scheduler)
{
    m_Scheduler = scheduler ? scheduler : &gParticleDefaultScheduler;
}

void ParticleSystemManager::SyncSharedFences()
{
    // Zero means no device fence is outstanding. Without a device there is nothing to wait on, and
    // the value is just cleared.
    if (m_GeometryFence != 0)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().WaitOnCPUFence(m_GeometryFence);
        m_GeometryFence = 0;
    }
    // Completed through the device: a render thread began the jobs' buffer
    // writes and must be the one to end them (from here its table entry
    // would be taken with the write left open there). The jobs themselves
    // are waited for through their held fences, which the render thread has
    // handed over by the time its CPU fence above has passed.
    if (m_GeometryJobFence != kNoGeometryJobFence)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().PutGeometryJobFence(m_GeometryJobFence);
        m_GeometryJobFence = kNoGeometryJobFence;
    }
    CompleteHeldFences(true);
}

// Waits for the held fences only and leaves the device's CPU and geometry job fences as they are.
void ParticleSystemManager::CompleteRenderFences()
{
    CompleteHeldFences(true);
}

void ParticleSystemManager::SyncJobs(ParticleSystem& system, bool syncShared)
{
    if (system.m_UpdatePending)
    {
        // Cleared before the end step, whose messages can run scripts: a nested SyncJobs on the
        // same system then does not repeat it.
        system.m_UpdatePending = 0;
        m_Scheduler->Complete(system.m_UpdateFence);
        // Only tested against zero. With time paused the job is still waited for, but no messages
        // are sent and visibility is not updated.
        const float dt = system.GetReadOnlyState().useUnscaledTime ? m_TimeSource->UnscaledDeltaTime() : m_TimeSource->DeltaTime();
        if (dt != 0.0f)
            ParticleSystemDriver::MainThreadEndUpdate(*this, system);
    }
    if (syncShared)
        SyncSharedFences();
}

void ParticleSystemManager::SyncAllJobs()
{
    // The size is read again on each pass because messages sent by SyncJobs may change the live
    // list.
    for (size_t i = 0; i < m_LiveSystems.size(); ++i)
        SyncJobs(*m_LiveSystems[i], false);
}

void ParticleSystemManager::RefreshEmitterTransforms()
{
    for (ParticleSystem* system : m_LiveSystems)
    {
        ParticleSystemState& state = system->GetState();
        // The matrices follow the Transforms every frame: a handful of
        // products per live system, and no change goes unseen.
        UpdateParticleEmitterTransform(*system);
        if (!state.resetEmitterPosition && !state.refreshTransform)
            continue;
        if (state.refreshTransform)
        {
            if (ParticleSystemRenderer* renderer = ParticleRendererOf(*system))
                renderer->OnTransformChanged();
        }
        state.refreshTransform = 0;
    }
}

void ParticleSystemManager::BeginUpdateAll()
{
    m_GeometryJobFence = kNoGeometryJobFence;
    GetRendererUpdateManager().UpdateKindBoundingVolumes(GetRendererScene(), kRendererParticleSystem);
    // Comes before UpdateAll, because PrepareUpdate passes the emitter's matrix to the shape
    // module.
    RefreshEmitterTransforms();
    UpdateAll(1.0f);
    // Comes after UpdateAll, which has by then waited for the jobs that collide with the world.
    // Jobs that do not read physics may still be running.
    HandOverCollisionForces(m_LiveSystems, m_ForceHandOff3D);
}

void ParticleSystemManager::UpdateAll(float timeMultiplier)
{
    const float dt = m_TimeSource->DeltaTime() * timeMultiplier;
    const float unscaledDt = m_TimeSource->UnscaledDeltaTime() * timeMultiplier;
    // Marks are cleared on all systems before any are set. In a single loop, a system visited late
    // would lose the mark an earlier one had just given it.
    for (size_t i = 0; i < m_LiveSystems.size(); ++i)
    {
        SyncJobs(*m_LiveSystems[i], false);
        m_LiveSystems[i]->GetState().isSubEmitter = 0;
    }
    dynamic_array<ParticleSystem*> visited(kMemTempAlloc);
    for (size_t i = 0; i < m_LiveSystems.size(); ++i)
        ParticleSystemDriver::MarkSubEmitters(*m_LiveSystems[i], visited);
    // A separate list, because scheduling adds sub-emitters to the live list, which could move its
    // storage during the loop.
    dynamic_array<ParticleSystem*> roots(kMemTempAlloc);
    roots.reserve(m_LiveSystems.size());
    for (ParticleSystem* system : m_LiveSystems)
    {
        if (!system->GetState().isSubEmitter)
            roots.push_back(system);
    }
    ParticleRayBudget::Distribute(m_LiveSystems);
    dynamic_array<JobFence*> waitList(kMemTempAlloc);
    dynamic_array<ParticleScheduleRecord> records(kMemTempAlloc);
    records.reserve(16);
    // Held fences and geometry work from rendering are finished before the first new update is
    // scheduled.
    SyncSharedFences();
    const bool playing = m_TimeSource->IsWorldPlaying();
    const double now = m_TimeSource->Now();
    m_Scheduler->BeginFrame();
    int32_t scheduledInBatch = 0;
    for (ParticleSystem* root : roots)
    {
        const uint32_t flags = playing ? 0u : uint32_t(kParticleUpdateFixedStep);
        ParticleSystemUpdateData* data = ParticleSystemDriver::PrepareUpdate(*root, flags, SystemDeltaTime(*root, dt, unscaledDt));
        records.clear();
        records.push_back(ParticleScheduleRecord{root, data, nullptr, 0, nullptr});
        ParticleSystemDriver::ScheduleUpdate(*this, records, waitList, scheduledInBatch, now, dt, unscaledDt);
    }
    m_Scheduler->Release();
    // Waiting from the back meets children before their parents, and a finished child implies a
    // finished parent. The fences are emptied here but the pending flags stay set, so SyncJobs
    // still runs each system's main-thread half.
    for (size_t i = waitList.size(); i-- > 0;)
        m_Scheduler->Complete(*waitList[i]);
    if (IPhysics2D* physics2D = GetIPhysics2D(); physics2D && !waitList.empty())
        physics2D->SetParticleQueriesPending(false);
}

void ParticleSystemManager::EndUpdateAll()
{
    const bool playing = m_TimeSource->IsWorldPlaying();
    size_t index = 0;
    while (index < m_LiveSystems.size())
    {
        ParticleSystem& system = *m_LiveSystems[index];
        SyncJobs(system, false);
        // A system stays live while it has particles or may still emit; both must end before it is
        // retired.
        if (system.GetParticleCount() > 0 || !system.GetState().stopEmitting)
        {
            ++index;
            continue;
        }
        system.GetState().playState = 0;
        system.GetModules().lights.RecycleLights();
        // The index is not advanced after this: the last system now sits in the freed slot and is
        // looked at next.
        RemoveFromLive(system);
        if (ParticleSystemRenderer* renderer = ParticleRendererOf(system))
            renderer->SetVisible(false, &system);
        // The stop action is the last use of the system in this pass, as it may destroy the
        // object. Sub-emitters are left out, and so is everything while the world is not playing.
        if (system.GetReadOnlyState().stopAction != kParticleStopActionNone && !system.GetState().isSubEmitter && playing &&
            system.GetGameObjectPtr())
            ParticleSystemDriver::ApplyStopAction(system);
    }
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return gParticleSystemManager;
}

// Needs an existing manager, as the pointer is not checked. Code that may run before creation or
// after destruction should use GetParticleSystemManagerPtr.
ParticleSystemManager& GetParticleSystemManager()
{
    return *gParticleSystemManager;
}

void CreateParticleSystemManager()
{
    if (gParticleSystemManager)
        return;
    void* memory = AllocateMemory(sizeof(ParticleSystemManager), 64, kMemManager, 0, __FILE__, __LINE__);
    gParticleSystemManager = new (memory) ParticleSystemManager();
}

void DestroyParticleSystemManager()
{
    if (!gParticleSystemManager)
        return;
    // The global pointer stays set while the destructor runs and is cleared only after the memory
    // is freed.
    gParticleSystemManager->~ParticleSystemManager();
    FreeMemory(gParticleSystemManager, kMemManager);
    gParticleSystemManager = nullptr;
}

// Stores the seed for a manager created later and also applies it to a current one, so either
// order of the two calls gives the same start. With no global state the earlier seed is kept.
void SeedParticleSystemsFromGlobalRandom()
{
    const Rand* global = GetGlobalRandomState();
    if (!global)
        return;
    gHasRunSeed = true;
    gRunSeed = *global;
    if (gParticleSystemManager)
        gParticleSystemManager->GetSeedRandom() = *global;
}

void PrepareParticleRenderers(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context)
{
    if (!gParticleSystemManager)
        return;
    // Transforms may have moved since BeginUpdateAll, so the matrices are refreshed again before
    // the geometry jobs are scheduled.
    gParticleSystemManager->RefreshEmitterTransforms();
    ScheduleParticleGeometryJobs(renderers, count, context);
}
