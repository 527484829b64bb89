#pragma once
// A particle world for tests: the object model up, the particle manager on a
// fake clock and a fake scheduler that runs a job when its fence is completed,
// and systems on game objects in a hierarchy.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ParticleSystemTestSupport
{
class FakeParticleClock : public ParticleSystemTimeSource
{
public:
    double now = 0.0;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    bool playing = true;

    double Now() const override { return now; }
    float DeltaTime() const override { return deltaTime; }
    float UnscaledDeltaTime() const override { return unscaledDeltaTime; }
    bool IsWorldPlaying() const override { return playing; }
};

// Jobs are kept in scheduling order; completing a fence runs its job (after
// the job it depends on). Fences name fake groups: the job's index plus one.
class FakeParticleScheduler : public ParticleJobScheduler
{
public:
    struct Job
    {
        JobFunc function;
        void* data;
        ParticleSystem* system;
        float dt;
        int32_t dependsOn; // index of the job depended on, -1 for none
        bool ran;
    };
    std::vector<Job> jobs;
    std::vector<int32_t> releases; // jobs handed over by each release
    int32_t completions = 0;

    void BeginFrame() override { m_SinceRelease = 0; }
    void Schedule(JobFence& out, JobFunc function, void* data, const JobFence* dependsOn) override
    {
        auto* update = static_cast<ParticleSystemUpdateData*>(data);
        const int32_t dependency = dependsOn && dependsOn->NamesGroup() ? IndexOf(*dependsOn) : -1;
        jobs.push_back(Job{function, data, update->system, update->dt, dependency, false});
        out = JobFence{reinterpret_cast<JobGroup*>(static_cast<uintptr_t>(jobs.size())), 1};
        ++m_SinceRelease;
    }
    void Release() override
    {
        if (m_SinceRelease > 0)
            releases.push_back(m_SinceRelease);
        m_SinceRelease = 0;
    }
    void Complete(JobFence& fence) override
    {
        if (fence.NamesGroup())
        {
            ++completions;
            Run(IndexOf(fence));
        }
        fence = JobFence();
    }
    int32_t CountFor(const ParticleSystem* system) const
    {
        int32_t count = 0;
        for (const Job& job : jobs)
            count += job.system == system ? 1 : 0;
        return count;
    }
    const Job* FindFor(const ParticleSystem* system) const
    {
        for (const Job& job : jobs)
        {
            if (job.system == system)
                return &job;
        }
        return nullptr;
    }
    static int32_t IndexOf(const JobFence& fence) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(fence.group)) - 1; }

private:
    void Run(int32_t index)
    {
        Job& job = jobs[static_cast<size_t>(index)];
        if (job.ran)
            return;
        if (job.dependsOn >= 0)
            Run(job.dependsOn);
        job.ran = true;
        job.function(job.data);
    }
    int32_t m_SinceRelease = 0;
};

class ParticleWorldTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ASSERT_NE(GetParticleSystemManagerPtr(), nullptr) << "the class start-up creates the manager";
        Manager().SetTimeSource(&clock);
        Manager().SetScheduler(&scheduler);
    }
    void TearDown() override
    {
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        {
            // Every scheduled job runs, so nothing it holds is left behind.
            for (size_t i = 0; i < scheduler.jobs.size(); ++i)
            {
                JobFence fence{reinterpret_cast<JobGroup*>(static_cast<uintptr_t>(i + 1)), 1};
                scheduler.Complete(fence);
            }
            manager->SetTimeSource(nullptr);
            manager->SetScheduler(nullptr);
        }
        ObjectModelTest::TearDown();
    }

    static ParticleSystemManager& Manager() { return GetParticleSystemManager(); }

    static ParticleSystem* NewSystem(Transform* parent = nullptr, bool active = true)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        if (parent)
            transform->SetParent(parent);
        ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
        system->GetReadOnlyState().playOnAwake = false;
        gameObject->AddComponentInternal(system);
        if (active)
            gameObject->Activate();
        return system;
    }

    // A live game object with a transform, for colliders to be added to.
    static GameObject* NewActiveObject()
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        gameObject->Activate();
        return gameObject;
    }
    // A live game object with a transform and then `component` (set up as
    // it is to be awoken).
    static void OnNewActiveObject(Component* component) { NewActiveObject()->AddComponentInternal(component); }

    static void AddSubEmitter(ParticleSystem& parent, ParticleSystem& sub)
    {
        parent.GetModules().sub.SetEnabled(true);
        parent.GetModules().sub.AddSubEmitter(sub, 0);
    }

    // The jobs of every live system completed, as the frame's end does.
    void EndFrame() { Manager().EndUpdateAll(); }

    FakeParticleClock clock;
    FakeParticleScheduler scheduler;
};
// One system's records without a component, and the kernels that record
// which module stages ran, in order, with their step lengths.
struct RecordingParticleKernels : public ParticleModuleKernels
{
    struct Call
    {
        ParticleModuleStage stage;
        size_t from, to;
        float step;
    };
    std::vector<Call> calls;
    void Run(ParticleModuleStage stage, ParticleStepContext& context, size_t from, size_t to, float step, bool written) override
    {
        calls.push_back(Call{stage, from, to, step});
        ParticleModuleKernels::Run(stage, context, from, to, step, written);
    }
    std::vector<ParticleModuleStage> Stages() const
    {
        std::vector<ParticleModuleStage> stages;
        for (const Call& call : calls)
            stages.push_back(call.stage);
        return stages;
    }
};

// The emitter's matrices as a turn and a place give them (unit scale).
inline void PlaceParticleEmitter(ParticleSystemState& state, const Quaternionf& rotation, const Vector3f& position = Vector3f(0, 0, 0))
{
    state.localToWorld.SetTRS(position, rotation, Vector3f(1.0f, 1.0f, 1.0f));
    InvertAffineMatrix(state.localToWorld, state.worldToLocal);
}

// A quarter turn about z: the emitter's x axis along the world's y.
inline Quaternionf QuarterTurnAboutZ()
{
    return Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f);
}

class ParticleRecordsTest : public ::testing::Test
{
protected:
    ParticleRecordsTest() : settings(kMemTempAlloc), state(kMemTempAlloc), modules(kMemTempAlloc), particles(kMemTempAlloc) {}
    void SetUp() override { SetParticleModuleKernels(&kernels); }
    void TearDown() override { SetParticleModuleKernels(nullptr); }

    // count particles at age percent `age`, lifetime 1 s, at rest.
    void AddParticles(size_t count, float age)
    {
        const size_t first = static_cast<size_t>(particles.count);
        particles.Resize(first + count);
        for (size_t i = first; i < first + count; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                particles.position[axis][i] = particles.velocity[axis][i] = particles.animatedVelocity[axis][i] = 0.0f;
            particles.position[0][i] = float(i);
            particles.agePercent[i] = age;
            particles.invStartLifetime[i] = 1.0f;
            particles.randomSeed[i] = uint32_t(i);
        }
    }

    ParticleStepContext Context() { return ParticleStepContext{settings, state, modules, particles}; }

    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    ParticleSystemModules modules;
    ParticleSystemParticles particles;
    RecordingParticleKernels kernels;
};
} // namespace ParticleSystemTestSupport
