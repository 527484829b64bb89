#pragma once
// The frame update of all particle systems: the list of live systems, the
// fences the renderer's geometry jobs leave behind, the generator of
// automatic random seeds, and the driver that schedules one update job per
// root system (its sub-emitters in jobs behind their parent's) at
// PreLateUpdate and completes them at PostLateUpdate.
//
// The clock, the job scheduler and the physics transform syncs are seams:
// the player uses the time manager, a JobBatch on the main job queue and the
// physics modules; tests install fakes.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
class ParticleSystem;
struct RendererCallbackContext;

class ParticleSystemTimeSource
{
public:
    virtual ~ParticleSystemTimeSource() = default;
    virtual double Now() const;
    virtual float DeltaTime() const;
    virtual float UnscaledDeltaTime() const;
    virtual bool IsWorldPlaying() const;
    virtual float FixedDeltaTime() const;
    // The longest step one particle update may take.
    virtual float MaximumParticleDeltaTime() const;
};

// Where update jobs go. A fence it hands out is completed through it only.
class ParticleJobScheduler
{
public:
    virtual ~ParticleJobScheduler() = default;
    virtual void BeginFrame() = 0;
    // dependsOn null: no dependency.
    virtual void Schedule(JobFence& out, JobFunc function, void* data, const JobFence* dependsOn) = 0;
    // Releases what was scheduled since the last release to the workers.
    virtual void Release() = 0;
    // Waits for the job and clears the fence.
    virtual void Complete(JobFence& fence) = 0;
};

// The transform syncs that run before the first job of a frame that reads
// physics: the physics modules' automatic syncs unless set otherwise.
struct ParticlePhysicsSync
{
    void (*autoSync2D)() = nullptr;
    void (*autoSync3D)() = nullptr;
};

struct ParticleCollisionForce;
// Where the forces particles exert on 3D bodies go; none drops them.
using ParticleForceHandOff3D = void (*)(const ParticleCollisionForce* forces, size_t count);

class ParticleSystemManager
{
public:
    static constexpr int32_t kJobBatchSize = 100;

    ParticleSystemManager();
    // Frees the fence holders without waiting.
    ~ParticleSystemManager();
    ParticleSystemManager(const ParticleSystemManager&) = delete;
    ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

    void AddToLive(ParticleSystem& system);
    void RemoveFromLive(ParticleSystem& system);
    const dynamic_array<ParticleSystem*>& GetLiveSystems() const { return m_LiveSystems; }

    // A renderer geometry job that reads the system's buffers depends on its update.
    void PushFenceHolder(const JobFence& fence);
    // A group of render jobs on the job system that reads particles: the
    // next update of all systems waits for it (an empty fence is not kept).
    void AddRenderFence(const JobFence& fence);
    void SetGeometryFence(uint32_t fence) { m_GeometryFence = fence; }
    uint32_t GetGeometryFence() const { return m_GeometryFence; }
    // The geometry jobs of this frame's particle quads: a write to the
    // buffers before the frame's end waits for them. The next frame's update
    // forgets it, the frame's end having completed it.
    void HoldGeometryJobFence(GeometryJobFence fence) { m_GeometryJobFence = fence; }
    GeometryJobFence GetGeometryJobFence() const { return m_GeometryJobFence; }
    // Frees every holder without waiting; the count freed.
    int32_t DrainFenceHolders();

    // The next automatic random seed.
    uint32_t NextRandomSeed() { return m_SeedRandom.Get(); }
    Rand& GetSeedRandom() { return m_SeedRandom; }

    void SetTimeSource(ParticleSystemTimeSource* source);
    const ParticleSystemTimeSource& GetTimeSource() const { return *m_TimeSource; }
    void SetScheduler(ParticleJobScheduler* scheduler);
    ParticleJobScheduler& GetScheduler() { return *m_Scheduler; }
    void SetPhysicsSync(const ParticlePhysicsSync& sync) { m_PhysicsSync = sync; }
    const ParticlePhysicsSync& GetPhysicsSync() const { return m_PhysicsSync; }
    // The 2D forces go to the 2D physics interface, the 3D ones to this hand-off
    // when one is set (tests record them), else to the 3D physics raycast service.
    void SetForceHandOff3D(ParticleForceHandOff3D handOff) { m_ForceHandOff3D = handOff; }

    // The per-frame entries.
    void BeginUpdateAll();
    void UpdateAll(float timeMultiplier);
    void EndUpdateAll();
    // Completes the system's job; MainThreadEndUpdate when its time moved on.
    void SyncJobs(ParticleSystem& system, bool syncShared);
    // Waits for the geometry fences and every held update fence.
    void SyncSharedFences();
    // Completes every held update fence, without waiting on the device's fence.
    void CompleteRenderFences();
    void SyncAllJobs();
    void RefreshEmitterTransforms();

private:
    // Takes every holder, completes its fence when asked, frees it; the count taken.
    int32_t CompleteHeldFences(bool wait);

    dynamic_array<ParticleSystem*> m_LiveSystems;
    uint32_t m_GeometryFence;
    GeometryJobFence m_GeometryJobFence = kNoGeometryJobFence;
    AtomicStack m_FenceHolders;
    Rand m_SeedRandom;
    ParticleSystemTimeSource* m_TimeSource;
    ParticleJobScheduler* m_Scheduler;
    ParticlePhysicsSync m_PhysicsSync;
    ParticleForceHandOff3D m_ForceHandOff3D = nullptr;
};

// Null outside the module's class life (before start-up, after clean-up).
ParticleSystemManager* GetParticleSystemManagerPtr();
ParticleSystemManager& GetParticleSystemManager();
void CreateParticleSystemManager();
void DestroyParticleSystemManager();

// A run with a fixed random seed (--seed): the automatic particle seeds follow
// the process-wide generator's state as it was seeded, so runs repeat; a
// manager made later starts from that state too. Without it the seeds start
// from the fixed seed 0.
void SeedParticleSystemsFromGlobalRandom();

// The renderer callback that prepares visible particle renderers' nodes.
void PrepareParticleRenderers(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context);
