// The frame update of 1,000 live particle systems whose update does nothing
// (BeginUpdateAll then EndUpdateAll on the job queue) against its baseline in
// the same run: 1,000 empty jobs scheduled through a JobBatch that releases
// every 100 and then completed. The goal is at most twice the baseline.
#include <benchmark/benchmark.h>
#include <vector>
#include "bench/Modules/ParticleSystem/ParticleBenchObjectModel.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kParticleBenchSystems = 1000;
constexpr int kParticleBenchWorkers = 4;

void EmptyParticleBenchJob(void*) {}

// The scene for the manager benchmark. ready stays false until all the systems are known to be
// live, so a half-built world is reported instead of measured.
struct ParticleUpdateBenchWorld
{
    bool ready = false;
    std::vector<ParticleSystem*> systems;
};

ParticleUpdateBenchWorld& GetParticleUpdateBenchWorld()
{
    // The benchmark library may call a benchmark function several times while it picks an
    // iteration count. The static local makes those calls share one scene.
    static ParticleUpdateBenchWorld world = [] {
        ParticleUpdateBenchWorld made;
        // Replaces a queue of another size, so the worker count is the same whatever ran before.
        // This comes before any object or job is made.
        if (GetJobQueueThreadCount() != kParticleBenchWorkers)
        {
            DestroyJobQueue();
            CreateJobQueue("Job", "Worker", kParticleBenchWorkers);
        }
        if (!StartParticleBenchObjectModel())
            return made;
        for (int i = 0; i < kParticleBenchSystems; ++i)
        {
            GameObject* gameObject = NewRegisteredObject<GameObject>();
            gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
            ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
            // Turned off before Activate, which leaves the start to the explicit Play below.
            system->GetReadOnlyState().playOnAwake = false;
            gameObject->AddComponentInternal(system);
            gameObject->Activate();
            system->Play(true);
            made.systems.push_back(system);
        }
        // An exact match is needed because the item count assumes it: 999 or 1,001 live systems
        // would give a wrong time per system.
        made.ready = GetParticleSystemManager().GetLiveSystems().size() == size_t(kParticleBenchSystems);
        return made;
    }();
    return world;
}

void BM_ParticleSystemsBeginAndEndUpdateAll(benchmark::State& state)
{
    ParticleUpdateBenchWorld& world = GetParticleUpdateBenchWorld();
    if (!world.ready)
    {
        state.SkipWithError("the particle world did not start");
        return;
    }
    ParticleSystemManager& manager = GetParticleSystemManager();
    for (auto _ : state)
    {
        manager.BeginUpdateAll();
        manager.EndUpdateAll();
    }
    state.SetItemsProcessed(state.iterations() * kParticleBenchSystems);
}
// The work runs on worker threads, so wall time is compared; the calling thread's CPU time would
// miss much of it.
BENCHMARK(BM_ParticleSystemsBeginAndEndUpdateAll)->UseRealTime();

void BM_EmptyJobsThroughBatchesOfAHundred(benchmark::State& state)
{
    std::vector<JobFence> fences(kParticleBenchSystems);
    for (auto _ : state)
    {
        {
            // The inner braces end the batch before the first SyncFence. Its size is the manager's
            // own constant, so both sides release jobs in equal groups.
            JobBatch batch(0, ParticleSystemManager::kJobBatchSize);
            for (JobFence& fence : fences)
                batch.ScheduleJob(fence, &EmptyParticleBenchJob, nullptr);
        }
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kParticleBenchSystems);
}
BENCHMARK(BM_EmptyJobsThroughBatchesOfAHundred)->UseRealTime();
} // namespace
